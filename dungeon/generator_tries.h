// The generator's tries one by one, which generateLevel takes in order: for the benchmark, which
// counts how often the first try is taken.
#pragma once

#include <cstdint>

#include "dungeon/generator.h"

// generateLevel takes the first of these tries of a seed that its check does not refuse.
constexpr int generatorTries = 16;

// One try: false when its check refuses the dungeon it made (level is then left as it was).
bool generateLevelTry(uint32_t seed, int attempt, GeneratedLevel& level, DungeonFigures& figures);
