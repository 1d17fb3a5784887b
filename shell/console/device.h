// The boundary between the console and the device that shows its screen and brings its keys. The
// console calls the procedures of the first half; each device (the terminal, the script of the
// tests) is one file defining exactly them, and each executable links exactly one device. The
// second half is what the console offers its device.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/console/program_stop.h"
#include "shell/console/scan_codes.h"
#include "shell/console/screen_grid.h"

// --- what a device provides ---

// Takes the device for play. May end the program (a ProgramStop) when the device cannot be had.
void deviceStart();
// Shows the grid as it is now.
void deviceShow(const ScreenGrid& grid);
// Waits this many milliseconds (0: only looks), handing over every key that arrives meanwhile.
void deviceWait(int milliseconds);
// Waits until at least one key, or the break, has been handed over.
void deviceWaitForInput();
// Shows the grid's last state and gives the device back as it was found; on every way out.
void deviceStop(const ScreenGrid& grid);
// A seed for the random numbers from the time of day, or what stands for it on this device.
uint32_t deviceClockSeed();

// --- what the console offers its device ---

// Hand input over as it arrives. A full type-ahead buffer drops the key, as a PC's does.
void deliverKey(KeyPress key);
void deliverBreak();
// Whether a key or the break is waiting to be taken by the game.
bool inputWaiting();

// Settings a device (or a tool) gives as it starts; startConsole clears them first, along with the
// level folder of level_files.h.
void seedRandom(uint32_t seed);
void setFixedDice(std::vector<int> values);   // what randomBelow gives first, in order, before the generator
// For a device that shows nothing: the console then keeps no picture (a replay unseen keeps none
// either), while every call on the device still counts as a step and the break is checked as ever.
void keepNoPicture();
