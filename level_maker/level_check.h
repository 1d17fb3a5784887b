// A level folder read as the game reads it, and what in it would go wrong for a player: the
// checks of `vaultrun-level check`, which the test of the shipped dungeon runs too.
#pragma once

#include <string>
#include <vector>

#include "dungeon/game_state.h"
#include "dungeon/reach.h"

// One kind of furniture: its piece codes row by row from the north, west to east; what reports
// call it, and how the map shows it.
struct Furniture {
    const char* name;
    const char* mapLabel;
    const char* mapFill;
    std::vector<std::vector<PieceCode>> codes;
};
const std::vector<Furniture>& furnitureKinds();

// One complete item on the map, by its north-west square.
struct PlacedItem {
    const Furniture* kind;
    int x, y;
};
std::vector<PlacedItem> placedFurniture(const GameState& level);

// A level read by the game's own reader. When a file cannot be read, errorCode is the game's
// run-time error code and report tells which file, where in it, and the game's own report.
struct LevelReading {
    GameState level;
    int errorCode = 0;
    std::vector<std::string> report;
};
LevelReading readLevelFolder(const std::string& folder);

// What the hero sees from one square with nothing seen before.
Layer<bool> seenFrom(const GameState& level, int x, int y);

// The report of `vaultrun-level check`, a line each, and its exit code: 0 for a clean level (the
// report then says "ok" and counts what is in it), 1 for problems, or the game's own run-time
// error code when a file cannot be read.
struct LevelCheck {
    int exitCode = 0;
    std::vector<std::string> report;
};
LevelCheck checkLevel(const std::string& folder);
