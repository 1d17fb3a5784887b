// The player's data folder, where every game played is kept with its recording: where it is, the
// files a game is recorded into and renamed to when it ends, what the folder holds, and the
// figures' index kept beside them. The recordings are the truth; the index is only a cache of what
// their replays gave, and nothing is lost with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The folder: $VAULTRUN_DATA when it is set (set and empty: keep nothing, and the folder is
// empty), else the host's own place for a player's data.
std::string keptGamesFolder();
// VAULTRUN_DATA set and empty: the player keeps no games.
bool keepingNothing();

// Makes the folder and records the next run into a new file there, under a name that tells it is
// being played; its path, or false with the reason.
bool keepNextRun(const std::string& folder, std::string& playingPath, std::string& problem);
// After finishRun: the game takes its kept name, or false with the reason it could not. A file
// that did not reach the disk whole (a full disk) is removed.
bool keepFinishedRun(const std::string& playingPath, std::string& keptPath, std::string& problem);
// A run that played no game leaves nothing behind.
void dropUnplayedRun(const std::string& playingPath);

// The folder in it where the daily boards' keys are kept.
constexpr std::string_view boardKeysFolderName = "board-keys";

enum class FolderEntryKind {
    kept,     // a game that ended, under its kept name
    playing,  // a game being played now
    cutOff,   // a game that never ended: its process was killed, or its terminal closed
    index,    // the index and the files it is written through
    boardKeys,  // the folder of the daily boards' keys (board_keys.h)
    foreign,  // anything else, which is passed over and left where it is
};

struct FolderEntry {
    std::string name;
    std::string path;
    FolderEntryKind kind = FolderEntryKind::foreign;
    std::string playedAt;  // "YYYYMMDD-HHMMSS" from the name, for the kept, playing and cut off
};

// What the folder holds, by name; false with the reason when it cannot be listed. A folder not
// made yet holds nothing.
bool listGameFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& problem);

// The index's text, or empty when there is none or it cannot be read.
std::string readGameIndex(const std::string& folder);
// Writes the index whole: another name first, on the disk, then renamed over the old one, so two
// writers at once leave one index or the other, never a torn one.
bool writeGameIndex(const std::string& folder, const std::string& text);
