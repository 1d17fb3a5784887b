// The dungeon generator. The hero's bounds are cut again and again into rectangles, some cuts
// leaving a corridor between the halves; each rectangle becomes a room with a purpose (a hall, a
// crypt, a storeroom, ...) or stays rock. Rooms are joined by doors along a spanning tree and a few
// more, so that there are loops; then each room gets its furniture, placed whole and mostly
// against its walls, and the monsters go into rooms the hero cannot see from his start. The result
// is checked with the game's own rules and, if the check refuses it, made again from a seed
// derived from this one. All arithmetic is on fixed-width integers, so a seed is the same bytes on
// every platform.
#include "dungeon/generator.h"
#include "dungeon/generator_tries.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "dungeon/game_state.h"
#include "dungeon/level.h"
#include "dungeon/reach.h"
#include "dungeon/reveal.h"

namespace {

constexpr int fewestMonsters = 4;
constexpr int mostMonsters = 9;
// No monster stands nearer the start than this many of the hero's steps.
constexpr int nearestMonsterSteps = 8;

// --- the generator's own random numbers (splitmix64), never the standard library's ---

struct Dice {
    uint64_t state;
};

uint32_t nextBits(Dice& dice) {
    dice.state += 0x9E3779B97F4A7C15ull;
    uint64_t z = dice.state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// 0 to limit - 1, for a limit of at least 1.
int below(Dice& dice, int limit) {
    return static_cast<int>((uint64_t{nextBits(dice)} * static_cast<uint32_t>(limit)) >> 32);
}
int between(Dice& dice, int low, int high) { return low + below(dice, high - low + 1); }
bool chance(Dice& dice, int percent) { return below(dice, 100) < percent; }

template <typename T>
void shuffle(Dice& dice, std::vector<T>& items) {
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[static_cast<size_t>(below(dice, static_cast<int>(i)))]);
}

// --- furniture: each item's codes row by row from the north, in its lying and standing forms ---

struct Shape {
    int width, height;
    std::array<PieceCode, 6> codes;
};

constexpr Shape markedBoxLying{3, 1, {3, 4, 5}}, markedBoxStanding{1, 3, {6, 7, 8}};
constexpr Shape boxTableLying{3, 2, {9, 10, 11, 12, 13, 14}}, boxTableStanding{2, 3, {15, 16, 17, 18, 19, 20}};
constexpr Shape staircase{2, 2, {21, 22, 23, 24}};
constexpr Shape edgeTableLying{3, 2, {25, 26, 27, 28, 29, 30}}, edgeTableStanding{2, 3, {31, 32, 33, 34, 35, 36}};
constexpr Shape redBlock{1, 2, {37, 38}};
constexpr Shape greyBoxLying{3, 1, {39, 40, 41}}, greyBoxStanding{1, 3, {42, 43, 44}};
constexpr Shape sectionedLying{3, 1, {45, 46, 47}}, sectionedStanding{1, 3, {48, 49, 50}};
constexpr Shape tombLying{3, 2, {51, 52, 53, 54, 55, 56}}, tombStanding{2, 3, {57, 58, 59, 60, 61, 62}};

struct Furniture {
    const Shape* lying;
    const Shape* standing;
};

constexpr Furniture markedBox{&markedBoxLying, &markedBoxStanding};
constexpr Furniture boxTable{&boxTableLying, &boxTableStanding};
constexpr Furniture edgeTable{&edgeTableLying, &edgeTableStanding};
constexpr Furniture block{&redBlock, &redBlock};
constexpr Furniture greyBox{&greyBoxLying, &greyBoxStanding};
constexpr Furniture sectionedBox{&sectionedLying, &sectionedStanding};
constexpr Furniture tomb{&tombLying, &tombStanding};

// Where an item stands in its room: against a wall (lying along a north or south wall, standing
// along a west or east one), or free of the walls, as a feast table or a tomb in a crypt's middle.
enum class Placing { againstWall, free, either };

struct Furnishing {
    const Furniture* kind;
    int fewest, most;
    Placing placing;
};

// --- rooms ---

enum class Purpose { rock, corridor, stairHall, hall, crypt, storeroom, treasury, barracks, workroom, guardRoom, cell };

struct Recipe {
    Purpose purpose;
    int narrowest, shortest;  // the least width and height of a room for it
    int weight;               // how often it is chosen among those that fit
    bool hallFloor;           // open hall floor where no wall stands
    std::vector<Furnishing> furnishings;
};

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> all = {
        {Purpose::hall, 7, 5, 3, true, {{&boxTable, 1, 2, Placing::free}, {&edgeTable, 1, 2, Placing::free}, {&block, 0, 1, Placing::againstWall}}},
        {Purpose::crypt, 5, 4, 3, false, {{&tomb, 2, 4, Placing::either}, {&block, 0, 1, Placing::againstWall}}},
        {Purpose::storeroom, 3, 3, 3, false, {{&greyBox, 1, 3, Placing::againstWall}, {&sectionedBox, 1, 3, Placing::againstWall}}},
        {Purpose::treasury, 3, 3, 2, false, {{&markedBox, 1, 4, Placing::againstWall}}},
        {Purpose::barracks, 4, 3, 2, false, {{&block, 2, 4, Placing::againstWall}, {&greyBox, 0, 1, Placing::againstWall}}},
        {Purpose::workroom, 4, 4, 2, false, {{&boxTable, 1, 2, Placing::againstWall}, {&sectionedBox, 0, 1, Placing::againstWall}}},
        {Purpose::guardRoom, 4, 4, 2, false, {{&edgeTable, 1, 2, Placing::either}, {&greyBox, 0, 1, Placing::againstWall}}},
        {Purpose::cell, 3, 3, 1, false, {{&block, 0, 1, Placing::againstWall}}},
    };
    return all;
}

// The hero's own room holds the staircase he came down (placed first) and a little more.
const Recipe stairHallRecipe{Purpose::stairHall, 3, 3, 0, false,
                             {{&greyBox, 0, 1, Placing::againstWall}, {&sectionedBox, 0, 1, Placing::againstWall}}};

struct Rect {
    int x0, y0, x1, y1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct Room {
    Rect rect;
    Purpose purpose;
    const Recipe* recipe = nullptr;
    int monsters = 0;
};

enum class Side : uint8_t { wall, open, door };

struct Item {
    Rect rect;
    PieceCode firstCode;
};

// The dungeon as it is being made: which room each square is in (-1: rock), the state of each
// square's east and north sides, its piece, and the squares kept free (both sides of a door).
struct Plan {
    std::vector<Room> rooms;
    Layer<int> roomOf{};
    Layer<Side> east{}, north{};
    Layer<PieceCode> pieces{};
    Layer<bool> keptFree{};
    std::vector<Item> items;
    int joins = 0;  // doors and openings between parts, corridors running into each other counted once
    int doors = 0;
};

bool isRoom(const Room& room) { return room.purpose != Purpose::rock && room.purpose != Purpose::corridor; }

// --- cutting the hero's bounds into rooms and corridors ---

void addRoom(Plan& plan, Rect rect, Purpose purpose) {
    const int index = static_cast<int>(plan.rooms.size());
    plan.rooms.push_back({rect, purpose});
    for (int x = rect.x0; x <= rect.x1; ++x) {
        for (int y = rect.y0; y <= rect.y1; ++y) plan.roomOf[x][y] = index;
    }
}

bool holdsStart(Rect rect) { return rect.holds(heroStartX, heroStartY); }

void cut(Plan& plan, Dice& dice, Rect rect, int depth) {
    const int w = rect.width(), h = rect.height();
    const bool canCutX = w >= 7, canCutY = h >= 7;
    const bool roomSized = w <= 9 && h <= 7;
    if ((!canCutX && !canCutY) || (roomSized && chance(dice, 55)) || (depth >= 4 && chance(dice, 40))) {
        addRoom(plan, rect, Purpose::cell);
        return;
    }
    const bool alongX = canCutX && (!canCutY || w * 3 > h * 4 || (w * 4 >= h * 3 && chance(dice, 50)));
    const int length = alongX ? w : h;
    const int first = alongX ? rect.x0 : rect.y0;
    const bool corridor = depth <= 3 && length >= 8 && chance(dice, 45);
    const int last = first + length - 1;
    // Where the cut may fall: halves of three squares at least, and the hero's room four squares
    // across at least (room for the staircase beside him), never a corridor through his start.
    const int start = alongX ? heroStartX : heroStartY;
    std::vector<int> places;
    for (int place = first + 3; place <= last - (corridor ? 3 : 2); ++place) {
        const int startSide = start < place ? place - first : last - (corridor ? place + 1 : place) + 1;
        if (holdsStart(rect) && ((corridor && place == start) || startSide < 4)) continue;
        places.push_back(place);
    }
    if (places.empty()) {
        addRoom(plan, rect, Purpose::cell);
        return;
    }
    const int at = places[static_cast<size_t>(below(dice, static_cast<int>(places.size())))];
    Rect before = rect, strip = rect, after = rect;
    if (alongX) {
        before.x1 = at - 1;
        strip.x0 = strip.x1 = at;
        after.x0 = corridor ? at + 1 : at;
    } else {
        before.y1 = at - 1;
        strip.y0 = strip.y1 = at;
        after.y0 = corridor ? at + 1 : at;
    }
    cut(plan, dice, before, depth + 1);
    if (corridor) addRoom(plan, strip, Purpose::corridor);
    cut(plan, dice, after, depth + 1);
}

// --- purposes ---

const Recipe* recipeFor(Dice& dice, const Room& room, bool hallTaken) {
    std::vector<const Recipe*> fitting;
    int total = 0;
    for (const Recipe& recipe : recipes()) {
        if (recipe.purpose == Purpose::hall && hallTaken) continue;
        if (room.rect.width() < recipe.narrowest || room.rect.height() < recipe.shortest) continue;
        fitting.push_back(&recipe);
        total += recipe.weight;
    }
    int pick = below(dice, total);
    for (const Recipe* recipe : fitting) {
        if (pick < recipe->weight) return recipe;
        pick -= recipe->weight;
    }
    return fitting.back();
}

// Small rooms may stay rock, as long as every other part of the dungeon stays joined.
bool joinedWithout(const Plan& plan, int left);

void choosePurposes(Plan& plan, Dice& dice) {
    bool hallTaken = false;
    for (size_t i = 0; i < plan.rooms.size(); ++i) {
        Room& room = plan.rooms[i];
        if (room.purpose == Purpose::corridor) continue;
        if (holdsStart(room.rect)) {
            room.purpose = Purpose::stairHall;
            room.recipe = &stairHallRecipe;
            continue;
        }
        const int area = room.rect.width() * room.rect.height();
        if (area <= 16 && chance(dice, 35) && joinedWithout(plan, static_cast<int>(i))) {
            room.purpose = Purpose::rock;
            for (int x = room.rect.x0; x <= room.rect.x1; ++x) {
                for (int y = room.rect.y0; y <= room.rect.y1; ++y) plan.roomOf[x][y] = -1;
            }
            continue;
        }
        room.recipe = recipeFor(dice, room, hallTaken);
        room.purpose = room.recipe->purpose;
        hallTaken = hallTaken || room.purpose == Purpose::hall;
    }
}

// --- walls and doors ---

// One place where two parts of the dungeon meet: the east side of (x, y), or its north side.
struct Meeting {
    int x, y;
    bool eastSide;
};

using Meetings = std::map<std::pair<int, int>, std::vector<Meeting>>;

Meetings meetingsOf(const Plan& plan) {
    Meetings meetings;
    for (int y = heroNorthBound; y <= heroSouthBound; ++y) {
        for (int x = heroWestBound; x <= heroEastBound; ++x) {
            const int here = plan.roomOf[x][y];
            if (here < 0) continue;
            const int eastOf = plan.roomOf[x + 1][y], northOf = plan.roomOf[x][y - 1];
            if (eastOf >= 0 && eastOf != here) meetings[{std::min(here, eastOf), std::max(here, eastOf)}].push_back({x, y, true});
            if (northOf >= 0 && northOf != here) meetings[{std::min(here, northOf), std::max(here, northOf)}].push_back({x, y, false});
        }
    }
    return meetings;
}

int findSet(std::vector<int>& sets, int at) {
    while (sets[static_cast<size_t>(at)] != at) {
        sets[static_cast<size_t>(at)] = sets[static_cast<size_t>(sets[static_cast<size_t>(at)])];
        at = sets[static_cast<size_t>(at)];
    }
    return at;
}

bool joinedWithout(const Plan& plan, int left) {
    std::vector<int> sets(plan.rooms.size());
    for (size_t i = 0; i < sets.size(); ++i) sets[i] = static_cast<int>(i);
    for (const auto& [pair, places] : meetingsOf(plan)) {
        if (pair.first != left && pair.second != left) sets[static_cast<size_t>(findSet(sets, pair.first))] = findSet(sets, pair.second);
    }
    int parts = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        const bool counted = static_cast<int>(i) != left && plan.rooms[i].purpose != Purpose::rock;
        if (counted && findSet(sets, static_cast<int>(i)) == static_cast<int>(i)) ++parts;
    }
    return parts == 1;
}

void wallEveryRoom(Plan& plan) {
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            const int here = plan.roomOf[x][y];
            plan.east[x][y] = here >= 0 && x < mapWidth && plan.roomOf[x + 1][y] == here ? Side::open : Side::wall;
            plan.north[x][y] = here >= 0 && y > 1 && plan.roomOf[x][y - 1] == here ? Side::open : Side::wall;
        }
    }
}

Side& sideAt(Plan& plan, const Meeting& place) { return place.eastSide ? plan.east[place.x][place.y] : plan.north[place.x][place.y]; }

// A door is drawn on one side of a square whose other side must be open: an east door (code 8)
// needs an open north side, a north door (code 9) an open east side.
bool doorFits(const Plan& plan, const Meeting& place) {
    return place.eastSide ? plan.north[place.x][place.y] == Side::open : plan.east[place.x][place.y] == Side::open;
}

void keepBothSidesFree(Plan& plan, const Meeting& place) {
    plan.keptFree[place.x][place.y] = true;
    if (place.eastSide) plan.keptFree[place.x + 1][place.y] = true;
    else plan.keptFree[place.x][place.y - 1] = true;
}

// Corridors run into each other openly; a room is entered through a door, now and then through an
// opening in its wall.
void doorsBetween(Plan& plan, Dice& dice, const std::pair<int, int>& pair, std::vector<Meeting> places) {
    const bool bothCorridors = !isRoom(plan.rooms[static_cast<size_t>(pair.first)]) && !isRoom(plan.rooms[static_cast<size_t>(pair.second)]);
    ++plan.joins;
    if (bothCorridors) {
        for (const Meeting& place : places) sideAt(plan, place) = Side::open;
        return;
    }
    const bool bothRooms = isRoom(plan.rooms[static_cast<size_t>(pair.first)]) && isRoom(plan.rooms[static_cast<size_t>(pair.second)]);
    const bool door = bothRooms || chance(dice, 80);
    shuffle(dice, places);
    for (const Meeting& place : places) {
        if (door && !doorFits(plan, place)) continue;
        sideAt(plan, place) = door ? Side::door : Side::open;
        keepBothSidesFree(plan, place);
        plan.doors += door ? 1 : 0;
        return;
    }
    sideAt(plan, places.front()) = Side::open;
    keepBothSidesFree(plan, places.front());
}

// A spanning tree of doors joins every part; one to three more make the loops.
bool joinRooms(Plan& plan, Dice& dice) {
    const Meetings meetings = meetingsOf(plan);
    std::vector<std::pair<int, int>> pairs;
    for (const auto& [pair, places] : meetings) pairs.push_back(pair);
    shuffle(dice, pairs);
    std::vector<int> sets(plan.rooms.size());
    for (size_t i = 0; i < sets.size(); ++i) sets[i] = static_cast<int>(i);
    std::vector<std::pair<int, int>> spare;
    for (const auto& pair : pairs) {
        const int a = findSet(sets, pair.first), b = findSet(sets, pair.second);
        if (a == b) {
            spare.push_back(pair);
            continue;
        }
        sets[static_cast<size_t>(a)] = b;
        doorsBetween(plan, dice, pair, meetings.at(pair));
    }
    const int loops = std::min(static_cast<int>(spare.size()), between(dice, 1, 3));
    for (int i = 0; i < loops; ++i) doorsBetween(plan, dice, spare[static_cast<size_t>(i)], meetings.at(spare[static_cast<size_t>(i)]));
    return loops >= 1;
}

// --- furniture and monsters ---

bool isFree(const Plan& plan, int x, int y) { return plan.pieces[x][y] == emptyFloor; }

// Within its room every free square stays joined to every other, and every item and monster keeps
// a free square beside it: nothing cuts the room in two or hides behind furniture.
bool roomStaysOpen(const Plan& plan, int room) {
    const Rect rect = plan.rooms[static_cast<size_t>(room)].rect;
    Layer<bool> reached{};
    std::vector<std::pair<int, int>> todo;
    int free = 0;
    for (int x = rect.x0; x <= rect.x1; ++x) {
        for (int y = rect.y0; y <= rect.y1; ++y) {
            if (!isFree(plan, x, y)) continue;
            ++free;
            if (todo.empty()) todo.push_back({x, y}), reached[x][y] = true;
        }
    }
    for (size_t at = 0; at < todo.size(); ++at) {
        for (const Step step : steps) {
            const int nx = todo[at].first + step.dx, ny = todo[at].second + step.dy;
            if (!rect.holds(nx, ny) || reached[nx][ny] || !isFree(plan, nx, ny)) continue;
            reached[nx][ny] = true;
            todo.push_back({nx, ny});
        }
    }
    if (static_cast<int>(todo.size()) != free) return false;
    for (int x = rect.x0; x <= rect.x1; ++x) {
        for (int y = rect.y0; y <= rect.y1; ++y) {
            if (isFree(plan, x, y)) continue;
            bool beside = false;
            for (const Step step : steps) beside = beside || (rect.holds(x + step.dx, y + step.dy) && reached[x + step.dx][y + step.dy]);
            if (!beside) return false;
        }
    }
    return true;
}

bool canStand(const Plan& plan, Rect rect) {
    for (int x = rect.x0; x <= rect.x1; ++x) {
        for (int y = rect.y0; y <= rect.y1; ++y) {
            if (!isFree(plan, x, y) || plan.keptFree[x][y] || (x == heroStartX && y == heroStartY)) return false;
        }
    }
    return true;
}

void putShape(Plan& plan, const Shape& shape, int x0, int y0) {
    for (int row = 0; row < shape.height; ++row) {
        for (int col = 0; col < shape.width; ++col) plan.pieces[x0 + col][y0 + row] = shape.codes[static_cast<size_t>(row * shape.width + col)];
    }
}

// Tries the shape there; keeps it when the room stays open.
bool tryShape(Plan& plan, int room, const Shape& shape, int x0, int y0) {
    const Rect rect{x0, y0, x0 + shape.width - 1, y0 + shape.height - 1};
    if (!plan.rooms[static_cast<size_t>(room)].rect.holds(rect.x0, rect.y0) || !plan.rooms[static_cast<size_t>(room)].rect.holds(rect.x1, rect.y1)) return false;
    if (!canStand(plan, rect)) return false;
    putShape(plan, shape, x0, y0);
    if (roomStaysOpen(plan, room)) {
        plan.items.push_back({rect, shape.codes[0]});
        return true;
    }
    for (int x = rect.x0; x <= rect.x1; ++x) {
        for (int y = rect.y0; y <= rect.y1; ++y) plan.pieces[x][y] = emptyFloor;
    }
    return false;
}

bool placeAgainstWall(Plan& plan, Dice& dice, int room, const Furniture& kind) {
    const Rect r = plan.rooms[static_cast<size_t>(room)].rect;
    const int wall = below(dice, 4);  // north, south, west, east
    const Shape& shape = wall < 2 ? *kind.lying : *kind.standing;
    if (shape.width > r.width() || shape.height > r.height()) return false;
    const int x = wall == 2 ? r.x0 : wall == 3 ? r.x1 - shape.width + 1 : between(dice, r.x0, r.x1 - shape.width + 1);
    const int y = wall == 0 ? r.y0 : wall == 1 ? r.y1 - shape.height + 1 : between(dice, r.y0, r.y1 - shape.height + 1);
    return tryShape(plan, room, shape, x, y);
}

bool placeFree(Plan& plan, Dice& dice, int room, const Furniture& kind) {
    const Rect r = plan.rooms[static_cast<size_t>(room)].rect;
    const Shape& shape = r.width() >= r.height() ? *kind.lying : *kind.standing;
    if (shape.width + 2 > r.width() || shape.height + 2 > r.height()) return false;
    // One throw after the other, never two in one call's arguments, whose order each compiler
    // chooses for itself: the row first, as the dungeons were first made.
    const int y = between(dice, r.y0 + 1, r.y1 - shape.height);
    const int x = between(dice, r.x0 + 1, r.x1 - shape.width);
    return tryShape(plan, room, shape, x, y);
}

bool placeItem(Plan& plan, Dice& dice, int room, const Furnishing& furnishing) {
    for (int attempt = 0; attempt < 12; ++attempt) {
        const bool free = furnishing.placing == Placing::free || (furnishing.placing == Placing::either && chance(dice, 50));
        if (free ? placeFree(plan, dice, room, *furnishing.kind) : placeAgainstWall(plan, dice, room, *furnishing.kind)) return true;
    }
    return false;
}

// The staircase he came down stands within two squares of his start: against a wall of his room
// where there is one that near, else in the open.
bool placeStaircase(Plan& plan, Dice& dice, int room) {
    const Rect r = plan.rooms[static_cast<size_t>(room)].rect;
    for (const bool againstWall : {true, false}) {
        std::vector<std::pair<int, int>> places;
        for (int x = heroStartX - 3; x <= heroStartX + 2; ++x) {
            for (int y = heroStartY - 3; y <= heroStartY + 2; ++y) {
                const bool touches = x == r.x0 || x + 1 == r.x1 || y == r.y0 || y + 1 == r.y1;
                if (touches == againstWall) places.push_back({x, y});
            }
        }
        shuffle(dice, places);
        for (const auto& [x, y] : places) {
            if (tryShape(plan, room, staircase, x, y)) return true;
        }
    }
    return false;
}

void furnish(Plan& plan, Dice& dice) {
    for (size_t i = 0; i < plan.rooms.size(); ++i) {
        const Room& room = plan.rooms[i];
        if (room.recipe == nullptr) continue;
        for (const Furnishing& furnishing : room.recipe->furnishings) {
            const int count = between(dice, furnishing.fewest, furnishing.most);
            for (int n = 0; n < count; ++n) placeItem(plan, dice, static_cast<int>(i), furnishing);
        }
    }
}

// The squares the hero sees from his start before he takes a step.
Layer<bool> seenFromStart(const GameState& level);

// As many monsters as the seed asks, each in a room (never his own), none in sight of his start
// and none within a few steps of it.
bool placeMonsters(Plan& plan, Dice& dice, const GameState& furnished, int count) {
    const Layer<bool> seen = seenFromStart(furnished);
    const Layer<int> walk = walkFromStart(furnished);
    std::vector<int> rooms;
    for (size_t i = 0; i < plan.rooms.size(); ++i) {
        if (plan.rooms[i].recipe != nullptr && plan.rooms[i].purpose != Purpose::stairHall) rooms.push_back(static_cast<int>(i));
    }
    if (rooms.empty()) return false;
    for (int placed = 0; placed < count; ++placed) {
        bool done = false;
        for (int attempt = 0; attempt < 40 && !done; ++attempt) {
            Room& room = plan.rooms[static_cast<size_t>(rooms[static_cast<size_t>(below(dice, static_cast<int>(rooms.size())))])];
            const int roomIndex = static_cast<int>(&room - plan.rooms.data());
            if (room.monsters * 10 >= room.rect.width() * room.rect.height()) continue;
            const int x = between(dice, room.rect.x0, room.rect.x1), y = between(dice, room.rect.y0, room.rect.y1);
            if (seen[x][y] || walk[x][y] < nearestMonsterSteps || !canStand(plan, {x, y, x, y})) continue;
            plan.pieces[x][y] = monsterPiece;
            done = roomStaysOpen(plan, roomIndex);
            if (!done) plan.pieces[x][y] = emptyFloor;
            else ++room.monsters;
        }
        if (!done) return false;
    }
    return true;
}

// --- the level files ---

WallCode wallCode(const Plan& plan, int x, int y) {
    const Side east = plan.east[x][y], north = plan.north[x][y];
    if (east == Side::wall) return north == Side::wall ? 4 : 2;
    if (north == Side::wall) return 3;
    if (east == Side::door) return 8;
    if (north == Side::door) return 9;
    const int room = plan.roomOf[x][y];
    // Hall floor blanks the square's frame lines, the west one too: only where no wall stands west.
    const bool hall = room >= 0 && plan.rooms[static_cast<size_t>(room)].recipe != nullptr &&
                      plan.rooms[static_cast<size_t>(room)].recipe->hallFloor;
    return hall && plan.roomOf[x - 1][y] == room && plan.east[x - 1][y] == Side::open ? 5 : 1;
}

GameState levelOf(const Plan& plan) {
    GameState level;
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            level.WallMap[x][y] = plan.roomOf[x][y] >= 0 ? wallCode(plan, x, y) : 4;
            level.PieceMap[x][y] = plan.pieces[x][y];
            level.RevealMap[x][y] = "no";
        }
    }
    return level;
}

std::string fileOf(const Layer<int32_t>& layer) {
    std::string text;
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) text += std::to_string(layer[x][y]) + " ";
        text += "0\r\n";
    }
    return text;
}

// Reads a file back by the game's reader's rules: per line 32 codes and one ignored number, the
// numbers parted by blanks, the line ended by a carriage return and a line feed.
bool readBack(const std::string& text, Layer<int32_t>& layer) {
    size_t at = 0;
    for (int y = 1; y <= mapHeight; ++y) {
        for (int n = 1; n <= mapWidth + 1; ++n) {
            while (at < text.size() && text[at] == ' ') ++at;
            int32_t value = 0;
            const size_t start = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
            if (at == start) return false;
            if (n <= mapWidth) layer[n][y] = value;
        }
        if (text.compare(at, 2, "\r\n") != 0) return false;
        at += 2;
    }
    return at == text.size();
}

// --- the check, with the game's own rules ---

Layer<bool> seenFromStart(const GameState& level) {
    GameState look = level;
    look.heroX = heroStartX;
    look.heroY = heroStartY;
    revealAround(look);
    Layer<bool> seen{};
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) seen[x][y] = look.RevealMap[x][y] == "yes";
    }
    return seen;
}

// Every square the hero's sight reaches from some square he can walk to.
Layer<bool> seenFromAnywhere(GameState look, const Layer<int>& walk) {
    Layer<bool> seen{};
    for (int x = heroWestBound; x <= heroEastBound; ++x) {
        for (int y = heroNorthBound; y <= heroSouthBound; ++y) {
            if (walk[x][y] < 0) continue;
            for (int sx = x - 3; sx <= x + 3; ++sx) {
                for (int sy = y - 2; sy <= y + 2; ++sy) look.RevealMap[sx][sy] = "no";
            }
            look.heroX = static_cast<int16_t>(x);
            look.heroY = static_cast<int16_t>(y);
            revealAround(look);
            for (int sx = x - 3; sx <= x + 3; ++sx) {
                for (int sy = y - 2; sy <= y + 2; ++sy) seen[sx][sy] = seen[sx][sy] || look.RevealMap[sx][sy] == "yes";
            }
        }
    }
    return seen;
}

bool doorsAndBoundsHold(const GameState& level, const Layer<int>& walk) {
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            const WallCode code = level.WallMap[x][y];
            if (code == 8 && !(walkable(walk, x, y) && walkable(walk, x + 1, y))) return false;
            if (code == 9 && !(walkable(walk, x, y) && walkable(walk, x, y - 1))) return false;
            if (code == 5 && x != 30 && !eastOpenForSight(level.WallMap[x - 1][y])) return false;
            if (walk[x][y] < 0) continue;
            for (const Step step : steps) {
                const int nx = x + step.dx, ny = y + step.dy;
                if (!inHeroBounds(nx, ny) && sideOpenForMove(level, x, y, step)) return false;
            }
        }
    }
    return true;
}

bool piecesHold(const Plan& plan, const GameState& level, const Layer<int>& walk, const Layer<bool>& seen) {
    for (const Item& item : plan.items) {
        bool reachable = false;
        for (int x = item.rect.x0; x <= item.rect.x1; ++x) {
            for (int y = item.rect.y0; y <= item.rect.y1; ++y) {
                reachable = reachable || nextToWalkable(level, walk, x, y);
                if (!seen[x][y]) return false;
            }
        }
        if (!reachable) return false;
    }
    const Layer<bool> fromStart = seenFromStart(level);
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (level.PieceMap[x][y] != monsterPiece) continue;
            if (!nextToWalkable(level, walk, x, y) || !seen[x][y] || fromStart[x][y]) return false;
        }
    }
    return true;
}

bool levelHolds(const Plan& plan, const GeneratedLevel& files, int monsters) {
    GameState level;
    if (!readBack(files.walls, level.WallMap) || !readBack(files.pieces, level.PieceMap)) return false;
    for (auto& column : level.RevealMap) column.fill("no");
    if (level.PieceMap[heroStartX][heroStartY] != emptyFloor) return false;
    const Layer<int> walk = walkFromStart(level);
    if (!doorsAndBoundsHold(level, walk)) return false;
    if (!piecesHold(plan, level, walk, seenFromAnywhere(level, walk))) return false;
    return monstersWithinReach(level) == monsters;
}

// --- one try ---

// The kinds of furniture, a lying and a standing one of a kind counted once: each item by the
// first code of its north-west share.
int furnitureKinds(const Plan& plan) {
    constexpr std::array<std::array<PieceCode, 2>, 8> kinds = {
        {{3, 6}, {9, 15}, {21, 21}, {25, 31}, {37, 37}, {39, 42}, {45, 48}, {51, 57}}};
    int count = 0;
    for (const auto& kind : kinds) {
        bool used = false;
        for (const Item& item : plan.items) used = used || item.firstCode == kind[0] || item.firstCode == kind[1];
        count += used ? 1 : 0;
    }
    return count;
}

DungeonFigures figuresOf(const Plan& plan, int monsters) {
    DungeonFigures figures;
    int parts = 0;
    for (const Room& room : plan.rooms) {
        figures.rooms += isRoom(room) ? 1 : 0;
        figures.corridors += room.purpose == Purpose::corridor ? 1 : 0;
        parts += room.purpose != Purpose::rock ? 1 : 0;
    }
    figures.doors = plan.doors;
    figures.loops = plan.joins - (parts - 1);
    figures.furnitureKinds = furnitureKinds(plan);
    figures.monsters = monsters;
    return figures;
}

bool makeLevel(Dice& dice, GeneratedLevel& files, DungeonFigures& figures) {
    Plan plan;
    for (auto& column : plan.roomOf) column.fill(-1);
    for (auto& column : plan.pieces) column.fill(emptyFloor);
    const int monsters = between(dice, fewestMonsters, mostMonsters);
    cut(plan, dice, {heroWestBound, heroNorthBound, heroEastBound, heroSouthBound}, 0);
    choosePurposes(plan, dice);
    wallEveryRoom(plan);
    if (!joinRooms(plan, dice)) return false;
    const int start = plan.roomOf[heroStartX][heroStartY];
    if (!placeStaircase(plan, dice, start)) return false;
    furnish(plan, dice);
    if (!placeMonsters(plan, dice, levelOf(plan), monsters)) return false;
    const GameState level = levelOf(plan);
    files.walls = fileOf(level.WallMap);
    files.pieces = fileOf(level.PieceMap);
    figures = figuresOf(plan, monsters);
    return levelHolds(plan, files, monsters);
}

}  // namespace

bool generateLevelTry(uint32_t seed, int attempt, GeneratedLevel& level, DungeonFigures& figures) {
    Dice dice{(static_cast<uint64_t>(attempt) << 32) | seed};
    GeneratedLevel made;
    if (!makeLevel(dice, made, figures)) return false;
    level = std::move(made);
    return true;
}

bool generateLevel(uint32_t seed, GeneratedLevel& level, std::string& problem) {
    DungeonFigures figures;
    return generateLevel(seed, level, figures, problem);
}

bool generateLevel(uint32_t seed, GeneratedLevel& level, DungeonFigures& figures, std::string& problem) {
    for (int attempt = 0; attempt < generatorTries; ++attempt) {
        if (generateLevelTry(seed, attempt, level, figures)) return true;
    }
    problem = "no dungeon could be made from the seed " + std::to_string(seed);
    return false;
}

uint32_t dailySeed(int year, int month, int day) {
    return static_cast<uint32_t>(year) * 10000u + static_cast<uint32_t>(month) * 100u + static_cast<uint32_t>(day);
}
