// The little JSON the board writes: its answers are objects of numbers and texts.
#pragma once

#include <string>
#include <string_view>

// The text as a JSON string, quotes included: every control character, quote and backslash
// escaped, and the characters < > & too, so that no answer can be read as markup; bytes that are
// no UTF-8 character become U+FFFD.
std::string jsonText(std::string_view text);
std::string jsonError(std::string_view error);
// The mark of a game played live, as a field to end an object with: nothing for another game.
inline std::string liveMark(bool live) { return live ? ",\"live\":true" : ""; }
