// The board's API and its site as plain procedures, from what a request asks to the answer it gets:
// games sent and verified, the day's board, the recordings to watch, the days kept, players, the feed
// and the export, the health of the database, and the page's files. The HTTP layer (http_server.h)
// carries them and knows nothing of the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/answer.h"
#include "board/store.h"

struct Asked {
    std::string method;
    std::string path;   // the target up to its '?', as sent
    std::string query;  // after the '?'
    std::string address;  // the client's: the connection's, or the one a trusted proxy forwards
    std::string contentType;
    std::string authorization;  // the Authorization field as sent, for the names' claims
    size_t authorizations = 0;  // how many Authorization fields were sent (more than one is refused)
};

// The board over this store, replaying in this many workers, with the site's folder served at /
// when it is not empty, its feed's ids made of the board's name; false, with the reason, when the
// folder is not there.
bool openBoard(Store& store, int workers, const std::string& siteFolder, const std::string& boardName, std::string& problem);

// The one origin the board names as its own in /api/health, where players' keys are kept; empty: none.
void nameOrigin(const std::string& origin);

// Whether the request sends a game, whose body is judged before it is read.
bool sendsGame(const Asked& asked);
// For a game sent, read its head only: an answer that refuses it before its body is read, or
// status 0 to read on. A game let through holds one of its address's bodies until bodyRead.
Answer refusalBeforeBody(const Asked& asked, std::optional<uint64_t> bodyBytes);
void bodyRead(const Asked& asked);

// The answer to a request read whole. It may replay a game and write the database, so it is
// called off the threads that carry the connections.
Answer answerOf(const Asked& asked, const std::string& body);

// An error as every answer under /api/ gives it: JSON with its reason in "error".
Answer refusal(int status, const std::string& error);
