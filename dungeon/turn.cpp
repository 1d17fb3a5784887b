// One turn of play. The turn redraws the frame, reveals what the hero sees, then lets the dungeon
// run in idle ticks of 250 ms until a key waits; that one key is then carried out.
#include "dungeon/turn.h"

#include "dungeon/level.h"
#include "dungeon/monsters.h"
#include "dungeon/reveal.h"
#include "screen/floor_pictures.h"
#include "screen/piece_pictures.h"
#include "screen/status_panel.h"
#include "shell/console/console.h"

namespace {

constexpr int tickMs = 250;

}  // namespace

// North to south and west to east, floor before piece.
void drawViewport(const GameState& state, int16_t originX, int16_t originY) {
    for (int y = state.heroY - 2; y <= state.heroY + 2; ++y) {
        for (int x = state.heroX - 3; x <= state.heroX + 3; ++x) {
            const ViewCell cell{x - originX, y - originY};
            drawFloorCell(cell, state.WallMap[x][y], x);
            if (state.RevealMap[x][y] == "yes" && state.PieceMap[x][y] != emptyFloor) {
                drawPieceCell(cell, state.PieceMap[x][y]);
            }
        }
    }
}

namespace {

// The hero stands on the map only from the start of a tick to the end of its drawing.
void tick(GameState& state, int16_t& running, int16_t& turnCount, int16_t originX, int16_t originY) {
    turnCount = wrappingAdd(turnCount, 1);
    state.RevealMap[state.heroX][state.heroY] = "yes";
    state.PieceMap[state.heroX][state.heroY] = heroPiece;
    if (turnCount % 5 == 0) moveMonsters(state, running);
    drawViewport(state, originX, originY);
    state.RevealMap[state.heroX][state.heroY] = "no";
    state.PieceMap[state.heroX][state.heroY] = emptyFloor;
    pauseMs(tickMs);
}

// A move needs the bound, empty floor on the destination and the side between open for moving
// (tested on the whole stored wall code).
void tryMove(GameState& state, int dx, int dy) {
    const int x = state.heroX, y = state.heroY;
    bool allowed = false;
    if (dx < 0) allowed = x > heroWestBound && state.PieceMap[x - 1][y] == emptyFloor && eastOpenForMove(state.WallMap[x - 1][y]);
    if (dx > 0) allowed = x < heroEastBound && state.PieceMap[x + 1][y] == emptyFloor && eastOpenForMove(state.WallMap[x][y]);
    if (dy < 0) allowed = y > heroNorthBound && state.PieceMap[x][y - 1] == emptyFloor && northOpenForMove(state.WallMap[x][y]);
    if (dy > 0) allowed = y < heroSouthBound && state.PieceMap[x][y + 1] == emptyFloor && northOpenForMove(state.WallMap[x][y + 1]);
    if (!allowed) return;
    state.heroX = static_cast<int16_t>(x + dx);
    state.heroY = static_cast<int16_t>(y + dy);
}

// Digits and the arrow keys' second codes move; q and Escape quit; every other code does nothing.
void carryOutKey(GameState& state, int16_t& running, uint8_t code) {
    if (code == '4' || code == 'K') tryMove(state, -1, 0);
    if (code == '6' || code == 'M') tryMove(state, 1, 0);
    if (code == '8' || code == 'H') tryMove(state, 0, -1);
    if (code == '2' || code == 'P') tryMove(state, 0, 1);
    if (code == 'q' || code == 27) running = 0;
}

}  // namespace

void playTurn(GameState& state, int16_t& running, int16_t& heroPlaced, int16_t& levelLoaded, int16_t& turnCount) {
    if (levelLoaded == 0) {
        loadLevel(state);
        levelLoaded = 1;
    }
    setTextColor(white);
    clearScreen();
    drawStatusPanel(state.hitPoints, state.armor, state.weapon, state.gold);
    if (heroPlaced == 0) {
        state.heroX = heroStartX;
        state.heroY = heroStartY;
        heroPlaced = 1;
    }
    const auto originX = static_cast<int16_t>(state.heroX - 4);
    const auto originY = static_cast<int16_t>(state.heroY - 3);
    revealAround(state);
    do tick(state, running, turnCount, originX, originY);
    while (!keyWaiting());
    carryOutKey(state, running, readKey());
}
