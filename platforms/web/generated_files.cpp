// The seed's dungeon into a folder of the page's in-memory file system, through plain stdio. The
// generator's tries are taken as it takes them, the first its check does not refuse, so that the
// count of monsters comes with the files and not from reading them: the console reads files for
// the game under way, and its recording would take the files it read in.
#include "platforms/web/generated_files.h"

#include <cstdio>

#include "dungeon/generator.h"
#include "dungeon/generator_tries.h"
#include "shell/console/whole_files.h"

std::string writeGeneratedFiles(uint32_t seed, const std::string& folder, int& monstersInReach) {
    GeneratedLevel level;
    DungeonFigures figures;
    int attempt = 0;
    while (attempt < generatorTries && !generateLevelTry(seed, attempt, level, figures)) ++attempt;
    if (attempt == generatorTries) return "no dungeon could be made from the seed " + std::to_string(seed);
    monstersInReach = figures.monsters;
    if (!writeWholeFile(folder + "/walls1.dat", level.walls) || !writeWholeFile(folder + "/pieces1.dat", level.pieces))
        return "cannot write the level files in " + folder;
    return "";
}
