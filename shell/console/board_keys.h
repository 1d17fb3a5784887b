// The player's keys for the daily boards: a key a board, made on first use and kept in the data
// folder, so that a name the player sends to one board is the player's there, and no board's
// operator learns the key of another. Each is kept as the header line it is sent in, in a file
// only the player may read, so that a command can send it without the key ever standing in a
// process list.
#pragma once

#include <string>
#include <string_view>

// The name of the file a board's key is kept under, from the board's address: its origin (the
// scheme, http or https; the host, lower case; the port, the scheme's own when none is given)
// written strictly, "https_nboard.example_443.header" (n a host name, 6 an IPv6 address, whose
// colons become hyphens). Nothing else of the address counts. False when the address is no
// http or https address of a host (or holds a user name).
bool boardKeyFileName(std::string_view url, std::string& name);

// The path of the file holding "Authorization: Bearer KEY" for the board at this address, the
// key made (32 random bytes in hexadecimal) if this is its first use; false with the reason. A
// file found there that holds no such line is left as it is and refused: a key lost is a name lost.
bool boardHeaderFile(std::string_view url, std::string& path, std::string& problem);

// The key itself for the board at this address, made as boardHeaderFile makes it; false with the reason.
bool boardKey(std::string_view url, std::string& key, std::string& problem);
// Keeps a key the player brings for the board at this address (hexadecimal, kept in lower case),
// as the key made there would be. A board's file that holds another key is left as it is and
// the key brought refused: a key replaced is a name lost.
bool bringBoardKey(std::string_view url, std::string_view key, std::string& problem);
