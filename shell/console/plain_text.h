// Plain text helpers for every layer of the game and its board: ASCII digits, hexadecimal, ASCII
// case and whole numbers. Pure, and depending on nothing of the game, so that no layer writes its
// own copy where it may not include another's.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A hexadecimal digit in either case; isLowerHexDigit takes only the lower case the game writes.
constexpr bool isHexDigit(char c) { return isDigit(c) || (lowerCase(c) >= 'a' && lowerCase(c) <= 'f'); }
constexpr bool isLowerHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// Eight lower-case hexadecimal digits, as the recordings' checks and the kept games' names write
// a 32-bit value.
inline std::string hexOf(uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int at = 7; at >= 0; --at, value >>= 4) text[static_cast<size_t>(at)] = digits[value & 0xF];
    return text;
}

// The whole text as one number in decimal digits (a minus sign only for a signed type): false, the
// number left as it was, for an empty text, anything after the digits, or a number the type
// cannot hold.
template <typename Number>
bool wholeNumberOf(std::string_view text, Number& number) {
    Number read{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
    number = read;
    return true;
}

// A player's key for a board: so many hexadecimal digits (128 to 512 bits), as the page and the
// terminal make them and the board takes them.
constexpr size_t shortestPlayerKey = 32;
constexpr size_t longestPlayerKey = 128;
