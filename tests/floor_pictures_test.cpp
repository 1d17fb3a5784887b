// The floor, wall and door pictures: each one exactly, on a screen that shows what it leaves alone,
// and the ways they meet their neighbours in the viewport.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screen/floor_pictures.h"
#include "screen/piece_pictures.h"
#include "screen/status_panel.h"
#include "shell/console/device.h"
#include "support/game_fixture.h"
#include "support/screen_fixture.h"

namespace {

// Drawn at ViewCell (2, 2), whose frame lines are column 10 and row 5, in yellow (14) until the
// picture chooses a colour: rows 5 to 9, columns 10 to 20 (L to L+10).
struct FloorCase {
    int32_t code;
    int mapX;
    std::vector<std::string> text, colours;
    int leaves;
};

const FloorCase floorCases[] = {
    {1, 9, {"~~~~~~~~~~~", "~       ~~~", "~       ~~~", "~       ~~~", "~~~~~~~~~~~"},
     {"11111111111", "1eeeeeee111", "1eeeeeee111", "1eeeeeee111", "11111111111"}, 14},
    {2, 9, {"~────────█~", "~        █~", "~        █~", "~        █~", "~────────█~"},
     {"1ffffffff81", "18888888881", "18888888881", "18888888881", "1ffffffff81"}, 15},
    {3, 9, {"██████████~", "~       ~~~", "~       ~~~", "~       ~~~", "~~~~~~~~~~~"},
     {"88888888881", "18888888111", "18888888111", "18888888111", "11111111111"}, 15},
    {4, 9, {"██████████~", "~        █~", "~        █~", "~        █~", "~────────█~"},
     {"88888888881", "18888888881", "18888888881", "18888888881", "1ffffffff81"}, 15},
    {5, 9, {"          ~", "          ~", "          ~", "          ~", "          ~"},
     {"88888888881", "88888888881", "88888888881", "88888888881", "88888888881"}, 8},
    {5, 30, {"~          ", "~          ", "~          ", "~          ", "~          "},
     {"18888888888", "18888888888", "18888888888", "18888888888", "18888888888"}, 15},
    {6, 9, {"         █~", "         █~", "         █~", "         █~", "         █~"},
     {"88888888881", "88888888881", "88888888881", "88888888881", "88888888881"}, 15},
    {7, 9, {"██████████~", "          ~", "          ~", "          ~", "          ~"},
     {"88888888881", "88888888881", "88888888881", "88888888881", "88888888881"}, 15},
    {8, 9, {"~~~~~~~~~~~", "~        █~", "~        █~", "~        █~", "~~~~~~~~~~~"},
     {"11111111111", "16666666661", "16666666661", "16666666661", "11111111111"}, 15},
    {9, 9, {"~▀▀▀▀▀▀▀▀~~", "~        ~~", "~       ~~~", "~        ~~", "~~~~~~~~~~~"},
     {"16666666611", "16666666611", "16666666111", "16666666611", "11111111111"}, 15},
    {10, 9, {"~────────█~", "~        █~", "~        █~", "~        █~", "~────────█~"},
     {"1ffffffff81", "18888888881", "18888888881", "18888888881", "1ffffffff81"}, 15},
    {11, 9, {"██████████~", "~       ~~~", "~       ~~~", "~       ~~~", "~~~~~~~~~~~"},
     {"88888888881", "18888888111", "18888888111", "18888888111", "11111111111"}, 15},
    // Only the low 16 bits choose the picture.
    {65536 + 2, 9, {"~────────█~", "~        █~", "~        █~", "~        █~", "~────────█~"},
     {"1ffffffff81", "18888888881", "18888888881", "18888888881", "1ffffffff81"}, 15},
    {-65536 + 5, 30, {"~          ", "~          ", "~          ", "~          ", "~          "},
     {"18888888888", "18888888888", "18888888888", "18888888888", "18888888888"}, 15},
};

TEST(FloorPictures, EachCodeDrawsItsPictureAndLeavesItsColour) {
    for (const FloorCase& c : floorCases) {
        fillWithMarker();
        setTextColor(14);
        drawFloorCell(ViewCell{2, 2}, c.code, c.mapX);
        for (int r = 0; r <= 4; ++r) {
            EXPECT_EQ(textAt(5 + r, 10, 11), c.text[static_cast<size_t>(r)]) << "code " << c.code << " row T+" << r;
            EXPECT_EQ(coloursAt(5 + r, 10, 11), c.colours[static_cast<size_t>(r)])
                << "code " << c.code << " row T+" << r;
        }
        EXPECT_EQ(consoleScreen().colour, c.leaves) << "code " << c.code;
    }
}

// Everything outside 1 to 11 in the low 16 bits draws nothing and chooses no colour.
TEST(FloorPictures, CodesWithoutAPictureLeaveTheScreenAndTheColourAlone) {
    for (const int32_t code : {0, 12, 13, 55, 99, 100, 65535, 65536, -1, -65536, 131072 + 12}) {
        fillWithMarker();
        setTextColor(14);
        const ScreenGrid before = consoleScreen();
        drawFloorCell(ViewCell{2, 2}, code, 30);
        EXPECT_EQ(consoleScreen().cells, before.cells) << "code " << code;
        EXPECT_EQ(consoleScreen().colour, 14) << "code " << code;
    }
}

// Open floor blanks its west frame column, which is the east frame column of the square to the
// west, drawn before it: on the rows it blanks, that square's east wall or door is gone. In map
// column 30 open floor is shifted east and leaves that column alone.
TEST(FloorPictures, OpenFloorErasesTheEastWallOfTheSquareToItsWest) {
    struct Case {
        int32_t west, east;
        int eastMapX;
        std::vector<std::string> sharedColumn;  // column 19, rows 5 to 9
    } const cases[] = {
        {2, 5, 12, {" ", " ", " ", " ", " "}},  {4, 5, 12, {" ", " ", " ", " ", " "}},
        {6, 5, 12, {" ", " ", " ", " ", " "}},  {10, 5, 12, {" ", " ", " ", " ", " "}},
        {8, 5, 12, {" ", " ", " ", " ", " "}},  {2, 6, 12, {" ", " ", " ", " ", " "}},
        {8, 6, 12, {" ", " ", " ", " ", " "}},  {2, 7, 12, {"█", " ", " ", " ", " "}},
        {8, 7, 12, {"█", " ", " ", " ", " "}},  {2, 5, 30, {"█", "█", "█", "█", "█"}},
        {6, 5, 30, {"█", "█", "█", "█", "█"}},  {8, 5, 30, {"┼", "█", "█", "█", "┼"}},
    };
    for (const Case& c : cases) {
        drawPanelOnClearedScreen();
        drawFloorCell(ViewCell{2, 2}, c.west, c.eastMapX - 1);
        drawFloorCell(ViewCell{3, 2}, c.east, c.eastMapX);
        for (int r = 0; r <= 4; ++r) {
            EXPECT_EQ(textAt(5 + r, 19, 1), c.sharedColumn[static_cast<size_t>(r)])
                << c.west << " then " << c.east << " in map column " << c.eastMapX << ", row T+" << r;
        }
    }
}

// The easternmost viewport column's open floor in map column 30 reaches the shade column.
TEST(FloorPictures, ShiftedOpenFloorInTheEastColumnBlanksTheShade) {
    drawPanelOnClearedScreen();
    drawFloorCell(ViewCell{7, 2}, 5, 30);
    const std::string expected[] = {"┼           ", "│          I", "│          1", "│          2", "┼          3"};
    for (int r = 0; r <= 4; ++r) EXPECT_EQ(textAt(5 + r, 55, 12), expected[r]) << "row T+" << r;
    EXPECT_EQ(textAt(4, 55, 12), "│        │▒G");
    EXPECT_EQ(textAt(10, 55, 12), "│        │▒4");
}

// A piece picture that chooses no colour takes the one the floor left in force.
TEST(FloorPictures, TheFloorDecidesTheColourOfAColourlessPiece) {
    struct Case {
        int32_t floor;
        int mapX;
        int colourBefore;
        char pieceColour;
    } const cases[] = {
        {5, 12, 15, '8'}, {5, 30, 8, 'f'}, {2, 12, 8, 'f'}, {9, 12, 8, 'f'}, {1, 12, 6, '6'}, {1, 12, 14, 'e'},
    };
    for (const Case& c : cases) {
        drawPanelOnClearedScreen();
        setTextColor(c.colourBefore);
        drawFloorCell(ViewCell{2, 2}, c.floor, c.mapX);
        drawPieceCell(ViewCell{2, 2}, 11);  // a table corner, "─────┐" on its row T+2
        EXPECT_EQ(coloursAt(7, 10, 6), std::string(6, c.pieceColour)) << "floor " << c.floor;
    }
}

}  // namespace
