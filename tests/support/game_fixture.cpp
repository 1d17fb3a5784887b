/*
 * Prepares what a test needs before the game code runs, and reads back what it left on screen.
 * Level text from layerFileText goes through levelFolderWith into a folder that a Script then
 * names, while openDungeon fills a state directly and touches no files. Here the script is always
 * installed with useScript before startConsole or runProgram, and rowText and rowColours show the
 * console as the last step left it.
 */
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/console/screen_grid.h"
#include "shell/program.h"

std::string layerFileText(const Layer<int32_t>& layer) {
    std::string text;
    // The layer is indexed column first but the file runs row by row, so y is the outer loop.
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) text += std::to_string(layer[x][y]) + " ";
        text += "0\r\n";
    }
    return text;
}

Layer<int32_t> filledLayer(int32_t code) {
    Layer<int32_t> layer{};
    for (auto& column : layer) column.fill(code);
    return layer;
}

// Each test has folders of its own, since CTest runs the tests side by side.
std::string scratchFolder(const std::string& name) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string owner = test == nullptr ? "outside-tests" : std::string(test->test_suite_name()) + "." + test->name();
    const std::filesystem::path folder = std::filesystem::path(VAULTRUN_TEST_SCRATCH) / owner / name;
    // Asking for the same name twice in one test empties the first folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once; binary mode keeps CR LF as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    // Windows removes a variable set to an empty string, so null and "" act alike here, while
    // setenv keeps an empty value.
    _putenv_s(name, value == nullptr ? "" : value);
#else
    if (value == nullptr) unsetenv(name);
    else setenv(name, value, 1);
#endif
}

std::string levelFolderWith(const std::string& name, const std::string& walls, const std::string& pieces) {
    const std::string folder = scratchFolder(name);
    writeFile(folder + "/walls1.dat", walls);
    writeFile(folder + "/pieces1.dat", pieces);
    return folder;
}

GameState openDungeon() {
    GameState state;
    state.hitPoints = startingHitPoints;
    state.armor = startingArmor;
    state.weapon = startingWeapon;
    state.gold = startingGold;
    state.heroX = heroStartX;
    state.heroY = heroStartY;
    state.WallMap = filledLayer(1);
    state.PieceMap = filledLayer(1);
    for (auto& column : state.RevealMap) column.fill("no");
    return state;
}

void startScript(Script script) {
    useScript(std::move(script));
    startConsole();
}

ProgramStop stopFrom(const std::function<void()>& step) {
    try {
        step();
    } catch (const ProgramStop& stop) {
        return stop;
    }
    // ADD_FAILURE does not end the test, so a stop is still returned for the caller to inspect.
    ADD_FAILURE() << "the program went on where it should have stopped";
    return ProgramStop{-2};
}

int runScripted(Script script) {
    useScript(std::move(script));
    return runProgram();
}

Script scriptPastOpening(const std::string& levelFolder, std::vector<ScriptedKey> playKeys) {
    Script script;
    script.levelFolder = levelFolder;
    // Each is a single code, which leaves the first of playKeys for the first turn.
    script.keys = {key(' '), key(' '), key('n')};
    script.keys.insert(script.keys.end(), playKeys.begin(), playKeys.end());
    return script;
}

std::string rowText(int row) { return screenRowText(consoleScreen(), row); }
std::string rowColours(int row) { return screenRowColours(consoleScreen(), row); }
