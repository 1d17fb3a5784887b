// The daily dungeon's check: the seed a daily game records is its day's number YYYYMMDD, and its
// level files are the generator's for that seed, so the board makes them again and compares bytes.
#include "board/daily.h"

#include <map>
#include <mutex>

#include "dungeon/generator.h"

namespace {

uint32_t seedOf(const Day& day) { return dailySeed(day.year, day.month, day.day); }

// The generator's levels of a day, made once per day in this process.
bool levelsOf(const Day& day, GeneratedLevel& level, std::string& problem) {
    // Held while a level is generated too, so threads asking for the same new day make it once and
    // the others wait for the copy.
    static std::mutex guard;
    static std::map<uint32_t, GeneratedLevel> made;
    const std::lock_guard<std::mutex> lock(guard);
    const uint32_t seed = seedOf(day);
    if (const auto known = made.find(seed); known != made.end()) {
        level = known->second;
        return true;
    }
    if (!generateLevel(seed, level, problem)) return false;
    // Five days may be held; a sixth empties the table first. A failed generation has returned
    // already, so it is tried again at the next call.
    if (made.size() > 4) made.clear();
    made[seed] = level;
    return true;
}

// Null means either that no level has the name or that more than one has.
const RecordedLevel* recordedLevel(const Recording& recording, std::string_view name) {
    const RecordedLevel* found = nullptr;
    for (const RecordedLevel& level : recording.levels) {
        if (level.name != name) continue;
        if (found != nullptr) return nullptr;  // read twice: no game of one dungeon
        found = &level;
    }
    return found;
}

bool sameLevels(const Recording& recording, const GeneratedLevel& level) {
    const RecordedLevel* walls = recordedLevel(recording, "walls1.dat");
    const RecordedLevel* pieces = recordedLevel(recording, "pieces1.dat");
    // Exactly two levels means nothing else was read, and the null checks must precede the uses of
    // the pointers.
    return recording.levels.size() == 2 && walls != nullptr && pieces != nullptr && walls->openError == 0 &&
           pieces->openError == 0 && walls->bytes == level.walls && pieces->bytes == level.pieces;
}

}  // namespace

// The cheap seed checks come first, so a level is generated only for today or yesterday. On
// 2026-03-01 the seeds 20260301 and 20260228 pass. Once the seed matches, played is set, even if
// the levels then fail the comparison.
bool dailyDungeonOf(const Recording& recording, const Day& today, Day& played, std::string& problem) {
    const Day yesterday = dayBefore(today);
    if (!recording.seeded) {
        problem = "the game has no dice seed, so it is no daily game";
        return false;
    }
    if (recording.seed != seedOf(today) && recording.seed != seedOf(yesterday)) {
        problem = "its dice seed " + std::to_string(recording.seed) + " is not that of today's daily dungeon (" +
                  std::to_string(seedOf(today)) + ") or yesterday's (" + std::to_string(seedOf(yesterday)) + ")";
        return false;
    }
    played = recording.seed == seedOf(today) ? today : yesterday;
    GeneratedLevel level;
    if (!levelsOf(played, level, problem)) {
        // The right side is built before the assignment, so the generator's own reason ends the
        // new message.
        problem = "the daily dungeon of " + dayText(played) + " cannot be made: " + problem;
        return false;
    }
    if (sameLevels(recording, level)) return true;
    problem = "its levels are not the daily dungeon of " + dayText(played);
    return false;
}
