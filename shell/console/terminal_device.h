// The terminal device: shows the console's grid in a real terminal (raw mode, UTF-8, colours)
// and turns the bytes typed there into PC key codes. Only this device knows termios and escapes.
#pragma once

#include <cstdint>

#include "shell/console/screen_grid.h"

// The exit code when standard input or output is not a terminal, or the terminal goes away.
constexpr int exitWithoutTerminal = 1;

// Raw mode, hidden cursor, a full first paint. Throws ProgramStop when standard input or output
// is not a terminal, after saying so on standard error.
void terminalStart();
// Shows the grid's last state, leaves the terminal's cursor at the console's cursor and gives the
// terminal back as it was found.
void terminalStop(const ScreenGrid& grid);
// Sends the cells that changed since the last call.
void terminalShow(const ScreenGrid& grid);
// Waits this long (0: only looks), handing every key that arrives meanwhile to the console.
void terminalWait(int milliseconds);
// Waits until at least one key (or the break) has been handed to the console.
void terminalWaitForInput();
// A seed for the random numbers, from the time of day.
uint32_t terminalTimeOfDaySeed();
