// A key as a PC keyboard gives it, and the scan codes of the extended keys (the second code readKey
// gives after a 0) as a PC keyboard numbers them. The game moves on the four arrows; the key
// decoder knows the rest so that no other key's bytes reach the game.
#pragma once

#include <cstdint>

// A key as a PC keyboard gives it: an ordinary code, or an extended key (code 0) with its scan code.
struct KeyPress {
    uint8_t code = 0;
    uint8_t scan = 0;
    bool operator==(const KeyPress&) const = default;
};

constexpr uint8_t scanF1 = 59;
constexpr uint8_t scanF6 = 64;
constexpr uint8_t scanHome = 71;
constexpr uint8_t scanUp = 72;
constexpr uint8_t scanPageUp = 73;
constexpr uint8_t scanLeft = 75;
constexpr uint8_t scanRight = 77;
constexpr uint8_t scanEnd = 79;
constexpr uint8_t scanDown = 80;
constexpr uint8_t scanPageDown = 81;
constexpr uint8_t scanInsert = 82;
constexpr uint8_t scanDelete = 83;
constexpr uint8_t scanF11 = 133;
constexpr uint8_t scanF12 = 134;
