// The play state of one game: the hero's values and the four 32 x 23 layers of the dungeon.
// Layers are indexed [x][y] with x 1..32 (west to east) and y 1..23 (north to south); index 0 is unused.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int mapWidth = 32;
constexpr int mapHeight = 23;

using WallCode = int32_t;   // a square's east and north sides
using PieceCode = int32_t;  // 1 empty floor, 2 the hero, 99 a monster, anything else furniture

constexpr PieceCode emptyFloor = 1;
constexpr PieceCode heroPiece = 2;
constexpr PieceCode monsterPiece = 99;

// The hero comes down the stairs onto this square with these values.
constexpr int16_t heroStartX = 11;
constexpr int16_t heroStartY = 15;
constexpr int16_t startingHitPoints = 10;
constexpr int16_t startingArmor = 2;
constexpr int16_t startingWeapon = 3;
constexpr int32_t startingGold = 100;
// The squares the hero may step onto: far enough from the map's edges that the 7 x 5 viewport
// around him stays on the map.
constexpr int heroWestBound = 4;
constexpr int heroEastBound = mapWidth - 3;
constexpr int heroNorthBound = 3;
constexpr int heroSouthBound = mapHeight - 2;

template <typename T>
using Layer = std::array<std::array<T, mapHeight + 1>, mapWidth + 1>;

// A reveal flag is the text "yes" or "no".
using Flag = std::string_view;

struct GameState {
    int16_t hitPoints = 0;
    int16_t armor = 0;
    int16_t weapon = 0;
    int32_t gold = 0;
    int16_t heroX = 0;
    int16_t heroY = 0;
    Layer<WallCode> WallMap{};
    Layer<PieceCode> PieceMap{};
    Layer<Flag> RevealMap{};
    Layer<int32_t> StepMap{};
    // Kept for the score, read by nothing in play: the fights the hero has won so far.
    int16_t fightsWon = 0;
};

// Adds without the undefined behaviour of signed overflow: the sum wraps as the machine's
// 16- and 32-bit registers do (32767 + 1 is -32768).
constexpr int16_t wrappingAdd(int16_t value, int increment) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(value) + static_cast<uint16_t>(increment)));
}
constexpr int32_t wrappingAdd(int32_t value, int32_t increment) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(increment));
}
