// The board's API and its site as plain procedures, from what a request asks to the answer it gets:
// games sent and verified, the day's board, the recordings to watch, the days kept, players, the feed
// and the export, the health of the database, and the page's files. The HTTP layer (http_server.h)
// carries them and knows nothing of the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
    std::string acceptEncoding;  // for the site's files: gzip'd to a client that takes it
    std::string ifNoneMatch;     // and not sent again to one that holds them
    std::string liveToken;      // the Live-Token field: whose live game a piece adds to; never logged
    std::string lastEventId;    // where a watcher resumes
    bool live = false;          // a game kept at the end of its live play, not sent by a client,
    std::string liveKeyHash;    // with its player's key's hash in place of an Authorization field
};

// The board over this store, replaying in this many workers, with the site's folder served at /
// when it is not empty, its feed's ids made of the board's name; false, with the reason, when the
// folder is not there.
bool openBoard(Store& store, int workers, const std::string& siteFolder, const std::string& boardName, std::string& problem);
// The games the board keeps a day from one address, and under one name (0: any number).
void keepGamesADay(int games);

// The one origin the board names as its own in /api/health, where players' keys are kept; empty: none.
void nameOrigin(const std::string& origin);

// Whether the request sends a game, whose body is judged before it is read.
bool sendsGame(const Asked& asked);
// For a game sent, read its head only: an answer that refuses it before its body is read, or
// status 0 to read on. A game let through holds one of its address's bodies until bodyRead.
Answer refusalBeforeBody(const Asked& asked, std::optional<uint64_t> bodyBytes);
void bodyRead(const Asked& asked);

// Whether the request is a costly read (the days, a player's page, the feed, a day's export),
// which is answered on threads of its own so that games and health never wait behind it. Before it
// is handed over: an answer that refuses it (its address, or the board, reads as many at once as
// it may), or status 0, holding one of the reads until readDone.
bool isCostlyRead(const Asked& asked);
Answer refusalBeforeRead(const Asked& asked);
void readDone(const Asked& asked);

// The answer to a request read whole. It may replay a game and write the database, so it is
// called off the threads that carry the connections.
Answer answerOf(const Asked& asked, const std::string& body);

// The route a request went to, as the host's metrics count it: one of the board's few names, never
// the client's words.
std::string_view routeOf(const Asked& asked);
// The value of the query's first field of this key, decoded; nullopt when it has none.
std::optional<std::string> queryValue(std::string_view query, std::string_view key);

// An error as every answer under /api/ gives it: JSON with its reason in "error".
Answer refusal(int status, const std::string& error);
