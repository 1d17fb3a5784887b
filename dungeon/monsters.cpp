#include "dungeon/monsters.h"

void moveMonsters(GameState&, int16_t&) {}
