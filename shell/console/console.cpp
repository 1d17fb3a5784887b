// The console core: the screen grid and what each console procedure does to it, the type-ahead
// buffer, the break key, random numbers and the run-time error stop. The device only shows the grid
// and brings keys; everything a player could tell apart happens here, the same on every device.
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "shell/console/console.h"
#include "shell/console/cp437.h"
#include "shell/console/device.h"
#include "shell/console/host_files.h"
#include "shell/console/level_files.h"
#include "shell/console/recording.h"

namespace {

// A PC keyboard holds about 15 keys typed ahead; an extended key counts once.
constexpr size_t typeAheadLimit = 15;

struct ConsoleState {
    ScreenGrid grid;
    std::deque<RecordedInput> typeAhead;  // each key with the step it came at
    int pendingScan = -1;  // the second code of an extended key already read
    bool breakPending = false;
    uint64_t breakStep = 0;
    std::mt19937 generator{1};
    std::vector<int> fixedDice;
    size_t nextFixedDie = 0;
    uint64_t step = 0;  // calls on the device so far
    uint64_t pausedMs = 0;  // the game's own time: every pause it asked for, at full length
    bool keepsPicture = true;  // off where no one sees the screen: its writes change nothing then
};

ConsoleState console;

// Kept across runs, as the command line's level folder is.
struct ChosenSeed {
    bool chosen = false;
    uint32_t seed = 0;
} chosenSeed;

void takeKey(const RecordedInput& input) {
    if (console.typeAhead.size() < typeAheadLimit) console.typeAhead.push_back(input);
}

bool nothingWaiting() { return console.typeAhead.empty() && !console.breakPending; }

// Every call on the device is one of the console's steps. A recording counts the inputs the device
// brings by the step they came in; a replay hands them over as their step begins, which the game
// cannot tell from their coming during it, since it looks only once the call is over. A replay
// unshown makes no call at all: its steps are counted all the same. Each call is a lambda of its
// own, never a procedure's address, so it stays a direct call, which the browser page's waiting
// paths can follow.
template <typename Call>
void onDevice(Call call, bool waitsForKey = false) {
    if (replaying()) {
        awaitReplayedInputs(console.step, console.grid, waitsForKey);
        for (const RecordedInput& input : replayInputsAt(console.step)) {
            if (input.isBreak) {
                console.breakPending = true;
                console.breakStep = input.step;
            } else {
                takeKey(input);
            }
        }
    }
    if (!replayStepUnseen(console.step)) call();
    ++console.step;
    if (replaying() && replayStopAsked()) stopProgram(ProgramStop{0});
}

// A replay whose game wants an input that the recording does not hold is over.
void endReplayWhenNothingWaits(bool moreMayCome) {
    if (!replaying() || !nothingWaiting() || (moreMayCome && replayHasMore())) return;
    replayRanOut();
    stopProgram(ProgramStop{0});
}

void showScreen() {
    onDevice([] { deviceShow(console.grid); });
}

void scrollUp() {
    if (!console.keepsPicture) return;
    auto& cells = console.grid.cells;
    for (size_t row = 1; row < cells.size(); ++row) cells[row - 1] = cells[row];
    cells.back().fill(Cell{32, static_cast<uint8_t>(console.grid.colour)});
}

void newLine() {
    console.grid.cursorColumn = 1;
    if (console.grid.cursorRow < screenRows) ++console.grid.cursorRow;
    else scrollUp();
}

void putGlyph(uint8_t code) {
    if (!console.keepsPicture) return;
    ScreenGrid& g = console.grid;
    g.cells[static_cast<size_t>(g.cursorRow - 1)][static_cast<size_t>(g.cursorColumn - 1)] =
        Cell{code, static_cast<uint8_t>(g.colour)};
    if (g.cursorColumn < screenColumns) ++g.cursorColumn;
    else newLine();
}

// Decodes one UTF-8 character at text[at], advancing at. Bytes that are no character give U+FFFD.
char32_t nextCharacter(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0) return U'\uFFFD';
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) >> 6) != 2) return U'\uFFFD';
        c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return c;
}

// The game never reads its screen back, so a console that keeps no picture skips the glyphs, and
// the cursor with them; every write still checks for the break, as the steps are the same.
void putText(std::string_view utf8Text) {
    if (!console.keepsPicture) return;
    for (size_t at = 0; at < utf8Text.size();) {
        uint8_t code = '?';
        cp437OfUnicode(nextCharacter(utf8Text, at), code);
        putGlyph(code);
    }
}

// The break takes effect at the next screen write or key read: the keys typed ahead are lost,
// "^C" goes on the screen and the program ends with exit code 255.
void checkBreak() {
    if (!console.breakPending) return;
    if (replaying()) noteReplayedInputRead(RecordedInput{console.breakStep, true, KeyPress{}});
    console.breakPending = false;
    console.typeAhead.clear();
    console.pendingScan = -1;
    putText("^C");
    newLine();
    stopProgram(ProgramStop{255});
}

// A replay shows a screen that waited for a key for a while, then the key recorded for it.
void waitForInput() {
    showScreen();
    if (!replaying()) {
        onDevice([] { deviceWaitForInput(); });
        return;
    }
    onDevice([] { deviceWait(replayMilliseconds(replayKeyWaitMs)); }, true);
    endReplayWhenNothingWaits(false);
}

std::string fourHexDigits(unsigned value) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFFu);
    return digits;
}

}  // namespace

// --- the device's side, settings and life ---

void deliverKey(KeyPress key) {
    if (noteDeliveredKey(console.step, key)) takeKey(RecordedInput{console.step, false, key});
}

void deliverBreak() {
    noteDeliveredBreak(console.step);
    console.breakPending = true;
    console.breakStep = console.step;
}

bool inputWaiting() { return !nothingWaiting(); }

void seedRandom(uint32_t seed) { console.generator.seed(seed); }

void setFixedDice(std::vector<int> values) {
    console.fixedDice = std::move(values);
    console.nextFixedDie = 0;
}

void keepNoPicture() { console.keepsPicture = false; }

bool pictureKept() { return console.keepsPicture; }

const ScreenGrid& consoleScreen() { return console.grid; }

void startConsole() {
    console.grid = ScreenGrid{};
    console.typeAhead.clear();
    console.pendingScan = -1;
    console.breakPending = false;
    console.generator.seed(1);
    setFixedDice({});
    resetLevelFiles();
    setLevelSource({});
    console.step = 0;
    console.pausedMs = 0;
    console.keepsPicture = !replayUnseen();
    onDevice([] { deviceStart(); });
    recordingStart();
}

// The level file is closed too: a file left open would keep its folder from being removed on some hosts.
void stopConsole() {
    closeFile();
    if (!replayUnseen()) deviceStop(console.grid);
    recordingStop();
}

// --- screen ---

void clearScreen() {
    if (!console.keepsPicture) return;
    for (auto& row : console.grid.cells) row.fill(Cell{32, static_cast<uint8_t>(console.grid.colour)});
    console.grid.cursorColumn = 1;
    console.grid.cursorRow = 1;
}

void gotoXY(int column, int row) {
    if (column < 1 || column > screenColumns || row < 1 || row > screenRows) return;
    console.grid.cursorColumn = column;
    console.grid.cursorRow = row;
}

void setTextColor(int colour) { console.grid.colour = colour & 15; }

void writeText(std::string_view utf8Text) {
    checkBreak();
    putText(utf8Text);
}

void writeChar(std::string_view utf8Char) { writeText(utf8Char); }

void writeGlyphs(std::span<const uint8_t> codes) {
    checkBreak();
    for (const uint8_t code : codes) putGlyph(code);
}

void writeNumber(int32_t number) {
    checkBreak();
    putText(std::to_string(number));
}

void writeLineEnd() {
    checkBreak();
    newLine();
}

// --- time and keyboard ---

void pauseMs(int milliseconds) {
    if (milliseconds <= 0) return;
    console.pausedMs += static_cast<uint64_t>(milliseconds);
    showScreen();
    onDevice([milliseconds] { deviceWait(replaying() ? replayMilliseconds(milliseconds) : milliseconds); });
}

bool keyWaiting() {
    checkBreak();
    if (console.pendingScan >= 0) return true;
    onDevice([] { deviceWait(0); });
    endReplayWhenNothingWaits(true);
    checkBreak();
    return !console.typeAhead.empty();
}

uint8_t readKey() {
    checkBreak();
    if (console.pendingScan >= 0) {
        const auto scan = static_cast<uint8_t>(console.pendingScan);
        console.pendingScan = -1;
        return scan;
    }
    while (console.typeAhead.empty() && !console.breakPending) waitForInput();
    checkBreak();
    const RecordedInput typed = console.typeAhead.front();
    console.typeAhead.pop_front();
    if (replaying()) noteReplayedInputRead(typed);
    const KeyPress key = typed.key;
    if (key.code == 0) console.pendingScan = key.scan;
    return key.code;
}

uint8_t upCase(uint8_t code) { return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 32) : code; }

// Reads a line with echo up to Enter and forgets it. Extended keys are no part of a line.
void waitForEnter() {
    int typed = 0;
    for (;;) {
        const uint8_t code = readKey();
        if (code == 13) break;
        if (code == 0) {
            readKey();
        } else if (code == 8) {
            if (typed == 0) continue;
            --typed;
            ScreenGrid& g = console.grid;
            if (g.cursorColumn > 1) --g.cursorColumn;
            else if (g.cursorRow > 1) g.cursorColumn = screenColumns, --g.cursorRow;
            const int column = g.cursorColumn, row = g.cursorRow;
            writeText(" ");
            gotoXY(column, row);
        } else if (code >= 32) {
            ++typed;
            checkBreak();
            putGlyph(code);
        }
    }
    writeLineEnd();
}

// --- random numbers ---

namespace {

// A whole number below the limit from the generator's next 32 bits: their product with the limit,
// its high half, drawn again in the rare case that would favour some numbers. Done here and not by
// the standard library's distribution, whose way differs from one library to the next, so that a
// seed gives the same dice in every build: a game recorded in the browser replays in the terminal.
uint32_t evenlyBelow(std::mt19937& generator, uint32_t limit) {
    uint64_t product = uint64_t{generator()} * limit;
    if (static_cast<uint32_t>(product) < limit) {
        const uint32_t favoured = (0u - limit) % limit;  // 2^32 mod limit
        while (static_cast<uint32_t>(product) < favoured) product = uint64_t{generator()} * limit;
    }
    return static_cast<uint32_t>(product >> 32);
}

}  // namespace

// Fixed dice come first, each brought into range as a die of that many faces would show it.
int randomBelow(int limit) {
    if (limit <= 1) return 0;
    if (console.nextFixedDie < console.fixedDice.size()) {
        const int value = console.fixedDice[console.nextFixedDie++];
        return ((value % limit) + limit) % limit;
    }
    return static_cast<int>(evenlyBelow(console.generator, static_cast<uint32_t>(limit)));
}

uint64_t pausedMilliseconds() { return console.pausedMs; }

void seedRandomFromClock() {
    const uint32_t seed = chosenSeed.chosen ? chosenSeed.seed : replayUnseen() ? 0 : deviceClockSeed();
    console.generator.seed(recordedSeed(seed));
}

void chooseDiceSeed(bool chosen, uint32_t seed) { chosenSeed = {chosen, chosen ? seed : 0}; }

// --- the run-time error stop ---

void runtimeErrorStop(int errorCode) {
    char code[8];
    std::snprintf(code, sizeof code, "%03u", static_cast<unsigned>(errorCode) % 1000u);
    const uint32_t address = openFileAddress();
    putText(std::string("Runtime error ") + code + " at " + fourHexDigits(address >> 16) + ":" +
            fourHexDigits(address) + ".");
    newLine();
    stopProgram(ProgramStop{errorCode});
}
