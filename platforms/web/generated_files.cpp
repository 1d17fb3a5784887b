// The seed's dungeon into a folder of the page's in-memory file system, through plain stdio. The
// generator tells the count of monsters with the files, so that it does not come from reading
// them: the console reads files for the game under way, and its recording would take them in.
#include "platforms/web/generated_files.h"

#include "dungeon/generator.h"
#include "shell/console/whole_files.h"

std::string writeGeneratedFiles(uint32_t seed, const std::string& folder, int& monstersInReach) {
    GeneratedLevel level;
    DungeonFigures figures;
    std::string problem;
    if (!generateLevel(seed, level, figures, problem)) return problem;
    monstersInReach = figures.monsters;
    if (!writeWholeFile(folder + "/walls1.dat", level.walls) || !writeWholeFile(folder + "/pieces1.dat", level.pieces))
        return "cannot write the level files in " + folder;
    return "";
}
