// The hall of fame's words and order: the kept games ranked, the lines `vaultrun --scores` prints,
// the line after a game, and the index line that caches a game's figures. Pure: entries in, lines
// out, so that every host (the terminal, the page) ranks and words them alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/day.h"
#include "shell/program.h"

// One game kept, as its recording's replay tells it.
struct KeptGame {
    std::string path;      // its recording
    std::string playedAt;  // when it was started, "YYYYMMDD-HHMMSS" in the player's local time
    std::string dungeon;   // a shipped dungeon's name, "seed N", "daily YYYY-MM-DD" or "own" and a hash
    GameEnd end = GameEnd::quit;
    int32_t gold = 0;
    int fightsWon = 0;
    int turns = 0;
    uint64_t playedMs = 0;
};

// How a game ended, in the fewest words a person reads: "quit", "lost" or "broke off".
std::string_view outcomeWord(GameEnd end);

// The names of a generated dungeon: "seed 42", and "daily 2026-12-25" for a day's.
std::string seedDungeonName(uint32_t seed);
std::string dailyDungeonName(const Day& day);

// Most gold first; then a hero alive at the end (quit, or broken off) before one who lost a fight;
// then fewer turns; then the earlier game.
bool rankedBefore(const KeptGame& a, const KeptGame& b);
void rankGames(std::vector<KeptGame>& games);

// Whether the game was played in the dungeon a listing asks for: its name exactly, or the first
// word of it ("own" for every dungeon of one's own, "seed" for every seed).
bool playedIn(const KeptGame& game, std::string_view dungeon);

// The listing: a heading and one line a ranked game, best first; then the games cut off or being
// played, apart and unranked. Nothing at all when there are no games.
std::vector<std::string> scoreLines(const std::vector<KeptGame>& ranked, const std::vector<KeptGame>& unfinished,
                                    const std::vector<bool>& stillPlaying);

// The line after a game: how it ended, and where it stands among the games of its dungeon (which
// hold it): "Kept: 146 gold, 4 fights won in crypt: your best of 3 games there."
std::string keptLine(const KeptGame& game, const std::vector<KeptGame>& games);

// A game's figures as the index caches them, with the check of the recording they came from.
std::string indexLine(const std::string& name, const std::string& recordingCheck, const KeptGame& game);
// The game of an index line whose own check holds, with its file's name and recording's check.
std::optional<KeptGame> gameOfIndexLine(std::string_view line, std::string& name, std::string& recordingCheck);
