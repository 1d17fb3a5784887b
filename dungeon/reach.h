// Where the hero can walk from his start by the rules of his moves, and which monsters he can walk
// up to: what the level check reports and what the odds of a dungeon count.
#pragma once

#include "dungeon/game_state.h"

// A step to a neighbouring square.
struct Step {
    int dx, dy;
};
inline constexpr Step steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

bool onMap(int x, int y);
bool inHeroBounds(int x, int y);
// Whether the side a step from (x, y) crosses lets the hero through.
bool sideOpenForMove(const GameState& level, int x, int y, Step step);

// The hero's steps from his start to every square he can walk to by the game's move rules, or -1.
Layer<int> walkFromStart(const GameState& level);
bool walkable(const Layer<int>& walk, int x, int y);
// A square the hero can stand beside, with the side between them open for moving.
bool nextToWalkable(const GameState& level, const Layer<int>& walk, int x, int y);
// The monsters he can walk up to, and so must fight before he has seen the whole dungeon.
int monstersWithinReach(const GameState& level);
