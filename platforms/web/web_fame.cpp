// The page's hall of fame, ranked and worded by the terminal's own procedures: the page mirrors the
// games it keeps in the browser's storage into a folder of the in-memory file system, under the
// names the data folder gives them, and hallOfFame lists that folder as `vaultrun --scores` does,
// each game's figures from its recording's replay (the page keeps no index: its folder lives as
// long as the page). It replays games, so the page calls it only while no game is under way.
#include <string>
#include <vector>

#include "shell/console/game_folder.h"
#include "shell/console/whole_files.h"
#include "shell/kept_games.h"

namespace {

std::string listing;  // the last hall of fame asked for

std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The folder's games that ended, as their replays tell them; a line for each other file. Kept
// apart from the wording, as only what may be on the stack while a game sleeps is made to pause.
[[gnu::noinline]] bool gatherGames(const std::string& folder, KeptGames& games, std::string& problem) {
    std::vector<FolderEntry> entries;
    if (!listGameFolder(folder, entries, problem)) return false;
    for (const FolderEntry& entry : entries) {
        std::string why = "not a game kept by Vault Run";
        Recording recording;
        KeptGame game;
        if (entry.kind == FolderEntryKind::kept && parseRecording(readWholeFile(entry.path), recording, why) &&
            (recording.ended || (why = "the recording never ends", false)) && replayedFigures(recording, game, why)) {
            game.dungeon = dungeonOf(recording);
            game.path = entry.path;
            game.playedAt = entry.playedAt;
            games.ranked.push_back(game);
        } else {
            games.passedOver.push_back("vaultrun: passed over " + entry.path + ": " + why + " (left as it is)");
        }
    }
    rankGames(games.ranked);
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
    addRanked(here, inHere);
    addRanked("other dungeons", elsewhere);
}

}  // namespace

// The games kept in this folder, a line each, parted by tabs: first "kept" and the line the
// terminal says after the game of this file name (when it is one of them), "dungeon" and the
// dungeon whose games come first, then "passed" and a
// line for each file that is no game kept, then the games of this dungeon ("section" and its name,
// the heading, the games), and the games of every other dungeon. The dungeon is the kept game's
// when one is named, else the one given.
extern "C" const char* hallOfFame(const char* folder, const char* justKept, const char* dungeon) {
    listing.clear();
    KeptGames games;
    std::string problem;
    if (!gatherGames(folder, games, problem)) {
        listing = "passed\t" + problem + "\n";
        return listing.c_str();
    }
    wordGames(games, justKept, dungeon);
    return listing.c_str();
}
