// The dungeon of a seed written out as its two level files, for the page's game and its editor
// alike: the generator's very bytes, so that a seed played in the page is the dungeon played in
// the terminal.
#pragma once

#include <cstdint>
#include <string>

// Writes walls1.dat and pieces1.dat of the seed's dungeon into this folder, which must be there,
// and tells how many monsters the hero can reach in it. Empty when they are written; else one line
// saying why not.
std::string writeGeneratedFiles(uint32_t seed, const std::string& folder, int& monstersInReach);
