// The board as a history: the days it has kept, a player's games and streaks, a feed of the days
// that are closed and every game of a day for other programs. Each route is a procedure from the
// request's parts, already decoded, to its answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/answer.h"
#include "board/daily.h"
#include "board/store.h"

// GET /api/days[?before=DAY]: the days that have games, newest first; before empty when not given.
Answer listDays(Store& store, std::string_view before);
// GET /api/players?name=NAME
Answer showPlayer(Store& store, std::string_view name);
// GET /api/feed.atom, its ids made of the board's name.
Answer showFeed(Store& store, std::string_view boardName);
// GET /api/games.jsonl?day=DAY, a page of games at a time (Answer::more).
Answer listGamesOfDay(Store& store, std::string_view day);

// Counts the closed days not counted yet (at start: on a board kept before there were days,
// every one); false when the database does not answer.
bool keepClosedDays(Store& store);

struct Streaks {
    int current = 0;  // the run of days that ends today or yesterday
    int longest = 0;
};
// Runs of consecutive days in the days played (oldest first, each once); days after today are
// not counted.
Streaks streaksOf(const std::vector<std::string>& days, const Day& today);

// A name a tag: URI may be made of: a domain name (or an address written as one) or an e-mail
// address, of letters, digits, hyphens and dots.
bool isBoardName(std::string_view name);
