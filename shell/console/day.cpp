// Dates as the daily dungeon counts them, and today: VAULTRUN_TODAY, else the host's clock in UTC.
#include "shell/console/day.h"

#include <cstdio>
#include <cstdlib>

#include "shell/console/host_files.h"
#include "shell/console/outside_text.h"

namespace {

// 1900 is no leap year, 2000 is one.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table unchecked.
int daysIn(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Does not check the text's length: the caller must know that at + count lies within it. On false,
// value may hold the digits read so far.
bool digitsAt(std::string_view text, size_t at, size_t count, int& value) {
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

bool dayOfText(std::string_view text, Day& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    // Read into a local, so that the caller's day is unchanged when the text is refused.
    Day read;
    if (!digitsAt(text, 0, 4, read.year) || !digitsAt(text, 5, 2, read.month) || !digitsAt(text, 8, 2, read.day)) return false;
    // The month's range is tested before daysIn uses it as an index. 2023-02-29 fails here, as
    // daysIn gives 28.
    if (read.year < 1 || read.month < 1 || read.month > 12 || read.day < 1 || read.day > daysIn(read.year, read.month)) return false;
    day = read;
    return true;
}

std::string dayText(const Day& day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

// 2024-03-01 gives 2024-02-29. The first day of year 1 gives year 0, which dayOfText refuses.
Day dayBefore(const Day& day) {
    if (day.day > 1) return Day{day.year, day.month, day.day - 1};
    if (day.month > 1) return Day{day.year, day.month - 1, daysIn(day.year, day.month - 1)};
    return Day{day.year - 1, 12, 31};
}

Day dayAfter(const Day& day) {
    if (day.day < daysIn(day.year, day.month)) return Day{day.year, day.month, day.day + 1};
    if (day.month < 12) return Day{day.year, day.month + 1, 1};
    return Day{day.year + 1, 1, 1};
}

bool today(Day& day, std::string& problem) {
    const char* named = std::getenv("VAULTRUN_TODAY");
    // A variable set but empty counts as unset.
    if (named == nullptr || *named == '\0') {
        hostTodayInUtc(day.year, day.month, day.day);
        return true;
    }
    if (dayOfText(named, day)) return true;
    problem = "VAULTRUN_TODAY is '" + printable(named) + "', not a real date written YYYY-MM-DD";
    return false;
}
