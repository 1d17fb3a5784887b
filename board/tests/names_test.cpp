// The name rule and the JSON the board writes names in.
#include <gtest/gtest.h>

#include <string>

#include "board/json.h"
#include "board/names.h"

namespace {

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

// Each character inside a name and alone; the neighbours of each refused span are taken, so the
// spans are where they belong and no wider.
TEST(PlayerName, NoCharacterThatHidesOrTurnsTheText) {
    const struct {
        const char* character;
        bool taken;
    } cases[] = {
        {"\u200B", false},       // zero width space
        {"\u202E", false},       // right-to-left override
        {"\u202A", false},       // left-to-right embedding
        {"\u2066", false},       // isolates
        {"\u2069", false},
        {"\u200E", false},       // left-to-right mark
        {"\uFEFF", false},       // byte order mark
        {"\u00AD", false},       // soft hyphen
        {"\u061C", false},       // Arabic letter mark
        {"\u0600", false},       // Arabic number sign
        {"\u06DD", false},
        {"\u070F", false},
        {"\u180E", false},       // Mongolian vowel separator
        {"\u2060", false},       // word joiner
        {"\u2064", false},
        {"\u206F", false},
        {"\uFFF9", false},       // interlinear annotation
        {"\uFFFB", false},
        {"\U000110BD", false},   // Kaithi number sign
        {"\U0001343F", false},   // Egyptian hieroglyph format controls
        {"\U0001BCA0", false},   // shorthand format controls
        {"\U0001D173", false},   // musical symbol begin beam
        {"\U0001D17A", false},
        {"\U000E0001", false},   // language tag
        {"\U000E0041", false},   // tag letters
        {"\U000E007F", false},
        {"\u2028", false},       // line separator
        {"\u2029", false},       // paragraph separator
        {"\uFDD0", false},       // noncharacters
        {"\uFDEF", false},
        {"\uFFFE", false},
        {"\uFFFF", false},
        {"\U0001FFFF", false},
        {"\U0010FFFE", false},
        {"\U0010FFFF", false},
        {"\u2027", true},        // hyphenation point, beside the line separator
        {"\u2030", true},        // per mille, after the embeddings and the narrow space
        {"\u2010", true},        // hyphen, after the marks
        {"\u2065", true},        // unassigned between the invisible operators and the isolates
        {"\u2070", true},        // superscript zero
        {"\u0606", true},        // Arabic-Indic cube root
        {"\uFDCF", true},
        {"\uFDF0", true},
        {"\uFFFD", true},        // the replacement character
        {"\uFFFC", true},        // object replacement
        {"\U0001FFFD", true},
        {"\U0001D172", true},
        {"\U000E0080", true},
        {"\U0001F600", true},    // an emoji
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPlayerName(std::string("Ann") + c.character + "Lee"), c.taken) << c.character;
        EXPECT_EQ(isPlayerName(c.character), c.taken) << c.character;
    }
}

TEST(PlayerName, NotOnlySpaces) {
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {" ", false},
        {"   ", false},
        {"\u00A0", false},                // no-break space
        {"\u3000\u3000", false},          // ideographic
        {" \u2000\u200A\u202F\u205F\u1680", false},
        {" a ", true},
        {"\u3000\u5317", true},
        {"_", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlayerName(c.name), c.taken) << c.name;
}

TEST(Json, TextsCannotEndTheStringOrBeReadAsMarkup) {
    EXPECT_EQ(jsonText("plain"), "\"plain\"");
    EXPECT_EQ(jsonText("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonText("<b>&"), "\"\\u003cb\\u003e\\u0026\"");
    EXPECT_EQ(jsonText(std::string("\n\x01", 2)), "\"\\u000a\\u0001\"");
    EXPECT_EQ(jsonText("Zoë"), "\"Zoë\"");
    EXPECT_EQ(jsonText("bad \xff\xc3 end \xc3\xa9"), "\"bad \\ufffd\\ufffd end é\"");
    EXPECT_EQ(jsonText(std::string("nul\0", 4)), "\"nul\\u0000\"");
    EXPECT_EQ(jsonError("x"), "{\"error\":\"x\"}");
}

}  // namespace
