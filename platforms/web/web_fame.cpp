// The page's hall of fame, gathered, ranked and worded by the terminal's own procedures: the page
// mirrors the games it keeps in the browser's storage into a folder of the in-memory file system,
// under the names the data folder gives them, and hallOfFame lists that folder as `vaultrun
// --scores` does, each game's figures from its recording's replay (the page keeps no index: its
// folder lives as long as the page). It replays games, so the page calls it only while no game is
// under way.
#include <string>
#include <vector>

#include "shell/console/game_folder.h"
#include "shell/console/whole_files.h"
#include "shell/kept_games.h"

namespace {

std::string listing;      // the last hall of fame asked for
std::string passedLine;   // the last line of a record passed over

std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Each game's figures from its replay.
struct ReplayTeller final : KeptGameTeller {
    Told tell(const FolderEntry& entry, KeptGame& game, std::string& why) override {
        Recording recording;
        if (!endedRecordingOf(readWholeFile(entry.path), recording, why) || !replayedFigures(recording, game, why))
            return Told::damaged;
        game.dungeon = dungeonOf(recording);
        return Told::yes;
    }
};

// Kept apart from the wording, as only what may be on the stack while a game sleeps is made to pause.
[[gnu::noinline]] bool gatherReplayed(const std::string& folder, KeptGames& games, std::string& problem) {
    std::vector<FolderEntry> entries;
    if (!listGameFolder(folder, entries, problem)) return false;
    ReplayTeller teller;
    gatherGames(entries, games, teller);
    return true;
}

// The ranked lines of these games, best first, each after its recording's file name and a tab; the
// heading first, after a tab alone. The page shows the recording as buttons, so the line ends
// before its path.
void addRanked(const std::string& section, std::vector<KeptGame> games) {
    if (games.empty()) return;
    std::vector<std::string> names;
    for (KeptGame& game : games) {
        names.push_back(fileNameOf(game.path));
        game.path.clear();
    }
    const std::vector<std::string> lines = scoreLines(games, {}, {});
    listing += "section\t" + section + "\n\t" + lines[0] + "\n";
    for (size_t n = 0; n < games.size(); ++n) {
        const std::string& line = lines[n + 1];
        listing += names[n] + "\t" + line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
}

// The listing of these games, as hallOfFame tells it.
[[gnu::noinline]] void wordGames(const KeptGames& games, const std::string& justKept, std::string here) {
    for (const KeptGame& game : games.ranked) {
        if (fileNameOf(game.path) != justKept) continue;
        listing += "kept\t" + keptLine(game, games.ranked) + "\n";
        here = game.dungeon;
    }
    listing += "dungeon\t" + here + "\n";
    for (const std::string& line : games.passedOver) listing += "passed\t" + line + "\n";
    std::vector<KeptGame> inHere, elsewhere;
    for (const KeptGame& game : games.ranked) (game.dungeon == here ? inHere : elsewhere).push_back(game);
    addRanked("In " + here, inHere);
    addRanked("Other dungeons", elsewhere);
}

}  // namespace

// The games kept in this folder, a line each, parted by tabs: first "kept" and the line the
// terminal says after the game of this file name (when it is one of them), "dungeon" and the
// dungeon whose games come first, then "passed" and a
// line for each file that is no game kept, then the games of this dungeon ("section" and its
// heading, the heading of the columns, the games), and the games of every other dungeon. The dungeon is the kept game's
// when one is named, else the one given.
extern "C" const char* hallOfFame(const char* folder, const char* justKept, const char* dungeon) {
    listing.clear();
    KeptGames games;
    std::string problem;
    if (!gatherReplayed(folder, games, problem)) {
        listing = "passed\t" + problem + "\n";
        return listing.c_str();
    }
    wordGames(games, justKept, dungeon);
    return listing.c_str();
}

// The line for something the page keeps that is no game (a stored record of another kind), as the
// listing words a file it passes over.
extern "C" const char* passedOverNoGame(const char* what) {
    passedLine = passedOver(what, std::string(notAKeptGame));
    return passedLine.c_str();
}
