// The text console: an 80 x 25 colour text screen of code-page-437 glyphs, the keyboard, pauses,
// random numbers and the level files. Game code reaches the machine only through these procedures.
// The screen is an in-memory grid; a device (the terminal, or a script for tests) shows it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/console/program_stop.h"

// The sixteen text colours, numbered as a PC numbers them; the background is always black.
enum TextColour : int {
    black, blue, green, cyan, red, magenta, brown, lightGrey,
    darkGrey, lightBlue, lightGreen, lightCyan, lightRed, lightMagenta, yellow, white
};

// Console life: the program entry starts it first (the device is taken, the screen blank) and
// stops it on every way out (the last screen shown, the device given back).
void startConsole();
void stopConsole();

// Screen. Columns and rows count from 1.
void clearScreen();
void gotoXY(int column, int row);
void setTextColor(int colour);
void writeText(std::string_view utf8Text);  // each character must be one that code page 437 shows
void writeChar(std::string_view utf8Char);  // one such character
void writeGlyphs(std::span<const uint8_t> codes);  // text held as code-page-437 codes
// Whether the screen keeps what is written: not in a replay that no one sees. There a drawing may
// stop at its first write, the one where a break would take effect, as the rest changes nothing.
bool pictureKept();
void writeNumber(int32_t number);
void writeLineEnd();

// Time and keyboard.
void pauseMs(int milliseconds);
// The game's own time since the console started: the sum of its pauses, the same in a replay at any
// speed as in the game it replays.
uint64_t pausedMilliseconds();
bool keyWaiting();
uint8_t readKey();
uint8_t upCase(uint8_t code);
void waitForEnter();

// Random numbers.
int randomBelow(int limit);
void seedRandomFromClock();
// The seed that --seed or --daily chose for the run's dice: taken (and recorded) in place of the
// clock's; startConsole keeps it. Not chosen: the clock's again.
void chooseDiceSeed(bool chosen, uint32_t seed = 0);

// Level files, at paths of the form "c:\games\vaultrun\name.dat".
void openForReading(std::string_view dosPath);
int32_t readNumber();
void skipRestOfLine();
void closeFile();

// Ends the program with a DOS-style run-time error report and that exit code.
[[noreturn]] void runtimeErrorStop(int errorCode);

// Run-time error codes of the level files.
constexpr int errorFileNotFound = 2;
constexpr int errorPathNotFound = 3;
constexpr int errorAccessDenied = 5;
constexpr int errorDiskRead = 100;
constexpr int errorInvalidNumber = 106;
