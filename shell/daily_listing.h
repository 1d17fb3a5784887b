// The day's dungeon in the list that `vaultrun --dungeons` prints, after the shipped ones.
#pragma once

#include <string>
#include <vector>

#include "shell/console/day.h"

// The two lines of the day's dungeon (vaultrun --daily): its date and seed, then the odds of its
// files as the game reads them, laid for the moment in a scratch folder.
std::vector<std::string> dailyListing(const Day& day);
