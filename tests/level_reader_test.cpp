// Reading the level files: the number syntax, the layout of a layer, and the run-time error stops.
#include <gtest/gtest.h>

#include <regex>

#include "dungeon/level.h"
#include "shell/console/console.h"
#include "platforms/headless/scripted_device.h"
#include "support/game_fixture.h"

namespace {

void startOnFolder(const std::string& folder) {
    Script script;
    script.levelFolder = folder;
    startScript(script);
}

// Reads `count` numbers from a file holding `text`; -code in place of a number when the read stopped.
std::vector<int64_t> numbersOf(const std::string& text, int count) {
    const std::string folder = scratchFolder("numbers");
    writeFile(folder + "/n.dat", text);
    startOnFolder(folder);
    std::vector<int64_t> got;
    try {
        openForReading("c:\\games\\vaultrun\\n.dat");
        for (int i = 0; i < count; ++i) got.push_back(readNumber());
    } catch (const ProgramStop& stop) {
        got.push_back(-stop.exitCode);
    }
    closeFile();  // Windows cannot remove the folder of an open file, and the next case wipes it
    return got;
}

struct NumberCase {
    const char* text;
    int count;
    std::vector<int64_t> expected;
};

TEST(ReadNumber, TakesTheSyntaxOfTheLevelFiles) {
    const std::string token32 = "+" + std::string(30, '0') + "7";  // 32 characters
    const std::string token33 = std::string(32, '0') + "5";         // the 33rd character starts the next token
    const std::vector<NumberCase> cases = {
        {" \t\r\n 12\r\n\n-7 +3", 4, {12, -7, 3, 0}},
        {"$1F $ff -$10 $FFFFFFFF", 4, {31, 255, -16, -1}},
        {"2147483647 -2147483648", 2, {2147483647, -2147483648LL}},
        {"", 2, {0, 0}},
        {"5", 3, {5, 0, 0}},
        {"4\x1a 9", 2, {4, 0}},
        {"1 2\x1a", 3, {1, 2, 0}},
        {"12\x1a" "3", 2, {12, 0}},
        {"2147483648", 1, {-errorInvalidNumber}},
        {"-2147483649", 1, {-errorInvalidNumber}},
        {"$100000000", 1, {-errorInvalidNumber}},
        {"1 x", 2, {1, -errorInvalidNumber}},
        {"12a", 1, {-errorInvalidNumber}},
        {"-", 1, {-errorInvalidNumber}},
        {"$", 1, {-errorInvalidNumber}},
        {"+-1", 1, {-errorInvalidNumber}},
        {"1.5", 1, {-errorInvalidNumber}},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(numbersOf(c.text, c.count), c.expected) << "text: " << c.text;
    EXPECT_EQ(numbersOf(token32, 1), std::vector<int64_t>{7});
    EXPECT_EQ(numbersOf(token33, 2), (std::vector<int64_t>{0, 5}));
}

TEST(ReadNumber, SkipRestOfLineStopsAfterCarriageReturnAndItsLineFeed) {
    const std::string folder = scratchFolder("skip");
    writeFile(folder + "/n.dat", "1 2 3\r\n4\r5\n6\r\n7");
    startOnFolder(folder);
    openForReading("c:\\games\\vaultrun\\n.dat");
    EXPECT_EQ(readNumber(), 1);
    skipRestOfLine();
    EXPECT_EQ(readNumber(), 4);
    skipRestOfLine();
    EXPECT_EQ(readNumber(), 5);  // a carriage return alone ends the line too
    skipRestOfLine();            // a line feed alone does not
    EXPECT_EQ(readNumber(), 7);
    skipRestOfLine();
    EXPECT_EQ(readNumber(), 0);
    closeFile();
}

// Reads one layer from `text` and returns it.
Layer<int32_t> layerOf(const std::string& text) {
    const std::string folder = scratchFolder("layer");
    writeFile(folder + "/walls1.dat", text);
    startOnFolder(folder);
    Layer<int32_t> layer = filledLayer(1);
    readLayer(wallFilePath, layer);
    return layer;
}

// A file of `lines` lines, each of `perLine` numbers: row r, column c holds 100 * r + c.
std::string numberedFile(int lines, int perLine, const std::string& lineEnd) {
    std::string text;
    for (int r = 1; r <= lines; ++r) {
        for (int c = 1; c <= perLine; ++c) text += std::to_string(100 * r + c) + (c < perLine ? " " : "");
        text += lineEnd;
    }
    return text;
}

TEST(ReadLayer, FollowsTheLayoutOfThirtyThreeNumbersPerLine) {
    const Layer<int32_t> layer = layerOf(numberedFile(23, 33, "\r\n"));
    EXPECT_EQ(layer[1][1], 101);
    EXPECT_EQ(layer[32][1], 132);
    EXPECT_EQ(layer[32][23], 2332);

    const Layer<int32_t> extra = layerOf(numberedFile(30, 40, "\r\n"));  // extra numbers and lines ignored
    EXPECT_EQ(extra[1][2], 201);
    EXPECT_EQ(extra[32][23], 2332);
}

TEST(ReadLayer, LinesOfThirtyTwoNumbersAreReadOutOfStep) {
    const Layer<int32_t> layer = layerOf(numberedFile(23, 32, "\r\n"));
    EXPECT_EQ(layer[32][1], 132);
    EXPECT_EQ(layer[1][2], 301);  // line 2 gave only the ignored number
    EXPECT_EQ(layer[1][3], 501);
    EXPECT_EQ(layer[1][12], 2301);
    EXPECT_EQ(layer[1][13], 0);  // past the end of the file
}

TEST(ReadLayer, LineFeedsAloneLeaveRowsTwoOnAtZero) {
    const Layer<int32_t> layer = layerOf(numberedFile(23, 33, "\n"));
    EXPECT_EQ(layer[32][1], 132);
    EXPECT_EQ(layer[1][2], 0);
    EXPECT_EQ(layer[32][23], 0);
}

TEST(ReadLayer, AnEmptyOrShortFileLeavesTheRestAtZeroNotOne) {
    const Layer<int32_t> empty = layerOf("");
    EXPECT_EQ(empty[1][1], 0);
    EXPECT_EQ(empty[32][23], 0);
    const Layer<int32_t> shortFile = layerOf("7 8 9");
    EXPECT_EQ(shortFile[3][1], 9);
    EXPECT_EQ(shortFile[4][1], 0);
    EXPECT_EQ(shortFile[1][2], 0);
}

struct StopCase {
    const char* what;
    bool makeFolder;
    std::string walls;   // "" with makeFolder: no wall file
    std::string pieces;  // likewise
    int exitCode;
};

// Runs the whole program against a level folder and returns the exit code; the report must be
// "Runtime error NNN at XXXX:XXXX." followed by a line end, written where the cursor stood.
TEST(RuntimeErrorStop, ReportsTheLevelFileFailuresThroughTheProgramEntry) {
    const std::string good = layerFileText(filledLayer(1));
    const std::vector<StopCase> cases = {
        {"missing folder", false, "", "", errorPathNotFound},
        {"missing wall file", true, "", good, errorFileNotFound},
        {"missing piece file", true, good, "", errorFileNotFound},
        {"bad token in the wall file", true, "1 2 x", good, errorInvalidNumber},
        {"bad token in the piece file", true, good, good.substr(0, 100) + " 99999999999", errorInvalidNumber},
    };
    for (const StopCase& c : cases) {
        std::string folder = scratchFolder("stop");
        if (!c.walls.empty()) writeFile(folder + "/walls1.dat", c.walls);
        if (!c.pieces.empty()) writeFile(folder + "/pieces1.dat", c.pieces);
        if (!c.makeFolder) folder += "/absent";
        const int exitCode = runScripted(scriptPastOpening(folder, {}));
        EXPECT_EQ(exitCode, c.exitCode) << c.what;
        const ScreenGrid& grid = consoleScreen();
        const int row = grid.cursorRow - 1;
        char expected[64];
        std::snprintf(expected, sizeof expected, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\. *", c.exitCode);
        const std::string line = rowText(row);
        EXPECT_TRUE(std::regex_search(line, std::regex(expected))) << c.what << ": " << line;
        EXPECT_EQ(grid.cursorColumn, 1) << c.what;
    }
}

TEST(RuntimeErrorStop, NamesTheFileAndTheByteOfABadToken) {
    const std::string folder = levelFolderWith("address", "1 2 x", "");
    runScripted(scriptPastOpening(folder, {}));
    const std::string line = rowText(consoleScreen().cursorRow - 1);
    EXPECT_NE(line.find("Runtime error 106 at 0001:0004."), std::string::npos) << line;
}

TEST(LevelPath, OnlyTheGameFolderAndPlainNamesAreOpened) {
    const std::string folder = scratchFolder("paths");
    writeFile(folder + "/n.dat", "1");
    for (const char* path : {"c:\\other\\n.dat", "c:\\games\\vaultrun\\..\\n.dat", "c:\\games\\vaultrun\\a/n.dat",
                             "c:\\games\\vaultrun\\"}) {
        startOnFolder(folder);
        EXPECT_EQ(stopFrom([path] { openForReading(path); }).exitCode, errorPathNotFound) << path << " was opened";
    }
    startOnFolder(folder);
    openForReading("C:\\GAMES\\VAULTRUN\\n.dat");  // the folder's name is not case-sensitive
    EXPECT_EQ(readNumber(), 1);
    closeFile();
}

TEST(WallCodes, SideRulesForMovingAndForSight) {
    struct Row { WallCode code; bool eastMove, northMove, eastSight, northSight; };
    const std::vector<Row> rows = {
        {1, true, true, true, true},     {2, false, true, false, true},  {3, true, false, true, false},
        {4, false, false, false, false}, {5, true, true, true, true},     {6, true, true, true, true},
        {7, true, true, true, true},     {8, true, true, false, true},   {9, true, true, true, false},
        {10, true, true, true, true},    {11, true, true, true, true},   {0, true, true, true, true},
        {258, true, true, true, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(eastOpenForMove(r.code), r.eastMove) << r.code;
        EXPECT_EQ(northOpenForMove(r.code), r.northMove) << r.code;
        EXPECT_EQ(eastOpenForSight(r.code), r.eastSight) << r.code;
        EXPECT_EQ(northOpenForSight(r.code), r.northSight) << r.code;
    }
}

}  // namespace
