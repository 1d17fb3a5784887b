// Vault Run in a browser page: the page's script starts a game by calling playVaultRun, which
// records it into a file of the page's in-memory file system and returns the game's exit code once
// it is over (the page can start another without reloading, and offers the file for saving). A
// recording the player gives is checked by recordingProblem while a game may still be under way,
// and played back by replayVaultRun. The link exports them by name, so they need nothing of the
// platform here. The dungeons to choose from come from dungeonList, as `vaultrun --dungeons`
// lists them; a dungeon made from a seed is laid by layGeneratedDungeon, its odds told by
// laidOdds, and played with the seed's dice by playSeededVaultRun, as `vaultrun --seed N` plays it.
// A game watched live is replayed by watchVaultRun as its bytes come, which the page hands over
// with liveBytesCame while the game sleeps, and ends with liveSourceOver.
#include <string>
#include <utility>
#include <vector>

#include "dungeon/generator.h"
#include "platforms/web/generated_files.h"
#include "shell/console/console.h"
#include "shell/console/dungeons.h"
#include "shell/console/recording.h"
#include "shell/console/day.h"
#include "shell/dungeon_list.h"
#include "shell/hall_of_fame.h"
#include "shell/kept_games.h"
#include "shell/program.h"

namespace {

std::string readProblem;      // what is wrong with the last recording looked at
std::string replayProblem;    // what is wrong with the last recording replayed
std::string dungeons;         // the last list of dungeons asked for
std::string generated;        // what is wrong with the last dungeon laid from a seed
std::string laidDungeonOdds;  // the hero's odds in the last dungeon laid from a seed
std::string liveBytes;        // the watched game's bytes come since the game last looked
bool liveSourceEnded = false;

bool pageLiveBytes(std::string& bytes) {
    bytes = std::move(liveBytes);
    liveBytes.clear();
    return !liveSourceEnded;
}

GameResult lastGame;           // how the last game played or replayed ended, with its figures

// The run, its ending kept for lastGameEnd.
int runAndTell() {
    lastGame = runGame();
    return lastGame.exitCode;
}

}  // namespace

// The in-memory file system always takes the file; were it refused, the game is played unrecorded.
extern "C" int playVaultRun(const char* recordingPath) {
    std::string problem;
    recordNextRun(recordingPath, problem);
    const int exitCode = runAndTell();
    finishRun(exitCode, problem);
    return exitCode;
}

// The game of a seed: its dice thrown from the seed instead of the clock (and the seed recorded),
// for this one run.
extern "C" int playSeededVaultRun(const char* recordingPath, uint32_t seed) {
    chooseDiceSeed(true, seed);
    const int exitCode = playVaultRun(recordingPath);
    chooseDiceSeed(false);
    return exitCode;
}

// One line saying why this recording cannot be replayed, in the terminal's words; empty when it
// can. It reads and runs nothing else, so it may be called while a game sleeps.
extern "C" const char* recordingProblem(const char* path) {
    Recording recording;
    readRecordingFile(path, recording, readProblem);
    return readProblem.c_str();
}

// Replays at the recorded pace, as `vaultrun --replay` does: the recorded game's own exit code, or
// that of a damaged recording when it cannot be read or the replayed game went another way
// (lastReplayProblem says how).
extern "C" int replayVaultRun(const char* path) {
    Recording recording;
    if (!readRecordingFile(path, recording, replayProblem)) return damagedRecordingExitCode;
    replayNextRun(std::move(recording), 1);
    const int exitCode = runAndTell();
    return finishRun(exitCode, replayProblem) ? exitCode : damagedRecordingExitCode;
}

extern "C" void liveBytesCame(const char* bytes, int length) { liveBytes.append(bytes, static_cast<size_t>(length)); }

extern "C" void liveSourceOver() { liveSourceEnded = true; }

// The game of the bytes handed over, from its first, as `vaultrun --watch URL --id ID` watches it;
// a replay that ran ahead another way than the game went plays again from the start.
extern "C" int watchVaultRun() {
    liveBytes.clear();
    liveSourceEnded = false;
    replayLiveNextRun(pageLiveBytes);
    for (;;) {
        const int exitCode = runProgram();
        if (!finishRun(exitCode, replayProblem)) return damagedRecordingExitCode;
        if (!replayRanAheadWrongly()) return exitCode;
        replayLiveAgain();
    }
}

// Whether the hall of fame in this folder holds a game of that day's dungeon that ended, as its
// index tells it: nothing is replayed, so it may be asked while a game sleeps.
extern "C" int dailyGameKept(const char* folder, const char* day) {
    Day played;
    return dayOfText(day, played) && endedGameKept(folder, dailyDungeonName(played), 0) ? 1 : 0;
}

extern "C" const char* lastReplayProblem() { return replayProblem.c_str(); }

// How the last game ended, as GameEnd numbers it (0 no turn played, 1 quit, 2 lost, 3 broke off),
// its gold and its fights won; numbers, as the page words them itself.
extern "C" int lastGameEnd() { return static_cast<int>(lastGame.end); }
extern "C" int lastGameGold() { return lastGame.gold; }
extern "C" int lastGameFights() { return lastGame.fightsWon; }

// Whether the player stopped the last replay with q or Escape (its exit code is then 0).
extern "C" int lastReplayStopped() { return replayStopAsked() ? 1 : 0; }

// The dungeons of this level folder, a line each: name, folder, what it is and the hero's odds,
// parted by tabs. Their level files are read through the console, so the page asks before its
// first game starts.
extern "C" const char* dungeonList(const char* levelFolder) {
    const std::vector<Dungeon> found = dungeonsIn(levelFolder);
    const std::vector<std::string> listing = dungeonListing(levelFolder);
    dungeons.clear();
    for (size_t n = 0; n < found.size(); ++n) {
        const std::string& odds = listing[2 * n + 1];
        dungeons += found[n].name + "\t" + found[n].folder + "\t" + found[n].about + "\t" +
                    odds.substr(odds.find_first_not_of(' ')) + "\n";
    }
    return dungeons.c_str();
}

// The seed's dungeon, its two level files written into this folder (which the page has made);
// empty when they are, else one line saying why not.
extern "C" const char* layGeneratedDungeon(uint32_t seed, const char* folder) {
    int monsters = 0;
    generated = writeGeneratedFiles(seed, folder, monsters);
    laidDungeonOdds = generated.empty() ? oddsWith(monsters) : "";
    return generated.c_str();
}

// The hero's odds in the dungeon laid last, as the dungeon list gives them; they come with its
// files, so asking reads nothing and may be done while a game is under way.
extern "C" const char* laidOdds() { return laidDungeonOdds.c_str(); }

// The seed of a day's dungeon, YYYYMMDD.
extern "C" uint32_t dailyDungeonSeed(int year, int month, int day) { return dailySeed(year, month, day); }
