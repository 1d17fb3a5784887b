// Prints what the generator makes of a table of seeds, a line each: the seed, then the length and
// the FNV-1a hash of the walls and of the pieces. Built natively and with emscripten, so that a
// test can hold the two builds' dungeons equal byte for byte.
#include <cstdint>
#include <cstdio>
#include <string>

#include "dungeon/generator.h"

namespace {

uint32_t fnv1a(const std::string& bytes) {
    uint32_t hash = 2166136261u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

void printSeed(uint32_t seed) {
    GeneratedLevel level;
    std::string problem;
    if (!generateLevel(seed, level, problem)) {
        std::printf("%u %s\n", seed, problem.c_str());
        return;
    }
    std::printf("%u %zu %08x %zu %08x\n", seed, level.walls.size(), fnv1a(level.walls), level.pieces.size(),
                fnv1a(level.pieces));
}

}  // namespace

// The first hundred seeds, the days of a year, and seeds from all over the range up to its top.
int main() {
    for (uint32_t seed = 0; seed < 100; ++seed) printSeed(seed);
    for (uint32_t day = 1; day <= 365; day += 7) printSeed(20260000u + (day / 31 + 1) * 100u + day % 28 + 1);
    for (uint32_t step = 1; step <= 60; ++step) printSeed(step * 71582788u);
    printSeed(4294967295u);
    return 0;
}
