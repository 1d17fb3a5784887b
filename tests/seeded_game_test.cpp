// A seed names a whole game: `vaultrun --seed N` plays the dungeon made from N with dice thrown from
// N, whatever the clock says; `--daily` is the seed of the day; the recording of such a game holds
// its levels and its seed and replays as any other; the scratch folder and the choices are gone
// after the run. Played through the command line on the scripted console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "combat/fight_odds.h"
#include "dungeon/generator.h"
#include "dungeon/reach.h"
#include "level_maker/level_check.h"
#include "shell/command_line.h"
#include "shell/console/console.h"
#include "shell/console/day.h"
#include "shell/console/host_files.h"
#include "shell/console/recording.h"
#include "shell/console/screen_grid.h"
#include "shell/daily_listing.h"
#include "shell/dungeon_list.h"
#include "support/game_fixture.h"

namespace {

// The seeded games lay their levels in a temporary folder of the test's own, so that what is left
// there afterwards can be seen; the day is the test's too.
class SeededGame : public ::testing::Test {
protected:
    void SetUp() override {
        temporary = scratchFolder("temporary");
        setEnvironment("TMPDIR", temporary.c_str());
        setEnvironment("TMP", temporary.c_str());
        setEnvironment("TEMP", temporary.c_str());
        setEnvironment("VAULTRUN_TODAY", nullptr);
    }
    void TearDown() override {
        for (const char* name : {"TMPDIR", "TMP", "TEMP", "VAULTRUN_TODAY"}) setEnvironment(name, nullptr);
    }

    // Runs the command line on this script; the frames shown are kept.
    static int run(Script script, std::vector<std::string> arguments) {
        script.keepFrames = true;
        useScript(std::move(script));
        std::vector<const char*> argv{"vaultrun"};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        return answerCommandLine(static_cast<int>(argv.size()), argv.data());
    }

    bool temporaryIsEmpty() const { return std::filesystem::is_empty(temporary); }

    std::string temporary;
};

// The hero's way from his start to the square beside the monster nearest him (one he sees and can
// fight from there), as keys: he walks it
// at a key a second and then waits for the monsters, pressing Enter now and then for the fights.
std::vector<ScriptedKey> keysToAFight(const GeneratedLevel& level) {
    const GameState dungeon = readLevelFolder(levelFolderWith("way", level.walls, level.pieces)).level;
    const Layer<int> walk = walkFromStart(dungeon);
    int toX = heroStartX, toY = heroStartY, best = 1 << 30;
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (dungeon.PieceMap[x][y] != monsterPiece) continue;
            for (const Step step : steps) {
                const int nx = x + step.dx, ny = y + step.dy;
                if (!walkable(walk, nx, ny) || walk[nx][ny] >= best || !sideOpenForMove(dungeon, nx, ny, {-step.dx, -step.dy})) continue;
                if (seenFrom(dungeon, nx, ny)[x][y]) best = walk[nx][ny], toX = nx, toY = ny;
            }
        }
    }
    std::vector<uint8_t> moves;  // from the far end back to the start
    while (walk[toX][toY] > 0) {
        for (const Step step : steps) {
            const int fromX = toX - step.dx, fromY = toY - step.dy;
            if (!walkable(walk, fromX, fromY) || walk[fromX][fromY] != walk[toX][toY] - 1) continue;
            if (!sideOpenForMove(dungeon, fromX, fromY, step)) continue;
            moves.push_back(step.dx < 0 ? '4' : step.dx > 0 ? '6' : step.dy < 0 ? '8' : '2');
            toX = fromX, toY = fromY;
            break;
        }
    }
    std::vector<ScriptedKey> keys;
    int64_t at = 0;
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) keys.push_back(key(*move, at += 1000));
    for (int i = 0; i < 40; ++i) keys.push_back(key(13, at += 3000));
    keys.push_back(key('q', at += 1000));
    return keys;
}

bool screenHolds(const ScreenGrid& screen, const std::string& text) {
    for (int row = 1; row <= screenRows; ++row) {
        if (screenRowText(screen, row).find(text) != std::string::npos) return true;
    }
    return false;
}

Script scriptWithClock(uint32_t clockSeed, std::vector<ScriptedKey> keys) {
    Script script = scriptPastOpening("", std::move(keys));
    script.seed = clockSeed;
    return script;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(SeededGame, ASeedPlaysItsDungeonWithDiceFromTheSeedWhateverTheClock) {
    const uint32_t seed = 424242;
    GeneratedLevel level;
    std::string problem;
    ASSERT_TRUE(generateLevel(seed, level, problem));
    std::vector<std::string> recordings;
    std::vector<std::vector<ScreenGrid>> games;
    for (const uint32_t clock : {11u, 99u}) {
        const std::string path = scratchFolder("clock-" + std::to_string(clock)) + "/game.vrr";
        run(scriptWithClock(clock, keysToAFight(level)), {"--seed", std::to_string(seed), "--record", path});
        recordings.push_back(readWhole(path));
        games.push_back(shownFrames());
        EXPECT_TRUE(temporaryIsEmpty()) << "the seed's scratch folder was left behind";
    }
    EXPECT_EQ(recordings[0], recordings[1]) << "two clocks gave two games of one seed";
    ASSERT_EQ(games[0].size(), games[1].size());
    int fightScreens = 0;
    for (size_t i = 0; i < games[0].size(); ++i) {
        ASSERT_EQ(games[0][i].cells, games[1][i].cells) << "screen " << i;
        fightScreens += screenHolds(games[0][i], "You swing your sword") ? 1 : 0;
    }
    EXPECT_GT(fightScreens, 0) << "no fight, so no dice thrown";
    EXPECT_TRUE(holds(recordings[0], "\nseed 424242 #"));
    EXPECT_TRUE(holds(recordings[0], "level walls1.dat " + std::to_string(level.walls.size()) + " #"));
    EXPECT_TRUE(holds(recordings[0], level.walls));
    EXPECT_TRUE(holds(recordings[0], level.pieces));

    // The next run is the clock's again, in the level folder of old.
    const std::string path = scratchFolder("after") + "/game.vrr";
    run(scriptWithClock(11, {key('q', 1000)}), {"--record", path});
    const std::string after = readWhole(path);
    EXPECT_TRUE(holds(after, "\nseed 11 #"));
    EXPECT_FALSE(holds(after, level.walls));
}

TEST_F(SeededGame, TheFirstScreenIsThatOfTheGeneratedFilesPlayedAsLevels) {
    for (const uint32_t seed : {0u, 77u, 4294967295u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GeneratedLevel level;
        std::string problem;
        ASSERT_TRUE(generateLevel(seed, level, problem));
        const std::string folder = levelFolderWith("levels", level.walls, level.pieces);
        EXPECT_EQ(run(scriptPastOpening("", {}), {"--seed", std::to_string(seed)}), scriptEndedExitCode);
        const ScreenGrid seeded = consoleScreen();
        EXPECT_EQ(runScripted(scriptPastOpening(folder, {})), scriptEndedExitCode);
        EXPECT_NE(screenRowText(seeded, 1).find("Hit Pts: 10"), std::string::npos) << "not the play screen";
        EXPECT_EQ(seeded.cells, consoleScreen().cells);
    }
}

// The replay needs nothing but the recording: its levels and its seed are in it.
TEST_F(SeededGame, ARecordingOfASeedsGameReplaysScreenForScreen) {
    const std::string path = scratchFolder("game") + "/game.vrr";
    GeneratedLevel level;
    std::string problem;
    ASSERT_TRUE(generateLevel(31337, level, problem));
    const int played = run(scriptWithClock(3, keysToAFight(level)), {"--seed", "31337", "--record", path});
    const std::vector<ScreenGrid> frames = shownFrames();
    Script waiting;
    waiting.keys = {key('x', int64_t{1} << 50)};
    const int replayed = run(waiting, {"--replay", path, "--speed", "100"});
    EXPECT_EQ(replayed, played);
    ASSERT_EQ(shownFrames().size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(shownFrames()[i].cells, frames[i].cells) << "screen " << i;
    EXPECT_GT(frames.size(), 200u);
    bool fought = false;
    for (const ScreenGrid& frame : frames) fought = fought || screenHolds(frame, "You swing your sword");
    EXPECT_TRUE(fought) << "no fight in the game replayed";
}

// A replay whose device cannot start (no terminal) never began: it ends with the device's own exit
// code, not as a replay that went another way, and lays no levels.
TEST_F(SeededGame, AReplayTheDeviceRefusesEndsWithTheDevicesCode) {
    const std::string path = scratchFolder("refused") + "/game.vrr";
    run(scriptWithClock(3, {key('q', 1000)}), {"--seed", "7", "--record", path});
    Script refused;
    refused.refusedWith = 1;
    EXPECT_EQ(run(refused, {"--replay", path}), 1);
    EXPECT_TRUE(temporaryIsEmpty());
}

TEST_F(SeededGame, TheDailyIsTheSeedOfTheDayNamedOrOfTodayInUtc) {
    setEnvironment("VAULTRUN_TODAY", "2026-12-25");
    const std::string named = scratchFolder("named") + "/game.vrr";
    run(scriptWithClock(11, {key('q', 1000)}), {"--daily", "--record", named});
    GeneratedLevel level;
    std::string problem;
    ASSERT_TRUE(generateLevel(20261225, level, problem));
    EXPECT_TRUE(holds(readWhole(named), "\nseed 20261225 #"));
    EXPECT_TRUE(holds(readWhole(named), level.pieces));

    // Unset or empty, VAULTRUN_TODAY leaves the day to the host's clock.
    for (const char* unnamed : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(unnamed == nullptr ? "unset" : "empty");
        setEnvironment("VAULTRUN_TODAY", unnamed);
        Day before, after;
        hostTodayInUtc(before.year, before.month, before.day);
        const std::string played = scratchFolder("today") + "/game.vrr";
        EXPECT_EQ(run(scriptWithClock(11, {key('q', 1000)}), {"--daily", "--record", played}), 0);
        hostTodayInUtc(after.year, after.month, after.day);
        const std::string recorded = readWhole(played);
        EXPECT_TRUE(holds(recorded, "\nseed " + std::to_string(dailySeed(before.year, before.month, before.day)) + " #") ||
                    holds(recorded, "\nseed " + std::to_string(dailySeed(after.year, after.month, after.day)) + " #"));
        EXPECT_TRUE(temporaryIsEmpty());
    }
}

TEST_F(SeededGame, ADayThatIsNoDateIsRefusedAndNothingIsPlayed) {
    for (const char* day : {"2026-02-29", "tomorrow", "2026-12-25\n"}) {
        SCOPED_TRACE(day);
        setEnvironment("VAULTRUN_TODAY", day);
        const std::string path = scratchFolder("refused") + "/game.vrr";
        EXPECT_EQ(run(scriptWithClock(11, {}), {"--daily", "--record", path}), usageErrorExitCode);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(temporaryIsEmpty());
    }
}

// Listed after the shipped dungeons: the day's date and seed, then the odds of its files as the
// game reads them.
TEST_F(SeededGame, TheListNamesTheDaysDungeonWithItsOdds) {
    for (const Day& day : {Day{2026, 12, 25}, Day{2024, 2, 29}, Day{1, 1, 1}}) {
        const uint32_t seed = dailySeed(day.year, day.month, day.day);
        SCOPED_TRACE("seed " + std::to_string(seed));
        GeneratedLevel level;
        std::string problem;
        ASSERT_TRUE(generateLevel(seed, level, problem));
        const int monsters = monstersWithinReach(readLevelFolder(levelFolderWith("daily", level.walls, level.pieces)).level);
        const double all = survivalChances(startingHitPoints, startingArmor, startingWeapon, monsters).back();
        const std::vector<std::string> expected = {
            "--daily     Today's dungeon, " + dayText(day) + ", made from the seed " + std::to_string(seed),
            "            " + std::to_string(monsters) + " monsters in reach; the hero survives all " +
                std::to_string(monsters) + " in " + percentOf(all) + " of games",
        };
        EXPECT_EQ(dailyListing(day), expected);
        EXPECT_TRUE(temporaryIsEmpty());
    }
}

}  // namespace
