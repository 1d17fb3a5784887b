// The name rule: whole UTF-8 characters, shortest forms only, none a control character (C0, DEL,
// C1) or a surrogate, and 1 to 24 of them; and the UTF-8 reader it rests on.
#include "board/names.h"

#include "board/limits.h"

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
