// The links that open a level or a recording in the game's page: the files' bytes compressed with
// raw deflate and written in base64url, in the page address's fragment.
//
//     BASE#level=WALLS.PIECES.CHECK   walls1.dat and pieces1.dat, each compressed on its own, and
//                                     the check of both (levelCheck)
//     BASE#replay=RECORDING           a .vrr file
//
// The page still opens a level link without the check, the form links had before.
#pragma once

#include <string>
#include <string_view>

// The bytes as one raw deflate stream (RFC 1951): fixed Huffman codes over matches found in the
// last 32 KiB.
std::string rawDeflate(std::string_view bytes);
// RFC 4648's URL- and file-safe alphabet, without padding.
std::string base64url(std::string_view bytes);

// The recordings' check (FNV-1a) of walls1.dat's bytes and then pieces1.dat's: eight lower-case
// hexadecimal digits. The page refuses a level link whose files do not give it.
std::string levelCheck(std::string_view walls, std::string_view pieces);
std::string levelLink(std::string_view base, std::string_view walls, std::string_view pieces);
std::string replayLink(std::string_view base, std::string_view recording);
