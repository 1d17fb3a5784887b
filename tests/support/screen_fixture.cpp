/*
 * Each set-up starts the scripted console afresh before drawing, and the readers take rows and
 * columns counted from 1.
 */
#include "support/screen_fixture.h"

#include "screen/status_panel.h"
#include "shell/console/console.h"
#include "shell/console/cp437.h"
#include "shell/console/device.h"
#include "platforms/headless/scripted_device.h"
#include "support/game_fixture.h"

void startBlank() {
    startScript();
}

void fillWithMarker() {
    startBlank();
    setTextColor(1);
    for (int row = 1; row <= 24; ++row) {
        gotoXY(1, row);
        writeText(std::string(80, '~'));
    }
}

void drawPanelOnClearedScreen() {
    startBlank();
    setTextColor(15);
    clearScreen();
    drawStatusPanel(10, 2, 3, 100);
}

// Cells are indexed from 0, so column 10 reads index 9. A code may become several UTF-8 bytes, so
// the result can be longer than `count`.
std::string textAt(int row, int column, int count) {
    std::string text;
    for (int at = column; at < column + count; ++at) {
        appendUtf8OfCp437(text, consoleScreen().cells[static_cast<size_t>(row - 1)][static_cast<size_t>(at - 1)].code);
    }
    return text;
}

// One digit per cell lets a column serve as a string offset.
std::string coloursAt(int row, int column, int count) {
    return rowColours(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(count));
}
