// The pursuit pass: every monster the hero has seen steps towards him, and those beside him fight.
#pragma once

#include <cstdint>

#include "dungeon/game_state.h"

// running is handed on to the fights, which clear it when the hero loses.
void moveMonsters(GameState& state, int16_t& running);
