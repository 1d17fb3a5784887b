// The list of dungeons that `vaultrun --dungeons` prints: each one's name, what it is about, and
// the hero's chance of living through every monster he can reach in it.
#pragma once

#include <string>
#include <vector>

#include "shell/console/level_files.h"

// The lines of the list for the dungeons of this level folder, two for each dungeon.
std::vector<std::string> dungeonListing(const std::string& levelFolder);

// A list's two lines for one dungeon: its name padded to the column of what it is, and then, under
// that column, what the hero can expect in its level files, or why they cannot be played.
inline constexpr size_t listingNameWidth = 12;
std::string listedName(const std::string& name);
std::string listedOdds(const LevelSource& levels);
// What the hero can expect with this many monsters in his reach.
std::string oddsWith(int monsters);
