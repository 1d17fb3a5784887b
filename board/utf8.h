// The UTF-8 reader of the board's texts (names, and the JSON it writes): one character at a time,
// in its shortest form only.
#pragma once

#include <cstddef>
#include <string_view>

// The UTF-8 character at text[at] and its length in bytes; 0 when the bytes there are no
// character in its shortest form (the length is then how far to skip: 1).
inline char32_t utf8CharacterAt(std::string_view text, size_t at, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        length = 1;
        return 0;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t n = 1; n < length; ++n) {
        const auto next = static_cast<unsigned char>(text[at + n]);
        if ((next >> 6) != 2) {
            length = 1;
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        length = 1;
        return 0;
    }
    return c;
}
