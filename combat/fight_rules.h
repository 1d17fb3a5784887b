// The dice rules of the fight: what every monster brings and which faces count. The fight plays
// them and the odds weigh them, so both take them from here.
#pragma once

#include <cstdint>

constexpr int dieFaces = 6;
constexpr int attackHitsBelow = 4;      // an attack die hits on 1, 2 or 3
constexpr int monsterDefenceBelow = 2;  // the monster's defence die cancels a hit on a 1
constexpr int heroDefenceBelow = 3;     // the hero's, on a 1 or a 2

constexpr uint16_t monsterAttackDice = 2;
constexpr uint16_t monsterDefenceDice = 1;
constexpr int16_t monsterStartingBody = 5;
