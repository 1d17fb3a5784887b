// The daily dungeon as the board sees it: the days it takes games of (today and yesterday, UTC, or
// VAULTRUN_TODAY) and whether a recorded game played that day's dungeon with that day's dice.
#pragma once

#include <string>
#include <string_view>

#include "shell/console/recording.h"

struct Day {
    int year = 0;
    int month = 0;
    int day = 0;
};

// YYYY-MM-DD.
std::string dayText(const Day& day);
// A real date written YYYY-MM-DD.
bool dayOfText(std::string_view text, Day& day);
// Today in UTC, or the day VAULTRUN_TODAY names; false, with the reason, when it names none.
bool today(Day& day, std::string& problem);
Day dayBefore(const Day& day);
Day dayAfter(const Day& day);

// Which day's daily dungeon the recorded game played, today's or yesterday's; false, with what is
// wrong, when its dice seed is neither day's or its levels are not byte for byte that day's.
bool dailyDungeonOf(const Recording& recording, const Day& today, Day& played, std::string& problem);
