// The pursuit pass: every monster the hero has seen steps one square towards him, sideways
// first, and every monster beside him across a side open to movement fights him.
#include "dungeon/monsters.h"

#include "combat/fight.h"
#include "dungeon/level.h"

namespace {

// Monsters read only the low 8 bits of a wall code, so 258 holds them as 2 does.
bool eastOpen(const GameState& s, int x, int y) { return eastOpenForMove(s.WallMap[x][y] & 0xFF); }
bool northOpen(const GameState& s, int x, int y) { return northOpenForMove(s.WallMap[x][y] & 0xFF); }

void clearSteps(GameState& s) {
    for (auto& column : s.StepMap) column.fill(0);
}

// The monster carries its reveal flag along, so once seen it keeps pursuing out of sight; the
// step mark keeps a monster that stepped east or south from being moved again later in the scan.
void step(GameState& s, int fromX, int fromY, int toX, int toY) {
    s.PieceMap[toX][toY] = monsterPiece;
    s.PieceMap[fromX][fromY] = emptyFloor;
    s.StepMap[toX][toY] = 1;
    s.RevealMap[toX][toY] = "yes";
    s.RevealMap[fromX][fromY] = "no";
}

// One attempt along each axis, the vertical one only when the sideways one failed; a monster
// never goes round anything.
void stepTowardsHero(GameState& s, int x, int y, int dx, int dy) {
    const auto& piece = s.PieceMap;
    if (dx > 0 && eastOpen(s, x - 1, y) && piece[x - 1][y] == emptyFloor) {
        step(s, x, y, x - 1, y);
    } else if (dx < 0 && eastOpen(s, x, y) && piece[x + 1][y] == emptyFloor) {
        step(s, x, y, x + 1, y);
    } else if (dy > 0 && northOpen(s, x, y) && piece[x][y - 1] == emptyFloor) {
        step(s, x, y, x, y - 1);
    } else if (dy < 0 && northOpen(s, x, y + 1) && piece[x][y + 1] == emptyFloor) {
        step(s, x, y, x, y + 1);
    }
}

// The square beside the hero is emptied whether he won or lost; its reveal flag stays. A won fight
// always pays at least 2 gold, so a change in gold tells a win.
void fightAndClear(GameState& s, int16_t& running, int clearX, int clearY) {
    const int32_t goldBefore = s.gold;
    fight(s.hitPoints, running, s.armor, s.weapon, s.gold);
    if (s.gold != goldBefore) s.fightsWon = wrappingAdd(s.fightsWon, 1);
    s.PieceMap[clearX][clearY] = emptyFloor;
}

// The hero is found by the code 2 beside the monster's square, not by his coordinates; the
// square cleared afterwards is the one beside the real hero, which is the monster's own while
// only the hero's square holds 2. A stray 2 from the piece file thus starts fights as well.
void fightIfBeside(GameState& s, int16_t& running, int x, int y, int dx, int dy) {
    const auto& piece = s.PieceMap;
    const int heroX = s.heroX, heroY = s.heroY;
    if (dx > 0 && piece[x - 1][y] == heroPiece && eastOpen(s, x - 1, y)) fightAndClear(s, running, heroX + 1, heroY);
    if (dx < 0 && piece[x + 1][y] == heroPiece && eastOpen(s, x, y)) fightAndClear(s, running, heroX - 1, heroY);
    if (dy > 0 && piece[x][y - 1] == heroPiece && northOpen(s, x, y)) fightAndClear(s, running, heroX, heroY + 1);
    if (dy < 0 && piece[x][y + 1] == heroPiece && northOpen(s, x, y + 1)) fightAndClear(s, running, heroX, heroY - 1);
}

void visit(GameState& s, int16_t& running, int x, int y) {
    if (s.PieceMap[x][y] != monsterPiece || s.StepMap[x][y] != 0 || s.RevealMap[x][y] != "yes") return;
    const int dx = x - s.heroX, dy = y - s.heroY;
    stepTowardsHero(s, x, y, dx, dy);
    fightIfBeside(s, running, x, y, dx, dy);
}

}  // namespace

// Scans row by row from the north, west to east; every change is on the map at once, so a
// square a monster has just left is free for the monsters visited after it. A lost fight does
// not stop the scan: the monsters still beside the hero fight him all the same.
void moveMonsters(GameState& state, int16_t& running) {
    clearSteps(state);
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) visit(state, running, x, y);
    }
}
