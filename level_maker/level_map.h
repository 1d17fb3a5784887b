// The map picture of a level, as `vaultrun-level map` draws it and docs/playing.md shows it.
#pragma once

#include <string>

#include "dungeon/game_state.h"

// An SVG picture of the whole map; a share of furniture outside a whole item is marked with its code.
std::string mapPicture(const GameState& state);
