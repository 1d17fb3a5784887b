// The level files and what the codes in them mean for moving and for sight.
#pragma once

#include <string_view>

#include "dungeon/game_state.h"

inline constexpr std::string_view wallFilePath = "c:\\games\\vaultrun\\walls1.dat";
inline constexpr std::string_view pieceFilePath = "c:\\games\\vaultrun\\pieces1.dat";

// The first turn's set-up: the hero's starting values, then both layers from their files.
void loadLevel(GameState& state);
// Fills a layer from a level file: per row 32 codes, one ignored number, then the rest of the line.
void readLayer(std::string_view dosPath, Layer<int32_t>& layer);

bool eastOpenForMove(WallCode code);
bool northOpenForMove(WallCode code);
bool eastOpenForSight(WallCode code);
bool northOpenForSight(WallCode code);
