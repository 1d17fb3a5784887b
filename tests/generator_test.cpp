// The dungeon generator: every dungeon it makes passes the level maker's whole check and is laid out
// as designed (the staircase by the start, no monster in sight of it, four to nine monsters in
// reach), no two seeds give the same one, and a seed gives the same bytes every time; the seeds and
// dates players write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dungeon/generator.h"
#include "dungeon/reach.h"
#include "shell/console/plain_text.h"
#include "level_maker/level_check.h"
#include "level_maker/level_map.h"
#include "support/game_fixture.h"

namespace {

constexpr uint32_t seedsChecked = 2000;

// Seeds from both ends of the range and from all over it, not only the small ones.
uint32_t spreadSeed(uint32_t n) { return n % 2 == 0 ? n / 2 : 4294967295u - n * 2654435761u % 1000003u; }

// The staircase the hero came down, within two squares of his start.
bool staircaseBesideStart(const GameState& level) {
    for (const PlacedItem& item : placedFurniture(level)) {
        if (item.kind->codes[0][0] != 21) continue;
        const int dx = heroStartX < item.x ? item.x - heroStartX : heroStartX - (item.x + 1);
        const int dy = heroStartY < item.y ? item.y - heroStartY : heroStartY - (item.y + 1);
        if (dx <= 2 && dy <= 2) return true;
    }
    return false;
}

bool monsterInSightOfStart(const GameState& level) {
    const Layer<bool> seen = seenFrom(level, heroStartX, heroStartY);
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (seen[x][y] && level.PieceMap[x][y] == monsterPiece) return true;
        }
    }
    return false;
}

bool hasHallFloor(const GameState& level) {
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (level.WallMap[x][y] == 5) return true;
        }
    }
    return false;
}

TEST(Generator, EveryDungeonPassesTheLevelCheckAndIsLaidOutAsDesigned) {
    std::set<std::string> seen;
    std::set<int> monsterCounts;
    int withHall = 0;
    for (uint32_t n = 0; n < seedsChecked; ++n) {
        const uint32_t seed = spreadSeed(n);
        SCOPED_TRACE("seed " + std::to_string(seed));
        GeneratedLevel level;
        std::string problem;
        ASSERT_TRUE(generateLevel(seed, level, problem)) << problem;
        const std::string folder = levelFolderWith("generated", level.walls, level.pieces);
        const LevelCheck check = checkLevel(folder);
        ASSERT_EQ(check.exitCode, 0) << check.report.front();
        ASSERT_EQ(check.report.size(), 1u);
        const GameState played = readLevelFolder(folder).level;
        const int monsters = monstersWithinReach(played);
        EXPECT_GE(monsters, 4);
        EXPECT_LE(monsters, 9);
        EXPECT_NE(check.report.front().find("ok: " + std::to_string(monsters) + " monsters,"), std::string::npos)
            << "a monster the hero cannot reach: " << check.report.front();
        monsterCounts.insert(monsters);
        EXPECT_TRUE(staircaseBesideStart(played));
        EXPECT_FALSE(monsterInSightOfStart(played));
        withHall += hasHallFloor(played) ? 1 : 0;
        EXPECT_TRUE(seen.insert(level.walls + level.pieces).second) << "the same dungeon as an earlier seed";
    }
    EXPECT_EQ(monsterCounts, (std::set<int>{4, 5, 6, 7, 8, 9})) << "the seeds do not differ in difficulty";
    EXPECT_GT(withHall, static_cast<int>(seedsChecked) / 10) << "hardly a hall among the dungeons";
}

// The hall of fame and the board know a seed's game by making its dungeon again, so a seed must
// give the same bytes on every call, and the same bytes as when these seeds' files were first
// published (FNV-1a of the walls, then of the pieces): a change here changes every seed's dungeon.
uint32_t fnv1a(const std::string& bytes) {
    uint32_t hash = 2166136261u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

TEST(Generator, ASeedGivesTheSameBytesEveryTime) {
    struct Published {
        uint32_t seed, walls, pieces;
    };
    const std::vector<Published> published = {
        {0, 2598029815u, 1644558137u},
        {1, 447229488u, 3225673968u},
        {20261225, 1754510333u, 3868506146u},
        {4294967295u, 1230698162u, 4123044456u},
    };
    for (const Published& known : published) {
        SCOPED_TRACE("seed " + std::to_string(known.seed));
        GeneratedLevel first, again;
        std::string problem;
        ASSERT_TRUE(generateLevel(known.seed, first, problem));
        ASSERT_TRUE(generateLevel(known.seed, again, problem));
        EXPECT_EQ(first.walls, again.walls);
        EXPECT_EQ(first.pieces, again.pieces);
        EXPECT_EQ(fnv1a(first.walls), known.walls);
        EXPECT_EQ(fnv1a(first.pieces), known.pieces);
    }
}

TEST(Generator, ASeedIsAWholeNumberFromZeroTo4294967295) {
    const struct {
        const char* text;
        bool taken;
        uint32_t seed;
    } cases[] = {
        {"0", true, 0},          {"4294967295", true, 4294967295u}, {"0004294967295", true, 4294967295u},
        {"20261225", true, 20261225}, {"4294967296", false, 0}, {"99999999999", false, 0},
        {"", false, 0},          {"-1", false, 0},                  {"+1", false, 0},
        {" 1", false, 0},        {"1 ", false, 0},                  {"0x10", false, 0},
        {"1e3", false, 0},       {"12x", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        uint32_t seed = 77;
        EXPECT_EQ(wholeNumberOf(c.text, seed), c.taken);
        EXPECT_EQ(seed, c.taken ? c.seed : 77u);
    }
}

TEST(Generator, TheDaysSeedIsItsDateAsYYYYMMDD) {
    EXPECT_EQ(dailySeed(2026, 12, 25), 20261225u);
    EXPECT_EQ(dailySeed(1, 1, 1), 10101u);
    EXPECT_EQ(dailySeed(9999, 12, 31), 99991231u);
}

// The seeds' maps in docs/dungeons/ show the dungeons the generator makes now (the target
// seed-maps draws them again).
TEST(Generator, TheMapsOfSeedsInTheDocsAreOfTheirDungeons) {
    int maps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VAULTRUN_SOURCE_DIR) + "/docs/dungeons")) {
        const std::string name = entry.path().filename().string();
        uint32_t seed = 0;
        if (name.rfind("seed-", 0) != 0 || entry.path().extension() != ".svg") continue;
        ASSERT_TRUE(wholeNumberOf(name.substr(5, name.size() - 9), seed)) << name;
        SCOPED_TRACE(name);
        GeneratedLevel level;
        std::string problem;
        ASSERT_TRUE(generateLevel(seed, level, problem));
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream drawn;
        drawn << file.rdbuf();
        EXPECT_EQ(drawn.str(), mapPicture(readLevelFolder(levelFolderWith("map", level.walls, level.pieces)).level));
        ++maps;
    }
    EXPECT_GE(maps, 3);
}

}  // namespace
