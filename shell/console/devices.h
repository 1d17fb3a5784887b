// What the console asks of the device that shows its screen and brings its keys, and how a
// device hands keys back. There are two devices: the terminal, for play, and a script, for tests.
#pragma once

#include <cstdint>

#include "shell/console/screen_grid.h"

// A key as a PC keyboard gives it: an ordinary code, or an extended key (code 0) with its scan code.
struct KeyPress {
    uint8_t code = 0;
    uint8_t scan = 0;
    bool operator==(const KeyPress&) const = default;
};

// Devices call these as input arrives. A full type-ahead buffer drops the key, as a PC's does.
void deliverKey(KeyPress key);
void deliverBreak();

// The device in use is chosen once, before the program entry starts the console.
enum class DeviceKind { terminal, scripted };
DeviceKind activeDevice();
void chooseDevice(DeviceKind kind);

// Console life: the program entry starts it first and stops it on every way out.
void startConsole();
void stopConsole();

// Inside the console: the scripted device seeds the dice from its script, and the run-time error
// report names the open file (high 16 bits: which file, counting from 1) and the byte in it.
void seedScriptedRandom(uint32_t seed);
uint32_t openFileAddress();
void resetLevelFiles();
