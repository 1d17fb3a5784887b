// What the board takes: the bounds on a game sent to it, on the requests that carry it and on the
// people who send them. docs/board.md gives the same figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t largestBody = 256 * 1024;        // bytes of a recording sent
constexpr size_t mostRecordedInputs = 10'000;     // keys and breaks in one game
constexpr uint64_t mostReplaySteps = 200'000;     // the console's steps of one replay (a tick is about three)
constexpr size_t largestHead = 32 * 1024;         // bytes of a request's line and header fields
constexpr size_t longestRequestLine = 8 * 1024;   // bytes of its first line
constexpr size_t longestChunkLine = 1024;         // bytes of a chunk's size line in a chunked body
constexpr int headSeconds = 10;                   // to send a whole head: from the connection, or a later request's first byte
constexpr int bodySeconds = 10;                   // to send a whole body, once its head is in
constexpr int idleSeconds = 5;                    // a kept-alive connection's silence between requests
constexpr int writeSeconds = 10;                  // for the client to take an answer
constexpr int listenBacklog = 512;                // connections the system holds before the server takes them
constexpr int drainSeconds = 1;                   // to read and drop what a refused request still sends, before closing
constexpr int connectionsFromOneAddress = 8;      // connections one address may hold at once
constexpr int waitingGamesPerWorker = 4;          // games that may wait for each replay worker; past that, 503
constexpr int healthProbeMs = 1000;               // the database's write probe is made at most this often
constexpr int bodiesAtOnceFromOneAddress = 4;     // bodies one address may be sending at a time
constexpr int defaultGamesPerMinute = 30;         // games one address may send a minute (--rate)
constexpr size_t longestName = 24;                // characters of a player's name
constexpr int boardPage = 100;                    // entries of one answer of the board
constexpr int liveGamesAtOnce = 2;                // live games one address, and one player's key, may play at once
constexpr int livePiecesPerSecond = 10;           // pieces of one live game a second
constexpr int livePingSeconds = 15;               // a watcher hears at least this often, so that no proxy closes a quiet stream
constexpr int liveJudgeAttempts = 30;             // times a live game's end asks the busy judge again, a second apart
constexpr size_t streamBacklogBytes = 1024 * 1024; // a streamed answer's bytes queued for a client not reading; past that, cut off
constexpr int networkThreads = 4;                // threads that carry the connections, none held by a slow client

// A bound in bytes as the refusals word it: "256 KiB".
inline std::string kibibytes(size_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }
