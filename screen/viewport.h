// Where each of the 7 x 5 viewport squares sits on the screen.
#pragma once

struct ViewCell {
    int col;  // 1..7 from the west
    int row;  // 1..5 from the north
};

// Screen column of the square's west frame line and screen row of its north frame line.
constexpr int cellLeft(ViewCell cell) { return 9 * cell.col - 8; }
constexpr int cellTop(ViewCell cell) { return 4 * cell.row - 3; }
