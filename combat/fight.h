// The dice fight between the hero and one monster, narrated on the whole screen.
#pragma once

#include <cstdint>

void fight(int16_t& hitPoints, int16_t& running, int16_t& armor, int16_t& weapon, int32_t& gold);
