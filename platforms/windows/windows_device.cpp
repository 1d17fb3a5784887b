// The Windows console device: shows the console's grid in the console window the game runs in and
// brings the keys typed there. Consoles that read escape sequences (Windows 10 and later, Windows
// Terminal) get the frames of the shared frame builder; others get the cells written directly,
// whose colour attributes are the PC's own colour numbers. It alone knows the console API.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/cp437.h"
#include "shell/console/device.h"
#include "escape_codes/frame_builder.h"
#include "escape_codes/key_decoder.h"
#include "shell/console/scan_codes.h"

namespace {

using Clock = std::chrono::steady_clock;
using Cells = ScreenCells;

// The exit code when standard input or output is not a console.
constexpr int exitWithoutConsole = 1;

// How often the window's size is looked at while the game is held for it.
constexpr std::chrono::milliseconds windowLookInterval{250};

// The break as the key decoder knows it; Ctrl-Break is handed in as this too.
constexpr wchar_t breakCharacter = 3;
constexpr uint8_t escapeCode = 27;

// Play: no echo, no line editing, Ctrl-C as a key; the window's size changes reported; no quick
// edit, as selecting text with the mouse would stop the game's output.
constexpr DWORD playInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr DWORD vtOutputMode = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
// Autowrap off so that writing column 80 never moves the window; given back on the way out.
constexpr std::string_view vtPlayModes = "\x1b[?7l";
constexpr std::string_view vtRestoreModes = "\x1b[0m\x1b[?7h";

enum class Renderer { cells, escapes };

struct FoundConsole {
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    UINT inputCodePage = 0;
    UINT outputCodePage = 0;
    CONSOLE_CURSOR_INFO cursor{};
};

struct ConsoleDevice {
    bool taken = false;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    FoundConsole found;
    LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
    void (*previousAbort)(int) = SIG_DFL;
    Renderer renderer = Renderer::cells;

    SMALL_RECT window{};  // the visible part of the screen buffer
    bool tooSmall = false;

    Cells shown{};        // what the window shows, or is to show once it is large enough
    bool stale = true;    // the next flush paints every cell
    TerminalPen pen;      // for the escape renderer, after its last frame

    KeyDecoder decoder;
    Clock::time_point decoderClock;
    wchar_t highSurrogate = 0;
    bool breakDelivered = false;
};

ConsoleDevice device;

// --- the console as it was found, given back on every way out ---

void restoreFoundConsole() {
    if (device.renderer == Renderer::escapes) {
        DWORD written = 0;
        WriteConsoleA(device.output, vtRestoreModes.data(), static_cast<DWORD>(vtRestoreModes.size()), &written, nullptr);
    }
    SetConsoleMode(device.input, device.found.inputMode);
    SetConsoleMode(device.output, device.found.outputMode);
    SetConsoleCP(device.found.inputCodePage);
    SetConsoleOutputCP(device.found.outputCodePage);
    SetConsoleCursorInfo(device.output, &device.found.cursor);
}

// Ctrl-C typed comes as a key (processed input is off); Ctrl-Break and a Ctrl-C sent by another
// program come here, on a thread of their own, and are put into the input as the break key. The
// window closing, logging off and shutting down end the process once this returns: the console is
// given back first.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = TRUE;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.uChar.UnicodeChar = breakCharacter;
        DWORD written = 0;
        WriteConsoleInputW(device.input, &record, 1, &written);
        return TRUE;
    }
    restoreFoundConsole();
    return FALSE;
}

// A crash (an access violation, say) and an abort (a C++ exception nobody catches) end the
// process with the console given back; the crash then goes on to whoever handled it before.
LONG WINAPI restoreOnCrash(EXCEPTION_POINTERS* exception) {
    restoreFoundConsole();
    return device.previousFilter != nullptr ? device.previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

extern "C" void restoreOnAbort(int) { restoreFoundConsole(); }

[[noreturn]] void stopWithoutConsole() {
    std::fprintf(stderr, "vaultrun: standard input and output must be a console (a terminal window)\n");
    stopProgram(ProgramStop{exitWithoutConsole});
}

void takeConsole() {
    device.input = GetStdHandle(STD_INPUT_HANDLE);
    device.output = GetStdHandle(STD_OUTPUT_HANDLE);
    FoundConsole& found = device.found;
    if (!GetConsoleMode(device.input, &found.inputMode) || !GetConsoleMode(device.output, &found.outputMode) ||
        !GetConsoleCursorInfo(device.output, &found.cursor))
        stopWithoutConsole();
    found.inputCodePage = GetConsoleCP();
    found.outputCodePage = GetConsoleOutputCP();
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    device.previousFilter = SetUnhandledExceptionFilter(restoreOnCrash);
    device.previousAbort = std::signal(SIGABRT, restoreOnAbort);
    device.taken = true;
    SetConsoleCP(CP_UTF8);
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleMode(device.input, playInputMode);
    CONSOLE_CURSOR_INFO hidden = found.cursor;
    hidden.bVisible = FALSE;
    SetConsoleCursorInfo(device.output, &hidden);
}

void giveConsoleBack() {
    restoreFoundConsole();
    SetUnhandledExceptionFilter(device.previousFilter);
    std::signal(SIGABRT, device.previousAbort);
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    device.taken = false;
}

// --- output ---

void writeUtf8(std::string_view bytes) {
    if (bytes.empty()) return;
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    DWORD written = 0;
    WriteConsoleW(device.output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

COORD windowPlace(int column, int row) {  // both from 0, within the window
    return COORD{static_cast<SHORT>(device.window.Left + column), static_cast<SHORT>(device.window.Top + row)};
}

// Whether the console moves its cursor for an escape sequence, rather than printing it as text:
// it is asked to go to row 2, column 3, and then where its cursor is. The probe's traces go with
// the first full paint.
bool consoleReadsEscapes() {
    if (!SetConsoleMode(device.output, vtOutputMode)) return false;
    writeUtf8("\x1b[2;3H");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const bool moved = GetConsoleScreenBufferInfo(device.output, &info) &&
                       info.dwCursorPosition.X == info.srWindow.Left + 2 &&
                       info.dwCursorPosition.Y == info.srWindow.Top + 1;
    if (!moved) SetConsoleMode(device.output, device.found.outputMode);
    return moved;
}

// VAULTRUN_CONSOLE=cells or =escapes forces a renderer; otherwise the probe decides.
Renderer chooseRenderer() {
    const char* setting = std::getenv("VAULTRUN_CONSOLE");
    const std::string_view forced = setting == nullptr ? "" : setting;
    if (forced == "cells") return Renderer::cells;
    if (forced == "escapes") {
        SetConsoleMode(device.output, vtOutputMode);
        return Renderer::escapes;
    }
    return consoleReadsEscapes() ? Renderer::escapes : Renderer::cells;
}

// Blanks the whole window in light grey on black, beyond the 80 x 25 cells too.
void wipeWindow() {
    const int columns = device.window.Right - device.window.Left + 1;
    for (int row = 0; row <= device.window.Bottom - device.window.Top; ++row) {
        DWORD written = 0;
        FillConsoleOutputCharacterW(device.output, L' ', static_cast<DWORD>(columns), windowPlace(0, row), &written);
        FillConsoleOutputAttribute(device.output, 7, static_cast<DWORD>(columns), windowPlace(0, row), &written);
    }
}

CHAR_INFO charInfoOf(const Cell& cell) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(unicodeOfCp437(cell.code));
    info.Attributes = cell.colour & 15;
    return info;
}

// The rows from the first that differs to the last, in one write.
void writeChangedRows(const Cells& wanted) {
    size_t first = 0;
    size_t last = wanted.size();
    if (!device.stale) {
        while (first < wanted.size() && wanted[first] == device.shown[first]) ++first;
        if (first == wanted.size()) return;
        while (wanted[last - 1] == device.shown[last - 1]) --last;
    } else {
        wipeWindow();
    }
    std::vector<CHAR_INFO> block;
    block.reserve((last - first) * screenColumns);
    for (size_t row = first; row < last; ++row)
        for (const Cell& cell : wanted[row]) block.push_back(charInfoOf(cell));
    const COORD top = windowPlace(0, static_cast<int>(first));
    SMALL_RECT region{top.X, top.Y, static_cast<SHORT>(top.X + screenColumns - 1),
                      static_cast<SHORT>(top.Y + static_cast<SHORT>(last - first) - 1)};
    WriteConsoleOutputW(device.output, block.data(), COORD{screenColumns, static_cast<SHORT>(last - first)},
                        COORD{0, 0}, &region);
}

void sendChangedCells(const Cells& wanted) {
    if (device.tooSmall) return;
    if (device.renderer == Renderer::escapes)
        writeUtf8(frameBytes(wanted, device.shown, device.stale, FrameStyle{}, device.pen));
    else
        writeChangedRows(wanted);
    device.shown = wanted;
    device.stale = false;
}

// --- size ---

// Whether the window's size or place changed since the last look.
bool readWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(device.output, &info)) return false;
    const SMALL_RECT& now = info.srWindow;
    const SMALL_RECT& was = device.window;
    const bool changed = now.Left != was.Left || now.Top != was.Top || now.Right != was.Right || now.Bottom != was.Bottom;
    device.window = now;
    device.tooSmall = now.Right - now.Left + 1 < screenColumns || now.Bottom - now.Top + 1 < screenRows;
    return changed;
}

// The game stands still while this shows; the screen comes back whole once the window is large enough.
void showSizeMessage() {
    wipeWindow();
    const std::array<std::wstring, 2> lines = {
        L"Vault Run needs a terminal of at least " + std::to_wstring(screenColumns) + L" x " +
            std::to_wstring(screenRows) + L".",
        L"This one is " + std::to_wstring(device.window.Right - device.window.Left + 1) + L" x " +
            std::to_wstring(device.window.Bottom - device.window.Top + 1) + L"; please make it larger."};
    for (size_t row = 0; row < lines.size(); ++row) {
        DWORD written = 0;
        WriteConsoleOutputCharacterW(device.output, lines[row].data(), static_cast<DWORD>(lines[row].size()),
                                     windowPlace(0, static_cast<int>(row)), &written);
    }
    device.stale = true;
    device.pen = TerminalPen{};
}

void paintAfterChange() {
    if (device.tooSmall) {
        showSizeMessage();
        return;
    }
    device.stale = true;
    device.pen = TerminalPen{};
    const Cells wanted = device.shown;
    sendChangedCells(wanted);
}

void paintIfWindowChanged() {
    if (readWindow()) paintAfterChange();
}

// --- keys in ---

int msUntil(Clock::time_point moment) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

void passDecoderTime(std::vector<DecodedInput>& inputs) {
    const auto elapsed = std::chrono::floor<std::chrono::milliseconds>(Clock::now() - device.decoderClock);
    device.decoderClock += elapsed;
    decodeTimePassed(device.decoder, static_cast<int>(std::min<long long>(elapsed.count(), INT_MAX)), inputs);
}

DWORD waitTimeout(const Clock::time_point* deadline) {
    const int forDecoder = msUntilDecoderGivesUp(device.decoder);
    const int forDeadline = deadline == nullptr ? -1 : msUntil(*deadline);
    int wait = forDecoder < 0 ? forDeadline : forDeadline < 0 ? forDecoder : std::min(forDecoder, forDeadline);
    return wait < 0 ? INFINITE : static_cast<DWORD>(wait);
}

// The extended keys by their virtual-key codes; 0 for a key that gives the game nothing.
uint8_t scanOfVirtualKey(WORD key) {
    if (key >= VK_F1 && key <= VK_F10) return static_cast<uint8_t>(scanF1 + (key - VK_F1));
    switch (key) {
    case VK_UP: return scanUp;
    case VK_DOWN: return scanDown;
    case VK_LEFT: return scanLeft;
    case VK_RIGHT: return scanRight;
    case VK_HOME: return scanHome;
    case VK_END: return scanEnd;
    case VK_PRIOR: return scanPageUp;
    case VK_NEXT: return scanPageDown;
    case VK_INSERT: return scanInsert;
    case VK_DELETE: return scanDelete;
    case VK_F11: return scanF11;
    case VK_F12: return scanF12;
    default: return 0;
    }
}

// A typed character, as UTF-8 to the key decoder, which gives a letter beyond ASCII its
// code-page-437 code as it does for the terminal; the two halves of a character beyond the
// sixteen-bit range come as two events.
void decodeCharacter(wchar_t character, std::vector<DecodedInput>& inputs) {
    if (character >= 0xD800 && character <= 0xDBFF) {
        device.highSurrogate = character;
        return;
    }
    std::wstring wide;
    if (character >= 0xDC00 && character <= 0xDFFF && device.highSurrogate != 0) wide += device.highSurrogate;
    device.highSurrogate = 0;
    wide += character;
    char bytes[8];
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes,
                                           sizeof bytes, nullptr, nullptr);
    if (length > 0) decodeBytes(device.decoder, std::string_view(bytes, static_cast<size_t>(length)), inputs);
}

void decodeKeyEvent(const KEY_EVENT_RECORD& key, std::vector<DecodedInput>& inputs) {
    if (!key.bKeyDown) return;
    for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) {
        const wchar_t character = key.uChar.UnicodeChar;
        if (key.wVirtualKeyCode == VK_ESCAPE) inputs.push_back({InputKind::key, KeyPress{escapeCode, 0}, 0, 0});
        else if (character != 0) decodeCharacter(character, inputs);
        else if (const uint8_t scan = scanOfVirtualKey(key.wVirtualKeyCode); scan != 0)
            inputs.push_back({InputKind::key, KeyPress{0, scan}, 0, 0});
    }
}

void readEvents(std::vector<DecodedInput>& inputs) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(device.input, &waiting) || waiting == 0) return;
    std::array<INPUT_RECORD, 64> records{};
    DWORD count = 0;
    if (!ReadConsoleInputW(device.input, records.data(), static_cast<DWORD>(records.size()), &count)) return;
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == KEY_EVENT) decodeKeyEvent(records[i].Event.KeyEvent, inputs);
        else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) paintIfWindowChanged();
    }
}

// Waits for input until the deadline (none: as long as it takes), or until the decoder must give
// up on a sequence, and returns what it meant.
std::vector<DecodedInput> takeInput(const Clock::time_point* deadline) {
    std::vector<DecodedInput> inputs;
    passDecoderTime(inputs);
    if (!inputs.empty()) return inputs;
    const DWORD woken = WaitForSingleObject(device.input, waitTimeout(deadline));
    passDecoderTime(inputs);
    if (woken == WAIT_OBJECT_0) readEvents(inputs);
    paintIfWindowChanged();
    return inputs;
}

// Hands keys and the break to the console; keysWanted false drops the keys. A console has no
// suspending, so Ctrl-Z does nothing. Returns whether anything was handed over.
bool actOn(const std::vector<DecodedInput>& inputs, bool keysWanted) {
    bool delivered = false;
    for (const DecodedInput& input : inputs) {
        if (input.kind == InputKind::key && keysWanted) {
            deliverKey(input.key);
            delivered = true;
        } else if (input.kind == InputKind::breakKey) {
            deliverBreak();
            device.breakDelivered = true;
            delivered = true;
        }
    }
    return delivered;
}

bool holding() { return device.tooSmall && !device.breakDelivered; }

// While the window is too small no tick passes and only the break is taken, as in the terminal.
// A console tells of a new buffer size but not always of a window resized within its buffer, so
// the window is looked at again every little while too.
void holdWhileTooSmall(Clock::time_point* deadline) {
    const auto start = Clock::now();
    while (holding()) {
        const auto nextLook = Clock::now() + windowLookInterval;
        actOn(takeInput(&nextLook), false);
    }
    if (deadline != nullptr) *deadline += Clock::now() - start;
}

// The cursor to column 1 of the row below the picture, as in a terminal, so that the shell's
// prompt comes beneath it; below a picture that fills the window, a line feed from its last row
// makes that row.
void placeCursorBelowPicture(const Cells& cells) {
    const int row = rowBelowPicture(cells);
    const int windowRows = device.window.Bottom - device.window.Top + 1;
    if (row <= windowRows) {
        SetConsoleCursorPosition(device.output, windowPlace(0, row - 1));
        return;
    }
    SetConsoleCursorPosition(device.output, windowPlace(0, windowRows - 1));
    writeUtf8("\r\n");
}

}  // namespace

void deviceStart() {
    device = ConsoleDevice{};
    takeConsole();
    device.renderer = chooseRenderer();
    if (device.renderer == Renderer::escapes) writeUtf8(vtPlayModes);
    device.decoderClock = Clock::now();
    device.shown = consoleScreen().cells;
    readWindow();
    paintAfterChange();
}

void deviceShow(const ScreenGrid& grid) {
    paintIfWindowChanged();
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

// The last screen stays visible, with the console's cursor below it.
void deviceStop(const ScreenGrid& grid) {
    if (!device.taken) return;
    paintIfWindowChanged();
    sendChangedCells(grid.cells);
    if (!device.tooSmall) placeCursorBelowPicture(grid.cells);
    giveConsoleBack();
}

uint32_t deviceClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    return static_cast<uint32_t>(micros) ^ static_cast<uint32_t>(micros >> 32);
}
