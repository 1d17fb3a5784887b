// What one address may do at once: send so many games a minute, and be sending so many bodies at a
// time, so that no one sender can take the board's replays or its threads.
#pragma once

#include <string>

// How many games an address may send a minute (0: no limit).
void limitGamesPerMinute(int games);
// Takes one of the address's games for this minute; false when it has sent its share.
bool takeGameOf(const std::string& address);
// Counts a body the address is sending; false, counting nothing, when it sends too many at once.
bool startBodyOf(const std::string& address);
void endBodyOf(const std::string& address);
