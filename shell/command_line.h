// The game's command line: with no argument it plays; --help, --version, --dungeons, --scores
// and --board-header answer and end; --dungeon, --levels, --seed and --daily choose what to play, --record writes a
// recording, --replay plays one. Every game played is kept in the player's data folder.
#pragma once

// Exit code of a command line the game does not understand; none of the game's own codes.
constexpr int usageErrorExitCode = 64;
// A seed's dungeon that could not be made (no seed tried does this).
constexpr int dungeonNotMadeExitCode = 70;
// A board's key that could not be made or read.
constexpr int boardKeyNotKeptExitCode = 73;

// Answers the command line and returns the exit code; with no argument the game is played.
// --help, --version, --dungeons, --scores and --board-header answer before any console starts, so that they work
// without a terminal; an
// argument not understood, or a dungeon the game does not have, is named on standard error with
// the usage error code; a recording that cannot be read or written is refused before the game
// starts.
int answerCommandLine(int argc, const char* const* argv);
