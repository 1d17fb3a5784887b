// A game sent to the board, judged: read with the game's recording reader, checked to be a daily
// game of today or yesterday within the board's bounds, and replayed headless with the game's own
// procedures. Every figure of a game taken is the replay's. One replay at a time per process, as
// the console is one per process (the server runs its replays in worker processes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/daily.h"

struct Verdict {
    int status = 0;      // 201 taken; 400 damaged; 422 not a daily game of the days taken, or not as recorded
    std::string error;   // why not, when not taken
    std::string day;     // YYYY-MM-DD of the daily dungeon played
    std::string outcome; // "quit", "lost" or "broke off"
    int32_t gold = 0;
    int fights = 0;
    int turns = 0;
    // What the replay read, as a digest: the seed and each input it took, with its step. Two games
    // of one key are one game, whatever else their files hold.
    std::string replayKey;
};

Verdict verifyGame(std::string_view body, const Day& today);

// A verdict as one line of text and back, for the worker processes' pipes. Its error is cut to
// longestVerdictError bytes, so that no text is longer than largestVerdictText.
constexpr size_t longestVerdictError = 1024;
constexpr size_t largestVerdictText = longestVerdictError + 512;
std::string verdictText(const Verdict& verdict);
bool verdictOfText(std::string_view text, Verdict& verdict);
