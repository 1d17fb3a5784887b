// The fixed play screen: the empty viewport grid with its shade, the status column and the hero.
#pragma once

#include <cstdint>

// Called right after clearScreen; leaves colour 15 in force and the cursor at column 1 of row 13.
void drawStatusPanel(int16_t hitPoints, int16_t armor, int16_t weapon, int32_t gold);
