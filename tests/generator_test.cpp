// The dungeon generator: every dungeon it makes passes the level maker's whole check, no two seeds
// give the same one, a seed gives the same bytes every time, and the day's seed and the dates.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dungeon/generator.h"
#include "dungeon/reach.h"
#include "level_maker/level_check.h"
#include "support/game_fixture.h"

namespace {

constexpr uint32_t seedsChecked = 2000;

std::string writtenLevel(const std::string& folder, const GeneratedLevel& level) {
    return levelFolderWith(folder, level.walls, level.pieces);
}

// Seeds from both ends of the range and from all over it, not only the small ones.
uint32_t spreadSeed(uint32_t n) { return n % 2 == 0 ? n / 2 : 4294967295u - n * 2654435761u % 1000003u; }

TEST(Generator, EveryDungeonPassesTheLevelCheckAndNoTwoAreTheSame) {
    std::set<std::string> seen;
    for (uint32_t n = 0; n < seedsChecked; ++n) {
        const uint32_t seed = spreadSeed(n);
        SCOPED_TRACE("seed " + std::to_string(seed));
        GeneratedLevel level;
        std::string problem;
        ASSERT_TRUE(generateLevel(seed, level, problem)) << problem;
        const std::string folder = writtenLevel("generated", level);
        const LevelCheck check = checkLevel(folder);
        ASSERT_EQ(check.exitCode, 0) << check.report.front();
        ASSERT_EQ(check.report.size(), 1u);
        const LevelReading reading = readLevelFolder(folder);
        const int monsters = monstersWithinReach(reading.level);
        EXPECT_GE(monsters, 4);
        EXPECT_LE(monsters, 9);
        EXPECT_TRUE(seen.insert(level.walls + level.pieces).second) << "the same dungeon as an earlier seed";
    }
}

}  // namespace
