// The web device: shows the console's grid on the canvas of the page the game runs in, handing the
// page only the cells that changed (their glyph code and colour) and the text of the rows they are
// in, and takes the keys the page gathered from its key events and its touch controls. The page's
// script keeps the canvas, the keys and the level folder; this file reaches it only through the
// small JavaScript procedures below. While the page is hidden the game's clock stands still.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/console/cp437.h"
#include "shell/console/device.h"
#include "shell/console/level_files.h"
#include "shell/console/screen_grid.h"

namespace {

// --- the page's side ---

// The page's clock in milliseconds, less every moment the page was hidden: browsers slow the
// timers of a hidden tab, which would slow the monsters at random, so there the game stands still.
EM_JS(double, pageGameClockMs, (), {
    const clock = Module.vaultrunClock || (Module.vaultrunClock = (() => {
        const state = { hiddenMs: 0, hiddenSince: document.hidden ? performance.now() : null };
        document.addEventListener("visibilitychange", () => {
            const now = performance.now();
            if (document.hidden && state.hiddenSince === null) state.hiddenSince = now;
            if (!document.hidden && state.hiddenSince !== null) {
                state.hiddenMs += now - state.hiddenSince;
                state.hiddenSince = null;
            }
        });
        return state;
    })());
    const now = performance.now();
    return now - clock.hiddenMs - (clock.hiddenSince === null ? 0 : now - clock.hiddenSince);
});

EM_JS(int, pageIsHidden, (), { return document.hidden ? 1 : 0; });

// The next input the page took, oldest first: 0 when there is none, else its kind (typedCharacter,
// extendedKey, breakInput) with the character's Unicode code point or the key's scan code in value.
EM_JS(int, pageTakeInput, (int* value), {
    const input = Module.vaultrunInput.shift();
    if (input === undefined) return 0;
    HEAP32[value >> 2] = input.value;
    return input.kind;
});

// Four bytes a cell: row and column from 0, glyph code, colour.
EM_JS(void, pageDrawCells, (const uint8_t* cells, int count), {
    Module.vaultrunDrawCells(HEAPU8.subarray(cells, cells + 4 * count));
});

// Row 1 to 25 now reads this text (UTF-8).
EM_JS(void, pageRowText, (int row, const char* text), { Module.vaultrunRowText(row, UTF8ToString(text)); });

// The folder of the level the page wants played (the page wrote its files there).
EM_JS(void, pageLevelFolder, (char* folder, int room), { stringToUTF8(Module.vaultrunLevelFolder, folder, room); });

// Whether the page wants this game given up, for a new one (another level, a new start).
EM_JS(int, pageWantsRestart, (), { return Module.vaultrunRestartWanted ? 1 : 0; });

EM_JS(void, pageGameStarted, (), { Module.vaultrunGameStarted(); });

// --- the device ---

// The kinds of input of pageTakeInput; the page numbers them alike.
constexpr int typedCharacter = 1;
constexpr int extendedKey = 2;
constexpr int breakInput = 3;

// The exit code of a game given up for a new one; the page never reports it.
constexpr int exitAbandoned = -1;

// How long one sleep lasts at most while waiting: the page takes keys and draws meanwhile.
constexpr int sliceMs = 10;

struct WebState {
    decltype(ScreenGrid::cells) shown{};
    bool stale = true;  // the next drawing hands over every cell: the canvas may show another game
};

WebState web;

// A blank (codes 0, 32 and 255 draw no pixel) shows no colour on black, so a blank that only
// changed its colour, as a whole screen does when it is cleared in another colour, is not drawn.
bool looksAlike(const Cell& a, const Cell& b) {
    const bool blank = a.code == 0 || a.code == 32 || a.code == 255;
    return a.code == b.code && (a.colour == b.colour || blank);
}

void sendChangedCells(const ScreenGrid& grid) {
    std::vector<uint8_t> changed;
    for (int row = 0; row < screenRows; ++row) {
        const size_t before = changed.size();
        for (int column = 0; column < screenColumns; ++column) {
            const Cell& cell = grid.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
            Cell& shown = web.shown[static_cast<size_t>(row)][static_cast<size_t>(column)];
            if (!web.stale && looksAlike(cell, shown)) continue;
            shown = cell;
            changed.insert(changed.end(), {static_cast<uint8_t>(row), static_cast<uint8_t>(column), cell.code,
                                           static_cast<uint8_t>(cell.colour & 15)});
        }
        if (changed.size() != before) pageRowText(row + 1, screenRowText(grid, row + 1).c_str());
    }
    web.stale = false;
    if (!changed.empty()) pageDrawCells(changed.data(), static_cast<int>(changed.size() / 4));
}

void giveUpWhenAsked() {
    if (pageWantsRestart()) stopProgram(ProgramStop{exitAbandoned});
}

// Hands the console what the page took since the last look. A character code page 437 lacks has
// no key code on a PC and is dropped. Returns whether anything was handed over.
bool takePageInput() {
    bool delivered = false;
    int value = 0;
    for (int kind; (kind = pageTakeInput(&value)) != 0;) {
        uint8_t code = 0;
        if (kind == breakInput) deliverBreak();
        else if (kind == extendedKey) deliverKey({0, static_cast<uint8_t>(value)});
        else if (kind == typedCharacter && value < 32) deliverKey({static_cast<uint8_t>(value), 0});
        else if (kind == typedCharacter && cp437OfUnicode(static_cast<char32_t>(value), code)) deliverKey({code, 0});
        else continue;
        delivered = true;
    }
    return delivered;
}

// One sleep of the browser's event loop, so the page can draw and take keys meanwhile.
void sleepSlice(double milliseconds) {
    emscripten_sleep(static_cast<unsigned>(std::clamp(milliseconds, 1.0, static_cast<double>(sliceMs))));
    giveUpWhenAsked();
}

}  // namespace

void deviceStart() {
    web = WebState{};
    char folder[4096];
    pageLevelFolder(folder, sizeof folder);
    setLevelSource({folder, std::nullopt});
    pageGameStarted();
    sendChangedCells(consoleScreen());
}

void deviceShow(const ScreenGrid& grid) { sendChangedCells(grid); }

// The deadline is on the game's clock, so hidden time does not count towards it.
void deviceWait(int milliseconds) {
    const double deadline = pageGameClockMs() + std::max(milliseconds, 0);
    takePageInput();
    for (double left; (left = deadline - pageGameClockMs()) > 0;) {
        sleepSlice(pageIsHidden() ? sliceMs : left);
        takePageInput();
    }
    giveUpWhenAsked();
}

void deviceWaitForInput() {
    while (!takePageInput()) sleepSlice(sliceMs);
}

// The last screen stays on the canvas.
void deviceStop(const ScreenGrid& grid) { sendChangedCells(grid); }

uint32_t deviceClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    return static_cast<uint32_t>(micros) ^ static_cast<uint32_t>(micros >> 32);
}
