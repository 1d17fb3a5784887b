// A player's key as its header gives it, and what the board keeps of it; a verdict's replay key
// through the workers' pipes.
#include <gtest/gtest.h>

#include <string>

#include "board/player_keys.h"
#include "board/sha256.h"
#include "board/verify.h"

namespace {

TEST(PlayerKey, BearerAndThirtyTwoToOneHundredTwentyEightHexDigits) {
    const std::string key32 = "0123456789abcdef0123456789abcdef";
    const struct {
        std::string header;
        bool taken;
    } cases[] = {
        {"Bearer " + key32, true},
        {"bearer " + key32, true},
        {"BEARER  " + key32 + " ", true},
        {"Bearer " + std::string(128, 'F'), true},
        {"Bearer " + std::string(129, 'f'), false},
        {"Bearer " + key32.substr(1), false},  // 31
        {"Bearer " + key32.substr(1) + "g", false},
        {"Bearer " + key32.substr(1) + "-", false},
        {"Bearer " + key32.substr(0, 16) + " " + key32.substr(16), false},
        {"Bearer" + key32, false},
        {"Bearer\t" + key32, false},
        {"Basic " + key32, false},
        {"Bearer ", false},
        {"", false},
        {key32, false},
    };
    for (const auto& c : cases) {
        std::string hash;
        EXPECT_EQ(keyHashOfAuthorization(c.header, hash), c.taken) << c.header;
        EXPECT_EQ(hash.size(), c.taken ? 64u : 0u) << c.header;
    }
}

// The hash is of the key's lower-case text, so a key is the same key in either case; it is never
// the key itself.
TEST(PlayerKey, KeptAsTheSha256OfItsLowerCase) {
    std::string lower, upper, other;
    ASSERT_TRUE(keyHashOfAuthorization("Bearer 0123456789abcdef0123456789abcdef", lower));
    ASSERT_TRUE(keyHashOfAuthorization("Bearer 0123456789ABCDEF0123456789abcdef", upper));
    ASSERT_TRUE(keyHashOfAuthorization("Bearer 0123456789abcdef0123456789abcdee", other));
    EXPECT_EQ(lower, "3eb1bd439947eb762998e566ccc2e099c791118b2f40579cc4f7da2b5061b7f9");
    EXPECT_EQ(upper, lower);
    EXPECT_NE(other, lower);
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(VerdictText, CarriesTheReplayKey) {
    Verdict sent;
    sent.status = 201;
    sent.day = "2026-03-14";
    sent.outcome = "broke off";
    sent.gold = 120;
    sent.fights = 3;
    sent.turns = 77;
    sent.replayKey = sha256Hex("seed 7\n");
    sent.error = "";
    Verdict read;
    ASSERT_TRUE(verdictOfText(verdictText(sent), read));
    EXPECT_EQ(read.replayKey, sent.replayKey);
    EXPECT_EQ(read.outcome, "broke off");
    EXPECT_EQ(read.turns, 77);
    Verdict refusal;
    refusal.status = 422;
    refusal.error = "the replay went another way\tthan its recording";
    ASSERT_TRUE(verdictOfText(verdictText(refusal), read));
    EXPECT_EQ(read.replayKey, "");
    EXPECT_EQ(read.error, "the replay went another way than its recording");
}

}  // namespace
