// The UTF-8 reader of the board's texts (names, the JSON it writes and the log): one character at
// a time, in its shortest form only; and the characters that change how the text around them shows.
#pragma once

#include <unicode/uchar.h>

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

// Format characters (Unicode's category Cf) show nothing, or turn the text around them (U+202E
// writes the rest of a line right to left); the line and paragraph separators end a line where a
// reader sees none. A name holds none of them, and the log writes them escaped.
inline bool turnsOrHidesText(char32_t c) {
    return c == 0x2028 || c == 0x2029 || u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
}
