// The generator's figures: for seeds 0 to N - 1 (10,000 unless told), the time to make each dungeon
// (median and slowest), the share made on the first try, and how varied the dungeons are (rooms,
// corridors, doors, loops, furniture kinds, monsters in reach: least, median and most). With
// --check, every dungeon is also held to the level maker's whole check (the files written to a
// scratch folder and read by the game's reader) and to being unlike every other.
//
//     generator_bench [N] [--check]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon/generator.h"
#include "dungeon/generator_tries.h"
#include "level_maker/level_check.h"

namespace {

struct Spread {
    const char* name;
    std::vector<double> values;
};

double at(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

void printSpread(const Spread& spread, const char* unit) {
    std::printf("%-16s least %8.3f  median %8.3f  most %8.3f %s\n", spread.name, at(spread.values, 0),
                at(spread.values, 0.5), at(spread.values, 1), unit);
}

// The level maker's verdict on the seed's files, "" when clean.
std::string checkProblem(const std::filesystem::path& folder, const GeneratedLevel& level) {
    std::ofstream(folder / "walls1.dat", std::ios::binary) << level.walls;
    std::ofstream(folder / "pieces1.dat", std::ios::binary) << level.pieces;
    const LevelCheck check = checkLevel(folder.string());
    return check.exitCode == 0 ? "" : check.report.front();
}

}  // namespace

int main(int argc, char** argv) {
    const bool checked = argc > 1 && std::string_view(argv[argc - 1]) == "--check";
    const int counted = checked ? argc - 1 : argc;
    const uint32_t seeds = counted > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10000;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vaultrun-generator-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::set<std::string> seen;
    uint32_t refused = 0, repeated = 0;
    Spread time{"time", {}}, rooms{"rooms", {}}, corridors{"corridors", {}}, doors{"doors", {}}, loops{"loops", {}},
        kinds{"furniture kinds", {}}, monsters{"monsters", {}};
    std::vector<int> byMonsters(10, 0);
    uint32_t firstTry = 0, failed = 0;
    int mostTries = 0;
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        GeneratedLevel level;
        std::string problem;
        const auto start = std::chrono::steady_clock::now();
        const bool made = generateLevel(seed, level, problem);
        const auto took = std::chrono::steady_clock::now() - start;
        time.values.push_back(std::chrono::duration<double, std::milli>(took).count());
        if (!made) ++failed;
        if (checked && made) {
            const std::string verdict = checkProblem(folder, level);
            if (!verdict.empty()) std::printf("seed %u: %s\n", seed, verdict.c_str());
            refused += verdict.empty() ? 0 : 1;
            repeated += seen.insert(level.walls + level.pieces).second ? 0 : 1;
        }
        DungeonFigures figures;
        for (int attempt = 0; attempt < generatorTries; ++attempt) {
            if (!generateLevelTry(seed, attempt, level, figures)) continue;
            firstTry += attempt == 0 ? 1 : 0;
            mostTries = std::max(mostTries, attempt + 1);
            break;
        }
        rooms.values.push_back(figures.rooms);
        corridors.values.push_back(figures.corridors);
        doors.values.push_back(figures.doors);
        loops.values.push_back(figures.loops);
        kinds.values.push_back(figures.furnitureKinds);
        monsters.values.push_back(figures.monsters);
        if (figures.monsters >= 0 && figures.monsters <= 9) ++byMonsters[static_cast<size_t>(figures.monsters)];
    }
    std::filesystem::remove_all(folder);
    std::printf("%u seeds, %u made on the first try (%.2f%%), %u not made, %d tries at most\n", seeds, firstTry,
                100.0 * firstTry / seeds, failed, mostTries);
    if (checked) std::printf("level check: %u refused; %u the same as an earlier seed's\n", refused, repeated);
    printSpread(time, "ms per dungeon");
    for (const Spread* spread : {&rooms, &corridors, &doors, &loops, &kinds, &monsters}) printSpread(*spread, "");
    std::printf("monsters in reach:");
    for (int count = 4; count <= 9; ++count) std::printf(" %d: %.1f%%", count, 100.0 * byMonsters[static_cast<size_t>(count)] / seeds);
    std::printf("\n");
    return failed == 0 && refused == 0 && repeated == 0 ? 0 : 1;
}
