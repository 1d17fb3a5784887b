// The day's dungeon listed: made from the day's seed, read by the game's own level reader from the
// files held, as a game of --daily reads them. A file of its own, so that what links only
// the list of shipped dungeons (the page) links no generator.
#include "shell/daily_listing.h"

#include "dungeon/generator.h"
#include "shell/console/level_files.h"
#include "shell/dungeon_list.h"

std::vector<std::string> dailyListing(const Day& day) {
    const uint32_t seed = dailySeed(day.year, day.month, day.day);
    std::vector<std::string> lines{listedName("--daily") + "Today's dungeon, " + dayText(day) + ", made from the seed " +
                                   std::to_string(seed)};
    GeneratedLevel level;
    std::string problem;
    const bool made = generateLevel(seed, level, problem);
    lines.push_back(std::string(listingNameWidth, ' ') +
                    (made ? listedOdds(heldLevels(std::move(level.walls), std::move(level.pieces))) : "cannot be played: " + problem));
    return lines;
}
