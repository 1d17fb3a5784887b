// Where the screen's picture ends, for the devices' way out, and the screen rows as text, for tests
// and tools.
#include "shell/console/screen_grid.h"

#include <algorithm>

#include "shell/console/cp437.h"

int rowBelowPicture(const decltype(ScreenGrid::cells)& cells) {
    for (int row = screenRows; row >= 1; --row) {
        const auto& line = cells[static_cast<size_t>(row) - 1];
        const bool blank = std::all_of(line.begin(), line.end(), [](const Cell& cell) { return cell.code == ' ' || cell.code == 0; });
        if (!blank) return row + 1;
    }
    return 1;
}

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
