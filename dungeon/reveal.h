// The hero's line of sight over the 7 x 5 window around him.
#pragma once

#include "dungeon/game_state.h"

void revealAround(GameState& state);
