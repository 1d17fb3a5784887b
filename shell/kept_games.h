// Every game played kept with its recording in the player's data folder: kept as it is played,
// gathered with the figures its replay gives (cached in the folder's index), listed best first,
// and the line said after a game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/game_folder.h"
#include "shell/console/recording.h"
#include "shell/hall_of_fame.h"
#include "shell/program.h"

// Exit code of `vaultrun --scores` when the data folder cannot be listed (no game of it is lost).
constexpr int keptGamesUnreadableExitCode = 74;

// The games of one folder.
struct KeptGames {
    std::vector<KeptGame> ranked;      // the games that ended, best first
    std::vector<KeptGame> unfinished;  // cut off, or being played now; by when they started
    std::vector<bool> stillPlaying;    // of each unfinished one
    std::vector<std::string> passedOver;  // a line for each file that is no game kept, or a damaged one
};

// How a listing tells the game of a kept recording: its figures (and its dungeon), passed over with
// why, or not yet (left out of this listing).
enum class Told { yes, damaged, notYet };
struct KeptGameTeller {
    virtual Told tell(const FolderEntry& entry, KeptGame& game, std::string& why) = 0;

protected:
    ~KeptGameTeller() = default;
};

// What a folder's entries hold: the games that ended as the teller tells them, ranked; the games
// that did not end; a line for each file passed over, in the entries' order.
void gatherGames(const std::vector<FolderEntry>& entries, KeptGames& games, KeptGameTeller& teller);

// What the folder holds, listed by name. Every kept recording is read and checked; its figures
// come from the index where it holds that very recording, else from its replay (or, for the game
// just played, from the game itself), and the index is written anew when it lacked any. Beyond the
// most replays allowed a game is left out. False, with the reason, when the folder cannot be listed.
bool gatherKeptGames(const std::string& folder, KeptGames& games, std::string& problem, const KeptGame* justPlayed = nullptr,
                     size_t mostReplays = SIZE_MAX);

// The recording that a kept file's text holds, when it is a game that ended; false with why when not.
bool endedRecordingOf(const std::string& text, Recording& recording, std::string& why);
// The line for a file, or what stands for one, that a listing passes over, and why; the why of
// anything that is no recording of a game.
std::string passedOver(const std::string& what, const std::string& why);
inline constexpr std::string_view notAKeptGame = "not a game kept by Vault Run";

// The figures of a recorded game as its replay on no device gives them; false with the reason
// when the replay goes another way than the recorded game, or plays none.
bool replayedFigures(const Recording& recording, KeptGame& game, std::string& problem);
// The dungeon a recording was played in: a shipped dungeon's name, a generated one's ("seed N",
// "daily YYYY-MM-DD"), else "own" and a short hash of its level files.
std::string dungeonOf(const Recording& recording);

// A game being kept: the file it is recorded into, or why it is not.
struct Keeping {
    std::string playingPath;  // empty: not kept
    std::string problem;      // why not, when the player asked for it (and did not set VAULTRUN_DATA empty)
};

// Called before the game: records it into the data folder as well.
Keeping startKeeping();
// Called after finishRun: the game takes its kept name and the line to say after it comes back
// ("Kept: ..."); or a warning, the game not kept; or nothing, when no game was played or it was
// cut off. A warning is said on standard error.
struct AfterGame {
    std::string line;
    bool warning = false;
};
AfterGame finishKeeping(const Keeping& keeping, const GameResult& result);

// Whether a game of this dungeon that ended is kept in the folder (none when it cannot be listed);
// with no replay allowed, only the games its index already tells are looked at.
bool endedGameKept(const std::string& folder, const std::string& dungeon, size_t mostReplays = SIZE_MAX);
// The lines of `vaultrun --scores` for the games of this dungeon (all games when empty), and the
// warnings of files passed over. False with the reason when the folder cannot be listed.
bool scoreListing(const std::string& dungeon, std::vector<std::string>& lines, std::vector<std::string>& warnings,
                  std::string& problem);
