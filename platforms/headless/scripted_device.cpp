// The scripted device: a whole game runs on a virtual clock, with keys and dice fixed in advance.
#include "platforms/headless/scripted_device.h"

#include <utility>

#include "shell/console/level_files.h"

namespace {

struct ScriptedState {
    Script script;
    size_t nextKey = 0;
    int64_t clockMs = 0;
    std::vector<int> pauses;
    std::vector<ScreenGrid> frames;
};

ScriptedState scripted;

int64_t arrivalOf(const ScriptedKey& key) { return key.atMs < 0 ? 0 : key.atMs; }

// Hands over, in order, every key whose time has come.
void deliverDueKeys() {
    auto& keys = scripted.script.keys;
    while (scripted.nextKey < keys.size() && arrivalOf(keys[scripted.nextKey]) <= scripted.clockMs) {
        const ScriptedKey& next = keys[scripted.nextKey++];
        if (next.isBreak) deliverBreak();
        else deliverKey(next.key);
    }
}

}  // namespace

void useScript(Script script) {
    scripted = ScriptedState{};
    scripted.script = std::move(script);
}

int64_t virtualClockMs() { return scripted.clockMs; }
const std::vector<int>& pauseLog() { return scripted.pauses; }
const std::vector<ScreenGrid>& shownFrames() { return scripted.frames; }
int keysLeft() { return static_cast<int>(scripted.script.keys.size() - scripted.nextKey); }

ScriptedKey key(uint8_t code, int64_t atMs) { return ScriptedKey{KeyPress{code, 0}, atMs, false}; }
ScriptedKey extendedKey(uint8_t scan, int64_t atMs) { return ScriptedKey{KeyPress{0, scan}, atMs, false}; }
ScriptedKey breakKey(int64_t atMs) { return ScriptedKey{KeyPress{}, atMs, true}; }

std::vector<ScriptedKey> typed(std::string_view text) {
    std::vector<ScriptedKey> keys;
    for (char c : text) keys.push_back(key(static_cast<uint8_t>(c)));
    return keys;
}

// The dice and the level folder are the script's; a seed from the clock is the script's seed too.
void deviceStart() {
    if (scripted.script.refusedWith != 0) stopProgram(ProgramStop{scripted.script.refusedWith});
    scripted.nextKey = 0;
    scripted.clockMs = 0;
    scripted.pauses.clear();
    scripted.frames.clear();
    seedRandom(scripted.script.seed);
    setFixedDice(scripted.script.randomValues);
    setLevelSource({scripted.script.levelFolder, std::nullopt});
}

void deviceShow(const ScreenGrid& grid) {
    if (scripted.script.keepFrames) scripted.frames.push_back(grid);
}

// A pause moves the clock at once; keys that arrive meanwhile go into the type-ahead buffer in
// order. A look for keys when the script has none left and none waits would tick for ever: the
// run is over.
void deviceWait(int milliseconds) {
    if (milliseconds > 0) {
        if (scripted.script.onPause) scripted.script.onPause(milliseconds);
        scripted.pauses.push_back(milliseconds);
        scripted.clockMs += milliseconds;
    }
    deliverDueKeys();
    if (milliseconds == 0 && keysLeft() == 0 && !inputWaiting()) stopProgram(ProgramStop{scriptEndedExitCode, true});
}

// Waiting for a key jumps the clock to the next key's arrival; with no keys left the run is over.
void deviceWaitForInput() {
    if (keysLeft() == 0) stopProgram(ProgramStop{scriptEndedExitCode, true});
    const int64_t arrival = arrivalOf(scripted.script.keys[scripted.nextKey]);
    if (arrival > scripted.clockMs) scripted.clockMs = arrival;
    deliverDueKeys();
}

void deviceStop(const ScreenGrid& grid) { deviceShow(grid); }

uint32_t deviceClockSeed() { return scripted.script.seed; }
