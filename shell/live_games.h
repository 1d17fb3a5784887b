// Games played and watched live on a daily board: the command line's --board URL --name NAME,
// which streams the game as it is played, and --watch URL, the lobby of the board's live games
// and one game followed as it is played.
#pragma once

#include <string>

// A live game the board would not take, or a board that could not be reached.
constexpr int boardRefusedExitCode = 69;

struct LivePlay {
    std::string board;  // the board's address, as given
    std::string name;
};

// Before the game, so that a name the board refuses is said before the banner: the first piece
// sent. False once the refusal is said on standard error; the game is then not played.
bool startLivePlay(const LivePlay& live);
// After the game, below its last screen: what the board made of it (its rank, for a daily game).
void finishLivePlay();

// The lobby, or the game of this id when one is given, until the watcher leaves; the exit code.
// When today's dungeon would be shown to a player with no game of it kept, the watcher is asked
// first, and `playFirst` says they chose to play it.
int watchBoard(const std::string& board, const std::string& id, bool& playFirst);
