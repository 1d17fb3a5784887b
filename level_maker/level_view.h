// The level editor's pictures in the game's own drawing: the play screen with the hero on a square
// of the level, and one item of furniture (or a monster) as the viewport draws it. Both are drawn
// on the console's grid of the scripted device, where the editor reads them.
#pragma once

#include <vector>

#include "dungeon/game_state.h"

// The screen of the game's first tick with the hero on (x, y), which must lie in his bounds: the
// frame and status panel, the reveal pass from there with nothing seen before, the viewport.
void drawHeroView(const GameState& level, int x, int y);
// The pieces, row by row from the north, in the viewport's cells from its north-west one, each
// square's plain floor drawn before its piece, revealed.
void drawPiecesInViewport(const std::vector<std::vector<PieceCode>>& codes);
