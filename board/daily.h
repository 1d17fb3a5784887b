// The daily dungeon as the board sees it: the days it takes games of (today and yesterday, UTC, or
// VAULTRUN_TODAY) and whether a recorded game played that day's dungeon with that day's dice.
#pragma once

#include <string>
#include <string_view>

#include "shell/console/day.h"
#include "shell/console/recording.h"

// Which day's daily dungeon the recorded game played, today's or yesterday's; false, with what is
// wrong, when its dice seed is neither day's or its levels are not byte for byte that day's.
bool dailyDungeonOf(const Recording& recording, const Day& today, Day& played, std::string& problem);
