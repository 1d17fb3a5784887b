// The scripted device, for tests and tools: keys given in advance (each at once or at a time on a
// virtual clock), dice from a list or a seed, pauses that only move the virtual clock. When the keys
// run out the run ends, so a test can look at the screen and the state it left. It is linked into
// the tests, the tools and the dungeon editor, never into the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/device.h"
#include "shell/console/screen_grid.h"

// What the program entry returns when a script ran out of keys before the game ended.
constexpr int scriptEndedExitCode = -1;

struct ScriptedKey {
    KeyPress key;
    int64_t atMs = -1;  // -1: waiting from the start; else it arrives when the virtual clock reaches it
    bool isBreak = false;
};

struct Script {
    std::vector<ScriptedKey> keys;
    std::vector<int> randomValues;  // what randomBelow returns, in order; then the seed's generator
    uint32_t seed = 1;
    std::string levelFolder;        // host folder standing for "c:\games\vaultrun\"; empty: the usual one
    bool keepFrames = false;        // keep a copy of the grid at every flush
    std::function<void(int milliseconds)> onPause;  // called at every pause, before the clock moves
    int refusedWith = 0;            // not 0: the device cannot start and stops the run with this exit code, as a terminal device does with no terminal
};

// The script for the next run; the program entry (or startConsole) then starts it.
void useScript(Script script);

// What a test reads after a run.
int64_t virtualClockMs();
const std::vector<int>& pauseLog();           // every pauseMs, in order
const std::vector<ScreenGrid>& shownFrames();  // when keepFrames is set
int keysLeft();

// Building scripts.
ScriptedKey key(uint8_t code, int64_t atMs = -1);
ScriptedKey extendedKey(uint8_t scan, int64_t atMs = -1);
ScriptedKey breakKey(int64_t atMs = -1);
std::vector<ScriptedKey> typed(std::string_view text);  // one ordinary key per character, at once
