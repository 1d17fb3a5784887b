// The pictures of the hero, the monsters and every share of the furniture.
#pragma once

#include <cstdint>

#include "screen/viewport.h"

// The picture is chosen by the low 16 bits of the code: 1 to 62 and 99 have one, others draw nothing.
void drawPieceCell(ViewCell cell, int32_t pieceCode);
