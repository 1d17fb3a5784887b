// The narrow stand-ins in one table, laid out as code page 437 is, sixteen codes a line: the
// glyphs in the comment above, their stand-ins below.
#include "escape_codes/narrow_glyphs.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view standIns =
    //   ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
        " @@v+&^*#o0mfdd*"
    //  ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
        "><|!PS=|^v><L-^v"
    //   !"#$%&'()*+,-./
        " !\"#$%&'()*+,-./"
    //  0123456789:;<=>?
        "0123456789:;<=>?"
    //  @ABCDEFGHIJKLMNO
        "@ABCDEFGHIJKLMNO"
    //  PQRSTUVWXYZ[\]^_
        "PQRSTUVWXYZ[\\]^_"
    //  `abcdefghijklmno
        "`abcdefghijklmno"
    //  pqrstuvwxyz{|}~⌂
        "pqrstuvwxyz{|}~^"
    //  ÇüéâäàåçêëèïîìÄÅ
        "CueaaaaceeeiiiAA"
    //  ÉæÆôöòûùÿÖÜ¢£¥₧ƒ
        "EaAooouuyOUcLYPf"
    //  áíóúñÑªº¿⌐¬½¼¡«»
        "aiounNao?--//!<>"
    //  ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
        ":%#|++++++|+++++"
    //  └┴┬├─┼╞╟╚╔╩╦╠═╬╧
        "++++-++++++++=++"
    //  ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
        "+++++++++++ _[]\""
    //  αßΓπΣσµτΦΘΩδ∞φε∩
        "aBGnEoutFOOd8fen"
    //  ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ and the no-break space
        "=+><()/~o..vn2# ";

static_assert(standIns.size() == 256, "one stand-in for every code");

// The codes whose glyphs Unicode gives East Asian ambiguous width: box drawing, shades and
// blocks, Greek and most accented letters, arrows, card suits and some signs.
constexpr std::array<std::pair<uint8_t, uint8_t>, 23> ambiguousWidthCodes = {{
    {3, 3}, {5, 7}, {9, 9}, {11, 13}, {18, 18}, {20, 21}, {24, 31}, {129, 130}, {133, 133},
    {136, 136}, {138, 138}, {141, 141}, {145, 146}, {149, 149}, {151, 151}, {160, 163}, {166, 168},
    {171, 173}, {177, 221}, {223, 229}, {231, 243}, {246, 248}, {250, 254}}};

}  // namespace

char narrowStandIn(uint8_t code) { return standIns[code]; }

bool ambiguousWidth(uint8_t code) {
    return std::any_of(ambiguousWidthCodes.begin(), ambiguousWidthCodes.end(),
                       [code](const auto& range) { return code >= range.first && code <= range.second; });
}
