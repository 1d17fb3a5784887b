// The dungeons beside the default one, found on disk as the game starts, so that whichever layout
// the shipped levels have (the build tree's, the package's) the list comes with them.
#include "shell/console/dungeons.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "shell/console/game_folder.h"
#include "shell/console/host_files.h"
#include "shell/console/outside_text.h"
#include "shell/console/whole_files.h"

namespace {

constexpr size_t longestAbout = 200;

// A line a player reads on a terminal: the first of the file, short, of printable characters.
std::string aboutIn(const std::string& folder) {
    HostFile file;
    if (openHostFile(folder + "/about.txt", file) != 0) return "";
    std::string text(longestAbout, '\0');
    const int64_t got = readHostFile(file, text.data(), text.size());
    closeHostFile(file);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return printable(text.substr(0, text.find_first_of("\r\n")));
}

struct DungeonLevels {
    std::string name;
    std::string walls;
    std::string pieces;
};

// The level files of a level folder's dungeons, read once for every game they are held against.
const std::vector<DungeonLevels>& levelsOfDungeons(const std::string& levelFolder) {
    static std::string readFrom;
    static std::vector<DungeonLevels> levels;
    if (readFrom == levelFolder && !levels.empty()) return levels;
    readFrom = levelFolder;
    levels.clear();
    for (const Dungeon& dungeon : dungeonsIn(levelFolder))
        levels.push_back({dungeon.name, readWholeFile(dungeon.folder + "/walls1.dat"), readWholeFile(dungeon.folder + "/pieces1.dat")});
    return levels;
}

}  // namespace

std::vector<Dungeon> dungeonsIn(const std::string& levelFolder) {
    std::vector<Dungeon> others;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(levelFolder + "/dungeons", error)) {
        if (!entry.is_directory(error)) continue;
        const std::string name = entry.path().filename().string();
        if (name == defaultDungeonName) continue;  // the name is the level folder's own
        others.push_back({name, entry.path().string(), aboutIn(entry.path().string())});
    }
    std::sort(others.begin(), others.end(), [](const Dungeon& a, const Dungeon& b) { return a.name < b.name; });
    std::vector<Dungeon> dungeons{{defaultDungeonName, levelFolder, aboutIn(levelFolder)}};
    dungeons.insert(dungeons.end(), others.begin(), others.end());
    return dungeons;
}

std::string dungeonWithLevels(const std::string& levelFolder, std::string_view walls, std::string_view pieces) {
    for (const DungeonLevels& dungeon : levelsOfDungeons(levelFolder)) {
        if (!dungeon.walls.empty() && dungeon.walls == walls && dungeon.pieces == pieces) return dungeon.name;
    }
    return "";
}
