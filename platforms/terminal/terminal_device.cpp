// The terminal device: shows the console's grid in the terminal the game runs in, sending only
// what changed, and brings the keys typed there. It alone knows termios, escape sequences, the
// terminal's size and the signals that concern the terminal.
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

#include "shell/console/device.h"
#include "escape_codes/colour_probe.h"
#include "escape_codes/repeat_probe.h"
#include "escape_codes/frame_builder.h"
#include "escape_codes/key_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Cells = ScreenCells;

// The exit code when standard input or output is not a terminal, or the terminal goes away.
constexpr int exitWithoutTerminal = 1;

// Play runs with autowrap off (writing column 80 never moves the terminal), the cursor hidden and
// no scrolling region left over from an earlier program (the frames move down by line feeds).
constexpr std::string_view playModes = "\x1b[?7l\x1b[?25l\x1b[r";
// Given back on every way out, from a signal handler too: CAN ends an escape sequence cut off
// half-sent, then the frame under way ends (where frames are synchronized updates), a scrolling
// region it set goes (the cursor kept where it is), and colours, autowrap and the cursor come back.
constexpr std::string_view cancelSequence = "\x18";
constexpr std::string_view restoreModes = "\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?7h\x1b[?25h";
// Below the last row of the game's screen, whatever the terminal's height: a line feed from row 25.
constexpr std::string_view belowTheScreen = "\x1b[25;1H\r\n";
// Every signal whose default action ends the process, sent from outside (an interrupt sent with
// kill, not Ctrl-C typed, which is the break), met on a write or raised by a crash: the terminal is
// given back first, then the signal does what it would have done.
constexpr std::array endingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,  SIGUSR1, SIGUSR2, SIGALRM,
                                      SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS,
                                      SIGFPE,  SIGILL,  SIGABRT, SIGTRAP, SIGSYS};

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
    // Until the terminal has answered the start-up probe nothing is taken for known, so a resize
    // that repaints during the probe sends no synchronized update to a terminal that may not know it.
    FrameStyle style{.synchronizedUpdate = false};

    Cells shown{};        // what the terminal shows, or is to show once it is large enough
    bool stale = true;    // the next flush paints every cell
    TerminalPen pen;      // after the last frame

    KeyDecoder decoder;
    Clock::time_point decoderClock;
    bool breakDelivered = false;
};

TerminalState terminal;
volatile sig_atomic_t restoreOnSignal = 0;
// What the signal handler needs of the terminal at hand, kept as each frame goes out.
volatile sig_atomic_t synchronizedFrames = 0;
volatile sig_atomic_t rowBelowShownPicture = 1;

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

// The cursor to column 1 of the row below the picture, so that the shell's prompt comes beneath it.
void appendMoveBelowPicture(std::string& out, int row) {
    if (row > screenRows) out += belowTheScreen;
    else appendCursorMove(out, row, 1);
}

// The same from a signal handler, with nothing but a buffer on the stack.
void writeMoveBelowPictureOnSignal(int row) {
    char move[16] = {'\x1b', '['};
    size_t length = 0;
    if (row > screenRows) {
        for (const char c : belowTheScreen) move[length++] = c;
    } else {
        length = 2;
        if (row >= 10) move[length++] = static_cast<char>('0' + row / 10);
        move[length++] = static_cast<char>('0' + row % 10);
        move[length++] = 'H';
    }
    if (::write(STDOUT_FILENO, move, length) < 0) {
        // nothing more can be done for a terminal that is gone
    }
}

// The modes given back, after the frame under way is ended.
void appendRestoreModes(std::string& out) {
    out += cancelSequence;
    if (terminal.style.synchronizedUpdate) out += frameEnd;
    out += restoreModes;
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
        if (::write(STDOUT_FILENO, cancelSequence.data(), cancelSequence.size()) < 0 ||
            (synchronizedFrames && ::write(STDOUT_FILENO, frameEnd.data(), frameEnd.size()) < 0) ||
            ::write(STDOUT_FILENO, restoreModes.data(), restoreModes.size()) < 0) {
            // nothing more can be done for a terminal that is gone
        } else {
            writeMoveBelowPictureOnSignal(rowBelowShownPicture);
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
    stopProgram(ProgramStop{exitWithoutTerminal});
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
    std::string message(terminal.style.synchronizedUpdate ? frameBegin : "");
    message += wipeTerminal;
    message += "\x1b[?7h";  // the lines wrap in a terminal narrower than they are
    message += "Vault Run needs a terminal of at least " + std::to_string(screenColumns) + " x " +
               std::to_string(screenRows) + ".\r\nThis one is " + std::to_string(terminal.columns) + " x " +
               std::to_string(terminal.rows) + "; please make it larger.";
    message += "\x1b[?7l";
    if (terminal.style.synchronizedUpdate) message += frameEnd;
    writeAll(message);
    terminal.stale = true;
    terminal.pen = TerminalPen{};
}

void sendChangedCells(const Cells& wanted) {
    if (terminal.tooSmall) return;
    const std::string frame = frameBytes(wanted, terminal.shown, terminal.stale, terminal.style, terminal.pen);
    terminal.shown = wanted;
    terminal.stale = false;
    rowBelowShownPicture = rowBelowPicture(wanted);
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
    std::string leaving;
    appendRestoreModes(leaving);
    appendMoveBelowPicture(leaving, rowBelowPicture(terminal.shown));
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
        case InputKind::cursorReport:  // late answers to the start-up probe
        case InputKind::modeReport:
        case InputKind::settingReport:
        case InputKind::deviceAttributes: break;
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

// What the terminal can show, asked of the terminal itself, as its locale settings do not tell it
// reliably: whether it knows the synchronized update (it answers the mode request with the mode set
// or reset), which colours it keeps (colour_probe.h: it reports the colour in force after each is
// set), and where the cursor goes after a character of two UTF-8 bytes that is narrow everywhere
// ("¢", one column in a UTF-8 terminal, two where each byte is a cell) and then after "▒", a glyph
// of ambiguous width (one column more, or two where such glyphs are drawn wide), then which glyphs
// it repeats (repeat_probe.h). The probe writes on row 2, so that no answer can be taken for a
// modified F3.
//
// Terminals answer in the order asked, and every terminal answers Primary Device Attributes, so
// that question closes the probe: once its answer is in, every answer the terminal will give is
// in, however long the link to it. A terminal that answers nothing within the wait is taken to be
// a plain UTF-8 one of its own sixteen colours that repeats nothing; what it says later is
// swallowed as it comes.
constexpr std::string_view primaryDeviceAttributes = "\x1b[c";
constexpr std::chrono::milliseconds probeWait{2000};

// The questions in the order sent, each whole, the closing one last.
std::vector<std::string> probeQuestions() {
    return {"\x1b[?2026$p", colourQuestions(), "\x1b[2;1H\xc2\xa2\x1b[6n", "\xe2\x96\x92\x1b[6n", std::string(repeatQuestions),
            std::string(primaryDeviceAttributes)};
}

struct ProbeAnswers {
    bool synchronizedUpdate = false;
    ColourMode coloursKept = ColourMode::sixteen;  // the best of the setting reports
    std::vector<int> columns;  // of the cursor reports so far
    bool complete = false;     // the closing question is answered
};

void noteProbeAnswer(ProbeAnswers& answers, const DecodedInput& input) {
    if (input.kind == InputKind::modeReport && input.mode == 2026)
        answers.synchronizedUpdate = input.state == 1 || input.state == 2;
    if (input.kind == InputKind::settingReport) answers.coloursKept = std::max(answers.coloursKept, coloursKept(input.setting));
    if (input.kind == InputKind::cursorReport) answers.columns.push_back(input.column);
    if (input.kind == InputKind::deviceAttributes) answers.complete = true;
}

ProbeAnswers probeTerminal() {
    std::string asked;
    for (const std::string& question : probeQuestions()) asked += question;
    writeAll(asked);
    ProbeAnswers answers;
    const auto deadline = Clock::now() + probeWait;
    while (!answers.complete && Clock::now() < deadline) {
        const std::vector<DecodedInput> inputs = takeInput(&deadline);
        actOn(inputs, true);
        for (const DecodedInput& input : inputs) noteProbeAnswer(answers, input);
    }
    return answers;
}

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

ColourSettings colourSettingsOfEnvironment() {
    return {environment("VAULTRUN_COLOURS"), environment("COLORTERM"), environment("TERM"), !environment("STY").empty()};
}

FrameStyle styleOfAnswers(const ProbeAnswers& answers, const ColourSettings& settings) {
    FrameStyle style;
    style.colours = chooseColours(settings, answers.coloursKept);
    style.synchronizedUpdate = answers.synchronizedUpdate;
    style.notUtf8 = !answers.columns.empty() && answers.columns[0] == 3;
    style.wideAmbiguous = !style.notUtf8 && answers.columns.size() >= 2 && answers.columns[1] == 4;
    if (answers.columns.size() == 4) style.repeats = repeatsOfAnswers(answers.columns[2], answers.columns[3]);
    return style;
}

// After the game, where the terminal got stand-ins: the setting that gives the full picture.
std::string_view fullPictureHint(const FrameStyle& style) {
    if (style.notUtf8) return "Vault Run: for the full picture, set this terminal to UTF-8.";
    if (style.wideAmbiguous) return "Vault Run: for the full picture, set ambiguous-width characters to narrow.";
    return "";
}

}  // namespace

void deviceStart() {
    terminal = TerminalState{};
    takeTerminal();
    terminal.decoder.escapeDelayMs = escapeDelayFrom(std::getenv("ESCDELAY"));
    terminal.decoderClock = Clock::now();
    terminal.style = styleOfAnswers(probeTerminal(), colourSettingsOfEnvironment());
    synchronizedFrames = terminal.style.synchronizedUpdate;
    terminal.shown = consoleScreen().cells;
    paintAfterChange();
}

void deviceShow(const ScreenGrid& grid) {
    if (takeResizeNotice()) paintAfterChange();
    holdWhileTooSmall(nullptr);
    sendChangedCells(grid.cells);
}

void deviceWait(int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        holdWhileTooSmall(&deadline);
        actOn(takeInput(&deadline), true);
        if (!holding() && Clock::now() >= deadline) return;
    }
}

void deviceWaitForInput() {
    for (;;) {
        holdWhileTooSmall(nullptr);
        if (actOn(takeInput(nullptr), true)) return;
    }
}

// The last screen stays visible, with the shell's cursor on the first row below it, and under it
// the hint where the game showed stand-ins.
void deviceStop(const ScreenGrid& grid) {
    if (!terminal.taken) return;
    if (takeResizeNotice()) paintAfterChange();
    sendChangedCells(grid.cells);
    std::string leaving;
    appendRestoreModes(leaving);
    if (terminal.tooSmall) leaving += "\r\n";
    else appendMoveBelowPicture(leaving, rowBelowPicture(grid.cells));
    const std::string_view hint = fullPictureHint(terminal.style);
    if (!hint.empty()) leaving.append(hint).append("\r\n");
    writeAll(leaving);
    giveTerminalBack();
}

uint32_t deviceClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    return static_cast<uint32_t>(micros) ^ static_cast<uint32_t>(micros >> 32);
}
