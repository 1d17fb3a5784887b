// The kept games' benchmark: what `vaultrun --scores` takes with 10,000 games kept, with its index
// in place and with the index gone (every game replayed), and the bytes one kept game takes. The
// games are played on the scripted console through the game's own procedures and kept as the
// command line keeps them: a walk of a few minutes through each shipped dungeon, then copies of
// them under names of their own up to 10,000.
//
//     scores_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platforms/headless/scripted_device.h"
#include "shell/console/dungeons.h"
#include "shell/console/game_folder.h"
#include "shell/console/level_files.h"
#include "shell/console/recording.h"
#include "shell/kept_games.h"

namespace {

constexpr int keptGames = 10'000;

// A player walking about for a few minutes: a move or Enter every quarter to one and a half
// seconds, then the keys that end the game whatever it waits for.
std::vector<ScriptedKey> walk(std::mt19937& dice) {
    const std::vector<uint8_t> plain = {'4', '6', '8', '2', '6', '2', 13};
    std::vector<ScriptedKey> keys = {key(' '), key(' '), key('n')};
    int64_t at = 0;
    for (int i = 0; i < 300; ++i) {
        at += 250 + static_cast<int64_t>(dice() % 1250);
        keys.push_back(key(plain[dice() % plain.size()], at));
    }
    for (int end = 0; end < 4; ++end)
        for (const uint8_t code : {uint8_t{13}, uint8_t{'q'}}) keys.push_back(key(code, at += 250));
    return keys;
}

std::string keptFolder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("vaultrun-scores-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
        setenv("VAULTRUN_DATA", path.string().c_str(), 1);
        return path.string();
    }();
    return folder;
}

// The games played and kept: one walk in each shipped dungeon, twice over with other dice.
std::vector<std::filesystem::path> playedGames() {
    const std::string folder = keptFolder();
    std::mt19937 dice(2026);
    std::vector<std::filesystem::path> played;
    for (int round = 0; round < 2; ++round) {
        for (const Dungeon& dungeon : dungeonsIn(shippedLevelFolder())) {
            Script script;
            script.keys = walk(dice);
            script.seed = static_cast<uint32_t>(dice());
            script.levelFolder = dungeon.folder;
            const Keeping keeping = startKeeping();
            useScript(script);
            const GameResult result = runGame();
            std::string problem;
            finishRun(result.exitCode, problem);
            finishKeeping(keeping, result);
            if (result.exitCode != 0) std::fprintf(stderr, "a walk in %s ended with %d\n", dungeon.name.c_str(), result.exitCode);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".vrr" && !name.starts_with("playing-")) played.push_back(entry.path());
    }
    return played;
}

// The folder filled to 10,000 kept games with copies of those played, and its index written.
void fillFolder() {
    static bool filled = false;
    if (filled) return;
    const std::vector<std::filesystem::path> played = playedGames();
    for (int n = static_cast<int>(played.size()); n < keptGames; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, "20261201-120000-%08x.vrr", static_cast<unsigned>(n));
        std::filesystem::copy_file(played[static_cast<size_t>(n) % played.size()], std::filesystem::path(keptFolder()) / name);
    }
    std::vector<std::string> lines, warnings;
    std::string problem;
    scoreListing("", lines, warnings, problem);
    filled = true;
}

void listScores(benchmark::State& state) {
    std::vector<std::string> lines, warnings;
    std::string problem;
    if (!scoreListing("", lines, warnings, problem) || lines.size() < keptGames + 1 || !warnings.empty())
        state.SkipWithError(("the listing is not of 10,000 games: " + problem + " " + std::to_string(lines.size()) + " lines, " +
                             (warnings.empty() ? "no warning" : warnings[0]))
                                .c_str());
}

void BM_ScoresWithIndex(benchmark::State& state) {
    fillFolder();
    for (auto _ : state) listScores(state);
}

void BM_ScoresIndexGone(benchmark::State& state) {
    fillFolder();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(std::filesystem::path(keptFolder()) / "index.txt");
        state.ResumeTiming();
        listScores(state);
    }
}

// The bytes of the games played (not the copies): the median recording, its line in the index,
// and what the file system gives it.
void BM_BytesOfAKeptGame(benchmark::State& state) {
    fillFolder();
    std::vector<double> sizes;
    for (const auto& entry : std::filesystem::directory_iterator(keptFolder())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".vrr" && !name.starts_with("20261201-") && !name.starts_with("playing-"))
            sizes.push_back(static_cast<double>(entry.file_size()));
    }
    for (auto _ : state) std::sort(sizes.begin(), sizes.end());
    state.counters["games"] = static_cast<double>(sizes.size());
    state.counters["median_bytes"] = sizes[sizes.size() / 2];
    state.counters["smallest"] = sizes.front();
    state.counters["largest"] = sizes.back();
    const auto index = std::filesystem::file_size(std::filesystem::path(keptFolder()) / "index.txt");
    state.counters["index_bytes_per_game"] = static_cast<double>(index) / keptGames;
}

BENCHMARK(BM_BytesOfAKeptGame)->Iterations(1);
BENCHMARK(BM_ScoresWithIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScoresIndexGone)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(keptFolder());
    return 0;
}
