// Fixtures of the picture tests: a screen that shows what a picture writes and what it leaves.
#pragma once

#include <string>

// A started scripted console with a blank screen.
void startBlank();
// Every cell of rows 1 to 24 shows "~" in blue, a character and a colour no picture uses, so every
// position a picture writes shows, and so does every position it leaves alone.
void fillWithMarker();
// The screen as a turn starts it: cleared in white, then the panel with the starting values.
void drawPanelOnClearedScreen();
// `count` characters of a row from a column on, and their colours as hex digits.
std::string textAt(int row, int column, int count);
std::string coloursAt(int row, int column, int count);
