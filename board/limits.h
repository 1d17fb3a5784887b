// What the board takes: the bounds on a game sent to it and on the people who send them. The
// README's section on serving a board gives the same figures.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t largestBody = 256 * 1024;        // bytes of a recording sent
constexpr size_t mostRecordedInputs = 10'000;     // keys and breaks in one game
constexpr uint64_t mostReplaySteps = 200'000;     // the console's steps of one replay (a tick is about three)
constexpr int bodySeconds = 10;                   // to send a whole body, once its headers are in
constexpr int readSeconds = 5;                    // the longest silence while a request is read
constexpr int listenBacklog = 512;                // connections the system holds before the server takes them
constexpr int drainSeconds = 1;                   // to read and drop the body of a game refused before it was read
constexpr int bodiesAtOnceFromOneAddress = 4;     // bodies one address may be sending at a time
constexpr int defaultGamesPerMinute = 30;         // games one address may send a minute (--rate)
constexpr size_t longestName = 24;                // characters of a player's name
constexpr int boardPage = 100;                    // entries of one answer of the board
constexpr int httpThreads = 32;
