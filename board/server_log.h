// The server's log: one line an event on standard error, which journald keeps, each starting with
// the time (UTC). Whatever a client sent is escaped on the way, so no control or format character
// reaches it.
#pragma once

#include <string>
#include <string_view>

void logLine(std::string_view line);
// The text as it may stand in the log: quotes, backslashes, control characters (C0, DEL, C1),
// format characters, line and paragraph separators and bytes that are no UTF-8 character written
// as \xNN, byte by byte.
std::string logText(std::string_view text);
// The current time, UTC, as the board writes it: YYYY-MM-DDTHH:MM:SSZ.
std::string nowUtc();
// A database's error, in one line of the log.
void logDatabaseError(std::string_view message);
