// The level maker's check: a table of broken levels, each the shipped dungeon with one fault, and
// the exact report and exit code `vaultrun-level check` gives for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_fixture.h"
#include "level_maker/level_check.h"

namespace {

// Each broken level is kept as a pair of edits on text, not as files of its own. The table's test
// loads the shipped walls and pieces afresh, lets the case's two editors change them in memory,
// passes both texts to levelFolderWith and runs checkLevel on the folder it returns. The functions
// that make editors change nothing themselves; the work happens when the test calls what they
// return. A second test covers files that are absent or cannot be opened, which no edit of the
// text could bring about.
std::string shippedFile(const std::string& name) {
    // Binary mode keeps the carriage returns on every platform; two of the editors search for
    // them.
    std::ifstream file(std::string(VAULTRUN_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Where the n-th line (from 1) of a level text begins.
size_t lineStart(const std::string& text, int line) {
    size_t at = 0;
    // The line must exist: with no line feed left, find gives npos, adding 1 wraps to 0, and the
    // count goes on from the top of the text.
    for (int i = 1; i < line; ++i) at = text.find('\n', at) + 1;
    return at;
}

// Puts `code` in place of the code of square (x, y) of a file in the shipped layout.
std::function<void(std::string&)> setSquare(int x, int y, const std::string& code) {
    // Captured by value, because the editor is stored in the table and runs long after x, y and
    // `code` are gone.
    return [=](std::string& text) {
        size_t at = lineStart(text, y);
        // One blank parts two numbers, so x - 1 blanks are passed. With one-digit codes, square 12
        // starts at column 23, as the report for "8x" expects.
        for (int i = 1; i < x; ++i) at = text.find(' ', at) + 1;
        // The old code ends at the next blank, so x may be 32 at most: the 33rd number has a
        // carriage return after it instead. The new code may be longer or shorter than the old.
        text.replace(at, text.find(' ', at) - at, code);
    };
}

std::function<void(std::string&)> dropLastNumberOfLine(int line) {
    return [=](std::string& text) {
        const size_t end = text.find('\r', lineStart(text, line));
        // Erasing from the blank before the last number up to the carriage return leaves the line
        // end whole, so the number count is the line's one fault.
        const size_t blank = text.rfind(' ', end);
        text.erase(blank, end - blank);
    };
}

std::function<void(std::string&)> dropCarriageReturnOfLine(int line) {
    return [=](std::string& text) { text.erase(text.find('\r', lineStart(text, line)), 1); };
}

std::function<void(std::string&)> keepLines(int lines) {
    return [=](std::string& text) { text.erase(lineStart(text, lines + 1)); };
}

std::function<void(std::string&)> append(const std::string& more) {
    return [=](std::string& text) { text += more; };
}

// For the file a case leaves alone. The test calls both editors, and an empty std::function would
// throw.
std::function<void(std::string&)> unchanged() {
    return [](std::string&) {};
}

// Expected report lines must match exactly and in order, the closing count or stop message
// included.
struct BrokenLevel {
    const char* fault;
    std::function<void(std::string&)> editWalls;
    std::function<void(std::string&)> editPieces;
    int exitCode;
    std::vector<std::string> report;  // W and P stand for the paths of the two files
};

// These two strings must stay above the table: globals in one file are built in order of
// definition, and the table copies them into its reports.
const std::string notInStep = "33: the game takes the rest from the next line and reads the rows after it out of step";
const std::string onlyBounds = ": only the hero's bounds stop him walking ";

// A report names the square that suffers, which need not be the one edited: 99 put at (5, 4) is
// reported at (5, 3), the monster it shuts in. A wall edit can likewise give a report on the piece
// file.
const std::vector<BrokenLevel> brokenLevels = {
    {"a token that is no number", setSquare(12, 14, "8x"), unchanged(), 106,
     {"W:14:23: \"8x\" is not a whole number", "the game stops with \"Runtime error 106 at 0001:037D.\""}},
    {"a line of 32 numbers", dropLastNumberOfLine(23), unchanged(), 1,
     {"W:23:1: 32 numbers on the line, not " + notInStep, "1 problem"}},
    {"a line ended by a line feed alone", unchanged(), dropCarriageReturnOfLine(23), 1,
     {"P:23:66: the line does not end with a carriage return and a line feed: the game reads on to the next "
      "carriage return as if it were this line",
      "1 problem"}},
    {"a short file", unchanged(), keepLines(22), 1,
     {"P:23:1: the file ends after 22 lines, not 23: the squares of the rows it does not reach get code 0",
      "1 problem"}},
    {"text after the last line", unchanged(), append("1 1 1\r\n"), 1,
     {"P:24:1: text after the 23rd line, which the game never reads", "1 problem"}},
    {"a wall code with no picture", setSquare(1, 1, "0"), unchanged(), 1,
     {"W:1:1: (1, 1): wall code 0 has no picture: the square shows nothing there", "1 problem"}},
    {"a wall code drawn as another", setSquare(1, 1, "65537"), unchanged(), 1,
     {"W:1:1: (1, 1): wall code 65537 is drawn as 1 but is no code of the game's", "1 problem"}},
    {"hall floor beside an east wall", setSquare(9, 4, "5"), unchanged(), 1,
     {"W:4:17: (9, 4): hall floor (5) blanks the east wall of the square to its west", "1 problem"}},
    {"a piece code with no picture", unchanged(), setSquare(1, 1, "70"), 1,
     {"P:1:1: (1, 1): piece code 70 has no picture: the square shows nothing there, and it blocks every step",
      "1 problem"}},
    {"a stray hero", unchanged(), setSquare(1, 1, "2"), 1,
     {"P:1:1: (1, 1): piece code 2 is the hero's own: a monster beside it fights as if he stood there", "1 problem"}},
    {"a share of furniture out of its item", unchanged(), setSquare(1, 1, "45"), 1,
     {"P:1:1: (1, 1): piece code 45 is a share of a long sectioned box, lying (45 46 47) but the rest of it is not "
      "in place around it",
      "1 problem"}},
    {"a monster on the hero's start", unchanged(), setSquare(11, 15, "99"), 1,
     {"P:15:21: (11, 15): the hero's start holds piece code 99, not empty floor (1): it vanishes when he arrives",
      "1 problem"}},
    {"an east wall of the bounds taken away", setSquare(29, 6, "1"), unchanged(), 1,
     {"W:6:57: (29, 6): no wall on this square's east side" + onlyBounds + "east from (29, 6)", "1 problem"}},
    {"a monster walled in by another", unchanged(), setSquare(5, 4, "99"), 1,
     {"P:3:10: (5, 3): the hero can never walk up to this monster", "1 problem"}},
    {"furniture walled in by a monster", unchanged(), setSquare(11, 19, "99"), 1,
     {"P:20:22: (11, 20): the hero can never walk up to this red block", "1 problem"}},
    {"furniture hidden behind a wall", setSquare(21, 21, "4"), unchanged(), 1,
     {"P:21:46: (21, 21): the hero never sees this share of a tomb, standing", "1 problem"}},
    {"a door in the rock", setSquare(1, 1, "8"), unchanged(), 1,
     {"W:1:1: (1, 1): the hero can never walk through this east door", "1 problem"}},
};

std::vector<std::string> withPaths(std::vector<std::string> report, const std::string& folder) {
    for (std::string& line : report) {
        // Dropping just the letter keeps the colon, so "W:14:23: ..." becomes the folder,
        // "/walls1.dat" and ":14:23: ...". Lines without a mark, such as "1 problem", pass through
        // as they are.
        if (line.starts_with("W:")) line = folder + "/walls1.dat" + line.substr(1);
        if (line.starts_with("P:")) line = folder + "/pieces1.dat" + line.substr(1);
    }
    return report;
}

TEST(LevelCheck, TheShippedLevelWithOneFaultGetsItsReportAndExitCode) {
    for (size_t i = 0; i < brokenLevels.size(); ++i) {
        const BrokenLevel& broken = brokenLevels[i];
        SCOPED_TRACE(broken.fault);
        // Fresh copies for each case, so one fault never carries over into the next.
        std::string walls = shippedFile("walls1.dat"), pieces = shippedFile("pieces1.dat");
        broken.editWalls(walls);
        broken.editPieces(pieces);
        const std::string folder = levelFolderWith("broken-" + std::to_string(i), walls, pieces);
        const LevelCheck check = checkLevel(folder);
        EXPECT_EQ(check.exitCode, broken.exitCode);
        EXPECT_EQ(check.report, withPaths(broken.report, folder));
    }
}

// A file the game cannot read stops the check with the game's own code and report.
TEST(LevelCheck, AFileThatCannotBeReadEndsItWithTheGamesCode) {
    const std::string walls = shippedFile("walls1.dat");
    const std::string noPieces = levelFolderWith("no-pieces", walls, "");
    // remove does not fail when the file is absent, so this holds whether or not an empty text
    // left a file behind.
    std::filesystem::remove(noPieces + "/pieces1.dat");
    const std::string piecesFolder = levelFolderWith("pieces-folder", walls, "");
    std::filesystem::remove(piecesFolder + "/pieces1.dat");
    // A folder under the file's name exists but cannot be read as a file, which sets code 5 apart
    // from code 2. The name has to be free first, hence the remove above.
    std::filesystem::create_directory(piecesFolder + "/pieces1.dat");
    // Never created, so here the folder itself is what is missing.
    const std::string noFolder = noPieces + "/nothing";
    const struct {
        std::string folder;
        int exitCode;
        std::vector<std::string> report;
    } cases[] = {
        {noPieces, 2, {noPieces + "/pieces1.dat: no such file", "the game stops with \"Runtime error 002 at 0002:0000.\""}},
        {piecesFolder, 5,
         {piecesFolder + "/pieces1.dat: cannot be opened: no permission, or not a regular file",
          "the game stops with \"Runtime error 005 at 0002:0000.\""}},
        {noFolder, 3, {noFolder + ": no such folder", "the game stops with \"Runtime error 003 at 0001:0000.\""}},
    };
    for (const auto& [folder, exitCode, report] : cases) {
        SCOPED_TRACE(folder);
        const LevelCheck check = checkLevel(folder);
        EXPECT_EQ(check.exitCode, exitCode);
        EXPECT_EQ(check.report, report);
    }
}

}  // namespace
