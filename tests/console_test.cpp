// The console's screen, keyboard and numbers, as every picture and the fight rely on them.
#include <gtest/gtest.h>

#include "shell/console/console.h"
#include "shell/console/scan_codes.h"
#include "platforms/headless/scripted_device.h"
#include "support/game_fixture.h"

namespace {

// Installs a script of keys as the console's input. A test that reads no key can leave the list
// out, but then a read finds the script over and throws ProgramStop.
void startWith(std::vector<ScriptedKey> keys = {}) {
    Script script;
    script.keys = std::move(keys);
    startScript(std::move(script));
}

TEST(Console, StartsBlankInLightGreyWithTheCursorHome) {
    startWith();
    EXPECT_EQ(consoleScreen().colour, 7);
    EXPECT_EQ(consoleScreen().cursorColumn, 1);
    EXPECT_EQ(consoleScreen().cursorRow, 1);
    EXPECT_EQ(rowText(1), std::string(80, ' '));
}

TEST(Console, TextWrapsPastColumn80AndTheLineEndThenLeavesABlankRow) {
    startWith();
    // "Pts: " fills columns 71 to 75 and "-1234" columns 76 to 80. The cursor moves to row 2 as
    // soon as column 80 is written, so the line end that follows takes it to row 3.
    gotoXY(71, 1);
    writeText("Pts: ");
    writeNumber(-1234);  // ends in column 80
    EXPECT_EQ(consoleScreen().cursorColumn, 1);
    EXPECT_EQ(consoleScreen().cursorRow, 2);
    writeLineEnd();
    writeText("next");
    EXPECT_EQ(rowText(1).substr(70), "Pts: -1234");
    EXPECT_EQ(rowText(2), std::string(80, ' '));
    EXPECT_EQ(rowText(3).substr(0, 4), "next");
}

TEST(Console, ScreenScrollsAtTheLineEndOfRow25) {
    startWith();
    // The first 24 line ends only move the cursor down to row 25; the last one scrolls. Row 1 then
    // holds 2 and row 24 holds 25, with row 25 blank.
    for (int row = 1; row <= 25; ++row) {
        writeNumber(row);
        writeLineEnd();
    }
    EXPECT_EQ(consoleScreen().cursorRow, 25);
    EXPECT_EQ(rowText(1).substr(0, 2), "2 ");
    EXPECT_EQ(rowText(24).substr(0, 2), "25");
    EXPECT_EQ(rowText(25), std::string(80, ' '));
}

TEST(Console, WritingColumn80OfRow25ScrollsToo) {
    startWith();
    gotoXY(80, 25);
    writeText("▒");
    // The row text is UTF-8, where this character takes three bytes, so column 80 is the last
    // three bytes and not the byte at index 79.
    EXPECT_EQ(rowText(24).substr(rowText(24).size() - 3), "▒");
    EXPECT_EQ(consoleScreen().cursorColumn, 1);
    EXPECT_EQ(consoleScreen().cursorRow, 25);
}

TEST(Console, ColourCarriesOverAndGotoOffTheScreenIsIgnored) {
    startWith();
    setTextColor(14);
    gotoXY(3, 2);
    writeText("ab");
    // Each call has one coordinate just out of range: column 0, column 81, row 26. The cursor must
    // stay at column 5 of row 2, behind "ab".
    gotoXY(0, 5);
    gotoXY(81, 5);
    gotoXY(5, 26);
    writeChar("☼");
    EXPECT_EQ(rowText(2).substr(0, 7), "  ab☼");
    // One hexadecimal digit stands for each cell's colour, so 14 reads as e.
    EXPECT_EQ(rowColours(2).substr(2, 3), "eee");
    // The cells count from 0, row first, so this is row 2, column 5. The cell keeps the code page
    // 437 number of the sign, not its UTF-8 bytes.
    EXPECT_EQ(consoleScreen().cells[1][4].code, 15);
}

TEST(Console, ClearScreenBlanksEverythingAndHomesTheCursor) {
    startWith();
    setTextColor(4);
    gotoXY(10, 10);
    writeText("x");
    clearScreen();
    EXPECT_EQ(rowText(10), std::string(80, ' '));
    EXPECT_EQ(consoleScreen().cursorColumn, 1);
    EXPECT_EQ(consoleScreen().cursorRow, 1);
    EXPECT_EQ(consoleScreen().colour, 4);
}

TEST(Console, NumbersAreDecimalWithAMinusAndNoPadding) {
    startWith();
    // The lowest value of each width has no positive counterpart in that width, so negating it
    // there before printing the digits would overflow.
    writeNumber(int16_t{-32768});
    writeText(" ");
    writeNumber(INT32_MIN);
    writeText(" ");
    writeNumber(0);
    EXPECT_EQ(rowText(1).substr(0, 20), "-32768 -2147483648 0");
}

TEST(Console, ExtendedKeysGiveZeroThenTheScanCode) {
    startWith({extendedKey(scanUp), key('a')});
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKey(), 0);
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKey(), scanUp);
    EXPECT_EQ(readKey(), 'a');
    EXPECT_THROW(keyWaiting(), ProgramStop);  // the script is over
}

TEST(Console, ReadKeyWaitsOnTheVirtualClockAndTheScriptEndStopsTheRun) {
    startWith({key('x', 900)});
    // Asking does not move the virtual clock, so the key due at 900 ms is not there yet; readKey
    // then advances the clock to it.
    EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(readKey(), 'x');
    EXPECT_EQ(virtualClockMs(), 900);
    EXPECT_TRUE(stopFrom([] { readKey(); }).scriptEnded) << "the script had no keys left";
}

TEST(Console, KeysArriveDuringPausesAndTheTypeAheadHoldsFifteen) {
    std::vector<ScriptedKey> keys;
    // The time is counted from the start of the script, not from the key before, so all twenty
    // keys fall due together at 100 ms.
    for (int i = 0; i < 20; ++i) keys.push_back(key(static_cast<uint8_t>('a' + i), 100));
    startWith(keys);
    pauseMs(50);
    EXPECT_FALSE(keyWaiting());
    pauseMs(50);
    std::string got;
    // The count is tested before keyWaiting, because a sixteenth call would find the buffer empty
    // and the script over, and throw.
    for (int i = 0; i < 15 && keyWaiting(); ++i) got += static_cast<char>(readKey());
    EXPECT_EQ(got, "abcdefghijklmno");
    EXPECT_EQ(keysLeft(), 0);
    EXPECT_THROW(keyWaiting(), ProgramStop);  // the five keys beyond the buffer were lost
}

TEST(Console, UpCaseChangesOnlyLetters) {
    EXPECT_EQ(upCase('y'), 'Y');
    EXPECT_EQ(upCase('Y'), 'Y');
    // The brace is the code right after 'z', so it catches a range one too long.
    EXPECT_EQ(upCase('{'), '{');
    EXPECT_EQ(upCase(0), 0);
}

TEST(Console, WaitForEnterEchoesBackspaceErasesAndTheLineIsForgotten) {
    // The backspace takes the b away, the extended key leaves no mark, and c lands in column 2.
    // The z after Enter must still be there for the next read.
    std::vector<ScriptedKey> keys = typed("ab");
    keys.push_back(key(8));
    keys.push_back(extendedKey(scanDown));
    keys.push_back(key('c'));
    keys.push_back(key(13));
    keys.push_back(key('z'));
    startWith(keys);
    gotoXY(1, 3);
    waitForEnter();
    EXPECT_EQ(rowText(3).substr(0, 3), "ac ");
    EXPECT_EQ(consoleScreen().cursorRow, 4);
    EXPECT_EQ(consoleScreen().cursorColumn, 1);
    EXPECT_EQ(readKey(), 'z');
}

TEST(Console, WaitForEnterEchoesLettersBeyondAscii) {
    startWith({key(130), key(129), key(156), key(255), key(8), key(164), key(13)});
    waitForEnter();
    const std::string echoed = "éü£ñ  ";  // the non-breaking space erased; rowText is UTF-8
    EXPECT_EQ(rowText(1).substr(0, echoed.size()), echoed);
}

TEST(Console, BackspaceOnAnEmptyLineErasesNothing) {
    std::vector<ScriptedKey> keys = {key(8), key('x'), key(13)};
    startWith(keys);
    // The prompt stands before the typed line, so a backspace with nothing typed must not eat its
    // last letter.
    writeText("Prompt");
    waitForEnter();
    EXPECT_EQ(rowText(1).substr(0, 8), "Promptx ");
}

TEST(Console, TheBreakDropsWaitingKeysWritesCaretCAndExits255) {
    startWith({breakKey(), key('6')});
    writeText("ab");
    // The break arrives during this pause but does not end it; the next write stops the program,
    // before any of "cd" is shown.
    pauseMs(10);
    EXPECT_EQ(stopFrom([] { writeText("cd"); }).exitCode, 255) << "the break did not stop the program";
    EXPECT_EQ(rowText(1).substr(0, 4), "ab^C");
    EXPECT_EQ(consoleScreen().cursorRow, 2);
    EXPECT_TRUE(stopFrom([] { keyWaiting(); }).scriptEnded) << "the 6 typed after the break should have been dropped";
}

TEST(Console, RandomNumbersComeFromTheScriptThenFromItsSeed) {
    Script script;
    // These are handed out first and as they stand; later draws come from the generator, so only
    // their range is checked.
    script.randomValues = {5, 0, 3};
    startScript(script);
    EXPECT_EQ(randomBelow(6), 5);
    EXPECT_EQ(randomBelow(6), 0);
    EXPECT_EQ(randomBelow(19), 3);
    for (int i = 0; i < 200; ++i) {
        const int value = randomBelow(6);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 6);
    }
}

// The dice of a seed are part of a recording, so they are the same in every build (the browser's
// included): these are the numbers the native game has always drawn from these seeds. The last
// limit has the generator draw again about one time in three.
TEST(Console, ASeedGivesTheSameDiceInEveryBuild) {
    struct Drawn {
        uint32_t seed;
        int limit;
        std::vector<int> numbers;
    };
    const Drawn table[] = {
        {1, 6, {2, 5, 4, 5, 0, 0, 1, 5}},
        {3141592653u, 19, {11, 17, 6, 6, 13, 9, 11, 6}},
        {7, 1431655766, {325471297, 1116575240, 456658428, 627651094, 1400478449, 652240759, 1400144329, 440968253}},
    };
    // Each row starts a new script, so its numbers begin at its own seed whatever the rows before
    // it drew.
    for (const Drawn& drawn : table) {
        Script script;
        script.seed = drawn.seed;
        startScript(script);
        std::vector<int> numbers;
        for (size_t i = 0; i < drawn.numbers.size(); ++i) numbers.push_back(randomBelow(drawn.limit));
        EXPECT_EQ(numbers, drawn.numbers) << "seed " << drawn.seed << ", below " << drawn.limit;
    }
}

}  // namespace
