// The links that open a level or a recording in the game's page: the files' bytes compressed with
// raw deflate and written in base64url, in the page address's fragment.
//
//     BASE#level=WALLS.PIECES   walls1.dat and pieces1.dat, each compressed on its own
//     BASE#replay=RECORDING     a .vrr file
#pragma once

#include <string>
#include <string_view>

// The bytes as one raw deflate stream (RFC 1951): fixed Huffman codes over matches found in the
// last 32 KiB.
std::string rawDeflate(std::string_view bytes);
// RFC 4648's URL- and file-safe alphabet, without padding.
std::string base64url(std::string_view bytes);

std::string levelLink(std::string_view base, std::string_view walls, std::string_view pieces);
std::string replayLink(std::string_view base, std::string_view recording);
