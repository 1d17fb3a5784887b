// The editor's pictures, drawn by the same procedures and in the same order as a turn draws the
// play screen, so the colour each picture leaves in force is the one the game leaves.
#include "level_maker/level_view.h"

#include "dungeon/reveal.h"
#include "dungeon/turn.h"
#include "screen/floor_pictures.h"
#include "screen/piece_pictures.h"
#include "screen/status_panel.h"
#include "shell/console/console.h"
#include "platforms/headless/scripted_device.h"

namespace {

constexpr WallCode plainFloor = 1;

void startBlankScreen() {
    useScript(Script{});
    startConsole();
    setTextColor(white);
    clearScreen();
}

}  // namespace

// The hero is put on his square after the reveal pass, as a tick puts him there.
void drawHeroView(const GameState& level, int x, int y) {
    GameState look = level;
    for (auto& column : look.RevealMap) column.fill("no");
    look.heroX = static_cast<int16_t>(x);
    look.heroY = static_cast<int16_t>(y);
    startBlankScreen();
    drawStatusPanel(look.hitPoints, look.armor, look.weapon, look.gold);
    revealAround(look);
    look.RevealMap[x][y] = "yes";
    look.PieceMap[x][y] = heroPiece;
    drawViewport(look, static_cast<int16_t>(x - 4), static_cast<int16_t>(y - 3));
}

void drawPiecesInViewport(const std::vector<std::vector<PieceCode>>& codes) {
    startBlankScreen();
    for (size_t row = 0; row < codes.size(); ++row) {
        for (size_t col = 0; col < codes[row].size(); ++col) {
            const ViewCell cell{static_cast<int>(col) + 1, static_cast<int>(row) + 1};
            drawFloorCell(cell, plainFloor, cell.col);
            drawPieceCell(cell, codes[row][col]);
        }
    }
}
