// The name rule: whole UTF-8 characters, shortest forms only, none a control character (C0, DEL,
// C1), a surrogate, a format character, a line or paragraph separator or a noncharacter, 1 to 24
// of them and not all spaces.
#include "board/names.h"

#include "board/limits.h"
#include "board/utf8.h"

namespace {

struct Span {
    char32_t first;
    char32_t last;
};

// Unicode 15.0's format characters (category Cf): they show nothing, or turn the text around them
// (U+202E writes the rest of a line right to left), so a name holding one is not what it shows.
constexpr Span formatCharacters[] = {
    {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

// The space separators (category Zs): a name of only these shows as nothing.
constexpr Span spaces[] = {{0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
                           {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};

template <size_t count>
bool within(const Span (&spans)[count], char32_t c) {
    for (const Span& span : spans)
        if (c >= span.first && c <= span.last) return true;
    return false;
}

bool control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// U+FDD0 to U+FDEF and the last two code points of every plane, which Unicode keeps out of texts.
bool noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

bool lineOrParagraphSeparator(char32_t c) { return c == 0x2028 || c == 0x2029; }

bool shown(char32_t c) {
    return !control(c) && !noncharacter(c) && !lineOrParagraphSeparator(c) && !within(formatCharacters, c);
}

}  // namespace

bool isPlayerName(std::string_view name) {
    size_t characters = 0;
    bool onlySpaces = true;
    for (size_t at = 0, length = 0; at < name.size(); at += length, ++characters) {
        const char32_t c = utf8CharacterAt(name, at, length);
        if (c == 0 || !shown(c)) return false;
        onlySpaces = onlySpaces && within(spaces, c);
    }
    return characters >= 1 && characters <= longestName && !onlySpaces;
}

std::string nameRefusal() { return "the name must be 1 to " + std::to_string(longestName) + " printable characters"; }
