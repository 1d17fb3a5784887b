// A seed as a player writes it on a command line: a whole number 0 to 4294967295, in decimal
// digits only (no sign, no blanks).
#pragma once

#include <cstdint>
#include <string_view>

inline bool parseSeed(std::string_view text, uint32_t& seed) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return false;
    }
    seed = static_cast<uint32_t>(value);
    return true;
}
