// The list of dungeons that `vaultrun --dungeons` prints: each one's name, what it is about, and
// the hero's chance of living through every monster he can reach in it.
#pragma once

#include <string>
#include <vector>

// The lines of the list for the dungeons of this level folder, two for each dungeon.
std::vector<std::string> dungeonListing(const std::string& levelFolder);
// The two lines of the day's dungeon (vaultrun --daily), made from that day's seed.
std::vector<std::string> dailyListing(int year, int month, int day);
