// The hero's reach: a walk over the map from his start square, each step taken as his moves are.
#include "dungeon/reach.h"

#include <queue>
#include <utility>

#include "dungeon/level.h"

// Floods outward from the hero's start square and records how many moves each square takes. The
// other functions read that layer: a square counts as reached at 0 or more, and a monster counts
// when an open side joins it to a reached square. The map is only read, so monsters stay put and
// block the way throughout.
bool onMap(int x, int y) { return x >= 1 && x <= mapWidth && y >= 1 && y <= mapHeight; }
bool inHeroBounds(int x, int y) {
    return x >= heroWestBound && x <= heroEastBound && y >= heroNorthBound && y <= heroSouthBound;
}

// A square's code holds only its own east and north sides, so steps west and south ask the
// neighbour: code 2 at (5,5) stops both east from (5,5) and west from (6,5).
bool sideOpenForMove(const GameState& level, int x, int y, Step step) {
    if (step.dx < 0) return eastOpenForMove(level.WallMap[x - 1][y]);
    if (step.dx > 0) return eastOpenForMove(level.WallMap[x][y]);
    if (step.dy < 0) return northOpenForMove(level.WallMap[x][y]);
    return northOpenForMove(level.WallMap[x][y + 1]);
}

// By the hero's move rules: his bounds, empty floor ahead, the side between open for moving.
Layer<int> walkFromStart(const GameState& level) {
    Layer<int> walk{};
    // -1 marks unreached, since 0 is the start's own distance.
    for (auto& column : walk) column.fill(-1);
    std::queue<std::pair<int, int>> todo;
    walk[heroStartX][heroStartY] = 0;
    todo.push({heroStartX, heroStartY});
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop();
        for (const Step step : steps) {
            const int nx = x + step.dx, ny = y + step.dy;
            if (!inHeroBounds(nx, ny) || walk[nx][ny] >= 0 || level.PieceMap[nx][ny] != emptyFloor) continue;
            if (!sideOpenForMove(level, x, y, step)) continue;
            // The queue runs in order of distance, so the first value written is the fewest moves.
            walk[nx][ny] = walk[x][y] + 1;
            todo.push({nx, ny});
        }
    }
    return walk;
}

bool walkable(const Layer<int>& walk, int x, int y) { return onMap(x, y) && walk[x][y] >= 0; }

bool nextToWalkable(const GameState& level, const Layer<int>& walk, int x, int y) {
    for (const Step step : steps) {
        // walkable goes first, keeping the wall lookup to neighbours on the map.
        if (walkable(walk, x + step.dx, y + step.dy) && sideOpenForMove(level, x, y, step)) return true;
    }
    return false;
}

int monstersWithinReach(const GameState& level) {
    const Layer<int> walk = walkFromStart(level);
    int monsters = 0;
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (level.PieceMap[x][y] == monsterPiece && nextToWalkable(level, walk, x, y)) ++monsters;
        }
    }
    return monsters;
}
