// The pictures of floors, walls and doors, one per wall code.
#pragma once

#include <cstdint>

#include "screen/viewport.h"

// The picture is chosen by the low 16 bits of the code; mapX matters for code 5 only.
void drawFloorCell(ViewCell cell, int32_t wallCode, int mapX);
