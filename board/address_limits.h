// What one address may do at once: send so many games a minute, be sending so many bodies and have
// so many games replayed at a time, so that no one sender can take the board's replays. An IPv6
// address is limited by its /64, which one client holds whole.
#pragma once

#include <string>

// How many games an address may send a minute (0: no limit).
void limitGamesPerMinute(int games);
// Takes one of the address's games for this minute; false when it has sent its share.
bool takeGameOf(const std::string& address);
// How long an address that has sent its share waits for its next game, in whole seconds.
int secondsUntilAGame();
// Gives back a game taken, for one the board could not judge yet and asks to be sent again.
void giveBackGameOf(const std::string& address);
// Counts a body the address is sending; false, counting nothing, when it sends too many at once.
bool startBodyOf(const std::string& address);
void endBodyOf(const std::string& address);
// Counts a game of the address being replayed; false, counting nothing, when it has most already.
bool startReplayOf(const std::string& address, int most);
void endReplayOf(const std::string& address);
// Counts a costly read of the address; false, counting nothing, when it has as many at once as it may.
bool startReadOf(const std::string& address);
void endReadOf(const std::string& address);
