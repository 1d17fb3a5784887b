// The name rule and the JSON the board writes names in.
#include <gtest/gtest.h>

#include <string>

#include "board/json.h"
#include "board/names.h"

namespace {

// Checks isPlayerName, jsonText and jsonError against exact expected results. Names are limited by
// characters, not bytes, and malformed UTF-8 refuses a name, whereas jsonText replaces it and
// carries on.
TEST(PlayerName, OneToTwentyFourPrintableCharacters) {
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {"a", true},
        {"'); DROP TABLE games; --", true},
        {std::string(24, 'x'), true},
        {std::string(25, 'x'), false},
        {"", false},
        {"Zoë", true},
        {"北北北北北北北北北北北北北北北北北北北北北北北北", true},   // 24 characters of 3 bytes
        {"北北北北北北北北北北北北北北北北北北北北北北北北北", false},  // 25
        {"tab\there", false},
        {"line\nend", false},
        {std::string("nul\0x", 5), false},
        {"del\x7f", false},
        {"c1 \xc2\x85", false},
        {"cut \xe5\x8c", false},
        {"overlong \xc0\xaf", false},
        {"surrogate \xed\xa0\x80", false},
        {"<script>", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlayerName(c.name), c.taken) << c.name;
}

TEST(Json, TextsCannotEndTheStringOrBeReadAsMarkup) {
    EXPECT_EQ(jsonText("plain"), "\"plain\"");
    EXPECT_EQ(jsonText("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonText("<b>&"), "\"\\u003cb\\u003e\\u0026\"");
    EXPECT_EQ(jsonText(std::string("\n\x01", 2)), "\"\\u000a\\u0001\"");
    EXPECT_EQ(jsonText("Zoë"), "\"Zoë\"");
    // Each stray byte becomes its own U+FFFD: \xff never occurs in UTF-8, and the first \xc3 lacks
    // its second byte. The later \xc3\xa9 is whole and stays é.
    EXPECT_EQ(jsonText("bad \xff\xc3 end \xc3\xa9"), "\"bad \\ufffd\\ufffd end é\"");
    EXPECT_EQ(jsonText(std::string("nul\0", 4)), "\"nul\\u0000\"");
    EXPECT_EQ(jsonError("x"), "{\"error\":\"x\"}");
}

}  // namespace
