// Each dungeon is read with the game's own level reader, as its first turn would read it, so the
// odds are those of the files the game will play; nothing is shown or waited for.
#include "shell/dungeon_list.h"

#include <optional>

#include "combat/fight_odds.h"
#include "dungeon/game_state.h"
#include "dungeon/level.h"
#include "dungeon/reach.h"
#include "shell/console/console.h"
#include "shell/console/dungeons.h"
#include "shell/console/level_files.h"

std::string listedName(const std::string& name) {
    return name.size() < listingNameWidth ? name + std::string(listingNameWidth - name.size(), ' ') : name + " ";
}

std::string listedOdds(const LevelSource& levels) {
    GameState level;
    setLevelSource(levels);
    const std::optional<ProgramStop> stop = untilStopped([&level] { loadLevel(level); });
    setLevelSource({});
    if (stop) return "cannot be played: its level files cannot be read (exit code " + std::to_string(stop->exitCode) + ")";
    return oddsWith(monstersWithinReach(level));
}

std::string oddsWith(int monsters) {
    if (monsters == 0) return "no monster within reach";
    const double all = survivalChances(startingHitPoints, startingArmor, startingWeapon, monsters).back();
    const std::string count = std::to_string(monsters);
    return count + (monsters == 1 ? " monster" : " monsters") + " in reach; the hero survives " +
           (monsters == 1 ? "it" : "all " + count) + " in " + percentOf(all) + " of games";
}

std::vector<std::string> dungeonListing(const std::string& levelFolder) {
    std::vector<std::string> lines;
    for (const Dungeon& dungeon : dungeonsIn(levelFolder)) {
        lines.push_back(listedName(dungeon.name) + dungeon.about);
        lines.push_back(std::string(listingNameWidth, ' ') + listedOdds({dungeon.folder, std::nullopt}));
    }
    return lines;
}

