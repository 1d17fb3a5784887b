// Games played live: the recording sent piece by piece as it grows, each piece read with the
// game's recording reader as it comes, watched by Server-Sent Events (every watcher handed the same
// bytes), and at its end judged and ranked as a sent game is. The routes under /api/live.
#pragma once

#include <string>

#include "board/answer.h"
#include "board/http_api.h"
#include "board/store.h"

// How long a live game may go without a piece before it is closed as left, how many watchers the
// server holds, and how many live games it keeps open at once.
struct LiveBounds {
    int idleSeconds = 120;
    int watchers = 2000;
    int games = 200;
};

// The live games' keeper: it closes the idle ones and drops watchers gone, once a second, until
// stopLiveGames.
void startLiveGames(Store& store, const LiveBounds& bounds);
void stopLiveGames();

bool isLiveRoute(const Asked& asked);
// The answer to a request of a live route, read whole; off the connections' threads, as a game at
// its end is replayed.
Answer answerLive(const Asked& asked, const std::string& body);
