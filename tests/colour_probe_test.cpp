// Which colours the game sends: what a terminal's answers to the colour questions say it kept, and
// how those and the environment choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "escape_codes/colour_probe.h"
#include "escape_codes/key_decoder.h"

namespace {

const char* nameOf(ColourMode mode) {
    switch (mode) {
    case ColourMode::sixteen: return "sixteen";
    case ColourMode::palette256: return "256";
    case ColourMode::trueColour: return "24-bit";
    }
    return "?";
}

// The questions set the PC's brown in 24 bits and as its nearest index, ask after each, and leave
// the terminal's own colours in force.
TEST(ColourProbe, AsksAfterTheBrownInBothFormsAndPutsTheColoursBack) {
    EXPECT_EQ(colourQuestions(), "\x1b[38;2;170;85;0m\x1bP$qm\x1b\\\x1b[38;5;130m\x1bP$qm\x1b\\\x1b[0m");
}

struct AnswerCase {
    const char* setting;
    ColourMode kept;
};

const AnswerCase answerCases[] = {
    {"0;38:2::170:85:0m", ColourMode::trueColour},   // xterm
    {"0;38:2:170:85:0m", ColourMode::trueColour},    // no colour space
    {"0;38;2;170;85;0m", ColourMode::trueColour},    // semicolons
    {"38:2:0:170:85:0m", ColourMode::trueColour},    // colour space 0
    {"0;38:5:130m", ColourMode::palette256},         // xterm, after the index
    {"0;38;5;130m", ColourMode::palette256},
    {"0;38:2::175:95:0m", ColourMode::sixteen},      // the 24-bit colour rounded: not kept
    {"0;38:5:3m", ColourMode::sixteen},              // the index rounded to one of the sixteen
    {"0;33m", ColourMode::sixteen},
    {"0m", ColourMode::sixteen},                     // xterm.js, whatever is set
    {"", ColourMode::sixteen},                       // a setting not known
    {"0;38;2;170;85m", ColourMode::sixteen},         // cut short
    {"0;38;5m", ColourMode::sixteen},
    {"0;38:2::170:85:0", ColourMode::sixteen},       // no final m
    {"0;48:2::170:85:0m", ColourMode::sixteen},      // a background
};

TEST(ColourProbe, TellsWhatAnAnswerSaysWasKept) {
    for (const AnswerCase& c : answerCases) EXPECT_STREQ(nameOf(coloursKept(c.setting)), nameOf(c.kept)) << c.setting;
}

// The answers as a terminal sends them, through the key decoder.
TEST(ColourProbe, ReadsTheAnswersThatTheKeyDecoderGives) {
    KeyDecoder decoder;
    std::vector<DecodedInput> inputs;
    decodeBytes(decoder, "\x1bP1$r0;38:2::170:85:0m\x1b\\\x1bP1$r0;38:5:130m\x1b\\", inputs);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(coloursKept(inputs[0].setting), ColourMode::trueColour);
    EXPECT_EQ(coloursKept(inputs[1].setting), ColourMode::palette256);
}

struct ChoiceCase {
    const char* what;
    ColourSettings settings;
    ColourMode kept;
    ColourMode chosen;
};

constexpr auto sixteen = ColourMode::sixteen, palette = ColourMode::palette256, exact = ColourMode::trueColour;

const ChoiceCase choiceCases[] = {
    {"xterm as Debian ships it", {"", "", "xterm", false}, exact, exact},
    {"an answer of the index alone", {"", "", "xterm", false}, palette, palette},
    {"no answer, a plain name", {"", "", "xterm", false}, sixteen, sixteen},
    {"no answer, a 256-colour name", {"", "", "tmux-256color", false}, sixteen, palette},
    {"COLORTERM without an answer", {"", "truecolor", "xterm", false}, sixteen, exact},
    {"COLORTERM=24bit", {"", "24bit", "vt220", false}, sixteen, exact},
    {"COLORTERM of another value", {"", "yes", "vt220", false}, sixteen, sixteen},
    {"the player's sixteen", {"16", "truecolor", "xterm-256color", false}, exact, sixteen},
    {"the player's 256", {"256", "truecolor", "xterm", false}, exact, palette},
    {"the player's 24 bits", {"truecolor", "", "vt220", false}, sixteen, exact},
    {"the player's 256 in GNU screen", {"256", "", "screen", true}, sixteen, palette},
    {"a choice not known", {"many", "", "xterm", false}, palette, palette},
    {"GNU screen with COLORTERM passed on", {"", "truecolor", "screen", true}, exact, sixteen},
    {"GNU screen of 256 colours", {"", "truecolor", "screen-256color", true}, exact, palette},
};

TEST(ColourProbe, ChoosesFromTheChoiceTheEnvironmentAndTheAnswers) {
    for (const ChoiceCase& c : choiceCases)
        EXPECT_STREQ(nameOf(chooseColours(c.settings, c.kept)), nameOf(c.chosen)) << c.what;
}

}  // namespace
