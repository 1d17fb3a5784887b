// The program from start to end: console, opening screens, the turns, the exit code.
#pragma once

#include <cstdint>

// How a game ended, as the score tells it.
enum class GameEnd {
    notPlayed,  // no turn was played on a dungeon read whole: stopped at the opening screens, or a level file could not be read
    quit,       // the quit keys, the hero alive
    lost,       // a lost fight (the game then ends at the next key, whichever it is)
    brokeOff,   // the break (Ctrl-C) during play
};

// What one run gave: its exit code, and the figures of the game it played. The same for a game
// and for the replay of its recording, since every figure comes from the game's own procedures.
struct GameResult {
    int exitCode = 0;
    GameEnd end = GameEnd::notPlayed;
    int32_t gold = 0;
    int fightsWon = 0;
    int turns = 0;            // the turns played: one for every key code carried out, the last included
    uint64_t playedMs = 0;    // the game's own time: the sum of its pauses
    bool scriptEnded = false; // a test script ran out of keys, or a replay out of inputs, before the game's end
};

// Runs the whole game on the chosen device.
GameResult runGame();
// The same, for the process's exit code alone.
int runProgram();
