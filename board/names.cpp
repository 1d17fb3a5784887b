// The name rule: whole UTF-8 characters, shortest forms only, none a control character (C0, DEL,
// C1) or a surrogate, and 1 to 24 of them; and the UTF-8 reader it rests on.
#include "board/names.h"

#include "board/limits.h"

char32_t utf8CharacterAt(std::string_view text, size_t at, size_t& length) {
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

namespace {

bool printable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F); }

}  // namespace

bool isPlayerName(std::string_view name) {
    size_t characters = 0;
    for (size_t at = 0, length = 0; at < name.size(); at += length, ++characters) {
        const char32_t c = utf8CharacterAt(name, at, length);
        if (c == 0 || !printable(c)) return false;
    }
    return characters >= 1 && characters <= longestName;
}
