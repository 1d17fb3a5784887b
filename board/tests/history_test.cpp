// A player's streaks from the days played, and the names a board's feed may be named by.
#include <gtest/gtest.h>

#include "board/history_api.h"

namespace {

TEST(Streaks, CountRunsOfConsecutiveDaysEndingTodayOrYesterday) {
    const Day today{2026, 3, 1};
    struct Case {
        std::vector<std::string> days;
        int current;
        int longest;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{"2026-03-01"}, 1, 1},
        {{"2026-02-27", "2026-02-28", "2026-03-01"}, 3, 3},            // across the end of February
        {{"2026-02-26", "2026-02-27", "2026-02-28"}, 3, 3},            // ending yesterday still counts
        {{"2026-02-25", "2026-02-26", "2026-02-27"}, 0, 3},            // ended the day before yesterday
        {{"2026-02-20", "2026-02-21", "2026-02-22", "2026-02-24", "2026-03-01"}, 1, 3},  // a gap breaks it
        {{"2025-12-31", "2026-01-01"}, 0, 2},                          // across a year
        {{"2026-02-28", "2026-03-01", "2026-03-02"}, 2, 2},            // a day after today is not counted
    };
    for (const Case& c : cases) {
        const Streaks streaks = streaksOf(c.days, today);
        EXPECT_EQ(streaks.current, c.current) << testing::PrintToString(c.days);
        EXPECT_EQ(streaks.longest, c.longest) << testing::PrintToString(c.days);
    }
}

TEST(BoardName, IsADomainNameOrAnAddress) {
    for (const char* name : {"board.example.org", "127.0.0.1", "localhost", "games@example.org", "a-b.c"})
        EXPECT_TRUE(isBoardName(name)) << name;
    for (const char* name : {"", "::1", "[::1]", "a b", "a..b", ".a", "a.", "-a", "a@b@c", "@a", "a/b", "<b>", "a,2026"})
        EXPECT_FALSE(isBoardName(name)) << name;
}

}  // namespace
