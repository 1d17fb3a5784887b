// The dungeon the game ships: both files keep the level layout, the level maker's check finds
// nothing wrong in it, it holds every kind of furniture and no false wall, and its first fight
// waits until the hero has left the stair hall.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "level_maker/level_check.h"

namespace {

const std::string dataFolder = std::string(VAULTRUN_SOURCE_DIR) + "/data";

std::string fileBytes(const std::string& name) {
    std::ifstream file(dataFolder + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class ShippedLevel : public ::testing::Test {
protected:
    GameState level;

    void SetUp() override {
        const LevelReading reading = readLevelFolder(dataFolder);
        ASSERT_EQ(reading.errorCode, 0);
        level = reading.level;
    }
};

TEST_F(ShippedLevel, BothFilesKeepTheLayoutAndReadAsWritten) {
    const std::regex line("(0|[1-9][0-9]*)( (0|[1-9][0-9]*)){31} 0");
    const std::pair<const char*, const Layer<int32_t>*> files[] = {{"walls1.dat", &level.WallMap},
                                                                    {"pieces1.dat", &level.PieceMap}};
    for (const auto& [name, layer] : files) {
        SCOPED_TRACE(name);
        const std::string bytes = fileBytes(name);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(bytes.substr(start, end - start));
        }
        EXPECT_EQ(start, bytes.size()) << "text after the last line end";
        ASSERT_EQ(lines.size(), 23u);
        for (int y = 1; y <= mapHeight; ++y) {
            const std::string& text = lines[y - 1];
            ASSERT_TRUE(std::regex_match(text, line)) << "line " << y << ": " << text;
            std::istringstream numbers(text);
            for (int x = 1; x <= mapWidth; ++x) {
                int32_t code = 0;
                numbers >> code;
                EXPECT_EQ((*layer)[x][y], code) << "(" << x << ", " << y << ")";
            }
        }
    }
}

// Every piece drawable, every item whole, the walls holding the hero inside his bounds, and
// everything in the dungeon within his reach and sight.
TEST_F(ShippedLevel, PassesTheLevelCheckClean) {
    const LevelCheck check = checkLevel(dataFolder);
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.report, std::vector<std::string>{"ok: 7 monsters, 22 items, 269 reachable squares"});
}

TEST_F(ShippedLevel, HoldsEveryKindOfFurnitureAndNoFalseWall) {
    for (const Furniture& kind : furnitureKinds()) {
        bool placed = false;
        for (const PlacedItem& item : placedFurniture(level)) placed = placed || item.kind == &kind;
        EXPECT_TRUE(placed) << kind.name;
    }
    // Codes 6, 7, 10 and 11 would draw walls that close nothing.
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            const WallCode wall = level.WallMap[x][y];
            EXPECT_TRUE((wall >= 1 && wall <= 5) || wall == 8 || wall == 9) << wall << " at (" << x << ", " << y << ")";
        }
    }
}

// The first fight waits until the hero has explored beyond the stair hall: no monster can be seen
// from any square within a dozen steps of the start.
TEST_F(ShippedLevel, NoMonsterCanBeSeenInTheFirstDozenSteps) {
    constexpr int stepsBeforeTheFirstMonster = 12;
    const Layer<int> stepsFromStart = walkFromStart(level);
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (stepsFromStart[x][y] < 0 || stepsFromStart[x][y] > stepsBeforeTheFirstMonster) continue;
            const Layer<bool> seen = seenFrom(level, x, y);
            for (int sx = 1; sx <= mapWidth; ++sx) {
                for (int sy = 1; sy <= mapHeight; ++sy) {
                    EXPECT_FALSE(seen[sx][sy] && level.PieceMap[sx][sy] == monsterPiece)
                        << "the monster at (" << sx << ", " << sy << ") is seen from (" << x << ", " << y << "), "
                        << stepsFromStart[x][y] << " steps from the start";
                }
            }
        }
    }
}

}  // namespace
