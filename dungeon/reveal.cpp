// The hero's line of sight: which squares of the 7 x 5 window around him he sees this turn.
// Sight spreads outward from the hero one square at a time and stops at walls and doors.
#include "dungeon/reveal.h"

#include "dungeon/level.h"

namespace {

// Squares are given relative to the hero: dx grows to the east, dy to the south.
// Sight reads only the low 8 bits of a wall code, so 258 closes the east side as 2 does.
WallCode lowByte(const GameState& s, int dx, int dy) { return s.WallMap[s.heroX + dx][s.heroY + dy] & 0xFF; }

bool N(const GameState& s, int dx, int dy) { return northOpenForSight(lowByte(s, dx, dy)); }
bool E(const GameState& s, int dx, int dy) { return eastOpenForSight(lowByte(s, dx, dy)); }
// A square seen in an earlier turn, or walked into by a monster, passes sight on like one seen now.
bool R(const GameState& s, int dx, int dy) { return s.RevealMap[s.heroX + dx][s.heroY + dy] == "yes"; }

// Only ever sets a flag: what the hero has seen stays seen.
void reveal(GameState& s, int dx, int dy, bool seen) {
    if (seen) s.RevealMap[s.heroX + dx][s.heroY + dy] = "yes";
}

}  // namespace

// Every flag a rule reads belongs to a square settled by an earlier line, so the order matters.
// The hero's own square is neither read nor written.
void revealAround(GameState& s) {
    // The four squares beside the hero, across the side they share with him.
    reveal(s, 0, -1, N(s, 0, 0));
    reveal(s, -1, 0, E(s, -1, 0));
    reveal(s, 1, 0, E(s, 0, 0));
    reveal(s, 0, 1, N(s, 0, 1));
    // The four diagonal squares: along either way round the corner, from the walls alone.
    reveal(s, -1, -1, (N(s, 0, 0) && E(s, -1, -1)) || (E(s, -1, 0) && N(s, -1, 0)));
    reveal(s, -1, 1, (N(s, 0, 1) && E(s, -1, 1)) || (E(s, -1, 0) && N(s, -1, 1)));
    reveal(s, 1, -1, (N(s, 0, 0) && E(s, 0, -1)) || (E(s, 0, 0) && N(s, 1, 0)));
    reveal(s, 1, 1, (N(s, 0, 1) && E(s, 0, 1)) || (E(s, 0, 0) && N(s, 1, 1)));
    // Every other square: from a seen neighbour one step nearer the hero, across an open side.
    reveal(s, 0, -2, R(s, 0, -1) && N(s, 0, -1));
    reveal(s, 0, 2, R(s, 0, 1) && N(s, 0, 2));
    reveal(s, 2, 0, R(s, 1, 0) && E(s, 1, 0));
    reveal(s, -2, 0, R(s, -1, 0) && E(s, -2, 0));
    reveal(s, 2, 1, (R(s, 2, 0) && N(s, 2, 1)) || (R(s, 1, 1) && E(s, 1, 1)));
    reveal(s, 2, -1, (R(s, 2, 0) && N(s, 2, 0)) || (R(s, 1, -1) && E(s, 1, -1)));
    reveal(s, 1, -2, (R(s, 1, -1) && N(s, 1, -1)) || (R(s, 0, -2) && E(s, 0, -2)));
    reveal(s, 2, -2, (R(s, 2, -1) && N(s, 2, -1)) || (R(s, 1, -2) && E(s, 1, -2)));
    reveal(s, -1, 2, (R(s, -1, 1) && N(s, -1, 2)) || (R(s, 0, 2) && E(s, -1, 2)));
    reveal(s, 1, 2, (R(s, 1, 1) && N(s, 1, 2)) || (R(s, 0, 2) && E(s, 0, 2)));
    reveal(s, 2, 2, (R(s, 2, 1) && N(s, 2, 2)) || (R(s, 1, 2) && E(s, 1, 2)));
    reveal(s, 3, 0, R(s, 2, 0) && E(s, 2, 0));
    reveal(s, 3, -1, (R(s, 3, 0) && N(s, 3, 0)) || (R(s, 2, -1) && E(s, 2, -1)));
    reveal(s, 3, -2, (R(s, 3, -1) && N(s, 3, -1)) || (R(s, 2, -2) && E(s, 2, -2)));
    reveal(s, 3, 1, (R(s, 3, 0) && N(s, 3, 1)) || (R(s, 2, 1) && E(s, 2, 1)));
    reveal(s, 3, 2, (R(s, 3, 1) && N(s, 3, 2)) || (R(s, 2, 2) && E(s, 2, 2)));
    reveal(s, -1, -2, (R(s, -1, -1) && N(s, -1, -1)) || (R(s, 0, -2) && E(s, -1, -2)));
    reveal(s, -2, -1, (R(s, -2, 0) && N(s, -2, 0)) || (R(s, -1, -1) && E(s, -2, -1)));
    reveal(s, -2, -2, (R(s, -2, -1) && N(s, -2, -1)) || (R(s, -1, -2) && E(s, -2, -2)));
    reveal(s, -2, 1, (R(s, -2, 0) && N(s, -2, 1)) || (R(s, -1, 1) && E(s, -2, 1)));
    reveal(s, -2, 2, (R(s, -2, 1) && N(s, -2, 2)) || (R(s, -1, 2) && E(s, -2, 2)));
    reveal(s, -3, 0, R(s, -2, 0) && E(s, -3, 0));
    reveal(s, -3, -1, (R(s, -3, 0) && N(s, -3, 0)) || (R(s, -2, -1) && E(s, -3, -1)));
    reveal(s, -3, -2, (R(s, -3, -1) && N(s, -3, -1)) || (R(s, -2, -2) && E(s, -3, -2)));
    reveal(s, -3, 1, (R(s, -3, 0) && N(s, -3, 1)) || (R(s, -2, 1) && E(s, -3, 1)));
    reveal(s, -3, 2, (R(s, -3, 1) && N(s, -3, 2)) || (R(s, -2, 2) && E(s, -3, 2)));
}
