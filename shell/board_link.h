// The game's link to a daily board, for games played and watched live. The terminal's platform
// gives it (over HTTP, by libcurl); the shell calls it. A link that breaks never stops the game:
// a game played goes on, kept as every game is, and its stream resumes where the board has it; a
// game watched resumes from the last bytes it had.
#pragma once

#include <string>
#include <string_view>

// --- playing live ---

// The recording's bytes as they are written: the streamNextRun hook. They are kept, and sent once
// the game is started on the board.
void liveBytesWritten(std::string_view bytes);
// Sends the bytes so far as the game's first piece (POST /api/live?name=NAME, with the player's
// key in `authorization`, a whole header line) and sends every later piece from then on, an empty
// one every 30 s while the game is quiet. False with the board's own words, or why it could not
// be reached.
bool startLiveGame(const std::string& board, const std::string& name, const std::string& authorization,
                   std::string& id, std::string& problem);
// After the game: sends what is left, waiting a few seconds at most, and gives the board's word on
// the game's end (JSON, {"state", ...}), or empty when none came.
std::string finishLiveGame();

// --- watching ---

// The board's lobby (GET /api/live), its JSON as it came; false with why not.
bool fetchLiveLobby(const std::string& board, std::string& json, std::string& problem);
// Starts following the game's events (GET /api/live/ID/events), resuming by Last-Event-ID when
// the link breaks.
void startWatching(const std::string& board, const std::string& id);
// The replayLiveNextRun hook: the recording's bytes that came since it was last asked; false once
// nothing more will come (the game's end came, or the board is gone).
bool watchedBytes(std::string& bytes);
// Stops following; the game's end as the board told it (JSON), or empty.
std::string stopWatching();
