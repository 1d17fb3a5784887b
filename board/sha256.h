// SHA-256, for what the board keeps in place of a thing itself: a player's key, and the inputs a
// replay read.
#pragma once

#include <string>
#include <string_view>

// The digest of the bytes in 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
