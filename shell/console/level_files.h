// The level files behind the console's file procedures (openForReading and the rest, in
// console.h): which host folder stands for "c:\games\vaultrun\", and what the run-time error
// report needs to know of the open file.
#pragma once

#include <cstdint>
#include <string>

// The host folder for "c:\games\vaultrun\"; empty: VAULTRUN_LEVELS, else beside the program.
void setLevelFolder(std::string hostFolder);
// The address the run-time error report names: which file (high 16 bits, counting from 1 in this
// run) and the byte in it.
uint32_t openFileAddress();
// Closes any open file and counts files from 1 again.
void resetLevelFiles();
