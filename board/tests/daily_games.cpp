// Plays games on a day's daily dungeon on the scripted console and keeps their recordings, as a
// player's game of --daily would record them, for the board's tests and its benchmark:
//     daily_games DAY COUNT FOLDER [SECONDS]
// writes FOLDER/game-N.vrr, each about SECONDS of game time (60) of random moves ending with the
// quit keys (some with the break), and FOLDER/games.tsv: each file with the figures its game gave.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "dungeon/generator.h"
#include "platforms/headless/scripted_device.h"
#include "shell/console/day.h"
#include "shell/console/recording.h"
#include "shell/hall_of_fame.h"
#include "shell/program.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The opening screens passed, moves at random moments, then the quit keys (or the break), with
// Enter between them for a fight or a line that waits for it.
std::vector<ScriptedKey> keysOfGame(std::mt19937& dice, int64_t seconds) {
    std::vector<ScriptedKey> keys = {key(' '), key(' '), key('n')};
    const uint8_t moves[] = {'4', '6', '8', '2'};
    int64_t at = 2000;
    while (at < seconds * 1000) {
        at += 250 + static_cast<int64_t>(dice() % 1500);
        keys.push_back(key(moves[dice() % 4], at));
    }
    if (dice() % 5 == 0) keys.push_back(breakKey(at + 100));
    // Keys that come while the type-ahead buffer is full (during a fight) are lost, as on a PC: the
    // quit keys come again and again until one is taken.
    for (int round = 0; round < 8; ++round)
        for (const uint8_t code : {uint8_t{13}, uint8_t{'q'}}) keys.push_back(key(code, at += 5000));
    return keys;
}

}  // namespace

int main(int argc, char** argv) {
    Day day;
    if ((argc != 4 && argc != 5) || !dayOfText(argv[1], day)) {
        std::fprintf(stderr, "usage: daily_games YYYY-MM-DD COUNT FOLDER [SECONDS]\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const std::filesystem::path folder = argv[3];
    const int64_t seconds = argc == 5 ? std::atoll(argv[4]) : 60;
    const uint32_t seed = dailySeed(day.year, day.month, day.day);
    GeneratedLevel level;
    std::string problem;
    if (!generateLevel(seed, level, problem)) {
        std::fprintf(stderr, "daily_games: %s\n", problem.c_str());
        return 1;
    }
    std::filesystem::create_directories(folder / "levels");
    writeFile(folder / "levels" / "walls1.dat", level.walls);
    writeFile(folder / "levels" / "pieces1.dat", level.pieces);
    std::string manifest;
    for (int n = 0; n < count; ++n) {
        std::mt19937 dice(static_cast<uint32_t>(n + 1) * 7919u + seed);
        Script script;
        script.keys = keysOfGame(dice, seconds);
        script.seed = seed;
        script.levelFolder = (folder / "levels").string();
        useScript(script);
        const std::string name = "game-" + std::to_string(n) + ".vrr";
        if (!recordNextRun((folder / name).string(), problem)) {
            std::fprintf(stderr, "daily_games: %s\n", problem.c_str());
            return 1;
        }
        const GameResult result = runGame();
        finishRun(result.exitCode, problem);
        if (result.scriptEnded) {
            std::fprintf(stderr, "daily_games: game %d did not end with its keys\n", n);
            return 1;
        }
        manifest += name + "\t" + std::to_string(result.gold) + "\t" + std::to_string(result.fightsWon) + "\t" +
                    std::to_string(result.turns) + "\t" + std::string(outcomeWord(result.end)) + "\n";
    }
    return writeFile(folder / "games.tsv", manifest) ? 0 : 1;
}
