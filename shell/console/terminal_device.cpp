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

// Play runs with autowrap off (writing column 80 never moves the terminal), the cursor hidden and
// no scrolling region left over from an earlier program (the frames move down by line feeds).
constexpr std::string_view playModes = "\x1b[?7l\x1b[?25l\x1b[r";
// Given back on every way out, from a signal handler too: CAN ends an escape sequence cut off
// half-sent, then the frame under way ends, a scrolling region it set goes (the cursor kept where
// it is), and colours, autowrap and the cursor come back.
constexpr std::string_view restoreModes = "\x18\x1b[?2026l\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?7h\x1b[?25h";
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
    FrameStyle style;

    Cells shown{};        // what the terminal shows, or is to show once it is large enough
    bool stale = true;    // the next flush paints every cell
    TerminalPen pen;      // after the last frame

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
    terminal.pen = TerminalPen{};
}

// --- frames ---

bool ambiguousWidth(uint8_t code) {
    return std::any_of(ambiguousWidthCodes.begin(), ambiguousWidthCodes.end(),
                       [code](const auto& range) { return code >= range.first && code <= range.second; });
}

// The background is black under every glyph, so a blank shows no colour: one blank looks like
// another, and a blank can be written in whatever colour is in force. Code 0 shows as
// a blank too.
bool isBlank(const Cell& cell) { return cell.code == ' ' || cell.code == 0; }

bool looksSame(const Cell& a, const Cell& b) {
    if (a == b) return true;
    return isBlank(a) && isBlank(b);
}

// One frame under construction: its bytes so far and where they leave the terminal's pen.
struct Frame {
    const FrameStyle& style;
    TerminalPen& pen;
    std::string& bytes;
};

bool drawnWide(const FrameStyle& style, const Cell& cell) { return style.wideAmbiguous && ambiguousWidth(cell.code); }

// Every colour sent keeps the background black, so once one is in force only the foreground changes.
std::string colourChange(const FrameStyle& style, int from, int to) {
    if (to == from) return {};
    const bool backgroundSet = from >= 0;
    const size_t index = static_cast<size_t>(to & 15);
    if (style.trueColour) {
        const uint32_t rgb = vgaPalette[index];
        return "\x1b[38;2;" + std::to_string(rgb >> 16) + ";" + std::to_string((rgb >> 8) & 0xFF) + ";" +
               std::to_string(rgb & 0xFF) + (backgroundSet ? "m" : ";48;2;0;0;0m");
    }
    return "\x1b[" + std::to_string(sixteenColourForeground[index]) + (backgroundSet ? "m" : ";40m");
}

// A blank takes any of our colours, as each of them has the black background.
int colourToWrite(const TerminalPen& pen, const Cell& cell) {
    return isBlank(cell) && pen.colour >= 0 ? pen.colour : cell.colour;
}

// A glyph at column 80 leaves the cursor there or, in a wider terminal, past it; a glyph drawn two
// cells wide leaves it one further than the grid counts. Either way the column is then not known.
void appendCell(Frame& frame, const Cell& cell) {
    const int colour = colourToWrite(frame.pen, cell);
    frame.bytes += colourChange(frame.style, frame.pen.colour, colour);
    frame.pen.colour = colour;
    appendUtf8OfCp437(frame.bytes, cell.code);
    const int column = frame.pen.column;
    frame.pen.column = column == 0 || column == screenColumns || drawnWide(frame.style, cell) ? 0 : column + 1;
}

std::string controlSequence(int count, char final) {
    return count == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(count) + final;
}

void keepShorter(std::string& best, const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
}

// Along the cursor's row: back to its start, forward or back by a count, or straight to the column.
std::string horizontalMove(int fromColumn, int toColumn) {
    if (fromColumn == toColumn) return {};
    std::string best = controlSequence(toColumn, 'G');
    if (toColumn == 1) keepShorter(best, "\r");
    else keepShorter(best, std::string("\r").append(controlSequence(toColumn - 1, 'C')));
    if (fromColumn > 0 && toColumn > fromColumn) keepShorter(best, controlSequence(toColumn - fromColumn, 'C'));
    if (fromColumn > 0 && toColumn < fromColumn) keepShorter(best, controlSequence(fromColumn - toColumn, 'D'));
    return best;
}

// The shortest way there: to the place itself, or relative to where the cursor is. A line feed
// only moves down (the terminal's output processing is off) and never scrolls: no move goes below
// row 25, and no scrolling region is left standing (see playModes and appendScroll).
std::string cursorMove(const TerminalPen& pen, int row, int column) {
    std::string best = "\x1b[" + std::to_string(row);
    if (column > 1) best.append(";").append(std::to_string(column));
    best += 'H';
    if (pen.row == row) keepShorter(best, horizontalMove(pen.column, column));
    if (pen.row > 0 && row > pen.row) {
        const auto down = static_cast<size_t>(row - pen.row);
        std::string vertical = controlSequence(row - pen.row, 'B');
        keepShorter(vertical, std::string(down, '\n'));
        keepShorter(best, vertical + horizontalMove(pen.column, column));
    }
    return best;
}

// One row of the frame: which of its cells look different from what the terminal shows.
struct RowChange {
    int row;
    const Row& wanted;
    const Row& shown;
    bool everything;
    bool changed(size_t column) const { return everything || !looksSame(wanted[column], shown[column]); }
};

// The unchanged cells from the cursor up to the column, sent again where that, and the colour the
// cell there then needs, is shorter than the move; they show what they showed.
bool resendIfShorter(Frame& frame, const RowChange& line, size_t column, const std::string& move) {
    const Cell& target = line.wanted[column];
    const size_t byMove = move.size() + colourChange(frame.style, frame.pen.colour, colourToWrite(frame.pen, target)).size();
    std::string again;
    TerminalPen penAfter = frame.pen;
    Frame resend{frame.style, penAfter, again};
    for (size_t gap = static_cast<size_t>(frame.pen.column - 1); gap < column; ++gap) {
        if (drawnWide(frame.style, line.wanted[gap]) || again.size() >= byMove) return false;
        appendCell(resend, line.wanted[gap]);
    }
    if (again.size() + colourChange(frame.style, penAfter.colour, colourToWrite(penAfter, target)).size() >= byMove)
        return false;
    frame.bytes += again;
    frame.pen = penAfter;
    return true;
}

void reachCell(Frame& frame, const RowChange& line, size_t column) {
    const int target = static_cast<int>(column) + 1;
    if (frame.pen.row == line.row && frame.pen.column == target) return;
    const std::string move = cursorMove(frame.pen, line.row, target);
    const bool behindOnRow = frame.pen.row == line.row && frame.pen.column > 0 && frame.pen.column < target;
    if (behindOnRow && resendIfShorter(frame, line, column, move)) return;
    frame.bytes += move;
    frame.pen.row = line.row;
    frame.pen.column = target;
}

// The cells of one row that look different from what the terminal shows, each reached the
// shortest way. Blanks are painted, never erased: an erase would show the terminal's own
// background where it does not erase in the colour in force.
void appendRowChanges(Frame& frame, const RowChange& line) {
    for (size_t column = 0; column < line.wanted.size(); ++column) {
        if (!line.changed(column)) continue;
        reachCell(frame, line, column);
        appendCell(frame, line.wanted[column]);
    }
}

void appendChanges(Frame& frame, const ScreenCells& wanted, const ScreenCells& shown, bool everything) {
    for (size_t row = 0; row < wanted.size(); ++row)
        appendRowChanges(frame, RowChange{static_cast<int>(row) + 1, wanted[row], shown[row], everything});
}

bool rowLooksSame(const Row& a, const Row& b) {
    for (size_t column = 0; column < a.size(); ++column)
        if (!looksSame(a[column], b[column])) return false;
    return true;
}

bool rowIsBlank(const Row& row) { return std::all_of(row.begin(), row.end(), isBlank); }

// By how many rows the screen looks scrolled up: the count under which most of the rows that
// changed (blank ones aside) show what the rows that many below them showed; 0 when none do.
int linesScrolled(const ScreenCells& wanted, const ScreenCells& shown) {
    std::array<bool, screenRows> moving{};
    for (size_t row = 0; row < wanted.size(); ++row)
        moving[row] = !rowLooksSame(wanted[row], shown[row]) && !rowIsBlank(wanted[row]);
    int best = 0;
    int bestMatches = 0;
    for (size_t lines = 1; lines < wanted.size(); ++lines) {
        int matches = 0;
        for (size_t row = 0; row + lines < wanted.size(); ++row)
            if (moving[row] && rowLooksSame(wanted[row], shown[row + lines])) ++matches;
        if (matches > bestMatches) {
            best = static_cast<int>(lines);
            bestMatches = matches;
        }
    }
    return best;
}

// The terminal scrolls the game's 25 rows, and no more, by line feeds at the foot of a scrolling
// region over them. The rows that come in show whatever background the terminal scrolls in, so
// they count as unknown and are painted in full. Giving the region back puts the cursor at the
// top left. Returns what the terminal then shows.
ScreenCells appendScroll(Frame& frame, const ScreenCells& shown, int lines) {
    const Cell unknown{1, 0xFF};  // looks like no cell of the grid
    frame.bytes += "\x1b[1;" + std::to_string(screenRows) + "r\x1b[" + std::to_string(screenRows) + "H";
    frame.bytes.append(static_cast<size_t>(lines), '\n');
    frame.bytes += "\x1b[r";
    frame.pen.row = 1;
    frame.pen.column = 1;
    ScreenCells after = shown;
    std::rotate(after.begin(), after.begin() + lines, after.end());
    for (auto row = after.end() - lines; row != after.end(); ++row) row->fill(unknown);
    return after;
}

void sendChangedCells(const Cells& wanted) {
    if (terminal.tooSmall) return;
    const std::string frame = frameBytes(wanted, terminal.shown, terminal.stale, terminal.style, terminal.pen);
    terminal.shown = wanted;
    terminal.stale = false;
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
    terminal.pen = TerminalPen{};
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

// One write per frame, so the terminal draws it at once; a full repaint first wipes the terminal,
// which leaves its own colours in force and the cursor at the top left. When the screen scrolled
// (the fight's narration does), the terminal scrolls too where that makes the frame shorter.
std::string frameBytes(const ScreenCells& wanted, const ScreenCells& shown, bool everything, const FrameStyle& style,
                       TerminalPen& pen) {
    std::string bytes(frameBegin);
    bytes.reserve(4096);
    if (everything) {
        bytes += wipeTerminal;
        pen = TerminalPen{-1, 1, 1};
    }
    const size_t nothingChanged = bytes.size();
    TerminalPen penAfter = pen;
    Frame frame{style, penAfter, bytes};
    appendChanges(frame, wanted, shown, everything);
    if (bytes.size() == nothingChanged) return {};
    const int lines = everything ? 0 : linesScrolled(wanted, shown);
    if (lines > 0) {
        std::string scrolled(frameBegin);
        TerminalPen penAfterScroll = pen;
        Frame scrolling{style, penAfterScroll, scrolled};
        appendChanges(scrolling, wanted, appendScroll(scrolling, shown, lines), false);
        if (scrolled.size() < bytes.size()) {
            bytes.swap(scrolled);
            penAfter = penAfterScroll;
        }
    }
    pen = penAfter;
    bytes += frameEnd;
    return bytes;
}

void terminalStart() {
    terminal = TerminalState{};
    takeTerminal();
    terminal.style.trueColour = wantsTrueColour();
    terminal.decoder.escapeDelayMs = escapeDelayFrom(std::getenv("ESCDELAY"));
    terminal.decoderClock = Clock::now();
    terminal.style.wideAmbiguous = ambiguousGlyphsDrawWide();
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
