// The dungeon the game ships: both files keep the level layout, every piece is drawable and every
// piece of furniture whole, the walls hold the hero inside his bounds, and everything in the
// dungeon can be walked up to and seen from the start.
#include <gtest/gtest.h>

#include <fstream>
#include <queue>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dungeon/level.h"
#include "dungeon/reveal.h"
#include "shell/console/scripted_device.h"
#include "support/game_fixture.h"

namespace {

const std::string dataFolder = std::string(VAULTRUN_SOURCE_DIR) + "/data";

struct Furniture {
    const char* name;
    std::vector<std::vector<PieceCode>> codes;  // row by row from the north, west to east
};

const std::vector<Furniture> furnitureList = {
    {"long box with a yellow mark, lying", {{3, 4, 5}}},
    {"long box with a yellow mark, standing", {{6}, {7}, {8}}},
    {"table with a box, lying", {{9, 10, 11}, {12, 13, 14}}},
    {"table with a box, standing", {{15, 16}, {17, 18}, {19, 20}}},
    {"staircase", {{21, 22}, {23, 24}}},
    {"table with a double edge, lying", {{25, 26, 27}, {28, 29, 30}}},
    {"table with a double edge, standing", {{31, 32}, {33, 34}, {35, 36}}},
    {"red block", {{37}, {38}}},
    {"long grey box, lying", {{39, 40, 41}}},
    {"long grey box, standing", {{42}, {43}, {44}}},
    {"long sectioned box, lying", {{45, 46, 47}}},
    {"long sectioned box, standing", {{48}, {49}, {50}}},
    {"tomb, lying", {{51, 52, 53}, {54, 55, 56}}},
    {"tomb, standing", {{57, 58}, {59, 60}, {61, 62}}},
};

bool isFurniture(PieceCode code) { return code >= 3 && code <= 62; }
bool inHeroBounds(int x, int y) {
    return x >= heroWestBound && x <= heroEastBound && y >= heroNorthBound && y <= heroSouthBound;
}

std::string fileBytes(const std::string& name) {
    std::ifstream file(dataFolder + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

struct Step {
    int dx, dy;
};
constexpr Step steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// The side between a square and its neighbour, as the hero's moves test it (whole stored code).
bool sideOpenForMove(const GameState& s, int x, int y, Step step) {
    if (step.dx < 0) return eastOpenForMove(s.WallMap[x - 1][y]);
    if (step.dx > 0) return eastOpenForMove(s.WallMap[x][y]);
    if (step.dy < 0) return northOpenForMove(s.WallMap[x][y]);
    return northOpenForMove(s.WallMap[x][y + 1]);
}

bool onMap(int x, int y) { return x >= 1 && x <= mapWidth && y >= 1 && y <= mapHeight; }

class ShippedLevel : public ::testing::Test {
protected:
    GameState level;
    Layer<int> stepsFromStart{};  // -1 where the hero cannot walk to
    bool leftTheBounds = false;

    void SetUp() override {
        Script script;
        script.levelFolder = dataFolder;
        startScript(script);
        loadLevel(level);
        walkFromStart();
    }

    // A breadth-first search by the hero's move rules. It leaves out his bounds on purpose: the
    // walls alone must keep every walk inside them.
    void walkFromStart() {
        for (auto& column : stepsFromStart) column.fill(-1);
        std::queue<std::pair<int, int>> todo;
        stepsFromStart[heroStartX][heroStartY] = 0;
        todo.push({heroStartX, heroStartY});
        while (!todo.empty()) {
            const auto [x, y] = todo.front();
            todo.pop();
            for (const Step step : steps) {
                const int nx = x + step.dx, ny = y + step.dy;
                // A square on the edge of the map already lies outside his bounds.
                if (!onMap(nx, ny)) continue;
                if (stepsFromStart[nx][ny] >= 0 || level.PieceMap[nx][ny] != emptyFloor) continue;
                if (!sideOpenForMove(level, x, y, step)) continue;
                if (!inHeroBounds(nx, ny)) leftTheBounds = true;
                stepsFromStart[nx][ny] = stepsFromStart[x][y] + 1;
                todo.push({nx, ny});
            }
        }
    }

    bool walkable(int x, int y) const { return onMap(x, y) && stepsFromStart[x][y] >= 0; }

    // A square the hero can stand beside, with the side between them open for moving.
    bool nextToWalkable(int x, int y) const {
        for (const Step step : steps) {
            if (walkable(x + step.dx, y + step.dy) && sideOpenForMove(level, x, y, step)) return true;
        }
        return false;
    }

    // What the hero sees from one square with nothing seen before: the flags it would set.
    Layer<bool> seenFrom(int x, int y) {
        GameState look = level;
        for (auto& column : look.RevealMap) column.fill("no");
        look.heroX = static_cast<int16_t>(x);
        look.heroY = static_cast<int16_t>(y);
        revealAround(look);
        Layer<bool> seen{};
        for (int sx = 1; sx <= mapWidth; ++sx) {
            for (int sy = 1; sy <= mapHeight; ++sy) seen[sx][sy] = look.RevealMap[sx][sy] == "yes";
        }
        return seen;
    }

    bool itemAt(const Furniture& item, int x, int y) const {
        for (size_t row = 0; row < item.codes.size(); ++row) {
            for (size_t col = 0; col < item.codes[row].size(); ++col) {
                const int sx = x + static_cast<int>(col), sy = y + static_cast<int>(row);
                if (!onMap(sx, sy) || level.PieceMap[sx][sy] != item.codes[row][col]) return false;
            }
        }
        return true;
    }

    // Every complete piece of furniture on the map, as the squares it covers.
    std::vector<std::vector<std::pair<int, int>>> placedItems(const Furniture& item) const {
        std::vector<std::vector<std::pair<int, int>>> placed;
        for (int x = 1; x <= mapWidth; ++x) {
            for (int y = 1; y <= mapHeight; ++y) {
                if (!itemAt(item, x, y)) continue;
                auto& squares = placed.emplace_back();
                for (size_t row = 0; row < item.codes.size(); ++row) {
                    for (size_t col = 0; col < item.codes[row].size(); ++col) {
                        squares.push_back({x + static_cast<int>(col), y + static_cast<int>(row)});
                    }
                }
            }
        }
        return placed;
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

TEST_F(ShippedLevel, TheHeroStartsOnEmptyFloorAndTheWallsHoldHimInsideHisBounds) {
    EXPECT_EQ(level.PieceMap[heroStartX][heroStartY], emptyFloor);
    EXPECT_FALSE(leftTheBounds);
    int walkableSquares = 0;
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) walkableSquares += walkable(x, y) ? 1 : 0;
    }
    EXPECT_GT(walkableSquares, 100) << "the start must open onto the dungeon, not a closed cell";
}

TEST_F(ShippedLevel, EveryPieceHasAPictureAndEveryDrawnWallStandsWhereItIsDrawn) {
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            const PieceCode piece = level.PieceMap[x][y];
            EXPECT_TRUE(piece == emptyFloor || isFurniture(piece) || piece == monsterPiece) << piece;
            // Codes 6, 7, 10 and 11 would draw walls that close nothing; the dungeon has no false walls.
            const WallCode wall = level.WallMap[x][y];
            EXPECT_TRUE((wall >= 1 && wall <= 5) || wall == 8 || wall == 9) << wall;
            // Open floor outside map column 30 blanks the east wall or door of the square to its west.
            if (wall == 5 && x != 30 && x > 1) {
                const WallCode west = level.WallMap[x - 1][y];
                EXPECT_TRUE(west != 2 && west != 4 && west != 8) << "west neighbour " << west;
            }
        }
    }
}

TEST_F(ShippedLevel, EveryPieceOfFurnitureIsWholeAndEveryKindIsThere) {
    Layer<int> coveredBy{};
    for (const Furniture& item : furnitureList) {
        const auto placed = placedItems(item);
        EXPECT_FALSE(placed.empty()) << item.name;
        for (const auto& squares : placed) {
            for (const auto& [x, y] : squares) ++coveredBy[x][y];
        }
    }
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            const int expected = isFurniture(level.PieceMap[x][y]) ? 1 : 0;
            EXPECT_EQ(coveredBy[x][y], expected)
                << "a stray share " << level.PieceMap[x][y] << " at (" << x << ", " << y << ")";
        }
    }
}

TEST_F(ShippedLevel, EverythingCanBeWalkedUpToAndSeenAndEveryDoorLeadsSomewhere) {
    Layer<bool> everSeen{};
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (!walkable(x, y) || !inHeroBounds(x, y)) continue;
            const Layer<bool> seen = seenFrom(x, y);
            for (int sx = 1; sx <= mapWidth; ++sx) {
                for (int sy = 1; sy <= mapHeight; ++sy) everSeen[sx][sy] = everSeen[sx][sy] || seen[sx][sy];
            }
        }
    }
    for (const Furniture& item : furnitureList) {
        for (const auto& squares : placedItems(item)) {
            const auto [nx, ny] = squares[0];
            SCOPED_TRACE(testing::Message() << item.name << " from (" << nx << ", " << ny << ")");
            bool reachable = false;
            for (const auto& [x, y] : squares) {
                reachable = reachable || nextToWalkable(x, y);
                EXPECT_TRUE(everSeen[x][y]) << "its share at (" << x << ", " << y << ") is never seen";
            }
            EXPECT_TRUE(reachable) << "the hero cannot walk up to it";
        }
    }
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            if (level.PieceMap[x][y] == monsterPiece) {
                EXPECT_TRUE(nextToWalkable(x, y)) << "a monster the hero cannot walk up to";
                EXPECT_TRUE(everSeen[x][y]) << "a monster that is never seen";
            }
            const WallCode wall = level.WallMap[x][y];
            if (wall == 8) {
                EXPECT_TRUE(walkable(x, y) && walkable(x + 1, y)) << "east door";
            }
            if (wall == 9) {
                EXPECT_TRUE(walkable(x, y) && walkable(x, y - 1)) << "north door";
            }
        }
    }
}

// The first fight waits until the hero has explored beyond the stair hall: no monster can be seen
// from any square within a dozen steps of the start.
TEST_F(ShippedLevel, NoMonsterCanBeSeenInTheFirstDozenSteps) {
    constexpr int stepsBeforeTheFirstMonster = 12;
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (!walkable(x, y) || !inHeroBounds(x, y)) continue;
            if (stepsFromStart[x][y] > stepsBeforeTheFirstMonster) continue;
            const Layer<bool> seen = seenFrom(x, y);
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
