// The screen rows as text, for tests and tools.
#include "shell/console/screen_grid.h"

#include "shell/console/cp437.h"

std::string screenRowText(const ScreenGrid& grid, int row) {
    std::string text;
    for (const Cell& cell : grid.cells[static_cast<size_t>(row - 1)]) appendUtf8OfCp437(text, cell.code);
    return text;
}

std::string screenRowColours(const ScreenGrid& grid, int row) {
    std::string colours;
    for (const Cell& cell : grid.cells[static_cast<size_t>(row - 1)]) colours += "0123456789abcdef"[cell.colour & 15];
    return colours;
}
