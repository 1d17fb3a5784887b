#include "combat/fight.h"

void fight(int16_t&, int16_t&, int16_t&, int16_t&, int32_t&) {}
