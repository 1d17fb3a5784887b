// The generator's tries one by one, and what a dungeon made holds: for the benchmark's figures of
// how varied the dungeons are and how often the first try is taken.
#pragma once

#include <cstdint>

#include "dungeon/generator.h"

// generateLevel takes the first of these tries of a seed that its check does not refuse.
constexpr int generatorTries = 16;

struct DungeonFigures {
    int rooms = 0;           // rooms with walls all round, the hero's own among them
    int corridors = 0;       // passages one square wide between rooms
    int doors = 0;
    int loops = 0;           // ways round: joins beyond the fewest that reach every part
    int furnitureKinds = 0;  // kinds of furniture, lying and standing counted as one, the staircase too
    int monsters = 0;
};

// One try: false when its check refuses the dungeon it made (level is then left as it was).
bool generateLevelTry(uint32_t seed, int attempt, GeneratedLevel& level, DungeonFigures& figures);
