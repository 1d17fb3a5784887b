// The dungeons a level folder holds: its own two level files are the default dungeon, and each
// folder of its dungeons/ folder is one more, with a line about it in its about.txt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The name by which the command line knows the level folder's own dungeon.
inline constexpr const char* defaultDungeonName = "vault";

struct Dungeon {
    std::string name;
    std::string folder;  // the host folder of its walls1.dat and pieces1.dat
    std::string about;   // the first line of its about.txt; empty when it has none
};

// The default dungeon first, then the others by name.
std::vector<Dungeon> dungeonsIn(const std::string& levelFolder);
// The name of the dungeon of this level folder whose level files are exactly these bytes; empty
// when there is none.
std::string dungeonWithLevels(const std::string& levelFolder, std::string_view walls, std::string_view pieces);
