// A player's name on the board: 1 to 24 characters that show as what they are (UTF-8; no control
// or format character, no line or paragraph separator, no noncharacter; not only spaces), kept
// exactly as given and never read as anything but text.
#pragma once

#include <string_view>

bool isPlayerName(std::string_view name);

// The UTF-8 character at text[at] and its length in bytes; 0 when the bytes there are no
// character in its shortest form (the length is then how far to skip: 1).
char32_t utf8CharacterAt(std::string_view text, size_t at, size_t& length);
