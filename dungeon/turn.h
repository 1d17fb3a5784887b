// One turn of play: redraw the frame, reveal, run idle ticks until a key waits, carry out that key.
#pragma once

#include <cstdint>

#include "dungeon/game_state.h"

// The 7 x 5 squares around the hero; (originX, originY) is the square west of and north of the
// viewport's north-west cell. The level editor draws its hero's view with it too.
void drawViewport(const GameState& state, int16_t originX, int16_t originY);
void playTurn(GameState& state, int16_t& running, int16_t& heroPlaced, int16_t& levelLoaded, int16_t& turnCount);
