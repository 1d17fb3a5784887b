// The dungeon editor's pictures in the game's own drawing: the hero's view from a square is the
// screen the game shows with the hero there, and a piece drawn in the viewport's cells is the
// piece as the game draws it on its square.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_fixture.h"
#include "level_maker/level_check.h"
#include "level_maker/level_view.h"
#include "screen/viewport.h"
#include "shell/console/screen_grid.h"

namespace {

const std::string shippedFolder = std::string(VAULTRUN_SOURCE_DIR) + "/data";

// The keys that walk the hero to a square in the game. The squares are the start and a step from
// it in the hall, where nothing he saw before is out of sight, so the game's screen there is that
// of a first look.
struct ViewCase {
    std::vector<ScriptedKey> keys;
    int x, y;
};

TEST(LevelView, TheHerosViewIsTheGamesScreenWithTheHeroThere) {
    const ViewCase cases[] = {{{}, 11, 15}, {{key('6')}, 12, 15}, {{key('2')}, 11, 16}};
    for (const ViewCase& view : cases) {
        runScripted(scriptPastOpening(shippedFolder, view.keys));
        const ScreenGrid game = consoleScreen();
        drawHeroView(readLevelFolder(shippedFolder).level, view.x, view.y);
        for (int row = 1; row <= screenRows; ++row) {
            EXPECT_EQ(screenRowText(consoleScreen(), row), screenRowText(game, row)) << view.x << ", " << view.y << " row " << row;
            EXPECT_EQ(screenRowColours(consoleScreen(), row), screenRowColours(game, row)) << view.x << ", " << view.y << " row " << row;
        }
    }
}

// Each kind of furniture alone, and in an open dungeon east of the hero's start where the game
// draws it in his viewport: inside each share's square (its frame lines are its neighbours' too)
// the same glyphs in the same colours.
TEST(LevelView, APieceDrawnAloneIsThePieceTheGameDrawsInTheViewport) {
    constexpr int itemX = 12, itemY = 14;  // viewport column 5, row 2
    for (const Furniture& kind : furnitureKinds()) {
        GameState level = openDungeon();
        for (size_t row = 0; row < kind.codes.size(); ++row) {
            for (size_t col = 0; col < kind.codes[row].size(); ++col) {
                level.PieceMap[itemX + static_cast<int>(col)][itemY + static_cast<int>(row)] = kind.codes[row][col];
            }
        }
        startScript();
        drawHeroView(level, heroStartX, heroStartY);
        const ScreenGrid game = consoleScreen();
        drawPiecesInViewport(kind.codes);
        for (size_t row = 0; row < kind.codes.size(); ++row) {
            for (size_t col = 0; col < kind.codes[row].size(); ++col) {
                const ViewCell alone{static_cast<int>(col) + 1, static_cast<int>(row) + 1};
                const ViewCell inGame{alone.col + 4, alone.row + 1};
                for (int down = 1; down < 4; ++down) {
                    for (int across = 1; across < 9; ++across) {
                        const Cell shown = consoleScreen().cells[cellTop(alone) + down - 1][cellLeft(alone) + across - 1];
                        const Cell wanted = game.cells[cellTop(inGame) + down - 1][cellLeft(inGame) + across - 1];
                        EXPECT_EQ(shown, wanted) << kind.name << ": share " << row << ", " << col << " at " << down << ", " << across;
                    }
                }
            }
        }
    }
}

}  // namespace
