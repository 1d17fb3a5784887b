// The terminal device: shows the console's grid in a real terminal (raw mode, UTF-8, colours)
// and turns the bytes typed there into PC key codes. Only this device knows termios and escapes.
#pragma once

#include <cstdint>
#include <string>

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

// The cells of the screen, as the console keeps them and as the terminal is known to show them.
using ScreenCells = decltype(ScreenGrid::cells);

// What a frame must allow for in the terminal at hand.
struct FrameStyle {
    bool trueColour = false;     // 24-bit colours rather than the terminal's own sixteen
    bool wideAmbiguous = false;  // glyphs of East Asian ambiguous width take two cells
};

// What the terminal's next write takes: the colour in force (-1: not one of ours, so the background
// is not known to be black either) and the cursor's row and column (0: not known).
struct TerminalPen {
    int colour = -1;
    int row = 0;
    int column = 0;
};

// The bytes that turn what the terminal shows into the cells wanted (every cell, after a wipe, when
// `everything` is set); nothing at all when no cell looks different. The pen is where the terminal
// stands before the frame and after it. terminalShow sends these; they depend on nothing else, so
// a benchmark can build the game's frames without a terminal.
std::string frameBytes(const ScreenCells& wanted, const ScreenCells& shown, bool everything, const FrameStyle& style,
                       TerminalPen& pen);
