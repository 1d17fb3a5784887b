// The web device: shows the console's grid in the terminal widget of the page the game runs in,
// sending it only what changed as a terminal would get it, and brings the bytes typed into it
// through the same key decoder as a terminal's. The page's script keeps the widget, the typed bytes
// and the level folder; this file reaches it only through the small JavaScript procedures below.
// While the page is hidden the game's clock stands still.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/device.h"
#include "escape_codes/frame_builder.h"
#include "escape_codes/key_decoder.h"
#include "shell/console/level_files.h"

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

// Moves up to `room` of the bytes typed into the widget so far into `bytes`; returns how many.
EM_JS(int, pageTakeTypedBytes, (uint8_t* bytes, int room), {
    const typed = Module.vaultrunTyped;
    const count = Math.min(room, typed.length);
    HEAPU8.set(typed.splice(0, count), bytes);
    return count;
});

EM_JS(void, pageWriteFrame, (const char* bytes, int count), {
    Module.vaultrunShowFrame(HEAPU8.slice(bytes, bytes + count));
});

// The folder of the level the page wants played (the page wrote its files there).
EM_JS(void, pageLevelFolder, (char* folder, int room), { stringToUTF8(Module.vaultrunLevelFolder, folder, room); });

// Whether the page wants this game given up, for a new one (another level, a new start).
EM_JS(int, pageWantsRestart, (), { return Module.vaultrunRestartWanted ? 1 : 0; });

EM_JS(void, pageGameStarted, (), { Module.vaultrunGameStarted(); });

// --- the device ---

// The exit code of a game given up for a new one; the page never reports it.
constexpr int exitAbandoned = -1;

// Play runs with autowrap off (writing column 80 never moves the widget's cursor) and the cursor hidden.
constexpr std::string_view playModes = "\x1b[?7l\x1b[?25l";

// How long one sleep lasts at most while waiting: keys are decoded at that pace, and a lone Escape
// is told from an arrow's bytes by the time between them.
constexpr int sliceMs = 10;

struct WebState {
    ScreenCells shown{};
    bool stale = true;  // the next frame paints every cell
    TerminalPen pen;
    KeyDecoder decoder;
    double decoderClockMs = 0;
};

WebState web;

void writeFrame(std::string_view bytes) {
    if (!bytes.empty()) pageWriteFrame(bytes.data(), static_cast<int>(bytes.size()));
}

// A game's first frame paints every cell and sets the play modes: the widget may still show another game.
void sendChangedCells(const ScreenCells& wanted) {
    std::string frame = frameBytes(wanted, web.shown, web.stale, FrameStyle{}, web.pen);
    if (web.stale) frame.insert(0, playModes);
    web.shown = wanted;
    web.stale = false;
    writeFrame(frame);
}

void giveUpWhenAsked() {
    if (pageWantsRestart()) throw ProgramStop{exitAbandoned};
}

// Decodes what was typed since the last look, after telling the decoder how much game time
// passed, and hands it to the console. Ctrl-Z has nothing to suspend in a page. Returns whether
// anything was handed over.
bool takeTypedInput() {
    std::vector<DecodedInput> inputs;
    const double now = pageGameClockMs();
    const double elapsed = std::floor(now - web.decoderClockMs);
    if (elapsed > 0) {
        web.decoderClockMs += elapsed;
        decodeTimePassed(web.decoder, static_cast<int>(std::min(elapsed, static_cast<double>(INT_MAX))), inputs);
    }
    uint8_t bytes[256];
    for (int count; (count = pageTakeTypedBytes(bytes, sizeof bytes)) > 0;)
        decodeBytes(web.decoder, std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)),
                    inputs);
    bool delivered = false;
    for (const DecodedInput& input : inputs) {
        if (input.kind == InputKind::key) deliverKey(input.key);
        else if (input.kind == InputKind::breakKey) deliverBreak();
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
    web.decoderClockMs = pageGameClockMs();
    char folder[4096];
    pageLevelFolder(folder, sizeof folder);
    setLevelFolder(folder);
    pageGameStarted();
    sendChangedCells(consoleScreen().cells);
}

void deviceShow(const ScreenGrid& grid) { sendChangedCells(grid.cells); }

// The deadline is on the game's clock, so hidden time does not count towards it.
void deviceWait(int milliseconds) {
    const double deadline = pageGameClockMs() + std::max(milliseconds, 0);
    takeTypedInput();
    for (double left; (left = deadline - pageGameClockMs()) > 0;) {
        sleepSlice(pageIsHidden() ? sliceMs : left);
        takeTypedInput();
    }
    giveUpWhenAsked();
}

void deviceWaitForInput() {
    while (!takeTypedInput()) sleepSlice(sliceMs);
}

// The last screen stays in the widget.
void deviceStop(const ScreenGrid& grid) { sendChangedCells(grid.cells); }

uint32_t deviceClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    return static_cast<uint32_t>(micros) ^ static_cast<uint32_t>(micros >> 32);
}
