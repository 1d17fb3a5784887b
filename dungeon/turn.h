// One turn of play: redraw the frame, reveal, run idle ticks until a key waits, carry out that key.
#pragma once

#include <cstdint>

#include "dungeon/game_state.h"

void playTurn(GameState& state, int16_t& running, int16_t& heroPlaced, int16_t& levelLoaded, int16_t& turnCount);
