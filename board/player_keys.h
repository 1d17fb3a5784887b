// A player's key: sent with a game as `Authorization: Bearer KEY`, it claims the game's name for
// that key. The board keeps only the key's SHA-256, so that no one reading the database can send
// as the player, and never shows or logs the key.
#pragma once

#include <string>
#include <string_view>

// The hash of the key a header value gives: "Bearer" (in any case), spaces, then 32 to 128
// hexadecimal digits in either case, hashed as lower case. False when the value is anything else.
bool keyHashOfAuthorization(std::string_view value, std::string& hash);
// What a game sent with anything else in its Authorization field is told.
std::string keyRefusal();
