// Text that comes from outside the game (arguments, the environment, files): shown safely on a
// terminal, and read as a whole number (plain_text.h).
#pragma once

#include <string>
#include <string_view>

#include "shell/console/plain_text.h"

// The text with each control character as '?', so that showing it cannot move a terminal's cursor.
inline std::string printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 0x7f) c = '?';
    }
    return shown;
}

// The text cut to at most `most` bytes and "..." when it is longer, never inside a UTF-8
// character, so that a field quoted back in a message stays short whatever it was.
inline std::string shortened(std::string_view text, size_t most) {
    if (text.size() <= most) return std::string(text);
    size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "...";
}
