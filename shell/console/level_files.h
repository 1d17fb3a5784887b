// The level files behind the console's file procedures (openForReading and the rest, in
// console.h): what stands for "c:\games\vaultrun\", and what the run-time error report needs to
// know of the open file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// What stands for "c:\games\vaultrun\": a host folder, or level files held in memory by their
// names (a replay's recorded levels, a seed's dungeon), which read byte for byte as the same files
// in a folder would, so that what a recording notes of them is the same.
struct LevelSource {
    std::string folder;
    std::optional<std::map<std::string, std::string>> held;
    bool empty() const { return folder.empty() && !held; }
};

// A seed's dungeon, its two files held.
LevelSource heldLevels(std::string walls, std::string pieces);

// The source as the device sets it when it starts (a replay's own levels, a test's folder); none:
// the command line's choice, else VAULTRUN_LEVELS, else the shipped levels.
void setLevelSource(LevelSource source);
// One more file held in the source the device set (a live game's level, as its recording grows).
void holdLevelFile(const std::string& name, std::string bytes);
// The source that --dungeon, --levels, --seed or --daily chose for the run; startConsole keeps it.
void chooseLevelSource(LevelSource source);
// Where the shipped levels lie beside the program, in the build tree's layout or the package's.
std::string shippedLevelFolder();
// The address the run-time error report names: which file (high 16 bits, counting from 1 in this
// run) and the byte in it.
uint32_t openFileAddress();
// Closes any open file and counts files from 1 again.
void resetLevelFiles();
