// The opening screens: the banner's and credits' shapes, the fade, the key waits of the title
// sequence and the instructions prompt.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/console/console.h"
#include "shell/console/scan_codes.h"
#include "platforms/headless/scripted_device.h"
#include "shell/title.h"
#include "shell/title_art.h"
#include "support/game_fixture.h"

namespace {

constexpr std::string_view prompt = "Do you need instructions? [Y/N] ";

// The banner takes 22 lines of three 25 ms steps; the credits four more; then half a second.
constexpr int64_t bannerMs = 22 * 75;
constexpr int64_t creditsMs = 4 * 75;

void startWith(std::vector<ScriptedKey> keys, bool keepFrames = false) {
    Script script;
    script.keys = std::move(keys);
    script.keepFrames = keepFrames;
    startScript(std::move(script));
}

std::vector<ScriptedKey> operator+(std::vector<ScriptedKey> keys, const std::vector<ScriptedKey>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// UTF-8 continuation bytes take no column.
size_t glyphCount(std::string_view text) {
    const auto startsAGlyph = [](char c) { return (c & 0xC0) != 0x80; };
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), startsAGlyph));
}

// The text as a whole screen row.
std::string asRow(std::string_view text) {
    return std::string(text) + std::string(screenColumns - glyphCount(text), ' ');
}

// Whether the row's text, from column 1, is all in white.
bool writtenInWhite(int row, std::string_view text) {
    return rowColours(row).substr(0, glyphCount(text)) == std::string(glyphCount(text), 'f');
}

const std::string blankRow(screenColumns, ' ');

// Runs a part of the opening that is expected to stop for want of keys.
void runUntilKeysRunOut(void (*screen)()) {
    EXPECT_TRUE(stopFrom(screen).scriptEnded) << "the screen did not wait for another key";
}

// What a picture line looks like once written at column 1 of a clear screen.
struct DrawnLine {
    int length = 0;
    int firstMark = 0;  // the column of the first and last non-blank, 0 if none
    int lastMark = 0;
    std::vector<uint8_t> codes;
};

DrawnLine draw(std::string_view text) {
    clearScreen();
    writeText(text);
    DrawnLine line;
    EXPECT_EQ(consoleScreen().cursorRow, 1) << "the line reaches past column 80";
    line.length = consoleScreen().cursorColumn - 1;
    for (int column = 1; column <= line.length; ++column) {
        const uint8_t code = consoleScreen().cells[0][static_cast<size_t>(column - 1)].code;
        line.codes.push_back(code);
        if (code == ' ') continue;
        if (line.firstMark == 0) line.firstMark = column;
        line.lastMark = column;
    }
    return line;
}

TEST(TitleArt, BannerLinesKeepTheShieldsShape) {
    startWith({});
    int leftmost = screenColumns, rightmost = 0;
    std::vector<int> leadingBlanks;
    for (int row = 1; row <= bannerLineCount; ++row) {
        SCOPED_TRACE("banner row " + std::to_string(row));
        const DrawnLine line = draw(bannerLines[static_cast<size_t>(row - 1)]);
        EXPECT_GE(line.length, 48);
        EXPECT_LE(line.length, 73);
        ASSERT_NE(line.firstMark, 0);
        EXPECT_GE(line.firstMark - 1, 9);
        EXPECT_LE(line.firstMark - 1, 29);
        // Blank, full block, lower half, upper half.
        for (uint8_t code : line.codes)
            EXPECT_TRUE(code == ' ' || code == 219 || code == 220 || code == 223) << "code " << +code;
        leftmost = std::min(leftmost, line.firstMark);
        rightmost = std::max(rightmost, line.lastMark);
        leadingBlanks.push_back(line.firstMark - 1);
    }
    EXPECT_EQ(leftmost, 10);
    EXPECT_EQ(rightmost, 72);
    // The foot narrows to its point over the last three rows.
    EXPECT_LT(leadingBlanks[18], leadingBlanks[19]);
    EXPECT_LT(leadingBlanks[19], leadingBlanks[20]);
    EXPECT_LT(leadingBlanks[20], leadingBlanks[21]);
}

TEST(TitleArt, CreditsKeepTheirRuleAndIndents) {
    startWith({});
    const DrawnLine rule = draw(creditsRule);
    ASSERT_EQ(rule.length, 56);
    EXPECT_EQ(rule.firstMark, 23);
    EXPECT_EQ(std::count(rule.codes.begin() + 22, rule.codes.end(), 254), 34);

    const DrawnLine first = draw(firstCreditLine);
    const DrawnLine second = draw(secondCreditLine);
    EXPECT_EQ(first.firstMark, 30);
    EXPECT_EQ(second.firstMark, 23);
    // A character code page 437 cannot show would come out as "?", which the credits do not use.
    for (const DrawnLine* line : {&first, &second})
        EXPECT_EQ(std::count(line->codes.begin(), line->codes.end(), '?'), 0);
}

TEST(FadeInLine, WritesTheRowFourTimesFromBlackToWhite25MsApart) {
    startWith({}, true);
    setTextColor(4);
    gotoXY(40, 20);
    fadeInLine("Hello", 5);

    EXPECT_EQ(pauseLog(), (std::vector<int>{25, 25, 25}));
    EXPECT_EQ(virtualClockMs(), 75);
    // The screen is shown at each pause: after the black, the dark grey and the light grey writes.
    const auto& frames = shownFrames();
    ASSERT_EQ(frames.size(), 3u);
    const char* colours[] = {"00000", "88888", "77777"};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(screenRowText(frames[i], 5).substr(0, 6), "Hello ");
        EXPECT_EQ(screenRowColours(frames[i], 5).substr(0, 5), colours[i]);
        EXPECT_EQ(frames[i].cursorColumn, 1);
        EXPECT_EQ(frames[i].cursorRow, 6);
    }
    EXPECT_EQ(rowColours(5).substr(0, 5), "fffff");
    EXPECT_EQ(consoleScreen().cursorColumn, 1);
    EXPECT_EQ(consoleScreen().cursorRow, 6);
    EXPECT_EQ(consoleScreen().colour, 15);
}

TEST(ShowTitle, DrawsTheWholeBannerInWhiteThenWaitsForAKey) {
    startWith({});
    runUntilKeysRunOut(showTitle);
    for (int row = 1; row <= bannerLineCount; ++row) {
        const std::string_view line = bannerLines[static_cast<size_t>(row - 1)];
        EXPECT_EQ(rowText(row), asRow(line)) << "row " << row;
        EXPECT_TRUE(writtenInWhite(row, line)) << "row " << row;
    }
    EXPECT_EQ(rowText(23), blankRow);
    EXPECT_EQ(rowText(24), blankRow);
    // The wait writes a black line end first.
    EXPECT_EQ(consoleScreen().cursorRow, 24);
    EXPECT_EQ(consoleScreen().colour, 0);
    EXPECT_EQ(pauseLog(), std::vector<int>(22 * 3, 25));
    EXPECT_EQ(virtualClockMs(), bannerMs);
}

TEST(ShowTitle, AKeyBringsTheCreditsOnAClearScreen) {
    startWith({key(' ')});
    runUntilKeysRunOut(showTitle);
    for (int row = 1; row <= screenRows; ++row) {
        const std::string_view line = row == 9 || row == 12 ? creditsRule
                                      : row == 10         ? firstCreditLine
                                      : row == 11         ? secondCreditLine
                                                          : "";
        EXPECT_EQ(rowText(row), asRow(line)) << "row " << row;
        EXPECT_TRUE(writtenInWhite(row, line)) << "row " << row;
    }
    EXPECT_EQ(consoleScreen().cursorRow, 14);
    EXPECT_EQ(virtualClockMs(), bannerMs + creditsMs);
}

TEST(ShowTitle, TheSecondKeyLeavesAClearScreenHalfASecondLater) {
    startWith({key('a'), key(13)});
    showTitle();
    for (int row = 1; row <= screenRows; ++row) EXPECT_EQ(rowText(row), blankRow) << "row " << row;
    EXPECT_EQ(pauseLog().back(), 500);
    EXPECT_EQ(virtualClockMs(), bannerMs + creditsMs + 500);
    EXPECT_EQ(keysLeft(), 0);
}

// Both of an arrow's codes wait at once: the banner takes the 0 and the credits the scan code.
TEST(ShowTitle, OneArrowAtTheBannerAlsoPassesTheCredits) {
    startWith({extendedKey(scanUp)});
    showTitle();
    EXPECT_EQ(virtualClockMs(), bannerMs + creditsMs + 500);
    EXPECT_EQ(rowText(10), blankRow);
}

// Alt with the keypad's plus gives 0 and then 78, the code of N: pressed at the credits, its
// second code answers the prompt.
TEST(ShowTitle, AnExtendedKeyAtTheCreditsLeavesItsSecondCodeForThePrompt) {
    startWith({key(' '), extendedKey(78)});
    showTitle();
    askInstructions();
    EXPECT_EQ(rowText(1), asRow(prompt));
    EXPECT_EQ(keysLeft(), 0);
}

// A key typed while the banner is still fading waits in the buffer; the credits come the moment
// the last banner line is white, and a key that comes later is waited for.
TEST(ShowTitle, TheBannerWaitEndsWhenTheLastLineIsDrawnOrWhenTheKeyComes) {
    const struct {
        int64_t keyAtMs;
        int64_t creditsShownAtMs;
    } cases[] = {{100, bannerMs + creditsMs}, {bannerMs, bannerMs + creditsMs}, {5000, 5000 + creditsMs}};
    for (const auto& c : cases) {
        SCOPED_TRACE("key at " + std::to_string(c.keyAtMs) + " ms");
        startWith({key('x', c.keyAtMs)});
        runUntilKeysRunOut(showTitle);
        EXPECT_EQ(rowText(9), asRow(creditsRule));
        EXPECT_EQ(virtualClockMs(), c.creditsShownAtMs);
    }
}

TEST(AskInstructions, NInEitherCaseReturnsAtOnceAndOtherKeysAreIgnoredSilently) {
    for (uint8_t answer : {'N', 'n'}) {
        SCOPED_TRACE(std::string(1, static_cast<char>(answer)));
        // Escape, Enter, Backspace and the up arrow (0, then 72, an H) go unanswered too.
        const std::vector others = {key(27), key(13), key(8), extendedKey(scanUp)};
        startWith(typed("x1 ?") + others + std::vector{key(answer), key('y')});
        writeText("left over");
        askInstructions();
        EXPECT_EQ(rowText(1), asRow(prompt));
        EXPECT_TRUE(writtenInWhite(1, prompt));
        EXPECT_EQ(rowText(2), blankRow);
        // No echo and no line end: the cursor stays behind the blank that ends the question.
        EXPECT_EQ(consoleScreen().cursorColumn, 33);
        EXPECT_EQ(consoleScreen().cursorRow, 1);
        EXPECT_EQ(readKey(), 'y');
    }
}

TEST(AskInstructions, YInEitherCaseShowsACapitalYTheApologyAndEchoesTheTypedLine) {
    for (uint8_t answer : {'Y', 'y'}) {
        SCOPED_TRACE(std::string(1, static_cast<char>(answer)));
        startWith(std::vector{key('q'), key(answer)} + typed("no thanks"));
        runUntilKeysRunOut(askInstructions);
        EXPECT_EQ(rowText(1), asRow(std::string(prompt) + "Y"));
        EXPECT_EQ(rowText(2), asRow("Sorry, I haven't done that yet"));
        EXPECT_EQ(rowText(3), asRow("no thanks"));
        EXPECT_EQ(consoleScreen().cursorColumn, 10);
        EXPECT_EQ(consoleScreen().cursorRow, 3);
    }
}

// The n typed on the apology's line is part of that line, not an answer.
TEST(AskInstructions, TheTypedLineIsThrownAwayAndTheQuestionAskedAgainOnAClearScreen) {
    startWith(std::vector{key('y')} + typed("n") + std::vector{key(13)});
    runUntilKeysRunOut(askInstructions);
    EXPECT_EQ(rowText(1), asRow(prompt));
    EXPECT_EQ(rowText(2), blankRow);
    EXPECT_EQ(rowText(3), blankRow);
    EXPECT_EQ(consoleScreen().cursorColumn, 33);
    EXPECT_EQ(consoleScreen().cursorRow, 1);
}

TEST(AskInstructions, EveryYRepeatsTheApologyAndTheFirstNEndsIt) {
    startWith({key('Y'), key(13), key('y'), key(13), key('Y')});
    runUntilKeysRunOut(askInstructions);
    EXPECT_EQ(rowText(1), asRow(std::string(prompt) + "Y"));
    EXPECT_EQ(rowText(2), asRow("Sorry, I haven't done that yet"));
    EXPECT_EQ(rowText(3), blankRow);

    startWith({key('Y'), key(13), key('y'), key(13), key('Y'), key(13), key('n'), key('n')});
    askInstructions();
    EXPECT_EQ(rowText(1), asRow(prompt));
    EXPECT_EQ(readKey(), 'n');
}

}  // namespace
