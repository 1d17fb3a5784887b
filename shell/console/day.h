// The day of the daily dungeon: a date written YYYY-MM-DD, the days either side of it, and which day is
// today (the host's date in UTC, or the one VAULTRUN_TODAY names).
#pragma once

#include <string>
#include <string_view>

struct Day {
    int year = 0;
    int month = 0;
    int day = 0;
};

// A real date written YYYY-MM-DD (years 1 to 9999, leap years counted).
bool dayOfText(std::string_view text, Day& day);
// YYYY-MM-DD.
std::string dayText(const Day& day);
Day dayBefore(const Day& day);
Day dayAfter(const Day& day);
// The day VAULTRUN_TODAY names, or, when it is unset or empty, the host's date in UTC. False, with
// the reason, when it names no real date.
bool today(Day& day, std::string& problem);
