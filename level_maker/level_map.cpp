// The whole 32 x 23 map of a level as an SVG picture: walls as lines, doors in brown, each piece of
// furniture as one labelled shape, the monsters and the hero's start square.
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "level_maker/level_map.h"

#include "dungeon/level.h"
#include "level_maker/level_check.h"

namespace {

// Builds the picture as one growing string of SVG elements. The walk from the hero's start comes
// first, and its floor layer decides which squares are painted light and which sides are worth
// drawing. The drawing steps then append to a shared Svg in painting order, since a later element
// covers an earlier one. Map squares count from 1 and become pixels through px; the figures take
// pixel centres instead, so the legend can reuse them.
constexpr int squarePx = 32;
constexpr int marginPx = 24;  // room for the coordinates
// 32 squares of 32 pixels make 1024; with a margin on both sides the picture is 1072 wide.
constexpr int mapPx = squarePx * mapWidth;
constexpr int legendPx = 96;

// The picture's text, written as a stream is, with no stream beneath: the dungeon editor's module
// would carry the streams' locales for it.
struct Svg {
    std::string text;
    Svg& operator<<(std::string_view part) {
        text += part;
        return *this;
    }
    // A char or another small integer passed here is promoted to int and written as decimal
    // digits, not as a character.
    Svg& operator<<(int number) {
        text += std::to_string(number);
        return *this;
    }
};

// The floor: every square within the hero's bounds that he could walk to from his start if no
// piece stood in his way.
Layer<bool> floorSquares(const GameState& state) {
    Layer<bool> floor{};
    std::queue<std::pair<int, int>> todo;
    // The bounds are tested before the floor layer is read, so a square outside them is never
    // looked up. Marking a square when it is queued, not when it is taken out, keeps it from being
    // queued twice.
    auto visit = [&](int x, int y, bool open) {
        if (!open || !inHeroBounds(x, y) || floor[x][y]) return;
        floor[x][y] = true;
        todo.push({x, y});
    };
    // The start has no side to cross, so it counts as open. If it lay outside the bounds nothing
    // would be queued and the whole map would stay dark.
    visit(heroStartX, heroStartY, true);
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop();
        // A square's code tells of its own east and north sides only. Going west therefore asks
        // the western neighbour's code, and going south the southern neighbour's. These codes are
        // read before visit tests the bounds, so x - 1 and y + 1 must be valid indices for a
        // square within them.
        visit(x + 1, y, eastOpenForMove(state.WallMap[x][y]));
        visit(x - 1, y, eastOpenForMove(state.WallMap[x - 1][y]));
        visit(x, y - 1, northOpenForMove(state.WallMap[x][y]));
        visit(x, y + 1, northOpenForMove(state.WallMap[x][y + 1]));
    }
    return floor;
}

// The west or north edge of a square, for either axis: square 1 begins at 24, square 2 at 56. One
// past the last square gives the map's far edge, px(33) = 1048, which drawWalls relies on.
int px(int mapCoordinate) { return marginPx + (mapCoordinate - 1) * squarePx; }

void drawSquares(Svg& svg, const GameState& state, const Layer<bool>& floor) {
    // The rock is one dark rectangle under the whole map; squares that are not floor are simply
    // left uncovered.
    svg << "<rect x='" << marginPx << "' y='" << marginPx << "' width='" << mapPx << "' height='"
        << squarePx * mapHeight << "' fill='#3b3b3b'/>\n";
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            if (!floor[x][y]) continue;
            // Open hall floor (code 5) is drawn without the tile lines, as the game draws it.
            const bool hall = state.WallMap[x][y] == 5;
            svg << "<rect x='" << px(x) << "' y='" << px(y) << "' width='" << squarePx << "' height='" << squarePx
                << "' fill='" << (hall ? "#e4dccb" : "#efe8da") << "'" << (hall ? "" : " stroke='#d3c9b5'") << "/>\n";
        }
    }
}

// A side that stops the hero is a wall; a door lets him through and stops only his sight.
void drawSide(Svg& svg, int x1, int y1, int x2, int y2, WallCode code, bool isEast) {
    // The same code means different things on the two sides, so the caller says which side it is
    // asking about.
    const bool closes = isEast ? !eastOpenForMove(code) : !northOpenForMove(code);
    // A door is 8 on an east side and 9 on a north side. It does not close the side, so without
    // this test it would be skipped as open.
    const bool door = code == (isEast ? 8 : 9);
    if (!closes && !door) return;
    // Square caps lengthen a line by half its width at each end, so walls that meet at a corner
    // leave no notch.
    svg << "<line x1='" << x1 << "' y1='" << y1 << "' x2='" << x2 << "' y2='" << y2 << "' stroke-linecap='square' "
        << (door ? "stroke='#8b4a17' stroke-width='6'/>\n" : "stroke='#202020' stroke-width='4'/>\n");
}

// The side between two squares is shown where either of them is floor.
void drawWalls(Svg& svg, const GameState& state, const Layer<bool>& floor) {
    // The loops below ask about x + 1 and y - 1, which leave the map at its edges; onMap answers
    // first and keeps the layer from being read there.
    auto isFloor = [&](int x, int y) { return onMap(x, y) && floor[x][y]; };
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            const WallCode code = state.WallMap[x][y];
            // For square (1, 1) the east side runs down x = 56 from y = 24 to 56, and the north
            // side along y = 24 from x = 24 to 56. West and south sides come from the neighbours'
            // turns, so none is drawn twice.
            if (isFloor(x, y) || isFloor(x + 1, y)) drawSide(svg, px(x + 1), px(y), px(x + 1), px(y + 1), code, true);
            if (isFloor(x, y) || isFloor(x, y - 1)) drawSide(svg, px(x), px(y), px(x + 1), px(y), code, false);
        }
    }
}

void drawItem(Svg& svg, const Furniture& item, int x, int y) {
    // The first row of codes gives the width, so an item needs at least one row. An item two
    // squares wide and one high is 64 by 32, and its shape, set in by 3 on each side, 58 by 26.
    const int w = static_cast<int>(item.codes[0].size()) * squarePx, h = static_cast<int>(item.codes.size()) * squarePx;
    svg << "<rect x='" << px(x) + 3 << "' y='" << px(y) + 3 << "' width='" << w - 6 << "' height='" << h - 6
        << "' rx='4' fill='" << item.mapFill << "' stroke='#2b2b2b' stroke-width='1.5'/>\n";
    const int cx = px(x) + w / 2, cy = px(y) + h / 2;
    // A one-square-wide item is labelled along its length.
    const bool upright = w == squarePx;
    // The turn is about the label's own centre, which keeps it in the middle of the shape. The
    // label goes into the markup unescaped, so it must hold no character that XML reserves.
    svg << "<text x='" << cx << "' y='" << cy << "' font-size='9' text-anchor='middle' dominant-baseline='central'"
        << (upright ? " transform='rotate(-90 " + std::to_string(cx) + " " + std::to_string(cy) + ")'" : "") << ">"
        << item.mapLabel << "</text>\n";
}

// Each complete item becomes one shape; a share that belongs to none is marked with its code, so
// a broken level shows its faults.
void drawFurniture(Svg& svg, const GameState& state) {
    Layer<bool> covered{};
    for (const PlacedItem& item : placedFurniture(state)) {
        drawItem(svg, *item.kind, item.x, item.y);
        for (size_t row = 0; row < item.kind->codes.size(); ++row) {
            for (size_t col = 0; col < item.kind->codes[row].size(); ++col) {
                // Rows run south and columns east from the item's north-west square: with the item
                // at (5, 7), row 1 and column 2 cover (7, 8).
                covered[item.x + static_cast<int>(col)][item.y + static_cast<int>(row)] = true;
            }
        }
    }
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            const PieceCode code = state.PieceMap[x][y];
            // Monsters are left to drawFigures, which runs after the walls.
            if (covered[x][y] || code == emptyFloor || code == monsterPiece) continue;
            svg << "<rect x='" << px(x) + 2 << "' y='" << px(y) + 2 << "' width='" << squarePx - 4 << "' height='"
                << squarePx - 4 << "' fill='none' stroke='#e00000' stroke-width='2' stroke-dasharray='3 2'/>\n"
                << "<text x='" << px(x) + squarePx / 2 << "' y='" << px(y) + squarePx / 2
                << "' font-size='10' fill='#e00000' text-anchor='middle' dominant-baseline='central'>" << code
                << "</text>\n";
        }
    }
}

// Takes the centre in pixels, not a map square, so that the legend can place the same figure.
void drawMonster(Svg& svg, int cx, int cy) {
    svg << "<circle cx='" << cx << "' cy='" << cy << "' r='11' fill='#c0261d' stroke='#5a0f0a' stroke-width='1.5'/>\n"
        << "<text x='" << cx << "' y='" << cy << "' font-size='13' font-weight='bold' fill='#ffffff' "
        << "text-anchor='middle' dominant-baseline='central'>M</text>\n";
}

void drawStart(Svg& svg, int cx, int cy) {
    svg << "<circle cx='" << cx << "' cy='" << cy << "' r='11' fill='#1f6fd1' stroke='#0b2f5c' stroke-width='1.5'/>\n"
        << "<text x='" << cx << "' y='" << cy << "' font-size='13' font-weight='bold' fill='#ffffff' "
        << "text-anchor='middle' dominant-baseline='central'>H</text>\n";
}

void drawFigures(Svg& svg, const GameState& state) {
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            // Half a square past its edge is the centre: column 3 begins at 88, so its figure
            // stands at 104. Monsters are drawn even on squares the walk did not reach.
            if (state.PieceMap[x][y] == monsterPiece) drawMonster(svg, px(x) + squarePx / 2, px(y) + squarePx / 2);
        }
    }
    // Drawn last, so the start stays visible over a monster on the same square.
    drawStart(svg, px(heroStartX) + squarePx / 2, px(heroStartY) + squarePx / 2);
}

void drawCoordinates(Svg& svg) {
    for (int x = 1; x <= mapWidth; ++x) {
        // The numbers sit in the margin: the columns' baseline at 16, the rows' right end at 20,
        // both short of the map's edge at 24.
        svg << "<text x='" << px(x) + squarePx / 2 << "' y='" << marginPx - 8
            << "' font-size='10' text-anchor='middle'>" << x << "</text>\n";
    }
    for (int y = 1; y <= mapHeight; ++y) {
        svg << "<text x='" << marginPx - 4 << "' y='" << px(y) + squarePx / 2
            << "' font-size='10' text-anchor='end' dominant-baseline='central'>" << y << "</text>\n";
    }
}

void drawLegend(Svg& svg) {
    // 20 pixels below the map, at 780. The last line of text is at 828 and the picture ends at
    // 856, so a longer legend needs a larger legendPx.
    const int top = marginPx + squarePx * mapHeight + 20;
    drawStart(svg, marginPx + 12, top + 12);
    svg << "<text x='" << marginPx + 30 << "' y='" << top + 12 << "' font-size='12' dominant-baseline='central'>"
        << "the hero's start</text>\n";
    drawMonster(svg, marginPx + 172, top + 12);
    svg << "<text x='" << marginPx + 190 << "' y='" << top + 12 << "' font-size='12' dominant-baseline='central'>"
        << "a monster</text>\n";
    // The line samples and the hall square repeat the colours and widths of drawSide and
    // drawSquares by hand; a change there has to be made here too.
    svg << "<line x1='" << marginPx + 300 << "' y1='" << top + 12 << "' x2='" << marginPx + 332 << "' y2='" << top + 12
        << "' stroke='#202020' stroke-width='4'/>\n<text x='" << marginPx + 340 << "' y='" << top + 12
        << "' font-size='12' dominant-baseline='central'>wall</text>\n";
    svg << "<line x1='" << marginPx + 400 << "' y1='" << top + 12 << "' x2='" << marginPx + 432 << "' y2='" << top + 12
        << "' stroke='#8b4a17' stroke-width='6'/>\n<text x='" << marginPx + 440 << "' y='" << top + 12
        << "' font-size='12' dominant-baseline='central'>door (stops sight, not feet)</text>\n";
    svg << "<rect x='" << marginPx + 640 << "' y='" << top << "' width='24' height='24' fill='#e4dccb'/>\n<text x='"
        << marginPx + 672 << "' y='" << top + 12 << "' font-size='12' dominant-baseline='central'>"
        << "open hall floor</text>\n";
    svg << "<text x='" << marginPx << "' y='" << top + 48 << "' font-size='12'>Dark squares are solid rock. "
        << "Coordinates are map x (west to east) and y (north to south).</text>\n";
}

}  // namespace

std::string mapPicture(const GameState& state) {
    const Layer<bool> floor = floorSquares(state);
    Svg svg;
    // The height is 24 + 736 + 96 = 856. The white rectangle is needed because an SVG has no
    // background of its own.
    svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << 2 * marginPx + mapPx << "' height='"
        << marginPx + squarePx * mapHeight + legendPx << "' font-family='DejaVu Sans, Arial, sans-serif'>\n"
        << "<rect width='100%' height='100%' fill='#ffffff'/>\n";
    drawSquares(svg, state, floor);
    drawFurniture(svg, state);
    // Walls follow the furniture so that no shape hides a side of its square.
    drawWalls(svg, state, floor);
    drawFigures(svg, state);
    drawCoordinates(svg);
    drawLegend(svg);
    svg << "</svg>\n";
    return svg.text;
}
