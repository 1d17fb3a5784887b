// Text that comes from outside the game (arguments, the environment, files): shown safely on a
// terminal, and read as a whole number.
#pragma once

#include <string>
#include <string_view>

// The text with each control character as '?', so that showing it cannot move a terminal's cursor.
inline std::string printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 0x7f) c = '?';
    }
    return shown;
}
