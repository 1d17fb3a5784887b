// The kept games of the player's data folder: each recording read and checked, its figures from
// the index or from its replay, the index written anew, the game just played given its kept name,
// and the listing of `vaultrun --scores`.
#include "shell/kept_games.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "dungeon/generator.h"
#include "shell/console/dungeons.h"
#include "shell/console/game_folder.h"
#include "shell/console/level_files.h"
#include "shell/console/whole_files.h"

namespace {

constexpr std::string_view indexHeading = "vaultrun-index 1";
constexpr size_t checkDigits = 8;
constexpr size_t ownHashDigits = 6;
// The line after a game waits for a few replays at most (of games an index written by two games at
// once left out): games beyond them are not counted there, and --scores replays them.
constexpr size_t replaysAfterAGame = 20;

struct IndexedGame {
    std::string recordingCheck;
    KeptGame game;
};

// The index's lines whose own checks hold, by file name; a damaged or foreign index gives none.
std::map<std::string, IndexedGame> readIndex(const std::string& folder) {
    std::map<std::string, IndexedGame> indexed;
    const std::string text = readGameIndex(folder);
    if (!text.starts_with(std::string(indexHeading) + "\n")) return indexed;
    for (size_t at = indexHeading.size() + 1; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string name, check;
        if (const auto game = gameOfIndexLine(std::string_view(text).substr(at, end - at), name, check))
            indexed[name] = {check, *game};
        at = end + 1;
    }
    return indexed;
}

// The check that ends a recording's last line stands for every byte before it: where it holds,
// the file is the very one whose figures the index keeps under that check, which a listing then
// takes without reading the file's entries (a tenth of the time). Empty where it does not hold.
std::string wholeCheckOf(const std::string& text) {
    const size_t tail = checkDigits + 3;  // " #", the digits, the line end
    if (text.size() < tail || text.back() != '\n' || text.compare(text.size() - tail, 2, " #") != 0) return "";
    char digits[checkDigits + 1];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(recordingCheckOf(std::string_view(text).substr(0, text.size() - tail + 1))));
    return text.compare(text.size() - 1 - checkDigits, checkDigits, digits) == 0 ? std::string(digits) : "";
}

const RecordedLevel* levelNamed(const Recording& recording, std::string_view name) {
    for (const RecordedLevel& level : recording.levels)
        if (level.name == name && level.openError == 0) return &level;
    return nullptr;
}

// How a listing goes through the folder: the index as it was, the lines of the index to be (those
// of the old one until their files are seen), and how many games it may still replay.
struct Gathering {
    std::string folder;
    std::map<std::string, IndexedGame> indexed;
    std::map<std::string, std::string> lines;
    bool changed = false;
    size_t replaysLeft = 0;
    size_t replaysUnsaved = 0;
};

// A listing that replays many games keeps what it has found every so many, so that one stopped
// half-way has not replayed them for nothing.
constexpr size_t replaysBetweenSaves = 250;

void saveIndex(Gathering& gathering) {
    std::string text = std::string(indexHeading) + "\n";
    for (const auto& [name, line] : gathering.lines) text += line + "\n";
    writeGameIndex(gathering.folder, text);
    gathering.replaysUnsaved = 0;
}

// A kept recording as a ranked game: checked, then its figures from the index, the game just
// played or its replay (none once the listing may replay no more).
Told keptGameOf(const FolderEntry& entry, Gathering& gathering, const KeptGame* justPlayed, KeptGame& game, std::string& problem) {
    const std::string text = readWholeFile(entry.path);
    const std::string check = wholeCheckOf(text);
    const auto found = gathering.indexed.find(entry.name);
    Recording recording;
    if (!check.empty() && found != gathering.indexed.end() && found->second.recordingCheck == check) {
        game = found->second.game;
    } else if (!endedRecordingOf(text, recording, problem)) {
        return Told::damaged;
    } else if (justPlayed != nullptr && justPlayed->path == entry.path) {
        game = *justPlayed;
        game.dungeon = dungeonOf(recording);
    } else if (gathering.replaysLeft == 0) {
        return Told::notYet;
    } else {
        --gathering.replaysLeft;
        ++gathering.replaysUnsaved;
        if (!replayedFigures(recording, game, problem)) return Told::damaged;
        game.dungeon = dungeonOf(recording);
    }
    const std::string line = indexLine(entry.name, check, game);
    gathering.changed = gathering.changed || gathering.lines[entry.name] != line;
    gathering.lines[entry.name] = line;
    if (gathering.replaysUnsaved >= replaysBetweenSaves) saveIndex(gathering);
    return Told::yes;
}

// The figures of each kept game as the index, the game just played or a replay gives them; and the
// index's lines of the games seen, which it is written anew with.
struct IndexTeller final : KeptGameTeller {
    Gathering gathering;
    const KeptGame* justPlayed = nullptr;
    std::map<std::string, std::string> seen;

    Told tell(const FolderEntry& entry, KeptGame& game, std::string& why) override {
        const Told told = keptGameOf(entry, gathering, justPlayed, game, why);
        if (told != Told::damaged) seen[entry.name] = gathering.lines[entry.name];
        return told;
    }
};

// A game that did not end, shown with its dungeon where its recording tells it so far.
KeptGame unfinishedGameOf(const FolderEntry& entry) {
    KeptGame game;
    game.path = entry.path;
    game.playedAt = entry.playedAt;
    Recording recording;
    std::string problem;
    game.dungeon = parseRecording(readWholeFile(entry.path), recording, problem) && !recording.levels.empty() ? dungeonOf(recording)
                                                                                                                : "?";
    return game;
}

KeptGame figuresOf(const GameResult& result) {
    KeptGame game;
    game.end = result.end;
    game.gold = result.gold;
    game.fightsWon = result.fightsWon;
    game.turns = result.turns;
    game.playedMs = result.playedMs;
    return game;
}

}  // namespace

bool endedRecordingOf(const std::string& text, Recording& recording, std::string& why) {
    if (!parseRecording(text, recording, why)) return false;
    if (recording.ended) return true;
    why = "the recording never ends";
    return false;
}

std::string passedOver(const std::string& what, const std::string& why) {
    return "vaultrun: passed over " + what + ": " + why + " (left as it is)";
}

bool replayedFigures(const Recording& recording, KeptGame& game, std::string& problem) {
    replayNextRun(recording, 1, false);
    const GameResult result = runGame();
    if (!finishRun(result.exitCode, problem)) {
        problem = "its replay goes another way: " + problem;
        return false;
    }
    if (result.end == GameEnd::notPlayed) {
        problem = "it holds no game played";
        return false;
    }
    game = figuresOf(result);
    return true;
}

namespace {

// A generated dungeon is told by its seed, which a game of it records as its dice's: the seed's
// levels made again and found to be these bytes. A seed that is a day's (YYYYMMDD) is that day's.
std::string generatedDungeonOf(const Recording& recording, const std::string& walls, const std::string& pieces) {
    GeneratedLevel level;
    std::string problem;
    if (!recording.seeded || !generateLevel(recording.seed, level, problem) || level.walls != walls || level.pieces != pieces)
        return "";
    const std::string digits = std::to_string(recording.seed);
    Day day;
    if (digits.size() == 8 && dayOfText(digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2), day) &&
        dailySeed(day.year, day.month, day.day) == recording.seed)
        return dailyDungeonName(day);
    return seedDungeonName(recording.seed);
}

}  // namespace

std::string dungeonOf(const Recording& recording) {
    const RecordedLevel* walls = levelNamed(recording, "walls1.dat");
    const RecordedLevel* pieces = levelNamed(recording, "pieces1.dat");
    if (walls == nullptr || pieces == nullptr) return "?";
    const std::string shipped = dungeonWithLevels(shippedLevelFolder(), walls->bytes, pieces->bytes);
    if (!shipped.empty()) return shipped;
    const std::string generated = generatedDungeonOf(recording, walls->bytes, pieces->bytes);
    if (!generated.empty()) return generated;
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(recordingCheckOf(walls->bytes + pieces->bytes)));
    return "own " + std::string(hash, ownHashDigits);
}

void gatherGames(const std::vector<FolderEntry>& entries, KeptGames& games, KeptGameTeller& teller) {
    for (const FolderEntry& entry : entries) {
        std::string why(notAKeptGame);
        KeptGame game;
        switch (entry.kind) {
        case FolderEntryKind::index:
        case FolderEntryKind::boardKeys: break;
        case FolderEntryKind::playing:
        case FolderEntryKind::cutOff:
            games.unfinished.push_back(unfinishedGameOf(entry));
            games.stillPlaying.push_back(entry.kind == FolderEntryKind::playing);
            break;
        case FolderEntryKind::kept:
            switch (teller.tell(entry, game, why)) {
            case Told::yes:
                game.path = entry.path;
                game.playedAt = entry.playedAt;
                games.ranked.push_back(game);
                break;
            case Told::notYet: break;
            case Told::damaged: games.passedOver.push_back(passedOver(entry.path, why)); break;
            }
            break;
        case FolderEntryKind::foreign: games.passedOver.push_back(passedOver(entry.path, why)); break;
        }
    }
    rankGames(games.ranked);
}

bool gatherKeptGames(const std::string& folder, KeptGames& games, std::string& problem, const KeptGame* justPlayed,
                     size_t mostReplays) {
    std::vector<FolderEntry> entries;
    if (!listGameFolder(folder, entries, problem)) return false;
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    IndexTeller teller;
    Gathering& gathering = teller.gathering;
    std::map<std::string, std::string>& seen = teller.seen;
    teller.justPlayed = justPlayed;
    gathering.folder = folder;
    gathering.indexed = readIndex(folder);
    gathering.replaysLeft = mostReplays;
    for (const auto& [name, indexed] : gathering.indexed) gathering.lines[name] = indexLine(name, indexed.recordingCheck, indexed.game);
    gatherGames(entries, games, teller);
    // The index holds the games of the folder alone: a recording deleted, or damaged, leaves it.
    std::erase_if(seen, [](const auto& line) { return line.second.empty(); });
    gathering.changed = gathering.changed || seen.size() != gathering.indexed.size();
    gathering.lines = std::move(seen);
    if (gathering.changed) saveIndex(gathering);
    return true;
}

Keeping startKeeping() {
    Keeping keeping;
    if (keepingNothing()) return keeping;
    if (!keepNextRun(keptGamesFolder(), keeping.playingPath, keeping.problem)) keeping.playingPath.clear();
    return keeping;
}

AfterGame finishKeeping(const Keeping& keeping, const GameResult& result) {
    if (keeping.playingPath.empty())
        return keeping.problem.empty() ? AfterGame{} : AfterGame{"vaultrun: this game is not kept: " + keeping.problem, true};
    if (result.end == GameEnd::notPlayed) {
        dropUnplayedRun(keeping.playingPath);
        return {};
    }
    // Any other way out (a terminal that went away) is a game cut off, which stays as it is.
    if (result.exitCode != 0 && result.exitCode != 255) return {};
    KeptGame played = figuresOf(result);
    std::string problem;
    if (!keepFinishedRun(keeping.playingPath, played.path, problem)) return {"vaultrun: this game is not kept: " + problem, true};
    KeptGames games;
    const std::string folder = keptGamesFolder();
    if (!gatherKeptGames(folder, games, problem, &played, replaysAfterAGame))
        return {"vaultrun: kept in " + played.path, false};
    for (const KeptGame& game : games.ranked)
        if (game.path == played.path) return {keptLine(game, games.ranked), false};
    return {"vaultrun: kept in " + played.path, false};
}

bool endedGameKept(const std::string& folder, const std::string& dungeon, size_t mostReplays) {
    KeptGames games;
    std::string problem;
    if (!gatherKeptGames(folder, games, problem, nullptr, mostReplays)) return false;
    return std::any_of(games.ranked.begin(), games.ranked.end(), [&dungeon](const KeptGame& game) { return playedIn(game, dungeon); });
}

bool scoreListing(const std::string& dungeon, std::vector<std::string>& lines, std::vector<std::string>& warnings,
                  std::string& problem) {
    if (keepingNothing()) {
        lines = {"No games are kept: VAULTRUN_DATA is set and empty."};
        return true;
    }
    const std::string folder = keptGamesFolder();
    KeptGames games;
    if (!gatherKeptGames(folder, games, problem)) {
        problem = "cannot list the games kept in " + folder + ": " + problem;
        return false;
    }
    warnings = games.passedOver;
    const auto elsewhere = [&dungeon](const KeptGame& game) { return !dungeon.empty() && !playedIn(game, dungeon); };
    std::erase_if(games.ranked, elsewhere);
    std::vector<KeptGame> unfinished;
    std::vector<bool> playing;
    for (size_t n = 0; n < games.unfinished.size(); ++n) {
        if (elsewhere(games.unfinished[n])) continue;
        unfinished.push_back(games.unfinished[n]);
        playing.push_back(games.stillPlaying[n]);
    }
    lines = scoreLines(games.ranked, unfinished, playing);
    if (lines.empty()) lines = {"No games kept yet" + (dungeon.empty() ? "" : " in " + dungeon) + " (they are kept in " + folder + ")."};
    return true;
}
