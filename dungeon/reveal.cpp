#include "dungeon/reveal.h"

void revealAround(GameState&) {}
