// Small fixtures shared by the tests: level files written to a scratch folder, an open dungeon
// state, and whole-program runs on the scripted console.
#pragma once

#include <functional>
#include <string>

#include "dungeon/game_state.h"
#include "platforms/headless/scripted_device.h"
#include "shell/console/console.h"

// A level file in the shipped layout (23 lines of the row's 32 codes, then a 0, each ended by CR LF).
std::string layerFileText(const Layer<int32_t>& layer);
// A layer with the same code on every square.
Layer<int32_t> filledLayer(int32_t code);

// Makes an empty scratch folder for this name and returns its path.
std::string scratchFolder(const std::string& name);
void writeFile(const std::string& path, const std::string& bytes);
std::string readWhole(const std::string& path);
// Sets an environment variable for the rest of the test run; a null value removes it.
void setEnvironment(const char* name, const char* value);
// A scratch folder holding walls1.dat and pieces1.dat with these texts.
std::string levelFolderWith(const std::string& name, const std::string& walls, const std::string& pieces);

// A loaded state as the first turn leaves it: open floor everywhere, no piece, nothing revealed,
// the hero's starting values and the hero at (11, 15).
GameState openDungeon();

// Starts the console on this script, as the program entry would, for a test that calls the game's
// procedures itself.
void startScript(Script script = {});

// Runs the step, which must end in a ProgramStop (the error stop, the break, the script's end), and
// returns that stop; a step that returns is a test failure, and gives a stop with exit code -2.
ProgramStop stopFrom(const std::function<void()>& step);

// Runs the whole program on the scripted console and returns its exit code.
int runScripted(Script script);

// A script that passes the opening screens (any key, any key, N) and then types these keys.
Script scriptPastOpening(const std::string& levelFolder, std::vector<ScriptedKey> playKeys);

std::string rowText(int row);     // the screen row as UTF-8
std::string rowColours(int row);  // the screen row's colours as hex digits
