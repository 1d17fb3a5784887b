// The terminal device: shows the console's grid in the terminal the game runs in, sending only
// what changed, and brings the keys typed there. It alone knows termios, escape sequences, the
// terminal's size and the signals that concern the terminal.
#include "shell/console/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/console/devices.h"
#include "shell/console/key_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Cells = decltype(ScreenGrid::cells);
using Row = Cells::value_type;

// How long the start waits for the terminal to say where the width probe left its cursor.
constexpr std::chrono::milliseconds widthProbeTimeout{200};

// Play runs with autowrap off (writing column 80 never moves the terminal) and the cursor hidden.
constexpr std::string_view playModes = "\x1b[?7l\x1b[?25l";
// Given back on every way out, from a signal handler too: CAN ends an escape sequence cut off
// half-sent, then the frame under way ends and colours, autowrap and the cursor come back.
constexpr std::string_view restoreModes = "\x18\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h";
// After a signal or on Ctrl-Z the shell's words go below the last row of the game's screen.
constexpr std::string_view belowTheScreen = "\x1b[25;1H\r\n";
// Each frame is drawn off screen and shown at once, where the terminal can do that.
constexpr std::string_view frameBegin = "\x1b[?2026h";
constexpr std::string_view frameEnd = "\x1b[?2026l";
// A full repaint first wipes whatever lies outside the 80 x 25 cells, in the terminal's own colours.
constexpr std::string_view wipeTerminal = "\x1b[0m\x1b[H\x1b[2J";

// The classic VGA text palette, as the game's colours look on a PC.
constexpr std::array<uint32_t, 16> vgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The same colours among a terminal's sixteen: it numbers red and blue the other way round.
constexpr std::array<int, 16> sixteenColourForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                                         90, 94, 92, 96, 91, 95, 93, 97};

// The code-page-437 glyphs that Unicode gives East Asian ambiguous width: box drawing, shades and
// blocks, Greek and most accented letters, arrows, card suits and some signs. A terminal set up
// for East Asian text draws them two cells wide.
constexpr std::array<std::pair<uint8_t, uint8_t>, 23> ambiguousWidthCodes = {{
    {3, 3}, {5, 7}, {9, 9}, {11, 13}, {18, 18}, {20, 21}, {24, 31}, {129, 130}, {133, 133},
    {136, 136}, {138, 138}, {141, 141}, {145, 146}, {149, 149}, {151, 151}, {160, 163}, {166, 168},
    {171, 173}, {177, 221}, {223, 229}, {231, 243}, {246, 248}, {250, 254}}};

// Signals that end the process: the terminal is given back first, then the signal does what it
// would have done.
constexpr std::array<int, 8> endingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct TerminalState {
    bool taken = false;
    termios found{};
    termios raw{};
    int wakePipe[2] = {-1, -1};  // the resize handler writes a byte here
    std::array<struct sigaction, endingSignals.size()> previousEnding{};
    struct sigaction previousResize{};

    int columns = 0;
    int rows = 0;
    bool tooSmall = false;
    bool wideAmbiguous = false;
    bool trueColour = false;

    Cells shown{};        // what the terminal shows, or is to show once it is large enough
    bool stale = true;    // the next flush paints every cell
    int colourInForce = -1;

    KeyDecoder decoder;
    Clock::time_point decoderClock;
    bool breakDelivered = false;
};

TerminalState terminal;
volatile sig_atomic_t restoreOnSignal = 0;

// --- bytes out ---

// The whole of it, whatever the terminal takes at a time; a terminal that is gone gets nothing more.
void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else if (written == 0 || errno != EINTR) {
            return;
        }
    }
}

void appendCursorMove(std::string& out, int row, int column) {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// --- signals ---

extern "C" void noteResize(int) {
    const int savedErrno = errno;
    const char byte = 'w';
    if (::write(terminal.wakePipe[1], &byte, 1) < 0) {
        // a full pipe already holds the news
    }
    errno = savedErrno;
}

// Only async-signal-safe calls: the restore bytes are fixed, the mode was saved at start.
extern "C" void restoreTerminalAndEnd(int signalNumber) {
    if (restoreOnSignal) {
        if (::write(STDOUT_FILENO, restoreModes.data(), restoreModes.size()) < 0 ||
            ::write(STDOUT_FILENO, belowTheScreen.data(), belowTheScreen.size()) < 0) {
            // nothing more can be done for a terminal that is gone
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.found);
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void openWakePipe() {
    if (::pipe(terminal.wakePipe) != 0) return;
    for (const int end : terminal.wakePipe) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
}

void closeWakePipe() {
    for (int& end : terminal.wakePipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void installSignalHandlers() {
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = restoreTerminalAndEnd;
    for (size_t i = 0; i < endingSignals.size(); ++i)
        sigaction(endingSignals[i], &action, &terminal.previousEnding[i]);
    action.sa_handler = noteResize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &terminal.previousResize);
}

void restoreSignalHandlers() {
    for (size_t i = 0; i < endingSignals.size(); ++i)
        sigaction(endingSignals[i], &terminal.previousEnding[i], nullptr);
    sigaction(SIGWINCH, &terminal.previousResize, nullptr);
}

// Whether the terminal was resized since the last look.
bool takeResizeNotice() {
    char bytes[64];
    bool resized = false;
    while (terminal.wakePipe[0] >= 0 && ::read(terminal.wakePipe[0], bytes, sizeof bytes) > 0) resized = true;
    return resized;
}

// --- terminal mode ---

// Raw mode: every byte as it is typed, no echo, and Ctrl-C, Ctrl-Z and Ctrl-S as plain bytes.
termios rawModeOf(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

void enterRawMode() { tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal.raw); }
void leaveRawMode() { tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal.found); }

[[noreturn]] void stopWithoutTerminal(const char* why) {
    std::fprintf(stderr, "vaultrun: %s\n", why);
    throw ProgramStop{exitWithoutTerminal};
}

void takeTerminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDIN_FILENO, &terminal.found) != 0)
        stopWithoutTerminal("standard input and output must be a terminal");
    terminal.raw = rawModeOf(terminal.found);
    openWakePipe();
    restoreOnSignal = 1;
    installSignalHandlers();
    enterRawMode();
    terminal.taken = true;
    writeAll(playModes);
}

void giveTerminalBack() {
    leaveRawMode();
    restoreOnSignal = 0;
    restoreSignalHandlers();
    closeWakePipe();
    terminal.taken = false;
}

// --- size ---

// A terminal that cannot tell its size is taken to be large enough.
void readTerminalSize() {
    winsize size{};
    const bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    terminal.columns = known ? size.ws_col : 0;
    terminal.rows = known ? size.ws_row : 0;
    terminal.tooSmall = known && (terminal.columns < screenColumns || terminal.rows < screenRows);
}

// The game stands still while this shows; the screen comes back whole once the terminal is large enough.
void showSizeMessage() {
    std::string message(frameBegin);
    message += wipeTerminal;
    message += "\x1b[?7h";  // the lines wrap in a terminal narrower than they are
    message += "Vault Run needs a terminal of at least " + std::to_string(screenColumns) + " x " +
               std::to_string(screenRows) + ".\r\nThis one is " + std::to_string(terminal.columns) + " x " +
               std::to_string(terminal.rows) + "; please make it larger.";
    message += "\x1b[?7l";
    message += frameEnd;
    writeAll(message);
    terminal.stale = true;
    terminal.colourInForce = -1;
}

// --- frames ---

bool ambiguousWidth(uint8_t code) {
    return std::any_of(ambiguousWidthCodes.begin(), ambiguousWidthCodes.end(),
                       [code](const auto& range) { return code >= range.first && code <= range.second; });
}

bool drawnWide(uint8_t code) { return terminal.wideAmbiguous && ambiguousWidth(code); }

void appendColour(std::string& out, int colour) {
    if (colour == terminal.colourInForce) return;
    terminal.colourInForce = colour;
    const size_t index = static_cast<size_t>(colour & 15);
    if (terminal.trueColour) {
        const uint32_t rgb = vgaPalette[index];
        out += "\x1b[38;2;" + std::to_string(rgb >> 16) + ";" + std::to_string((rgb >> 8) & 0xFF) + ";" +
               std::to_string(rgb & 0xFF) + ";48;2;0;0;0m";
    } else {
        out += "\x1b[" + std::to_string(sixteenColourForeground[index]) + ";40m";
    }
}

// The cells of one row that differ from what the terminal shows: a cursor move at the start of each
// run of them, and around every glyph a wide-drawing terminal puts in two cells, so nothing after
// it on the row is pushed out of place.
void appendRowChanges(std::string& out, int row, const Row& wanted, const Row& shown, bool everything) {
    bool inRun = false;
    for (size_t column = 0; column < wanted.size(); ++column) {
        const Cell& cell = wanted[column];
        if (!everything && cell == shown[column]) {
            inRun = false;
            continue;
        }
        const bool afterWide = column > 0 && drawnWide(wanted[column - 1].code);
        if (!inRun || afterWide || drawnWide(cell.code)) appendCursorMove(out, row, static_cast<int>(column) + 1);
        appendColour(out, cell.colour);
        appendUtf8OfCp437(out, cell.code);
        inRun = true;
    }
}

// One frame in one write: nothing at all when no cell changed.
void sendChangedCells(const Cells& wanted) {
    if (terminal.tooSmall) return;
    const bool everything = terminal.stale;
    std::string frame(frameBegin);
    if (everything) {
        frame += wipeTerminal;
        terminal.colourInForce = -1;
    }
    const size_t emptyFrame = frame.size();
    for (size_t row = 0; row < wanted.size(); ++row)
        appendRowChanges(frame, static_cast<int>(row) + 1, wanted[row], terminal.shown[row], everything);
    terminal.shown = wanted;
    terminal.stale = false;
    if (frame.size() == emptyFrame) return;
    frame += frameEnd;
    writeAll(frame);
}

// After a resize or a resume: the size is read again, and the screen painted whole or the size asked for.
void paintAfterChange() {
    readTerminalSize();
    if (terminal.tooSmall) {
        showSizeMessage();
        return;
    }
    terminal.stale = true;
    const Cells wanted = terminal.shown;
    sendChangedCells(wanted);
}

// --- keys in ---

int msUntil(Clock::time_point moment) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Tells the decoder how long it has been since it last heard, so a sequence left hanging ends.
void passDecoderTime(std::vector<DecodedInput>& inputs) {
    const auto elapsed = std::chrono::floor<std::chrono::milliseconds>(Clock::now() - terminal.decoderClock);
    terminal.decoderClock += elapsed;
    decodeTimePassed(terminal.decoder, static_cast<int>(std::min<long long>(elapsed.count(), INT_MAX)), inputs);
}

int pollTimeout(const Clock::time_point* deadline) {
    const int forDecoder = msUntilDecoderGivesUp(terminal.decoder);
    const int forDeadline = deadline == nullptr ? -1 : msUntil(*deadline);
    if (forDecoder < 0) return forDeadline;
    if (forDeadline < 0) return forDecoder;
    return std::min(forDecoder, forDeadline);
}

void readKeyBytes(std::vector<DecodedInput>& inputs) {
    char bytes[256];
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count > 0) decodeBytes(terminal.decoder, std::string_view(bytes, static_cast<size_t>(count)), inputs);
    else if (count == 0 || (errno != EINTR && errno != EAGAIN)) stopWithoutTerminal("the terminal has gone away");
}

// Waits for typed bytes or a resize until the deadline (none: as long as it takes), or until the
// decoder must give up on a sequence, and returns what the bytes meant.
std::vector<DecodedInput> takeInput(const Clock::time_point* deadline) {
    std::vector<DecodedInput> inputs;
    passDecoderTime(inputs);
    if (!inputs.empty()) return inputs;
    std::array<pollfd, 2> watched = {pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{terminal.wakePipe[0], POLLIN, 0}};
    const int ready = ::poll(watched.data(), watched.size(), pollTimeout(deadline));
    passDecoderTime(inputs);
    if (ready <= 0) return inputs;
    if (watched[1].revents != 0 && takeResizeNotice()) paintAfterChange();
    if (watched[0].revents != 0) readKeyBytes(inputs);
    return inputs;
}

// Ctrl-Z: the shell gets its terminal back as it was and the process stops; when it goes on,
// play resumes in raw mode with the screen painted whole.
void suspendUntilResumed() {
    std::string leaving(restoreModes);
    leaving += belowTheScreen;
    writeAll(leaving);
    leaveRawMode();
    std::raise(SIGTSTP);
    enterRawMode();
    writeAll(playModes);
    terminal.colourInForce = -1;
    paintAfterChange();
}

// Hands keys and the break to the console; keysWanted false drops the keys. Returns whether
// anything was handed over.
bool actOn(const std::vector<DecodedInput>& inputs, bool keysWanted) {
    bool delivered = false;
    for (const DecodedInput& input : inputs) {
        switch (input.kind) {
        case InputKind::key:
            if (!keysWanted) break;
            deliverKey(input.key);
            delivered = true;
            break;
        case InputKind::breakKey:
            deliverBreak();
            terminal.breakDelivered = true;
            delivered = true;
            break;
        case InputKind::suspend: suspendUntilResumed(); break;
        case InputKind::cursorReport: break;  // a late answer to the width probe
        }
    }
    return delivered;
}

bool holding() { return terminal.tooSmall && !terminal.breakDelivered; }

// While the terminal is too small no tick passes. Only the break (and Ctrl-Z) is taken; other keys
// are dropped, as the player cannot see what they would do. A pause under way is put off by the
// time held.
void holdWhileTooSmall(Clock::time_point* deadline) {
    const auto start = Clock::now();
    while (holding()) actOn(takeInput(nullptr), false);
    if (deadline != nullptr) *deadline += Clock::now() - start;
}

// Glyphs of ambiguous width drawn two cells wide would push the rest of a row out of place. The
// probe writes "▒" at row 2, column 1 and asks where the cursor went; no answer in time is narrow.
// The row is not 1, so the answer cannot be taken for a modified F3.
bool ambiguousGlyphsDrawWide() {
    writeAll("\x1b[2;1H\xe2\x96\x92\x1b[6n");
    const auto deadline = Clock::now() + widthProbeTimeout;
    for (;;) {
        const std::vector<DecodedInput> inputs = takeInput(&deadline);
        actOn(inputs, true);
        for (const DecodedInput& input : inputs)
            if (input.kind == InputKind::cursorReport) return input.column == 3;
        if (Clock::now() >= deadline) return false;
    }
}

bool wantsTrueColour() {
    const char* colourTerm = std::getenv("COLORTERM");
    const std::string_view value = colourTerm == nullptr ? "" : colourTerm;
    return value == "truecolor" || value == "24bit";
}

}  // namespace

void terminalStart() {
    terminal = TerminalState{};
    takeTerminal();
    terminal.trueColour = wantsTrueColour();
    terminal.decoder.escapeDelayMs = escapeDelayFrom(std::getenv("ESCDELAY"));
    terminal.decoderClock = Clock::now();
    terminal.wideAmbiguous = ambiguousGlyphsDrawWide();
    terminal.shown = consoleScreen().cells;
    paintAfterChange();
}

void terminalShow(const ScreenGrid& grid) {
    if (takeResizeNotice()) paintAfterChange();
    holdWhileTooSmall(nullptr);
    sendChangedCells(grid.cells);
}

void terminalWait(int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        holdWhileTooSmall(&deadline);
        actOn(takeInput(&deadline), true);
        if (!holding() && Clock::now() >= deadline) return;
    }
}

void terminalWaitForInput() {
    for (;;) {
        holdWhileTooSmall(nullptr);
        if (actOn(takeInput(nullptr), true)) return;
    }
}

// The last screen stays visible, with the shell's cursor where the console's cursor was.
void terminalStop(const ScreenGrid& grid) {
    if (!terminal.taken) return;
    if (takeResizeNotice()) paintAfterChange();
    sendChangedCells(grid.cells);
    std::string leaving;
    if (terminal.tooSmall) leaving = "\r\n";
    else appendCursorMove(leaving, grid.cursorRow, grid.cursorColumn);
    leaving += restoreModes;
    writeAll(leaving);
    giveTerminalBack();
}

uint32_t terminalTimeOfDaySeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    return static_cast<uint32_t>(micros) ^ static_cast<uint32_t>(micros >> 32);
}
