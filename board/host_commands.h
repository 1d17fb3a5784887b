// The host's own commands on the board's database, beside serving it: admin (hide, bar, free,
// list) and backup.
#pragma once

#include <string_view>

// Whether the server's first argument names one of them.
bool isHostCommand(std::string_view word);
// Runs one, with the server's arguments; its exit status (0 done; 1 nothing to do; 2 a bad
// argument; 69 a database that does not open or answer; 64 a bad setting).
int runHostCommand(int argc, const char* const* argv);
