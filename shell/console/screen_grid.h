// The console's screen as data: what each of the 80 x 25 cells shows and where the cursor is.
// Devices read it to show it; tests read it to check every picture exactly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int screenColumns = 80;
constexpr int screenRows = 25;


struct Cell {
    uint8_t code = 32;   // code-page-437 glyph
    uint8_t colour = 7;  // foreground 0..15; the background is always black
    bool operator==(const Cell&) const = default;
};

struct ScreenGrid {
    std::array<std::array<Cell, screenColumns>, screenRows> cells{};  // [row - 1][column - 1]
    int cursorColumn = 1;
    int cursorRow = 1;
    int colour = 7;
};

// The grid the console procedures write.
const ScreenGrid& consoleScreen();

// The first row below what the cells show: the row after their lowest row that is not blank (after
// play, the row below the shade row; after a run-time error report, the row after it; below the
// screen, screenRows + 1, when its last row shows something), or row 1 when all are blank. A device
// leaves the cursor there on the way out, so that the shell's prompt comes beneath the picture.
int rowBelowPicture(const decltype(ScreenGrid::cells)& cells);

// One screen row as UTF-8 text and as colour digits ("0".."9", "a".."f" for 10..15), for tests and tools.
std::string screenRowText(const ScreenGrid& grid, int row);
std::string screenRowColours(const ScreenGrid& grid, int row);
