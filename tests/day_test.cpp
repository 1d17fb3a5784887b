// The day of the daily dungeon: its date read and written, the day before it, and today.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/console/day.h"
#include "shell/console/host_files.h"
#include "support/game_fixture.h"

TEST(Day, IsARealDateWrittenYYYYMMDDAndWrittenSoAgain) {
    const struct {
        const char* text;
        bool taken;
        int year, month, day;
    } cases[] = {
        {"2026-12-25", true, 2026, 12, 25}, {"2024-02-29", true, 2024, 2, 29}, {"2000-02-29", true, 2000, 2, 29},
        {"0001-01-01", true, 1, 1, 1},      {"9999-12-31", true, 9999, 12, 31}, {"2026-04-30", true, 2026, 4, 30},
        {"2026-02-29", false, 0, 0, 0},     {"2100-02-29", false, 0, 0, 0},     {"2026-04-31", false, 0, 0, 0},
        {"2026-13-01", false, 0, 0, 0},     {"2026-00-10", false, 0, 0, 0},     {"2026-12-00", false, 0, 0, 0},
        {"0000-01-01", false, 0, 0, 0},     {"2026-1-01", false, 0, 0, 0},      {"2026-12-25 ", false, 0, 0, 0},
        {"26-12-25", false, 0, 0, 0},       {"2026/12/25", false, 0, 0, 0},     {"20261225", false, 0, 0, 0},
        {"2026-12-2x", false, 0, 0, 0},     {"", false, 0, 0, 0},               {"+026-12-25", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        Day read{-1, -1, -1};
        EXPECT_EQ(dayOfText(c.text, read), c.taken);
        if (c.taken) {
            EXPECT_EQ((std::vector<int>{read.year, read.month, read.day}), (std::vector<int>{c.year, c.month, c.day}));
            EXPECT_EQ(dayText(read), c.text);
        } else {
            EXPECT_EQ((std::vector<int>{read.year, read.month, read.day}), (std::vector<int>{-1, -1, -1}));
        }
    }
}

// The board takes yesterday's games too, and its feed ends a day where the next begins: the day
// before and the day after cross months, years and leap days, each the other's way back.
TEST(Day, TheDaysEitherSideCrossMonthsYearsAndLeapDays) {
    const struct {
        const char* day;
        const char* before;
    } cases[] = {
        {"2026-12-25", "2026-12-24"}, {"2026-03-01", "2026-02-28"}, {"2024-03-01", "2024-02-29"},
        {"2000-03-01", "2000-02-29"}, {"2100-03-01", "2100-02-28"}, {"2027-01-01", "2026-12-31"},
        {"2026-05-01", "2026-04-30"}, {"2026-08-01", "2026-07-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        Day day;
        ASSERT_TRUE(dayOfText(c.day, day));
        EXPECT_EQ(dayText(dayBefore(day)), c.before);
        Day before;
        ASSERT_TRUE(dayOfText(c.before, before));
        EXPECT_EQ(dayText(dayAfter(before)), c.day);
    }
}

// VAULTRUN_TODAY names the day; unset or empty, today is the host's date in UTC.
TEST(Day, TodayIsTheDayNamedElseTheHostsDateInUtc) {
    setEnvironment("VAULTRUN_TODAY", "2026-12-25");
    Day day;
    std::string problem;
    ASSERT_TRUE(today(day, problem));
    EXPECT_EQ(dayText(day), "2026-12-25");

    setEnvironment("VAULTRUN_TODAY", "2026-02-29\x1b[2J");
    EXPECT_FALSE(today(day, problem));
    EXPECT_EQ(problem, "VAULTRUN_TODAY is '2026-02-29?[2J', not a real date written YYYY-MM-DD");

    for (const char* unnamed : {static_cast<const char*>(nullptr), ""}) {
        setEnvironment("VAULTRUN_TODAY", unnamed);
        Day host;
        hostTodayInUtc(host.year, host.month, host.day);
        ASSERT_TRUE(today(day, problem));
        Day after;
        hostTodayInUtc(after.year, after.month, after.day);
        EXPECT_TRUE(dayText(day) == dayText(host) || dayText(day) == dayText(after)) << dayText(day);
    }
    setEnvironment("VAULTRUN_TODAY", nullptr);
}
