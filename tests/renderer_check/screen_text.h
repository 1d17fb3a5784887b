// A screen as the tmux tests write it: its 25 rows of text, then its 25 rows of colour digits.
#pragma once

#include <string>

#include "shell/console/screen_grid.h"

inline std::string screenText(const ScreenGrid& grid) {
    std::string text;
    for (int row = 1; row <= screenRows; ++row) text += screenRowText(grid, row) + "\n";
    for (int row = 1; row <= screenRows; ++row) text += screenRowColours(grid, row) + "\n";
    return text;
}
