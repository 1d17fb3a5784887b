// The hero's chances in fights one after another, weighed exactly from the fight's dice rules:
// no fight is played, every way the dice can fall counts with its own chance.
#pragma once

#include <string>
#include <vector>

// The chances that a hero of these values (at least 1 hit point) is still alive after 1, 2, ...
// `fights` fights in a row, each against a fresh monster, with no healing between them.
std::vector<double> survivalChances(int hitPoints, int armor, int weapon, int fights);
// A chance as the level maker and the dungeon list print it, to a tenth of a percent: "95.1%".
std::string percentOf(double chance);
// One line of the level maker's odds: "3 fights: 95.1%".
std::string survivalLine(int fights, double chance);
