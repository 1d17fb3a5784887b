// Dungeons without end: a pair of level files made from a seed, the same bytes on every platform,
// and the seed of the day that everyone plays.
#pragma once

#include <cstdint>
#include <string>

// The two level files' bytes, as walls1.dat and pieces1.dat hold them (23 lines of 33 numbers,
// each line ended by a carriage return and a line feed).
struct GeneratedLevel {
    std::string walls;
    std::string pieces;
};

// What a dungeon made holds: how varied the dungeons are, and the monsters the hero can reach.
struct DungeonFigures {
    int rooms = 0;           // rooms with walls all round, the hero's own among them
    int corridors = 0;       // passages one square wide between rooms
    int doors = 0;
    int loops = 0;           // ways round: joins beyond the fewest that reach every part
    int furnitureKinds = 0;  // kinds of furniture, lying and standing counted as one, the staircase too
    int monsters = 0;        // monsters within the hero's reach from his start
};

// Makes the dungeon of this seed, checked with the game's own rules (the hero's reach, his line of
// sight). False, with one line in problem, when no dungeon the check takes could be made from it.
bool generateLevel(uint32_t seed, GeneratedLevel& level, std::string& problem);
// The same, with the figures of the dungeon made.
bool generateLevel(uint32_t seed, GeneratedLevel& level, DungeonFigures& figures, std::string& problem);

// The seed of a day's dungeon: the date as the number YYYYMMDD (20261225 for 25 December 2026).
uint32_t dailySeed(int year, int month, int day);

