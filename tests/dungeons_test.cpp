// The dungeons to choose from: how a level folder's dungeons are found and listed with their odds,
// each shipped dungeon as its guide tells it, and each one played through the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "combat/fight_odds.h"
#include "dungeon/reach.h"
#include "level_maker/level_check.h"
#include "shell/command_line.h"
#include "shell/console/dungeons.h"
#include "shell/console/level_files.h"
#include "shell/console/screen_grid.h"
#include "shell/dungeon_list.h"
#include "support/game_fixture.h"

namespace {

const std::string sourceFolder = VAULTRUN_SOURCE_DIR;

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A dungeon folder made of one of the end-to-end tests' levels, with a line about it.
void putDungeon(const std::string& folder, const std::string& level, const std::string& about) {
    std::filesystem::create_directories(folder);
    for (const char* name : {"walls1.dat", "pieces1.dat"}) {
        writeFile(folder + "/" + name, fileText(sourceFolder + "/tests/e2e/" + level + "/" + name));
    }
    if (!about.empty()) writeFile(folder + "/about.txt", about);
}

// The watcher's room as the default dungeon; beside it the room without a monster, a dungeon
// whose files are missing, and a stray file that is no dungeon.
std::string levelFolderWithDungeons() {
    const std::string folder = scratchFolder("levels");
    putDungeon(folder, "watcher_level", "One monster in sight\r\nand a second line");
    putDungeon(folder + "/dungeons/room", "room_level", "");
    std::filesystem::create_directories(folder + "/dungeons/bare");
    writeFile(folder + "/dungeons/bare/about.txt", "No files\tat all\n");
    writeFile(folder + "/dungeons/notes.txt", "not a dungeon");
    return folder;
}

TEST(Dungeons, TheDefaultComesFirstThenTheOthersByNameWithTheFirstLineAboutEach) {
    const std::string folder = levelFolderWithDungeons();
    const std::vector<Dungeon> dungeons = dungeonsIn(folder);
    ASSERT_EQ(dungeons.size(), 3u);
    EXPECT_EQ(dungeons[0].name, "vault");
    EXPECT_EQ(dungeons[0].folder, folder);
    EXPECT_EQ(dungeons[0].about, "One monster in sight");
    EXPECT_EQ(dungeons[1].name, "bare");
    EXPECT_EQ(dungeons[1].about, "No files?at all");  // a control character is not sent to the terminal
    EXPECT_EQ(dungeons[2].name, "room");
    EXPECT_EQ(std::filesystem::path(dungeons[2].folder), std::filesystem::path(folder) / "dungeons" / "room");
    EXPECT_EQ(dungeons[2].about, "");
}

TEST(Dungeons, AFolderWithoutOthersHoldsOnlyTheDefault) {
    const std::vector<Dungeon> dungeons = dungeonsIn(scratchFolder("alone"));
    ASSERT_EQ(dungeons.size(), 1u);
    EXPECT_EQ(dungeons[0].name, "vault");
}

TEST(Dungeons, TheListGivesEachDungeonItsOddsOrWhyItCannotBePlayed) {
    const std::vector<std::string> expected = {
        "vault       One monster in sight",
        "            1 monster in reach; the hero survives it in " +
            percentOf(survivalChances(startingHitPoints, startingArmor, startingWeapon, 1)[0]) + " of games",
        "bare        No files?at all",
        "            cannot be played: its level files cannot be read (exit code 2)",
        "room        ",
        "            no monster within reach",
    };
    EXPECT_EQ(dungeonListing(levelFolderWithDungeons()), expected);
}

// What the guide (docs/dungeon-guide.md) says of each shipped dungeon, and where it lies.
struct ShippedDungeon {
    const char* name;
    const char* folder;  // under data/
    int monsters, items, reachableSquares;
};

const std::vector<ShippedDungeon> shippedDungeons = {
    {"vault", "", 7, 22, 269},
    {"hall", "dungeons/hall", 5, 23, 351},
    {"maze", "dungeons/maze", 6, 7, 247},
    {"keep", "dungeons/keep", 7, 31, 374},
    {"crypt", "dungeons/crypt", 8, 16, 305},
};

std::string sourceFolderOf(const ShippedDungeon& dungeon) { return sourceFolder + "/data/" + dungeon.folder; }

// Clean under every check of the level maker, and holding what its guide counts (the shipped
// dungeon's count is in the editor's guide).
TEST(ShippedDungeons, EachIsCleanAndHoldsWhatItsGuideSays) {
    const std::string guides = fileText(sourceFolder + "/docs/dungeon-guide.md") + fileText(sourceFolder + "/docs/editor.md");
    for (const ShippedDungeon& dungeon : shippedDungeons) {
        SCOPED_TRACE(dungeon.name);
        const std::string summary = "ok: " + std::to_string(dungeon.monsters) + " monsters, " +
                                    std::to_string(dungeon.items) + " items, " +
                                    std::to_string(dungeon.reachableSquares) + " reachable squares";
        const LevelCheck check = checkLevel(sourceFolderOf(dungeon));
        EXPECT_EQ(check.exitCode, 0);
        EXPECT_EQ(check.report, std::vector<std::string>{summary});
        EXPECT_NE(guides.find(summary), std::string::npos) << "the guide does not say " << summary;
        const LevelReading reading = readLevelFolder(sourceFolderOf(dungeon));
        EXPECT_EQ(monstersWithinReach(reading.level), dungeon.monsters);
        EXPECT_LT(fileText(sourceFolderOf(dungeon) + "/about.txt").size(), 60u);
    }
}

// The lines indented by four that follow the first empty line after `from`.
std::string indentedBlockAfter(const std::string& text, size_t from) {
    size_t line = text.find("\n\n", from);
    std::string block;
    for (line = line == std::string::npos ? text.size() : line + 2; line < text.size() && text.compare(line, 4, "    ") == 0;) {
        const size_t end = std::min(text.find('\n', line), text.size());
        block += text.substr(line, end - line) + "\n";
        line = end + 1;
    }
    return block;
}

// Under the guide's odds, each dungeon's name in bold and then the lines of `vaultrun-level odds`
// for it, indented as a block.
TEST(ShippedDungeons, TheGuideGivesTheExactOddsOfEach) {
    const std::string guide = fileText(sourceFolder + "/docs/dungeon-guide.md");
    const size_t odds = guide.find("\n## The odds\n");
    ASSERT_NE(odds, std::string::npos) << "the guide has no part on the odds";
    for (const ShippedDungeon& dungeon : shippedDungeons) {
        SCOPED_TRACE(dungeon.name);
        const size_t named = guide.find("\n**" + std::string(dungeon.name) + "**", odds);
        ASSERT_NE(named, std::string::npos) << "no odds of this dungeon in the guide";
        const std::vector<double> chances =
            survivalChances(startingHitPoints, startingArmor, startingWeapon, dungeon.monsters);
        std::string expected;
        for (int k = 1; k <= dungeon.monsters; ++k) expected += "    " + survivalLine(k, chances[k - 1]) + "\n";
        EXPECT_EQ(indentedBlockAfter(guide, named), expected);
    }
}

// The players' guide's table of dungeons: its name, its line, its monsters and the chance of surviving them all.
TEST(ShippedDungeons, ThePlayersGuideListsEachWithItsLineAndOdds) {
    const std::string guide = fileText(sourceFolder + "/docs/playing.md");
    for (const ShippedDungeon& dungeon : shippedDungeons) {
        SCOPED_TRACE(dungeon.name);
        const size_t row = guide.find("\n| `" + std::string(dungeon.name) + "`");
        ASSERT_NE(row, std::string::npos) << "no row of this dungeon in docs/playing.md";
        const std::string text = guide.substr(row + 1, guide.find('\n', row + 1) - row - 1);
        std::string about = fileText(sourceFolderOf(dungeon) + "/about.txt");
        about = about.substr(0, about.find('\n'));
        const double all =
            survivalChances(startingHitPoints, startingArmor, startingWeapon, dungeon.monsters).back();
        const std::string rest = " | " + about + " | " + std::to_string(dungeon.monsters) + " | " + percentOf(all) +
                                 " of games |";
        EXPECT_EQ(text.substr(text.find(" | ")), rest);
    }
}

// The command line's choice outlives the run: each test takes it back.
class CommandLineDungeon : public ::testing::Test {
protected:
    void TearDown() override { chooseLevelSource({}); }

    // The first play screen after the opening screens, on the scripted console.
    static ScreenGrid firstPlayScreen(const std::vector<const char*>& arguments) {
        useScript(scriptPastOpening("", {}));
        std::vector<const char*> argv{"vaultrun"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(answerCommandLine(static_cast<int>(argv.size()), argv.data()), scriptEndedExitCode);
        return consoleScreen();
    }

    static ScreenGrid firstPlayScreenOf(const std::string& levelFolder) {
        EXPECT_EQ(runScripted(scriptPastOpening(levelFolder, {})), scriptEndedExitCode);
        return consoleScreen();
    }
};

TEST_F(CommandLineDungeon, EachShippedDungeonIsPlayedByItsName) {
    for (const ShippedDungeon& dungeon : shippedDungeons) {
        SCOPED_TRACE(dungeon.name);
        const ScreenGrid played = firstPlayScreen({"--dungeon", dungeon.name});
        EXPECT_NE(screenRowText(played, 1).find("Hit Pts: 10"), std::string::npos) << "not the play screen";
        EXPECT_EQ(played.cells, firstPlayScreenOf(sourceFolderOf(dungeon)).cells);
    }
}

TEST_F(CommandLineDungeon, LevelsPlaysTheFolderGiven) {
    const std::string room = sourceFolder + "/tests/e2e/room_level";
    const ScreenGrid played = firstPlayScreen({"--levels", room.c_str()});
    EXPECT_EQ(played.cells, firstPlayScreenOf(room).cells);
    EXPECT_NE(played.cells, firstPlayScreenOf(sourceFolder + "/data").cells);
}

// A folder without level files stops the game as VAULTRUN_LEVELS naming it does.
TEST_F(CommandLineDungeon, LevelsOfAMissingFolderStopsWithTheGamesOwnReport) {
    useScript(scriptPastOpening("", {}));
    const std::string missing = scratchFolder("missing") + "/nothing";
    const char* argv[] = {"vaultrun", "--levels", missing.c_str()};
    EXPECT_EQ(answerCommandLine(3, argv), 3);
}

}  // namespace
