// The floor under every viewport square: plain floor, walls and doors on the north and east
// sides, and open floor drawn without frame lines so that open squares join into one area.
#include "screen/floor_pictures.h"

#include "screen/picture_steps.h"

namespace {

constexpr PictureStep floorPicturesSteps[] = {
    // plain floor: the interior but its easternmost column; keeps the colour in force
    picture(1),
        at(1, 1, "       "),
        same(2, 1),
        same(3, 1),
    // a wall on the east side; 10 looks the same
    picture(2), picture(10), colour(white),
        at(0, 1, "────────"), colour(darkGrey), then("█"),
        at(1, 1, "        █"),
        same(2, 1),
        same(3, 1),
        colour(white),
        at(4, 1, "────────"), colour(darkGrey), then("█"),
        colour(white),
    // a wall on the north side; 11 looks the same
    picture(3), picture(11), colour(darkGrey),
        at(0, 0, "██████████"),
        at(1, 1, "       "),
        same(2, 1),
        same(3, 1),
        colour(white),
    // walls on the north and east sides
    picture(4), colour(darkGrey),
        at(0, 0, "██████████"),
        at(1, 1, "        █"),
        same(2, 1),
        same(3, 1),
        colour(white),
        at(4, 1, "────────"), colour(darkGrey), then("█"),
        colour(white),
    // open floor, frame lines and all; leaves dark grey in force
    picture(5), colour(darkGrey),
        at(0, 0, "          "),
        same(1, 0),
        same(2, 0),
        same(3, 0),
        same(4, 0),
    // open floor with a wall on the east side
    picture(6), colour(darkGrey),
        at(0, 0, "         █"),
        same(1, 0),
        same(2, 0),
        same(3, 0),
        same(4, 0),
        colour(white),
    // open floor with a wall on the north side
    picture(7), colour(darkGrey),
        at(0, 0, "██████████"),
        at(1, 0, "          "),
        same(2, 0),
        same(3, 0),
        same(4, 0),
        colour(white),
    // a door on the east side
    picture(8), colour(brown),
        at(1, 1, "        █"),
        same(2, 1),
        same(3, 1),
        colour(white),
    // a door on the north side
    picture(9), colour(brown),
        at(0, 1, "▀▀▀▀▀▀▀▀"),
        at(1, 1, "        "),
        at(2, 1, "       "),
        at(3, 1, "        "),
        colour(white),
};
constexpr Pictures floorPictures = indexed(floorPicturesSteps);

// Open floor in map column 30 is blanked one column further east, so the west frame line keeps
// what the square to the west drew there (its east wall stays) and the first interior column of
// the square to the east is blanked too.
constexpr int openFloor = 5;
constexpr int shiftedOpenFloorColumn = 30;
constexpr PictureStep shiftedOpenFloorSteps[] = {
    picture(openFloor), colour(darkGrey),
        at(0, 1, "          "),
        same(1, 1),
        same(2, 1),
        same(3, 1),
        same(4, 1),
        colour(white),
};
constexpr Pictures shiftedOpenFloor = indexed(shiftedOpenFloorSteps);

}  // namespace

void drawFloorCell(ViewCell cell, int32_t wallCode, int mapX) {
    const int code = static_cast<uint16_t>(wallCode);
    if (code == openFloor && mapX == shiftedOpenFloorColumn) drawPicture(cell, shiftedOpenFloor, code);
    else drawPicture(cell, floorPictures, code);
}
