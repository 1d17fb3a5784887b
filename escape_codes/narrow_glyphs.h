// The narrow stand-ins: what a terminal shows in place of a code-page-437 glyph it cannot show in
// one cell, because it draws glyphs of East Asian ambiguous width two cells wide or because it
// does not speak UTF-8. Each stand-in is one printable ASCII byte of the same meaning (line
// drawing as "-", "|", "=" and "+", shades and half blocks as the nearest character), so the
// 80 x 25 layout holds in any terminal.
#pragma once

#include <cstdint>

// The stand-in of a code: the code itself for printable ASCII.
char narrowStandIn(uint8_t code);
// The full block has no stand-in glyph: it is a blank in reverse video, filled with its colour.
constexpr uint8_t fullBlockCode = 219;
// Whether Unicode gives the glyph of the code East Asian ambiguous width.
bool ambiguousWidth(uint8_t code);
