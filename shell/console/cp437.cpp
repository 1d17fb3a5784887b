// Code page 437 as Unicode, both ways.
#include "shell/console/cp437.h"

#include <array>

namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code of every character of the code page (all in Unicode's first 65,536), 0 for the others;
// the lowest code where two show the same. Every glyph the pictures draw is looked up here, some
// thousands a tick, so a table rather than a search. Filled in place: 64 KB is the whole of the
// browser page's stack.
const std::array<uint8_t, 0x10000>& codesByCharacter() {
    static std::array<uint8_t, 0x10000> codes{};
    static const bool filled = [] {
        for (size_t c = 255; c >= 1; --c) codes[cp437Glyphs[c]] = static_cast<uint8_t>(c);
        return true;
    }();
    static_cast<void>(filled);
    return codes;
}

}  // namespace

char32_t unicodeOfCp437(uint8_t code) { return cp437Glyphs[code]; }

bool cp437OfUnicode(char32_t character, uint8_t& code) {
    if (character < 0x80 && character >= 0x20) {
        code = static_cast<uint8_t>(character);
        return true;
    }
    if (character > 0xFFFF) return false;
    const uint8_t found = codesByCharacter()[character];
    if (found == 0) return false;
    code = found;
    return true;
}

void appendUtf8OfCp437(std::string& out, uint8_t code) { appendUtf8(out, cp437Glyphs[code]); }
