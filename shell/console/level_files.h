// The level files behind the console's file procedures (openForReading and the rest, in
// console.h): which host folder stands for "c:\games\vaultrun\", and what the run-time error
// report needs to know of the open file.
#pragma once

#include <cstdint>
#include <string>

// The host folder for "c:\games\vaultrun\" as the device sets it when it starts (a replay's own
// levels, a test's); empty: the command line's choice, else VAULTRUN_LEVELS, else the shipped levels.
void setLevelFolder(std::string hostFolder);
// The folder that --dungeon or --levels chose for the run; startConsole keeps it. Empty: none.
void chooseLevelFolder(std::string hostFolder);
// A dungeon made from a seed: its two files laid in a scratch folder of their own, whose path is
// returned (empty, with the reason in problem, when it cannot be written); removeLaidLevels takes
// the folder away again.
std::string layLevels(const std::string& walls, const std::string& pieces, std::string& problem);
void removeLaidLevels(const std::string& folder);
// Where the shipped levels lie beside the program, in the build tree's layout or the package's.
std::string shippedLevelFolder();
// The address the run-time error report names: which file (high 16 bits, counting from 1 in this
// run) and the byte in it.
uint32_t openFileAddress();
// Closes any open file and counts files from 1 again.
void resetLevelFiles();
