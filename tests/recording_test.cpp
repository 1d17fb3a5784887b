// Recordings: a whole game recorded and replayed shows the same screen at every step and ends the
// same way; a damaged recording is refused with what is wrong with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "shell/console/recording.h"
#include "shell/console/scan_codes.h"
#include "support/game_fixture.h"

namespace {

// A room with monsters close by, so that the games fight.
std::string crowdedPieces() {
    Layer<int32_t> pieces = filledLayer(1);
    for (const auto& [x, y] : {std::pair{14, 13}, {8, 16}, {11, 19}, {15, 15}}) pieces[x][y] = 99;
    pieces[9][12] = 37;
    pieces[9][13] = 38;
    return layerFileText(pieces);
}

std::vector<ScriptedKey> randomKeys(std::mt19937& dice) {
    const std::vector<uint8_t> plain = {'4', '6', '8', '2', 13, 13, 'y', 'n', 'x', 8};
    const std::vector<uint8_t> scans = {scanUp, scanLeft, scanRight, scanDown, scanHome};
    std::vector<ScriptedKey> keys;
    int64_t at = 0;
    for (int i = 0; i < 400; ++i) {
        at += 250 * static_cast<int64_t>(dice() % 6) + static_cast<int64_t>(dice() % 250);
        if (dice() % 7 == 0) keys.push_back(extendedKey(scans[dice() % scans.size()], at));
        else keys.push_back(key(plain[dice() % plain.size()], at));
    }
    // The game ends of itself: broken off, or quit once any line or fight waiting for Enter is over.
    if (dice() % 3 == 0) keys.push_back(breakKey(at + 100));
    for (const uint8_t code : {uint8_t{13}, uint8_t{'q'}, uint8_t{13}, uint8_t{'q'}}) keys.push_back(key(code, at += 250));
    return keys;
}

struct Played {
    int exitCode;
    std::vector<ScreenGrid> frames;
    std::vector<RecordedInput> read;  // the recorded inputs a replay read
};

bool sameScreens(const std::vector<ScreenGrid>& a, const std::vector<ScreenGrid>& b, std::string& where) {
    if (a.size() != b.size()) {
        where = std::to_string(a.size()) + " screens, then " + std::to_string(b.size());
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].cells == b[i].cells && a[i].cursorRow == b[i].cursorRow && a[i].cursorColumn == b[i].cursorColumn) continue;
        where = "screen " + std::to_string(i);
        return false;
    }
    return true;
}

Played recordGame(Script script, const std::string& path) {
    std::string problem;
    EXPECT_TRUE(recordNextRun(path, problem)) << problem;
    script.keepFrames = true;
    const int exitCode = runScripted(std::move(script));
    EXPECT_TRUE(finishRun(exitCode, problem)) << problem;
    return {exitCode, shownFrames(), {}};
}

// The replay brings every key itself; the script's one key is never due and keeps its run going.
Played replayGame(const std::string& path, const std::string& levelFolder) {
    Recording recording;
    std::string problem;
    EXPECT_TRUE(readRecordingFile(path, recording, problem)) << problem;
    replayNextRun(recording, 8);
    Script script;
    script.keys = {key('x', int64_t{1} << 50)};
    script.levelFolder = levelFolder;
    script.keepFrames = true;
    const int exitCode = runScripted(std::move(script));
    EXPECT_TRUE(finishRun(exitCode, problem)) << problem;
    return {exitCode, shownFrames(), replayedInputsRead()};
}

// Unseen, the console keeps no picture: only the exit code and the inputs read tell the game.
Played replayUnseen(const std::string& path) {
    Recording recording;
    std::string problem;
    EXPECT_TRUE(readRecordingFile(path, recording, problem)) << problem;
    replayNextRun(recording, 1, false);
    const int exitCode = runScripted(Script{});
    EXPECT_TRUE(finishRun(exitCode, problem)) << problem;
    return {exitCode, {}, replayedInputsRead()};
}

bool sameInputs(const std::vector<RecordedInput>& a, const std::vector<RecordedInput>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RecordedInput& x, const RecordedInput& y) {
        return x.step == y.step && x.isBreak == y.isBreak && x.key.code == y.key.code && x.key.scan == y.key.scan;
    });
}

TEST(Recording, RandomGamesReplayScreenForScreenWithTheirExitCodes) {
    std::mt19937 dice(77);
    const std::string levels = levelFolderWith("level", layerFileText(filledLayer(1)), crowdedPieces());
    const std::string elsewhere = scratchFolder("no-levels-here");
    int fought = 0;
    for (int game = 0; game < 12; ++game) {
        Script script = scriptPastOpening(levels, randomKeys(dice));
        script.seed = static_cast<uint32_t>(dice());
        const std::string path = scratchFolder("game-" + std::to_string(game)) + "/game.vrr";
        const Played played = recordGame(script, path);
        // The replay needs no level folder of its own: the levels are in the recording.
        const Played replayed = replayGame(path, elsewhere);
        std::string where;
        EXPECT_TRUE(sameScreens(played.frames, replayed.frames, where)) << "game " << game << ": " << where;
        EXPECT_EQ(replayed.exitCode, played.exitCode) << "game " << game;
        const Played undrawn = replayUnseen(path);
        EXPECT_EQ(undrawn.exitCode, played.exitCode) << "game " << game;
        EXPECT_TRUE(sameInputs(undrawn.read, replayed.read)) << "game " << game;
        EXPECT_GT(played.frames.size(), 100u) << "game " << game;
        for (const ScreenGrid& frame : played.frames) {
            if (screenRowText(frame, 1).find("You swing your sword") == std::string::npos) continue;
            ++fought;
            break;
        }
    }
    EXPECT_GE(fought, 4) << "too few of the games fought";
}

// A level file that stops the game is recorded as the game met it, and replays to the same report.
TEST(Recording, ALevelErrorReplaysTheSameReport) {
    for (const bool missingPieces : {true, false}) {
        const std::string folder = scratchFolder("level");
        writeFile(folder + "/walls1.dat", layerFileText(filledLayer(1)));
        if (!missingPieces) writeFile(folder + "/pieces1.dat", "1 1 1 x 1\r\n");
        const std::string path = scratchFolder("recording") + "/game.vrr";
        const Played played = recordGame(scriptPastOpening(folder, {}), path);
        const Played replayed = replayGame(path, folder + "-nowhere");
        EXPECT_EQ(played.exitCode, missingPieces ? errorFileNotFound : errorInvalidNumber);
        EXPECT_EQ(replayed.exitCode, played.exitCode);
        EXPECT_EQ(screenRowText(replayed.frames.back(), 1), screenRowText(played.frames.back(), 1));
    }
}

// --- damaged recordings ---

// A short recorded game: the opening screens passed, one step east, then q.
std::string goodRecording() {
    const std::string levels = levelFolderWith("level", layerFileText(filledLayer(1)), crowdedPieces());
    const std::string path = scratchFolder("good") + "/game.vrr";
    recordGame(scriptPastOpening(levels, {key('6', 2000), key('q', 4000)}), path);
    return readWhole(path);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? "(no " + from + ")" : text.replace(at, from.size(), to);
}

std::string withoutLine(const std::string& text, const std::string& starting) {
    const size_t at = text.find("\n" + starting);
    return at == std::string::npos ? text : text.substr(0, at + 1) + text.substr(text.find('\n', at + 1) + 1);
}

struct Damage {
    const char* what;
    std::string (*damage)(const std::string& good);
    std::string problem;
};

const Damage damages[] = {
    {"not a recording", [](const std::string&) { return std::string("1 1 1 1\r\n"); }, "not a Vault Run recording"},
    {"empty", [](const std::string&) { return std::string(); }, "not a Vault Run recording"},
    {"a later format", [](const std::string& good) { return replaced(good, "vaultrun-recording 1", "vaultrun-recording 2"); },
     "line 1: recording format 2; this game reads format 1"},
    {"another game version",
     [](const std::string& good) {
         // The check of the version line made anew, as another version of the game would have written it.
         std::string text = replaced(good, "game 1.0 #", "game 0.9 #");
         const size_t mark = text.find("game 0.9 #") + 10;
         uint32_t hash = 2166136261u;
         for (const char c : text.substr(0, mark - 1)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
         char digits[9];
         std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
         return text.replace(mark, 8, digits);
     },
     "line 2: recorded by vaultrun 0.9; this is vaultrun 1.0"},
    {"a key changed", [](const std::string& good) { return replaced(good, " 54 0 #", " 52 0 #"); },
     "changed or damaged (its check does not match)"},
    {"a line left out", [](const std::string& good) { return withoutLine(good, "seed"); },
     "changed or damaged (its check does not match)"},
    {"cut inside a line", [](const std::string& good) { return good.substr(0, good.size() - 4); },
     "cut off (the file ends inside it)"},
    {"cut inside a level", [](const std::string& good) { return good.substr(0, good.find("level pieces1.dat") + 100); },
     "the level file pieces1.dat is cut off"},
    {"a level byte changed", [](const std::string& good) { return replaced(good, "99 ", "98 "); },
     "changed or damaged (its check does not match)"},
    {"a check missing", [](const std::string& good) { return replaced(good, " #", " "); }, "has no check at its end"},
    {"a level byte changed in a file cut off after it",
     [](const std::string& good) {
         const size_t level = good.find('\n', good.find("level pieces1.dat")) + 1;
         std::string cut = good.substr(0, good.find("\n", good.find(" #", level)) + 1);
         cut[level + 4] ^= 1;
         return cut;
     },
     "the level file pieces1.dat is changed or damaged (its check does not match)"},
};

TEST(Recording, DamagedRecordingsAreRefusedWithWhatIsWrong) {
    const std::string good = goodRecording();
    Recording recording;
    std::string problem;
    ASSERT_TRUE(parseRecording(good, recording, problem)) << problem;
    EXPECT_TRUE(recording.ended);
    EXPECT_EQ(recording.levels.size(), 2u);
    for (const Damage& d : damages) {
        const std::string damaged = d.damage(good);
        EXPECT_FALSE(parseRecording(damaged, recording, problem)) << d.what;
        EXPECT_NE(problem.find(d.problem), std::string::npos) << d.what << ": \"" << problem << "\"";
    }
}

// A recording read as it grows, in pieces cut anywhere (inside lines and level files too), reads
// as the whole file does, each entry once it is whole; a damage is found in the piece it comes in,
// with the whole file's words; a cut inside an entry only waits for the rest.
TEST(Recording, AGrowingRecordingReadsPieceByPieceAsTheWholeFile) {
    const std::string good = goodRecording();
    Recording whole;
    std::string problem;
    ASSERT_TRUE(parseRecording(good, whole, problem)) << problem;
    for (const size_t pieceSize : {1u, 7u, 100u, 4096u}) {
        RecordingReading reading;
        for (size_t end = pieceSize; end < good.size() + pieceSize; end += pieceSize) {
            const std::string_view sofar = std::string_view(good).substr(0, std::min(end, good.size()));
            ASSERT_TRUE(readOnRecording(sofar, reading, problem)) << pieceSize << ": " << problem;
            ASSERT_EQ(problem, "") << pieceSize << ": a cut that only waits is no problem";
            ASSERT_LE(reading.whole, sofar.size());
            ASSERT_TRUE(reading.whole == 0 || sofar[reading.whole - 1] == '\n') << pieceSize;
        }
        EXPECT_EQ(reading.whole, good.size()) << pieceSize;
        EXPECT_TRUE(reading.recording.ended) << pieceSize;
        EXPECT_EQ(reading.recording.inputs.size(), whole.inputs.size()) << pieceSize;
        EXPECT_EQ(reading.recording.levels.size(), whole.levels.size()) << pieceSize;
    }
    for (const Damage& d : damages) {
        const std::string damaged = d.damage(good);
        Recording read;
        if (parseRecording(damaged, read, problem)) continue;
        const bool cutOnly = d.problem.find("cut off") != std::string::npos || damaged.empty();
        RecordingReading reading;
        std::string grown;
        bool refused = false;
        for (size_t at = 0; at < damaged.size() && !refused; at += 50) {
            grown = damaged.substr(0, at + 50);
            refused = !readOnRecording(grown, reading, problem);
        }
        EXPECT_EQ(refused, !cutOnly) << d.what;
        if (refused) {
            EXPECT_NE(problem.find(d.problem), std::string::npos) << d.what << ": \"" << problem << "\"";
        }
    }
}

// A problem names the line of the file it is on, counting the lines of the level files in it.
TEST(Recording, AProblemNamesItsLineInTheFile) {
    const std::string good = goodRecording();
    const std::string damaged = replaced(good, " 54 0 #", " 52 0 #");
    const size_t at = damaged.find(" 52 0 #");
    const auto line = std::count(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    Recording recording;
    std::string problem;
    EXPECT_FALSE(parseRecording(damaged, recording, problem));
    EXPECT_EQ(problem, "line " + std::to_string(line) + ": changed or damaged (its check does not match)");
}

// Up to where it was cut off at a line's end (a game ended by a signal), a recording replays.
TEST(Recording, ARecordingCutOffBetweenEntriesReplaysToItsLastKey) {
    const std::string good = goodRecording();
    const std::string cut = good.substr(0, good.find("key", good.find("seed")));
    const std::string path = scratchFolder("cut") + "/game.vrr";
    writeFile(path, cut);
    const Played replayed = replayGame(path, scratchFolder("none"));
    EXPECT_EQ(replayed.exitCode, 0);
    std::string screen;
    for (int row = 1; row <= screenRows; ++row) screen += screenRowText(replayed.frames.back(), row);
    EXPECT_NE(screen.find("Hit Pts:"), std::string::npos) << "the replay ends in play";
}

// A host that plays on after a replay (the browser page) plays the player's own game next, however
// the replay was cut short: its own level files are read, not the recording's.
TEST(Recording, AReplayCutShortLeavesTheNextGameThePlayersOwn) {
    const std::string path = scratchFolder("cut-short") + "/game.vrr";
    writeFile(path, goodRecording());
    const std::string onlyWalls = scratchFolder("only-walls");
    writeFile(onlyWalls + "/walls1.dat", layerFileText(filledLayer(1)));
    for (const ScriptedKey& cutBy : {key('q', 500), key(27, 500), breakKey(500)}) {
        Recording recording;
        std::string problem;
        ASSERT_TRUE(readRecordingFile(path, recording, problem)) << problem;
        replayNextRun(recording, 1);
        Script script;
        script.keys = {cutBy, key('x', int64_t{1} << 50)};
        const int cutShort = runScripted(std::move(script));
        EXPECT_EQ(cutShort, cutBy.isBreak ? 255 : 0);
        EXPECT_TRUE(finishRun(cutShort, problem)) << problem;
        EXPECT_EQ(runScripted(scriptPastOpening(onlyWalls, {})), errorFileNotFound) << "after " << int{cutBy.key.code};
    }
}

}  // namespace
