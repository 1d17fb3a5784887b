// The name rule, the look-alikes a claim covers, the log's escapes and the JSON the board writes
// names in.
#include <gtest/gtest.h>

#include <string>

#include "board/json.h"
#include "board/names.h"
#include "board/server_log.h"

namespace {

bool isPlayerName(const std::string& name) { return playerNameOf(name).has_value(); }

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

// Each character inside a name and alone; the neighbours of each refused span are taken, so the
// spans are where they belong and no wider. Alone, a character taken must show something: one
// unassigned, or a mark that combines with the one before, is no name by itself.
TEST(PlayerName, NoCharacterThatHidesOrTurnsTheText) {
    const struct {
        const char* character;
        bool taken;
        bool aNameAlone = true;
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
        {"\u2065", false},       // unassigned, but kept for characters that show nothing
        {"\u2070", true},        // superscript zero
        {"\u0606", true},        // Arabic-Indic cube root
        {"\uFDCF", true},
        {"\uFDF0", true},
        {"\uFFFD", true},        // the replacement character
        {"\uFFFC", true},        // object replacement
        {"\U0001FFFD", true, false},
        {"\U0001D172", true, false},  // a combining flag
        {"\U000E0080", false},   // the same, beyond the tags
        {"\U000E1000", true, false},
        {"\U0001F600", true},    // an emoji
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPlayerName(std::string("Ann") + c.character + "Lee"), c.taken) << c.character;
        EXPECT_EQ(isPlayerName(c.character), c.taken && c.aNameAlone) << c.character;
    }
}

TEST(PlayerName, NotOnlySpacesNorAnyAtEitherEnd) {
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {" ", false},
        {"   ", false},
        {"\u00A0", false},                // no-break space
        {"\u3000\u3000", false},          // ideographic
        {" \u2000\u200A\u202F\u205F\u1680", false},
        {"a b", true},
        {"\u5317\u3000\u5317", true},
        {" a ", false},                   // a space at either end
        {"\u3000\u5317", false},
        {"_", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlayerName(c.name), c.taken) << c.name;
}

// Names sent under a claimed Ann: each is refused, or kept as a name of its own whose look is
// Ann's (so the claim covers it), or kept as the other way to write a name (so it is that name).
TEST(PlayerName, LookAlikesOfAClaimedName) {
    const std::string ann = "Ann";
    const std::string annSkeleton = skeletonOf(ann);
    const std::string jose = "Jos\u00E9";  // composed
    enum What { refused, looksLikeAnn, isJose };
    const struct {
        std::string name;
        What what;
    } cases[] = {
        {"Ann\uFE0F", refused},               // variation selector
        {"Ann\u034F", refused},               // combining grapheme joiner
        {"Ann\u180B", refused},               // Mongolian free variation selector
        {"Ann\U000E0100", refused},           // variation selector supplement
        {"Ann\u3164", refused},               // Hangul filler
        {"Ann\u115F", refused},               // Hangul choseong filler
        {"Ann\uFFA0", refused},               // halfwidth Hangul filler
        {"Ann\u2800", refused},               // Braille blank
        {"Ann ", refused},
        {" Ann", refused},
        {"Ann\u00A0", refused},               // no-break space
        {"Ann\u3000", refused},               // ideographic space
        {"\u3164", refused},
        {"\u3164\u3164\u3164", refused},
        {"\u2800", refused},
        {"\u2800\u2800", refused},
        {[] {
             std::string marks;
             for (int n = 0; n < 24; ++n) marks += "\u0301";
             return marks;
         }(),
         refused},                            // 24 combining marks
        {"\u0410nn", looksLikeAnn},           // Cyrillic A
        {"\u0391nn", looksLikeAnn},           // Greek Alpha
        {"\uFF21\uFF4E\uFF4E", looksLikeAnn}, // fullwidth
        {"ann", looksLikeAnn},
        {"ANN", looksLikeAnn},
        {"Jose\u0301", isJose},               // decomposed
        {jose, isJose},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> name = playerNameOf(c.name);
        if (c.what == refused) {
            EXPECT_FALSE(name) << c.name;
            continue;
        }
        ASSERT_TRUE(name) << c.name;
        if (c.what == isJose) {
            EXPECT_EQ(*name, jose) << c.name;
        } else {
            EXPECT_EQ(*name, c.name) << "kept as sent";
            EXPECT_EQ(skeletonOf(*name), annSkeleton) << c.name;
        }
    }
}

// A look-alike's skeleton is the claimed name's, and names that only share letters are apart.
TEST(PlayerName, NamesThatLookOtherwiseAreApart) {
    for (const char* other : {"Anna", "Ann-", "Amn", "An", "Bnn", "\u5317"}) EXPECT_NE(skeletonOf(other), skeletonOf("Ann")) << other;
    EXPECT_EQ(skeletonOf("Zo\u00EB"), skeletonOf("zo\u00EB"));
}

// The log writes each byte of a character that hides or turns the text around it as \xNN, as it
// writes a control character's.
TEST(ServerLog, EscapesWhatTurnsOrHidesTheText) {
    EXPECT_EQ(logText("a\u202Eb"), "a\\xe2\\x80\\xaeb");  // right-to-left override
    EXPECT_EQ(logText("a\u2028b"), "a\\xe2\\x80\\xa8b");  // line separator
    EXPECT_EQ(logText("a\u2029b"), "a\\xe2\\x80\\xa9b");  // paragraph separator
    EXPECT_EQ(logText("\u200B"), "\\xe2\\x80\\x8b");        // zero width space
    EXPECT_EQ(logText("\U000E0041"), "\\xf3\\xa0\\x81\\x81");  // a tag letter
    EXPECT_EQ(logText("\n\x01"), "\\x0a\\x01");
    EXPECT_EQ(logText("Zo\u00EB \u5317 \u2027"), "Zo\u00EB \u5317 \u2027");  // shown as they are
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
