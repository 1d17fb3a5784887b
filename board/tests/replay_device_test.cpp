// The server's replay device: a replay on it runs the whole recorded game at once, and one that
// would go on past its bound on steps is stopped there; it draws no picture, and judges every game
// as it would with one.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "board/verify.h"
#include "dungeon/generator.h"
#include "platforms/headless/replay_device.h"
#include "shell/console/recording.h"
#include "shell/program.h"

namespace {

// A recording of the dungeon of seed 7, written as the game writes one: each entry followed by
// the FNV-1a check of the whole file so far.
struct Written {
    std::string text;
    uint32_t hash = 2166136261u;
};

void entry(Written& written, const std::string& body) {
    const auto add = [&written](const std::string& bytes) {
        for (const char c : bytes) written.hash = (written.hash ^ static_cast<unsigned char>(c)) * 16777619u;
        written.text += bytes;
    };
    add(body + " ");
    char check[12];
    std::snprintf(check, sizeof check, "#%08x\n", static_cast<unsigned>(written.hash));
    add(check);
}

// The game of the dungeon of this seed with these inputs, past the opening screens, and its end.
std::string recordingText(uint32_t seed, const std::vector<std::string>& inputs, int exitCode) {
    GeneratedLevel level;
    std::string problem;
    EXPECT_TRUE(generateLevel(seed, level, problem)) << problem;
    Written written;
    for (const std::string& line : {std::string("vaultrun-recording 1"), std::string("game ") + VAULTRUN_VERSION,
                                    "seed " + std::to_string(seed), "level walls1.dat " + std::to_string(level.walls.size()),
                                    level.walls, "level pieces1.dat " + std::to_string(level.pieces.size()), level.pieces,
                                    std::string("key 0 32 0"), std::string("key 3 32 0"), std::string("key 6 110 0")})
        entry(written, line);
    for (const std::string& input : inputs) entry(written, input);
    entry(written, "end " + std::to_string(exitCode));
    return written.text;
}

Recording gameQuitAtStep(uint64_t step) {
    Recording recording;
    std::string problem;
    EXPECT_TRUE(parseRecording(recordingText(7, {"key " + std::to_string(step) + " 113 0"}, 0), recording, problem))
        << problem;
    return recording;
}

TEST(ReplayDevice, RunsAGameToItsEndOrStopsItAtItsBound) {
    const struct {
        uint64_t quitAt;
        uint64_t bound;
        bool stopped;
    } cases[] = {{2'000, 0, false}, {2'000, 5'000, false}, {2'000, 500, true}, {50'000, 20'000, true}};
    for (const auto& c : cases) {
        limitReplaySteps(c.bound);
        replayNextRun(gameQuitAtStep(c.quitAt), 1);
        const GameResult result = runGame();
        std::string problem;
        const bool asRecorded = finishRun(result.exitCode, problem);
        EXPECT_EQ(replayStepLimitReached(), c.stopped) << c.quitAt << " within " << c.bound;
        EXPECT_EQ(result.exitCode, c.stopped ? replayStepLimitExitCode : 0) << c.quitAt << " within " << c.bound;
        EXPECT_EQ(asRecorded, !c.stopped) << problem;
        if (!c.stopped) {
            EXPECT_EQ(result.end, GameEnd::quit);
            EXPECT_GT(result.turns, 0);
        }
    }
    limitReplaySteps(0);
}

// About three minutes of moves at random steps, then Enter and the quit key, or the break: most
// games end as recorded, some go another way (a break taken before the quit leaves keys over, or a
// game that broke off was recorded as quit).
std::string randomDailyGame(std::mt19937& dice, const Day& day) {
    std::vector<std::string> inputs;
    uint64_t step = 20;
    const char bias = "4682"[dice() % 4];
    const char moves[] = {'4', '6', '8', '2'};
    while (step < 2'400) {
        step += 3 + dice() % 40;
        // Now and then a burst, of which the full type-ahead buffer keeps what the game has not read.
        for (uint32_t burst = dice() % 8 == 0 ? 12 + dice() % 10 : 1; burst > 0; --burst) {
            const char move = dice() % 2 == 0 ? bias : moves[dice() % 4];
            inputs.push_back("key " + std::to_string(step) + " " + std::to_string(int{move}) + " 0");
        }
    }
    const bool broken = dice() % 4 == 0;
    if (broken) inputs.push_back("break " + std::to_string(step + 10));
    for (const int code : {13, int{'q'}}) inputs.push_back("key " + std::to_string(step += 60) + " " + std::to_string(code) + " 0");
    return recordingText(dailySeed(day.year, day.month, day.day), inputs, broken && dice() % 2 == 0 ? 255 : 0);
}

TEST(ReplayDevice, DrawingTheScreenChangesNoVerdict) {
    std::mt19937 dice(44);
    Day day;
    ASSERT_TRUE(dayOfText("2025-06-01", day));
    int taken = 0;
    for (int game = 0; game < 300; ++game, day = dayAfter(day)) {
        const std::string body = randomDailyGame(dice, day);
        keepReplayPictures(true);
        const Verdict drawn = verifyGame(body, day);
        keepReplayPictures(false);
        const Verdict undrawn = verifyGame(body, day);
        EXPECT_EQ(verdictText(undrawn), verdictText(drawn)) << dayText(day);
        taken += drawn.status == 201;
    }
    // Both ways are met.
    EXPECT_GT(taken, 150);
    EXPECT_LT(taken, 300);
}

}  // namespace
