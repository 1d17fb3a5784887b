// The line-of-sight pass over the 7 x 5 window around the hero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dungeon/level.h"
#include "dungeon/reveal.h"
#include "support/game_fixture.h"

namespace {

struct Offset {
    int dx, dy;
    int32_t code = 0;  // the wall code put there, where one is
};

// The window is pictured north to south, west to east: '#' seen after the pass, '.' not seen,
// 'H' the hero, whose own flag the pass must leave alone.
struct SightCase {
    const char* what;
    int heroX, heroY;
    std::vector<Offset> walls;
    std::vector<Offset> seenBefore;  // flags already "yes" when the pass starts
    std::vector<std::string> window;
};

const std::vector<std::string> allSeen = {"#######", "#######", "###H###", "#######", "#######"};

const std::vector<SightCase> sightCases = {
    {"every side open", 11, 15, {}, {}, allSeen},
    {"open at the north-west corner of the map", 4, 3, {}, {}, allSeen},
    {"open at the south-east corner of the map", 29, 21, {}, {}, allSeen},
    {"the hero's four sides closed",
     11, 15, {{0, 0, 4}, {-1, 0, 2}, {0, 1, 3}}, {},
     {".......", ".......", "...H...", ".......", "......."}},
    {"a door on the hero's east side hides the row beyond it",
     11, 15, {{0, 0, 8}}, {},
     {"#######", "#######", "###H...", "#######", "#######"}},
    {"258 on the hero's square closes his east side like 2",
     11, 15, {{0, 0, 258}}, {},
     {"#######", "#######", "###H...", "#######", "#######"}},
    {"-254 keeps the low 8 bits of 2 as well",
     11, 15, {{0, 0, -254}}, {},
     {"#######", "#######", "###H...", "#######", "#######"}},
    {"a north wall on the hero hides his column to the north",
     11, 15, {{0, 0, 3}}, {},
     {"###.###", "###.###", "###H###", "#######", "#######"}},
    {"a north door on the hero does the same",
     11, 15, {{0, 0, 9}}, {},
     {"###.###", "###.###", "###H###", "#######", "#######"}},
    {"walls drawn but coded 6, 7, 10 and 11 hide nothing",
     11, 15, {{0, 0, 6}, {1, 0, 7}, {-1, 0, 10}, {0, -1, 11}}, {}, allSeen},
    {"a wall along the east of the column beside the hero",
     11, 15, {{1, -2, 2}, {1, -1, 2}, {1, 0, 2}, {1, 1, 2}, {1, 2, 2}}, {},
     {"#####..", "#####..", "###H#..", "#####..", "#####.."}},
    {"a north wall along the hero's row hides both rows north",
     11, 15, {{-3, 0, 3}, {-2, 0, 3}, {-1, 0, 3}, {0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 3}}, {},
     {".......", ".......", "###H###", "#######", "#######"}},
    {"a square seen before passes sight on, but not round the hero's corners",
     11, 15, {{0, 0, 4}, {-1, 0, 2}, {0, 1, 3}}, {{1, 0}},
     {".....##", ".....##", "...H###", ".....##", ".....##"}},
};

constexpr std::string_view outside = "off";  // marks every flag the pass must not touch

GameState sightFixture(const SightCase& c) {
    GameState s = openDungeon();
    s.heroX = static_cast<int16_t>(c.heroX);
    s.heroY = static_cast<int16_t>(c.heroY);
    for (auto& column : s.RevealMap) column.fill(outside);
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) s.RevealMap[c.heroX + dx][c.heroY + dy] = "no";
    }
    for (const Offset& w : c.walls) s.WallMap[c.heroX + w.dx][c.heroY + w.dy] = w.code;
    for (const Offset& f : c.seenBefore) s.RevealMap[c.heroX + f.dx][c.heroY + f.dy] = "yes";
    return s;
}

// What the whole layer must hold after the pass: the window as pictured, everything else untouched.
Layer<Flag> expectedFlags(const SightCase& c) {
    Layer<Flag> flags{};
    for (auto& column : flags) column.fill(outside);
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const char mark = c.window[static_cast<size_t>(dy + 2)][static_cast<size_t>(dx + 3)];
            flags[c.heroX + dx][c.heroY + dy] = mark == '#' ? "yes" : "no";
        }
    }
    return flags;
}

std::string windowPicture(const GameState& s) {
    std::string picture;
    for (int y = s.heroY - 2; y <= s.heroY + 2; ++y) {
        for (int x = s.heroX - 3; x <= s.heroX + 3; ++x) {
            picture += x == s.heroX && y == s.heroY ? 'H' : s.RevealMap[x][y] == "yes" ? '#' : '.';
        }
        picture += '\n';
    }
    return picture;
}

TEST(Reveal, SightSpreadsOutwardAndStopsAtWallsAndDoors) {
    for (const SightCase& c : sightCases) {
        GameState s = sightFixture(c);
        revealAround(s);
        EXPECT_EQ(s.RevealMap, expectedFlags(c)) << c.what << "\n" << windowPicture(s);
    }
}

TEST(Reveal, ASecondPassRevealsNothingNew) {
    for (const SightCase& c : sightCases) {
        GameState s = sightFixture(c);
        revealAround(s);
        const Layer<Flag> afterFirst = s.RevealMap;
        revealAround(s);
        EXPECT_EQ(s.RevealMap, afterFirst) << c.what;
    }
}

TEST(Reveal, NeverClearsAFlag) {
    GameState s = openDungeon();
    revealAround(s);
    const Layer<Flag> seen = s.RevealMap;
    // The hero walls himself in: what he saw stays seen.
    s.WallMap[11][15] = 4;
    s.WallMap[10][15] = 2;
    s.WallMap[11][16] = 3;
    revealAround(s);
    EXPECT_EQ(s.RevealMap, seen);
}

// Sight told the other way round, by the paths it takes: a square beside the hero is seen across
// the side they share; a diagonal one along either way round the corner, by the walls alone; any
// other square from a seen neighbour one step nearer the hero in x or in y, across the side
// between them. Squares are given from the hero.
Flag& flagAt(GameState& s, int dx, int dy) { return s.RevealMap[s.heroX + dx][s.heroY + dy]; }

bool sideOpen(const GameState& s, int ax, int ay, int bx, int by) {
    if (ay == by) return eastOpenForSight(s.WallMap[s.heroX + std::min(ax, bx)][s.heroY + ay] & 0xFF);
    return northOpenForSight(s.WallMap[s.heroX + ax][s.heroY + std::max(ay, by)] & 0xFF);
}

bool seenAlongAPath(GameState& s, int dx, int dy) {
    if (std::abs(dx) + std::abs(dy) == 1) return sideOpen(s, 0, 0, dx, dy);
    if (std::abs(dx) == 1 && std::abs(dy) == 1) {
        return (sideOpen(s, 0, 0, 0, dy) && sideOpen(s, 0, dy, dx, dy)) ||
               (sideOpen(s, 0, 0, dx, 0) && sideOpen(s, dx, 0, dx, dy));
    }
    const int nearerX = dx - (dx > 0) + (dx < 0), nearerY = dy - (dy > 0) + (dy < 0);
    return (dx != 0 && flagAt(s, nearerX, dy) == "yes" && sideOpen(s, nearerX, dy, dx, dy)) ||
           (dy != 0 && flagAt(s, dx, nearerY) == "yes" && sideOpen(s, dx, nearerY, dx, dy));
}

// Nearest squares first, so every neighbour nearer the hero is settled before it is read.
Layer<Flag> sightByPaths(GameState s) {
    for (int distance = 1; distance <= 5; ++distance) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                if (std::abs(dx) + std::abs(dy) == distance && seenAlongAPath(s, dx, dy)) flagAt(s, dx, dy) = "yes";
            }
        }
    }
    return s.RevealMap;
}

TEST(Reveal, AgreesWithSightAlongPathsAwayFromTheHero) {
    std::mt19937 dice(5);
    const std::vector<int32_t> codes = {1, 1, 2, 3, 4, 8, 9, 258, 6, 0};
    for (int round = 0; round < 2000; ++round) {
        GameState s = openDungeon();
        s.heroX = static_cast<int16_t>(4 + dice() % 26);
        s.heroY = static_cast<int16_t>(3 + dice() % 19);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                s.WallMap[s.heroX + dx][s.heroY + dy] = codes[dice() % codes.size()];
                if (dice() % 6 == 0) s.RevealMap[s.heroX + dx][s.heroY + dy] = "yes";
            }
        }
        const Layer<Flag> expected = sightByPaths(s);
        revealAround(s);
        ASSERT_TRUE(s.RevealMap == expected) << "round " << round << "\n" << windowPicture(s);
    }
}

}  // namespace
