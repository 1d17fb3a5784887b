// The scripted device: a whole game runs on a virtual clock, with keys and dice fixed in advance.
#include "shell/console/scripted_device.h"

#include <utility>

namespace {

struct ScriptedState {
    Script script;
    size_t nextKey = 0;
    size_t nextRandom = 0;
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
    chooseDevice(DeviceKind::scripted);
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

void scriptedStart() {
    scripted.nextKey = 0;
    scripted.nextRandom = 0;
    scripted.clockMs = 0;
    scripted.pauses.clear();
    scripted.frames.clear();
    seedScriptedRandom(scripted.script.seed);
}

void scriptedShow(const ScreenGrid& grid) {
    if (scripted.script.keepFrames) scripted.frames.push_back(grid);
}

// A pause moves the clock at once; keys that arrive meanwhile go into the type-ahead buffer in order.
void scriptedWait(int milliseconds) {
    if (milliseconds > 0) {
        if (scripted.script.onPause) scripted.script.onPause(milliseconds);
        scripted.pauses.push_back(milliseconds);
        scripted.clockMs += milliseconds;
    }
    deliverDueKeys();
}

// Waiting for a key jumps the clock to the next key's arrival; with no keys left the run is over.
void scriptedWaitForInput() {
    if (scripted.nextKey >= scripted.script.keys.size()) throw ProgramStop{scriptEndedExitCode, true};
    const int64_t arrival = arrivalOf(scripted.script.keys[scripted.nextKey]);
    if (arrival > scripted.clockMs) scripted.clockMs = arrival;
    deliverDueKeys();
}

int scriptedRandomBelow(int limit, bool& answered) {
    const auto& values = scripted.script.randomValues;
    answered = scripted.nextRandom < values.size();
    if (!answered) return 0;
    const int value = values[scripted.nextRandom++];
    return ((value % limit) + limit) % limit;
}

const std::string& scriptedLevelFolder() { return scripted.script.levelFolder; }
