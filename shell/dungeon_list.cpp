// Each dungeon is read with the game's own level reader, as its first turn would read it, so the
// odds are those of the files the game will play; nothing is shown or waited for.
#include "shell/dungeon_list.h"

#include <cstdio>

#include "combat/fight_odds.h"
#include "dungeon/generator.h"
#include "dungeon/game_state.h"
#include "dungeon/level.h"
#include "dungeon/reach.h"
#include "shell/console/console.h"
#include "shell/console/dungeons.h"
#include "shell/console/level_files.h"

namespace {

constexpr size_t nameWidth = 12;

std::string padded(const std::string& name) {
    return name.size() < nameWidth ? name + std::string(nameWidth - name.size(), ' ') : name + " ";
}

// What the hero can expect, or why the dungeon cannot be played.
std::string oddsOf(const std::string& folder) {
    GameState level;
    setLevelFolder(folder);
    try {
        loadLevel(level);
    } catch (const ProgramStop& stop) {
        setLevelFolder("");
        return "cannot be played: its level files cannot be read (exit code " + std::to_string(stop.exitCode) + ")";
    }
    setLevelFolder("");
    const int monsters = monstersWithinReach(level);
    if (monsters == 0) return "no monster within reach";
    const double all = survivalChances(startingHitPoints, startingArmor, startingWeapon, monsters).back();
    const std::string count = std::to_string(monsters);
    return count + (monsters == 1 ? " monster" : " monsters") + " in reach; the hero survives " +
           (monsters == 1 ? "it" : "all " + count) + " in " + percentOf(all) + " of games";
}

}  // namespace

std::vector<std::string> dungeonListing(const std::string& levelFolder) {
    std::vector<std::string> lines;
    for (const Dungeon& dungeon : dungeonsIn(levelFolder)) {
        lines.push_back(padded(dungeon.name) + dungeon.about);
        lines.push_back(std::string(nameWidth, ' ') + oddsOf(dungeon.folder));
    }
    return lines;
}

std::vector<std::string> dailyListing(int year, int month, int day) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    const uint32_t seed = dailySeed(year, month, day);
    std::vector<std::string> lines{padded("--daily") + "Today's dungeon, " + date + ", made from the seed " + std::to_string(seed)};
    GeneratedLevel level;
    std::string problem;
    const std::string folder = generateLevel(seed, level, problem) ? layLevels(level.walls, level.pieces, problem) : "";
    lines.push_back(std::string(nameWidth, ' ') + (folder.empty() ? "cannot be played: " + problem : oddsOf(folder)));
    removeLaidLevels(folder);
    return lines;
}
