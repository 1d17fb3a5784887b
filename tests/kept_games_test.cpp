// Kept games: every game played is kept with its recording, its figures are what the recording's
// replay gives, the index is a cache that loses nothing, damaged and foreign files are passed over
// and left, a data folder that cannot be written changes nothing of the game, and the ranking and
// the words of the listing and of the line after a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "shell/command_line.h"
#include "shell/console/game_folder.h"
#include "shell/console/host_files.h"
#include "shell/console/recording.h"
#include "shell/hall_of_fame.h"
#include "shell/kept_games.h"
#include "support/game_fixture.h"

namespace {

const std::string cryptFolder = std::string(VAULTRUN_SOURCE_DIR) + "/data/dungeons/crypt";

void setData(const std::string& folder) { setEnvironment("VAULTRUN_DATA", folder.c_str()); }

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One monster two squares east of the hero: it steps beside him at the fifth tick and fights at the
// tenth, with the dice of the seed (a replay has the recorded seed, never a test's fixed dice).
std::string monsterLevel() {
    Layer<int32_t> pieces = filledLayer(1);
    pieces[13][15] = 99;
    return levelFolderWith("monster-level", layerFileText(filledLayer(1)), layerFileText(pieces));
}

// Sixteen monsters in a ring two squares around the hero, who seldom lives through them all.
std::string ringLevel() {
    Layer<int32_t> pieces = filledLayer(1);
    for (int x = 9; x <= 13; ++x)
        for (int y = 13; y <= 17; ++y)
            if (x == 9 || x == 13 || y == 13 || y == 17) pieces[x][y] = 99;
    return levelFolderWith("ring-level", layerFileText(filledLayer(1)), layerFileText(pieces));
}

struct KeptRun {
    GameResult result;
    AfterGame after;
    std::vector<ScreenGrid> frames;
};

// A game played as the command line plays one: recorded into the data folder and kept at its end.
KeptRun playKept(Script script) {
    const Keeping keeping = startKeeping();
    script.keepFrames = true;
    useScript(std::move(script));
    KeptRun run;
    run.result = runGame();
    std::string problem;
    finishRun(run.result.exitCode, problem);
    run.frames = shownFrames();
    run.after = finishKeeping(keeping, run.result);
    return run;
}

// Fights to the end: Enter now and then for the narration, then q (a hero alive quits; a dead one's
// game ends at the first key after his last Enter).
Script fightScript(const std::string& level, uint32_t seed) {
    std::vector<ScriptedKey> keys;
    for (int64_t at = 20'000; at <= 400'000; at += 20'000) keys.push_back(key(13, at));
    keys.push_back(key('q', 420'000));
    Script script = scriptPastOpening(level, keys);
    script.seed = seed;
    return script;
}

// The first seed from which the game ends so.
uint32_t seedWhereTheGame(const std::string& level, GameEnd wanted) {
    for (uint32_t seed = 1;; ++seed) {
        useScript(fightScript(level, seed));
        const GameResult result = runGame();
        if (result.end == wanted && result.fightsWon > 0) return seed;
    }
}

// Three games of the monster level: a won fight then q, a lost fight, the break in play.
std::vector<KeptRun> threeGames() {
    const std::string level = monsterLevel();
    const std::string ring = ringLevel();
    return {playKept(fightScript(level, seedWhereTheGame(level, GameEnd::quit))),
            playKept(fightScript(ring, seedWhereTheGame(ring, GameEnd::lost))),
            playKept(scriptPastOpening(level, {key('6', 100'000), breakKey(101'000)}))};
}

void expectSameFigures(const KeptGame& kept, const GameResult& result, const std::string& what) {
    EXPECT_EQ(kept.end, result.end) << what;
    EXPECT_EQ(kept.gold, result.gold) << what;
    EXPECT_EQ(kept.fightsWon, result.fightsWon) << what;
    EXPECT_EQ(kept.turns, result.turns) << what;
    EXPECT_EQ(kept.playedMs, result.playedMs) << what;
}

std::string keptPathOf(const std::string& folder, size_t n) {
    std::vector<std::string> kept;
    for (const std::string& name : namesIn(folder))
        if (name.ends_with(".vrr")) kept.push_back(name);
    return hostPathIn(folder, kept.at(n));
}

// --- the figures are the recording's ---

// The live game's figures, those of its kept recording replayed on the scripted device (as
// --replay shows it), and those of its replay on no device (as the listing rebuilds them) are one.
TEST(KeptGames, AKeptGamesFiguresAreWhatItsReplayGives) {
    const std::string folder = scratchFolder("data");
    setData(folder);
    const std::vector<KeptRun> runs = threeGames();
    ASSERT_EQ(runs[0].result.end, GameEnd::quit);
    ASSERT_EQ(runs[0].result.fightsWon, 1);
    ASSERT_EQ(runs[1].result.end, GameEnd::lost);
    ASSERT_EQ(runs[2].result.end, GameEnd::brokeOff);
    KeptGames games;
    std::string problem;
    ASSERT_TRUE(gatherKeptGames(folder, games, problem)) << problem;
    ASSERT_EQ(games.ranked.size(), 3u);
    for (const KeptGame& kept : games.ranked) {
        Recording recording;
        ASSERT_TRUE(readRecordingFile(kept.path, recording, problem)) << problem;
        replayNextRun(recording, 8);
        Script script;
        script.keys = {key('x', int64_t{1} << 50)};
        useScript(script);
        const GameResult shown = runGame();
        EXPECT_TRUE(finishRun(shown.exitCode, problem)) << problem;
        KeptGame unseen;
        ASSERT_TRUE(replayedFigures(recording, unseen, problem)) << problem;
        expectSameFigures(kept, shown, kept.path + ", shown");
        expectSameFigures(unseen, shown, kept.path + ", unseen");
        EXPECT_EQ(kept.dungeon, dungeonOf(recording));
    }
    // The live games, matched by their figures: the kept ones are theirs.
    for (const KeptRun& run : runs) {
        const bool found = std::any_of(games.ranked.begin(), games.ranked.end(), [&run](const KeptGame& game) {
            return game.end == run.result.end && game.gold == run.result.gold && game.turns == run.result.turns &&
                   game.playedMs == run.result.playedMs && game.fightsWon == run.result.fightsWon;
        });
        EXPECT_TRUE(found) << "a live game's figures are kept as they were";
    }
}

// A shipped dungeon is named; a level folder of one's own is "own" and a hash of its level files,
// the same for the same files and another for others.
TEST(KeptGames, TheDungeonIsNamedByItsLevelFiles) {
    const std::string folder = scratchFolder("data");
    setData(folder);
    const KeptRun crypt = playKept(scriptPastOpening(cryptFolder, {key('q', 1000)}));
    EXPECT_EQ(crypt.after.line, "Kept: 100 gold, 0 fights won in crypt: your first game there.");
    const KeptRun own = playKept(scriptPastOpening(monsterLevel(), {key('q', 1000)}));
    EXPECT_FALSE(own.after.warning);
    EXPECT_TRUE(own.after.line.starts_with("Kept: 100 gold, 0 fights won in own ")) << own.after.line;
    const KeptRun again = playKept(scriptPastOpening(monsterLevel(), {key('6', 500), key('q', 1000)}));
    EXPECT_NE(again.after.line.find("2nd of your 2 games there."), std::string::npos) << again.after.line;
    const std::string other = levelFolderWith("other", layerFileText(filledLayer(1)), layerFileText(filledLayer(1)));
    const KeptRun elsewhere = playKept(scriptPastOpening(other, {key('q', 1000)}));
    EXPECT_NE(elsewhere.after.line.find("your first game there."), std::string::npos) << elsewhere.after.line;
    EXPECT_NE(elsewhere.after.line.substr(36, 10), own.after.line.substr(36, 10));
}

// A generated dungeon is told by its seed, and a day's seed by its day, whichever way it was chosen.
TEST(KeptGames, AGeneratedDungeonIsNamedByItsSeed) {
    const std::string folder = scratchFolder("data");
    setData(folder);
    struct Case {
        std::vector<const char*> arguments;
        const char* dungeon;
    };
    const Case cases[] = {{{"vaultrun", "--seed", "42"}, "seed 42"},
                          {{"vaultrun", "--daily"}, "daily 2026-12-25"},
                          {{"vaultrun", "--seed", "20261225"}, "daily 2026-12-25"}};
#ifdef _WIN32
    _putenv_s("VAULTRUN_TODAY", "2026-12-25");
#else
    setenv("VAULTRUN_TODAY", "2026-12-25", 1);
#endif
    for (const Case& c : cases) {
        useScript(scriptPastOpening("", {key('q', 1000)}));
        EXPECT_EQ(answerCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data()), 0) << c.dungeon;
    }
    KeptGames games;
    std::string problem;
    ASSERT_TRUE(gatherKeptGames(folder, games, problem)) << problem;
    ASSERT_EQ(games.ranked.size(), 3u);
    std::vector<std::string> dungeons;
    for (const KeptGame& game : games.ranked) dungeons.push_back(game.dungeon);
    std::sort(dungeons.begin(), dungeons.end());
    EXPECT_EQ(dungeons, (std::vector<std::string>{"daily 2026-12-25", "daily 2026-12-25", "seed 42"}));
}

// --- what is kept, and what is not ---

// A run that played no game (the break at the title, a level file missing) leaves nothing, and a
// replay is not kept again; nothing is said after either.
TEST(KeptGames, NoGameNoReplayKept) {
    const std::string folder = scratchFolder("data");
    setData(folder);
    Script atTitle;
    atTitle.keys = {breakKey()};
    EXPECT_EQ(playKept(atTitle).after.line, "");
    EXPECT_EQ(playKept(scriptPastOpening(scratchFolder("no-levels"), {})).result.exitCode, errorFileNotFound);
    EXPECT_TRUE(namesIn(folder).empty());

    const std::string recorded = scratchFolder("recorded") + "/game.vrr";
    std::string problem;
    ASSERT_TRUE(recordNextRun(recorded, problem)) << problem;
    EXPECT_EQ(runScripted(scriptPastOpening(cryptFolder, {key('q', 1000)})), 0);
    EXPECT_TRUE(finishRun(0, problem));
    const std::vector<std::string> before = namesIn(folder);
    const char* argv[] = {"vaultrun", "--replay", recorded.c_str()};
    Script script;
    script.keys = {key('x', int64_t{1} << 50)};
    useScript(script);
    EXPECT_EQ(answerCommandLine(3, argv), 0);
    EXPECT_EQ(namesIn(folder), before);
}

// A data folder that cannot be made or written: the game plays as it would with nothing kept, to
// the same screens and exit code, and one warning line comes after it.
TEST(KeptGames, AFolderThatCannotBeWrittenChangesNothingOfTheGame) {
    const std::string level = monsterLevel();
    Script game = fightScript(level, seedWhereTheGame(level, GameEnd::quit));
    game.keepFrames = true;
    useScript(game);
    KeptRun unkept;
    unkept.result = runGame();
    unkept.frames = shownFrames();
    const std::string blocker = scratchFolder("blocked") + "/data";
    writeFile(blocker, "a file where the folder would be");
    for (const std::string& folder : {blocker, blocker + "/below"}) {
        setData(folder);
        const KeptRun run = playKept(game);
        EXPECT_EQ(run.result.exitCode, unkept.result.exitCode) << folder;
        EXPECT_EQ(run.result.gold, unkept.result.gold) << folder;
        ASSERT_EQ(run.frames.size(), unkept.frames.size()) << folder;
        for (size_t n = 0; n < run.frames.size(); ++n) EXPECT_TRUE(run.frames[n].cells == unkept.frames[n].cells) << folder;
        EXPECT_TRUE(run.after.warning) << folder;
        EXPECT_TRUE(run.after.line.starts_with("vaultrun: this game is not kept: cannot make " + folder + ": ")) << run.after.line;
        EXPECT_EQ(run.after.line.find('\n'), std::string::npos);
    }
    EXPECT_EQ(readWhole(blocker), "a file where the folder would be");
}

// --- nothing lost, nothing trusted blindly ---

// A foreign file, a folder, a kept recording damaged, one cut off under its kept name and one of
// another format: each passed over with one line naming it, left as it is; the others listed.
TEST(KeptGames, DamagedAndForeignFilesArePassedOverAndLeft) {
    const std::string folder = scratchFolder("data");
    setData(folder);
    threeGames();
    const std::string good = readWhole(keptPathOf(folder, 0));
    std::string damaged = good;
    damaged[damaged.find("seed ") + 5] ^= 1;
    const std::map<std::string, std::string> strangers = {
        {"notes.txt", "my own notes"},
        {"20261224-101010-00000001.vrr", damaged},
        {"20261224-101010-00000002.vrr", good.substr(0, good.rfind("end "))},
        {"20261224-101010-00000003.vrr", "vaultrun-recording 2 #00000000\n"},
    };
    for (const auto& [name, bytes] : strangers) writeFile(hostPathIn(folder, name), bytes);
    std::filesystem::create_directory(hostPathIn(folder, "pictures"));
    KeptGames games;
    std::string problem;
    ASSERT_TRUE(gatherKeptGames(folder, games, problem)) << problem;
    EXPECT_EQ(games.ranked.size(), 3u);
    ASSERT_EQ(games.passedOver.size(), 5u);
    for (const auto& [name, bytes] : strangers) {
        const std::string path = hostPathIn(folder, name);
        EXPECT_EQ(std::count_if(games.passedOver.begin(), games.passedOver.end(),
                                [&path](const std::string& line) { return line.starts_with("vaultrun: passed over " + path + ": "); }),
                  1)
            << name;
        EXPECT_EQ(readWhole(path), bytes) << name << " is left as it was";
    }
    EXPECT_TRUE(std::filesystem::is_directory(hostPathIn(folder, "pictures")));
    // A game the index holds, damaged since: its figures are no longer taken from the index.
    const std::string indexed = keptPathOf(folder, 4);
    std::string changed = readWhole(indexed);
    changed[changed.find("key ") + 4] ^= 1;
    writeFile(indexed, changed);
    KeptGames again;
    ASSERT_TRUE(gatherKeptGames(folder, again, problem)) << problem;
    EXPECT_EQ(again.ranked.size(), 2u);
    EXPECT_EQ(std::count_if(again.passedOver.begin(), again.passedOver.end(),
                            [&indexed](const std::string& line) { return line.starts_with("vaultrun: passed over " + indexed + ": line "); }),
              1);
    EXPECT_EQ(readWhole(indexed), changed);
}

// The index is a cache: gone, damaged or holding figures of another recording under the same
// name, the listing is the same, from the recordings' replays, and the index is written anew.
TEST(KeptGames, TheIndexLosesNothingAndIsRebuilt) {
    const std::string folder = scratchFolder("data");
    setData(folder);
    threeGames();
    const std::string indexPath = hostPathIn(folder, "index.txt");
    KeptGames truth;
    std::string problem;
    ASSERT_TRUE(gatherKeptGames(folder, truth, problem)) << problem;
    const std::string index = readWhole(indexPath);
    ASSERT_EQ(std::count(index.begin(), index.end(), '\n'), 4) << index;
    // A figure changed in place breaks its line's check; a line forged whole for another recording
    // under this name holds that recording's check, which is not this one's.
    std::string changed = index;
    changed.replace(changed.find(" 100 "), 5, " 999 ");
    const std::string firstName = keptPathOf(folder, 0).substr(folder.size() + 1);
    KeptGame forgedGame = truth.ranked[0];
    forgedGame.gold = 5000;
    const std::string forged = "vaultrun-index 1\n" + indexLine(firstName, "0badcafe", forgedGame) + "\n";
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"gone", ""}, {"empty", "-"}, {"a figure changed", changed}, {"foreign", "a list of my own\n"},
        {"another recording's figures", forged}, {"cut", index.substr(0, index.size() / 2)}};
    for (const auto& [what, text] : damages) {
        if (text.empty()) std::filesystem::remove(indexPath);
        else writeFile(indexPath, text == "-" ? "" : text);
        KeptGames games;
        ASSERT_TRUE(gatherKeptGames(folder, games, problem)) << problem;
        EXPECT_TRUE(games.passedOver.empty()) << what;
        ASSERT_EQ(games.ranked.size(), truth.ranked.size()) << what;
        for (size_t n = 0; n < truth.ranked.size(); ++n) {
            EXPECT_EQ(games.ranked[n].path, truth.ranked[n].path) << what;
            EXPECT_EQ(games.ranked[n].gold, truth.ranked[n].gold) << what;
            EXPECT_EQ(games.ranked[n].playedMs, truth.ranked[n].playedMs) << what;
            EXPECT_EQ(games.ranked[n].dungeon, truth.ranked[n].dungeon) << what;
        }
        EXPECT_EQ(readWhole(indexPath), index) << what << ": the index is written anew";
    }
}

// A listing that may replay only so many games (the line after a game) leaves the others out, and
// keeps in the index what it replayed, so the next listing replays only the rest.
TEST(KeptGames, AListingWithFewReplaysLeavesTheRestForTheNext) {
    const std::string folder = scratchFolder("data");
    setData(folder);
    threeGames();
    const std::string indexPath = hostPathIn(folder, "index.txt");
    std::filesystem::remove(indexPath);
    for (const size_t allowed : {0u, 1u, 1u, 1u}) {
        KeptGames games;
        std::string problem;
        ASSERT_TRUE(gatherKeptGames(folder, games, problem, nullptr, allowed)) << problem;
        EXPECT_TRUE(games.passedOver.empty());
        const std::string index = readWhole(indexPath);
        EXPECT_EQ(static_cast<size_t>(std::count(index.begin(), index.end(), '\n')), games.ranked.size() + (index.empty() ? 0 : 1));
        if (allowed == 0) {
            EXPECT_TRUE(games.ranked.empty());
        }
    }
    KeptGames all;
    std::string problem;
    ASSERT_TRUE(gatherKeptGames(folder, all, problem, nullptr, 0)) << problem;
    EXPECT_EQ(all.ranked.size(), 3u) << "three listings of one replay each have replayed all three";
}

// A game's file while it is played is shown as being played; once its process lets it go without
// its end it is cut off; neither is ranked.
TEST(KeptGames, AGameNotEndedIsListedApart) {
    const std::string folder = scratchFolder("data");
    setData(folder);
    playKept(scriptPastOpening(cryptFolder, {key('q', 1000)}));
    std::string playing, problem;
    ASSERT_TRUE(keepNextRun(folder, playing, problem)) << problem;
    EXPECT_EQ(runScripted(scriptPastOpening(cryptFolder, {key('6', 1000)})), scriptEndedExitCode);
    KeptGames during;
    ASSERT_TRUE(gatherKeptGames(folder, during, problem)) << problem;
    ASSERT_EQ(during.unfinished.size(), 1u);
    EXPECT_TRUE(during.stillPlaying[0]);
    EXPECT_EQ(during.unfinished[0].path, playing);
    EXPECT_EQ(during.unfinished[0].dungeon, "crypt");
    EXPECT_EQ(during.ranked.size(), 1u);
    finishRun(scriptEndedExitCode, problem);
    KeptGames after;
    ASSERT_TRUE(gatherKeptGames(folder, after, problem)) << problem;
    ASSERT_EQ(after.unfinished.size(), 1u);
    EXPECT_FALSE(after.stillPlaying[0]);
    EXPECT_EQ(after.ranked.size(), 1u);
    const std::vector<std::string> lines = scoreLines(after.ranked, after.unfinished, after.stillPlaying);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "Not ranked, as they did not end:");
    EXPECT_TRUE(lines[4].starts_with("                                          cut off") ) << lines[4];
    EXPECT_TRUE(lines[4].ends_with(playing)) << lines[4];
}

// --- order and words ---

KeptGame gameOf(int32_t gold, GameEnd end, int turns, const char* playedAt, const char* dungeon = "crypt") {
    KeptGame game;
    game.gold = gold;
    game.end = end;
    game.turns = turns;
    game.playedAt = playedAt;
    game.dungeon = dungeon;
    game.path = std::string("/kept/") + playedAt + ".vrr";
    return game;
}

TEST(HallOfFame, RanksByGoldThenAliveThenFewerTurnsThenEarlier) {
    struct Case {
        const char* what;
        KeptGame better, worse;
    };
    const Case cases[] = {
        {"more gold", gameOf(101, GameEnd::lost, 900, "20261225-120000"), gameOf(100, GameEnd::quit, 10, "20261224-120000")},
        {"alive before lost", gameOf(100, GameEnd::quit, 900, "20261225-120000"), gameOf(100, GameEnd::lost, 10, "20261224-120000")},
        {"broken off is alive", gameOf(100, GameEnd::brokeOff, 900, "20261225-120000"),
         gameOf(100, GameEnd::lost, 10, "20261224-120000")},
        {"fewer turns", gameOf(100, GameEnd::brokeOff, 10, "20261225-120000"), gameOf(100, GameEnd::quit, 11, "20261224-120000")},
        {"the earlier game", gameOf(100, GameEnd::quit, 10, "20261224-235959"), gameOf(100, GameEnd::brokeOff, 10, "20261225-000000")},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(rankedBefore(c.better, c.worse)) << c.what;
        EXPECT_FALSE(rankedBefore(c.worse, c.better)) << c.what;
        std::vector<KeptGame> games = {c.worse, c.better};
        rankGames(games);
        EXPECT_EQ(games[0].path, c.better.path) << c.what;
    }
}

TEST(HallOfFame, TheLineAfterAGameSaysHowItEndedAndWhereItStands) {
    const std::vector<KeptGame> games = {
        gameOf(146, GameEnd::quit, 50, "20261225-100000"), gameOf(120, GameEnd::lost, 50, "20261225-110000"),
        gameOf(120, GameEnd::brokeOff, 60, "20261225-120000"), gameOf(500, GameEnd::quit, 50, "20261225-130000", "vault"),
        gameOf(100, GameEnd::quit, 5, "20261225-140000", "own 1a2b3c")};
    struct Case {
        size_t game;
        const char* line;
    };
    const Case cases[] = {
        {0, "Kept: 146 gold, 0 fights won in crypt: your best of 3 games there."},
        {1, "Kept: lost a fight, 120 gold, 0 fights won in crypt: 3rd of your 3 games there."},
        {2, "Kept: broke off, 120 gold, 0 fights won in crypt: 2nd of your 3 games there."},
        {3, "Kept: 500 gold, 0 fights won in vault: your first game there."},
        {4, "Kept: 100 gold, 0 fights won in own 1a2b3c: your first game there."},
    };
    for (const Case& c : cases) EXPECT_EQ(keptLine(games[c.game], games), c.line);
    KeptGame oneFight = games[0];
    oneFight.fightsWon = 1;
    EXPECT_EQ(keptLine(oneFight, {oneFight}), "Kept: 146 gold, 1 fight won in crypt: your first game there.");
    std::vector<KeptGame> many(21, games[0]);
    for (size_t n = 0; n < many.size(); ++n) many[n].gold = 1000 - static_cast<int32_t>(n);
    EXPECT_EQ(keptLine(many[20], many), "Kept: 980 gold, 0 fights won in crypt: 21st of your 21 games there.");
    EXPECT_EQ(keptLine(many[11], many), "Kept: 989 gold, 0 fights won in crypt: 12th of your 21 games there.");
}

TEST(HallOfFame, TheListingHasARankedLineAGameAndTheUnfinishedApart) {
    KeptGame best = gameOf(146, GameEnd::quit, 212, "20261225-162830");
    best.fightsWon = 4;
    best.playedMs = 186'000;
    const KeptGame lost = gameOf(120, GameEnd::lost, 80, "20261225-170102", "daily 2026-12-25");
    const std::vector<std::string> lines = scoreLines({best, lost}, {gameOf(0, GameEnd::quit, 0, "20261225-180000", "vault")}, {true});
    const std::vector<std::string> expected = {
        "Rank  Gold Fights Turns Minutes  Ended         Dungeon          Played            Recording",
        "   1   146      4   212     3.1  quit alive    crypt            2026-12-25 16:28  /kept/20261225-162830.vrr",
        "   2   120      0    80     0.0  lost a fight  daily 2026-12-25 2026-12-25 17:01  /kept/20261225-170102.vrr",
        "",
        "Not ranked, as they did not end:",
        "                                 being played now                vault            2026-12-25 18:00  /kept/20261225-180000.vrr",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(scoreLines({}, {}, {}).empty());
}

TEST(HallOfFame, ADungeonAsksForItsNameOrItsKind) {
    const KeptGame own = gameOf(1, GameEnd::quit, 1, "20261225-100000", "own 1a2b3c");
    const KeptGame seed = gameOf(1, GameEnd::quit, 1, "20261225-100000", "seed 42");
    EXPECT_TRUE(playedIn(own, "own"));
    EXPECT_TRUE(playedIn(own, "own 1a2b3c"));
    EXPECT_FALSE(playedIn(own, "own 1a2b3"));
    EXPECT_FALSE(playedIn(own, "ow"));
    EXPECT_TRUE(playedIn(seed, "seed 42"));
    EXPECT_FALSE(playedIn(seed, "seed 4"));
    EXPECT_FALSE(playedIn(seed, "crypt"));
}

TEST(HallOfFame, AnIndexLineGivesBackItsGameAndRefusesAChange) {
    KeptGame game = gameOf(146, GameEnd::brokeOff, 212, "20261225-162830", "daily 2026-12-25");
    game.fightsWon = 4;
    game.playedMs = 186'250;
    const std::string line = indexLine("20261225-162830-1a2b3c4d.vrr", "89abcdef", game);
    std::string name, check;
    const auto back = gameOfIndexLine(line, name, check);
    ASSERT_TRUE(back.has_value()) << line;
    EXPECT_EQ(name, "20261225-162830-1a2b3c4d.vrr");
    EXPECT_EQ(check, "89abcdef");
    EXPECT_EQ(back->dungeon, "daily 2026-12-25");
    EXPECT_EQ(back->end, GameEnd::brokeOff);
    EXPECT_EQ(back->gold, 146);
    EXPECT_EQ(back->fightsWon, 4);
    EXPECT_EQ(back->turns, 212);
    EXPECT_EQ(back->playedMs, 186'250u);
    for (size_t at = 0; at < line.size(); ++at) {
        std::string changed = line;
        changed[at] ^= 4;
        EXPECT_FALSE(gameOfIndexLine(changed, name, check).has_value()) << "byte " << at << ": " << changed;
    }
}

}  // namespace
