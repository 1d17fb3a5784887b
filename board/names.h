// A player's name on the board: 1 to 24 characters that show as what they are (UTF-8; no control
// or format character, no line or paragraph separator, no noncharacter; not only spaces), kept
// exactly as given and never read as anything but text.
#pragma once

#include <string>
#include <string_view>

bool isPlayerName(std::string_view name);

// What the board answers to a name the rule does not take.
std::string nameRefusal();
