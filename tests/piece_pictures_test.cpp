// The piece pictures: where each one writes and the colour it leaves, the items drawn whole so
// their shares join across the frame lines, and the east column reaching into the status text.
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

struct Placed {
    int col, row;
    int32_t piece;
};

// The viewport as a tick draws it, north to south and west to east, each square's floor before
// its piece, over a fresh panel; only the placed squares have a piece.
void drawViewport(const std::vector<Placed>& pieces, int32_t floorCode) {
    drawPanelOnClearedScreen();
    for (int row = 1; row <= 5; ++row) {
        for (int col = 1; col <= 7; ++col) {
            drawFloorCell(ViewCell{col, row}, floorCode, col + 7);
            for (const Placed& placed : pieces) {
                if (placed.col == col && placed.row == row) drawPieceCell(ViewCell{col, row}, placed.piece);
            }
        }
    }
}

// Where each picture writes, drawn alone at ViewCell (2, 2): for rows T to T+4 the first and last
// column written, as offsets from L ("" for a row left alone). Each row is written in one piece.
struct Footprint {
    int code;
    std::vector<std::string> rows;
};

const Footprint footprints[] = {
    {1, {"", "1-6", "1-6", "1-5", ""}},
    {2, {"", "1-6", "1-6", "1-5", ""}},
    {3, {"", "2-9", "2-9", "2-9", ""}},
    {4, {"", "0-8", "0-8", "0-8", ""}},
    {5, {"", "0-7", "0-7", "0-7", ""}},
    {6, {"", "1-8", "1-8", "1-8", ""}},
    {7, {"1-8", "1-8", "1-8", "1-8", ""}},
    {8, {"1-8", "1-8", "1-8", "1-8", ""}},
    {9, {"", "1-8", "1-8", "1-8", "1-8"}},
    {10, {"", "0-8", "0-8", "0-8", "0-7"}},
    {11, {"", "0-8", "0-8", "0-8", "0-8"}},
    {12, {"1-10", "1-8", "1-8", "1-10", ""}},
    {13, {"0-9", "0-9", "0-8", "1-9", ""}},
    {14, {"0-8", "0-8", "0-8", "1-8", ""}},
    {15, {"", "1-6", "1-9", "1-7", ""}},
    {16, {"", "0-5", "0-7", "0-7", ""}},
    {17, {"1-10", "1-11", "1-11", "1-11", ""}},
    {18, {"0-8", "0-8", "0-8", "0-8", ""}},
    {19, {"1-8", "1-8", "1-9", "1-11", ""}},
    {20, {"0-8", "0-8", "0-8", "0-7", ""}},
    {21, {"", "1-9", "1-9", "1-9", ""}},
    {22, {"", "0-8", "0-8", "0-8", ""}},
    {23, {"1-9", "1-9", "1-9", "1-9", ""}},
    {24, {"0-8", "0-8", "0-8", "0-8", ""}},
    {25, {"", "1-8", "1-8", "1-8", "1-8"}},
    {26, {"", "0-8", "0-8", "0-8", "0-8"}},
    {27, {"", "0-8", "0-8", "0-8", "0-8"}},
    {28, {"1-10", "1-8", "1-8", "1-10", ""}},
    {29, {"", "0-8", "0-8", "1-9", ""}},
    {30, {"0-8", "0-8", "0-8", "1-8", ""}},
    {31, {"", "1-6", "1-8", "1-8", ""}},
    {32, {"", "0-5", "0-7", "0-7", ""}},
    {33, {"1-11", "1-11", "1-11", "1-11", ""}},
    {34, {"0-8", "0-8", "0-8", "0-8", ""}},
    {35, {"1-8", "1-8", "1-8", "1-11", ""}},
    {36, {"0-8", "0-8", "0-8", "0-7", ""}},
    {37, {"", "1-8", "1-8", "1-8", ""}},
    {38, {"", "1-8", "1-8", "1-8", ""}},
    {39, {"", "2-9", "2-9", "2-9", ""}},
    {40, {"", "0-8", "0-8", "0-8", ""}},
    {41, {"", "0-7", "0-7", "0-7", ""}},
    {42, {"", "1-8", "1-8", "1-8", ""}},
    {43, {"1-8", "1-8", "1-8", "1-8", ""}},
    {44, {"1-8", "1-8", "1-8", "1-8", ""}},
    {45, {"", "2-9", "2-9", "2-9", ""}},
    {46, {"", "0-9", "0-9", "0-9", ""}},
    {47, {"", "1-7", "1-7", "1-7", ""}},
    {48, {"", "1-8", "1-8", "1-8", ""}},
    {49, {"1-8", "1-8", "1-8", "1-8", ""}},
    {50, {"1-8", "1-8", "1-8", "1-8", ""}},
    {51, {"", "1-8", "1-8", "1-8", "1-8"}},
    {52, {"", "0-8", "0-8", "0-8", "0-9"}},
    {53, {"", "0-8", "0-8", "0-8", "0-8"}},
    {54, {"1-10", "1-8", "1-8", "1-10", ""}},
    {55, {"0-11", "0-8", "0-9", "1-9", ""}},
    {56, {"0-8", "0-8", "0-8", "1-8", ""}},
    {57, {"", "1-6", "1-9", "1-8", ""}},
    {58, {"", "0-5", "0-7", "0-7", ""}},
    {59, {"1-13", "1-14", "1-11", "1-11", ""}},
    {60, {"0-8", "0-8", "0-8", "0-8", ""}},
    {61, {"1-8", "1-8", "1-9", "1-11", ""}},
    {62, {"0-8", "0-8", "0-8", "0-7", ""}},
    {99, {"", "1-6", "1-6", "1-5", ""}},
};

std::vector<std::string> footprintOf(int32_t code, const ScreenGrid& before) {
    drawPieceCell(ViewCell{2, 2}, code);
    std::vector<std::string> rows;
    for (int row = 1; row <= 24; ++row) {
        int first = 0, last = -1, written = 0;
        for (int column = 1; column <= 80; ++column) {
            const Cell& cell = consoleScreen().cells[row - 1][column - 1];
            if (cell == before.cells[row - 1][column - 1]) continue;
            EXPECT_NE(cell.code, '?') << "code " << code << " writes a character code page 437 lacks";
            if (written++ == 0) first = column;
            last = column;
        }
        if (written != 0 && written != last - first + 1) ADD_FAILURE() << "code " << code << " leaves a gap on row " << row;
        const bool inSquare = row >= 5 && row <= 9;
        if (!inSquare && written != 0) ADD_FAILURE() << "code " << code << " writes on row " << row;
        if (inSquare) rows.push_back(written == 0 ? "" : std::to_string(first - 10) + "-" + std::to_string(last - 10));
    }
    return rows;
}

std::vector<std::string> expectedFootprint(int32_t code) {
    for (const Footprint& footprint : footprints) {
        if (footprint.code == static_cast<uint16_t>(code)) return footprint.rows;
    }
    return {"", "", "", "", ""};
}

// The colour each picture leaves in force; -1 for the colour that was in force before.
int colourLeftBy(int32_t code) {
    struct Range {
        int first, last, leaves;
    } const ranges[] = {
        {1, 1, -1},   {2, 2, 15},   {3, 8, 6},    {9, 20, -1},  {21, 24, 7},  {25, 36, -1},  {37, 38, 6},
        {39, 44, 8},  {45, 50, 6},  {51, 53, -1}, {54, 55, 15}, {56, 62, -1}, {99, 99, 15},
    };
    for (const Range& range : ranges) {
        const int picture = static_cast<uint16_t>(code);
        if (picture >= range.first && picture <= range.last) return range.leaves;
    }
    return -1;
}

// Exactly 1 to 62 and 99 (in the low 16 bits) draw; each stays within columns L to L+14 and rows
// T to T+4 and writes what the tables give it; the others draw nothing and choose no colour.
TEST(PiecePictures, EveryCodeWritesItsFootprintAndLeavesItsColour) {
    std::vector<int32_t> codes;
    for (int32_t code = 0; code <= 100; ++code) codes.push_back(code);
    for (const int32_t code : {65536 + 3, 65536 + 99, 65536 + 62, 65536, 65536 + 63, -65536 + 55, -1, 131072 + 1}) {
        codes.push_back(code);
    }
    for (const int32_t code : codes) {
        fillWithMarker();
        setTextColor(14);
        const ScreenGrid before = consoleScreen();
        EXPECT_EQ(footprintOf(code, before), expectedFootprint(code)) << "code " << code;
        const int leaves = colourLeftBy(code);
        EXPECT_EQ(consoleScreen().colour, leaves < 0 ? 14 : leaves) << "code " << code;
    }
}

TEST(PiecePictures, TheHeroAndAMonsterLookExactlyAlike) {
    fillWithMarker();
    drawPieceCell(ViewCell{3, 4}, 2);
    const ScreenGrid hero = consoleScreen();
    fillWithMarker();
    drawPieceCell(ViewCell{3, 4}, 99);
    EXPECT_EQ(consoleScreen().cells, hero.cells);
    EXPECT_EQ(consoleScreen().colour, 15);
    EXPECT_EQ(textAt(14, 19, 8), "~   Ω │~");
    EXPECT_EQ(coloursAt(14, 19, 8), "18888871");
}

// The table with a box, lying, in the north-west corner of the viewport. The box stands across
// the frame row between 10 and 13: drawn after 10, 13 replaces its "@#" and "$&" with "≈≈".
TEST(PiecePictures, TheLyingTableJoinsAroundItsBox) {
    const std::vector<Placed> north = {{1, 1, 9}, {2, 1, 10}, {3, 1, 11}};
    std::vector<Placed> whole = north;
    whole.insert(whole.end(), {{1, 2, 12}, {2, 2, 13}, {3, 2, 14}});
    drawViewport(whole, 1);
    const std::string table[] = {
        "┌────────┬────────┬────────┬",
        "│                          │",
        "│   ┌──────────────────┐   │",
        "│   │     ┌──┬──┐      │   │",
        "├   │     │≈≈│≈≈│      │   ┼",
        "│   │     └──┴──┘      │   │",
        "│   └──────────────────┘   │",
        "│                          │",
        "├────────┼────────┼────────┼",
    };
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(textAt(row, 1, 28), table[row - 1]) << "row " << row;

    whole.erase(whole.begin() + 4);  // the square of 13 holds nothing
    drawViewport(whole, 1);
    EXPECT_EQ(textAt(5, 1, 28), "├   │      @#│$&│─     │   ┼");
    EXPECT_EQ(textAt(6, 10, 10), "│         ");

    drawViewport(north, 1);  // the box's upper half alone, its compartments on the frame row
    EXPECT_EQ(textAt(4, 10, 10), " ┌──┬──┐  ");
    EXPECT_EQ(textAt(5, 10, 10), " │@#│$&│─ ");
}

// The standing table with a box: the halves of the box, drawn by 17 and 18, meet over the frame
// column between them.
TEST(PiecePictures, TheStandingTableBoxHalvesMeetOverTheFrameColumn) {
    drawViewport({{5, 1, 15}, {6, 1, 16}, {5, 2, 17}, {6, 2, 18}, {5, 3, 19}, {6, 3, 20}}, 1);
    const std::string table[] = {
        "┬────────┬────────┬",
        "│                 │",
        "│  ┌────────────┐ │",
        "│  │            │ │",
        "┼  │            │ ┼",
        "│  │   ┌────┐   │ │",
        "│  │   ├────┤   │ │",
        "│  │   └────┘   │ │",
        "┼  │            │ ┼",
        "│  │            │ │",
        "│  └────────────┘ │",
        "│                 │",
        "┼────────┼────────┼",
    };
    for (int row = 1; row <= 13; ++row) EXPECT_EQ(textAt(row, 37, 19), table[row - 1]) << "row " << row;
}

// Table with a double edge, lying: 29 writes nothing on its north frame line, so the box top and
// the feathered shaft there come from 26, drawn above it.
TEST(PiecePictures, TheDoubleEdgedTableShowsTheBoxTopOnlyWithItsNorthMiddle) {
    const std::vector<Placed> withoutNorthMiddle = {{1, 1, 25}, {3, 1, 27}, {1, 2, 28}, {2, 2, 29}, {3, 2, 30}};
    std::vector<Placed> whole = withoutNorthMiddle;
    whole.push_back({2, 1, 26});
    drawViewport(whole, 1);
    EXPECT_EQ(textAt(4, 1, 28), "│   ├──────────────────┤   │");
    EXPECT_EQ(textAt(5, 1, 28), "├   │      ┌─┐ ─««     │   ┼");
    EXPECT_EQ(textAt(6, 1, 28), "│   │      └─┘ o       │   │");
    drawViewport(withoutNorthMiddle, 1);
    EXPECT_EQ(textAt(5, 1, 28), "├   │      ───────     │   ┼");
}

// The red block fills both squares with a brown rim round a red inside; the frame row between
// the halves keeps its line.
TEST(PiecePictures, TheRedBlockKeepsTheFrameRowBetweenItsHalves) {
    drawViewport({{1, 3, 37}, {1, 4, 38}}, 1);
    const std::string colours[] = {"66666666", "64444446", "64444446", "", "64444446", "64444446", "66666666"};
    for (int row = 10; row <= 16; ++row) {
        if (row == 13) continue;
        EXPECT_EQ(textAt(row, 1, 10), "│████████│") << "row " << row;
        EXPECT_EQ(coloursAt(row, 2, 8), colours[row - 10]) << "row " << row;
    }
    EXPECT_EQ(textAt(13, 1, 10), "├────────┼");
    EXPECT_EQ(coloursAt(13, 1, 10), "ffffffffff");
    EXPECT_EQ(consoleScreen().colour, 6);
}

// The tomb lying on open floor, which leaves dark grey in force: the south-west and south-middle
// shares choose white, the others take the dark grey. 55 stands three suns on the frame row that
// 52 puts only one on.
TEST(PiecePictures, TheLyingTombIsWhiteOnlyWhereItChoosesSo) {
    drawViewport({{1, 1, 51}, {2, 1, 52}, {3, 1, 53}, {1, 2, 54}, {2, 2, 55}, {3, 2, 56}}, 5);
    const std::string tomb[] = {
        "                            ",
        "                            ",
        "    ┌──────────────────┐    ",
        "    │      R.I.P       │    ",
        "    │       ☼☼☼        │    ",
        "    │       │││        │    ",
        "    └──────────────────┘    ",
        "                            ",
    };
    for (int row = 1; row <= 8; ++row) EXPECT_EQ(textAt(row, 1, 28), tomb[row - 1]) << "row " << row;
    EXPECT_EQ(coloursAt(4, 1, 28), std::string(28, '8'));
    EXPECT_EQ(coloursAt(5, 1, 28), "8" + std::string(17, 'f') + std::string(10, '8'));
    EXPECT_EQ(coloursAt(8, 1, 28), "8ffffffff8ffffffff8888888888");
}

TEST(PiecePictures, TheLyingTombsNorthMiddleAloneShowsOneSun) {
    drawViewport({{1, 1, 51}, {2, 1, 52}, {3, 1, 53}}, 1);
    EXPECT_EQ(textAt(4, 10, 10), "  R.I.P   ");
    EXPECT_EQ(textAt(5, 10, 10), "    ☼     ");
    EXPECT_EQ(consoleScreen().cells[4][13].code, 15);
}

// The tomb standing: "R." and "I.P" join over the frame column; 59's suns reach into 60's square,
// whose open floor blanks two of them, and 60 draws those two again.
TEST(PiecePictures, TheStandingTombJoinsItsWordAndRedrawsItsSuns) {
    std::vector<Placed> tomb = {{5, 1, 57}, {6, 1, 58}, {5, 2, 59}, {5, 3, 61}, {6, 3, 62}};
    drawViewport(tomb, 5);
    EXPECT_EQ(textAt(4, 40, 12), "│   R.I.P   ");
    EXPECT_EQ(textAt(5, 40, 12), "│    ☼      ");
    EXPECT_EQ(textAt(6, 40, 12), "│    │      ");
    tomb.push_back({6, 2, 60});
    drawViewport(tomb, 5);
    EXPECT_EQ(textAt(5, 40, 12), "│    ☼☼☼    ");
    EXPECT_EQ(textAt(6, 40, 12), "│    │││    ");
    EXPECT_EQ(textAt(7, 40, 14), "│            │");
}

// In the easternmost viewport column the pictures run on over the shade column into the status
// text, on the rows they write. Columns 55 to 72 of rows 1 to 4, each drawn alone at (7, 1).
TEST(PiecePictures, TheEastColumnReachesTheShadeAndTheStatusText) {
    struct Case {
        int32_t code;
        std::vector<std::string> rows;
    } const cases[] = {
        {12, {"┬   │      Hit Pts", "│   │    │▒Armor: ", "│   └────│▒Weapon:", "│          Gold: 1"}},
        {17, {"┬  │       Hit Pts", "│  │   ┌────rmor: ", "│  │   ├────eapon:", "│  │   └────old: 1"}},
        {19, {"┬  │     ┐▒Hit Pts", "│  │     │▒Armor: ", "│  └──────▒Weapon:", "│           old: 1"}},
        {28, {"┬   │      Hit Pts", "│   │    │▒Armor: ", "│   └────│▒Weapon:", "│          Gold: 1"}},
        {33, {"┬  │ │      it Pts", "│  │ │      rmor: ", "│  │ │      eapon:", "│  │ │      old: 1"}},
        {35, {"┬  │ │   ┐▒Hit Pts", "│  │ │   │▒Armor: ", "│  └─┴───│▒Weapon:", "│           old: 1"}},
        {54, {"┬   │      Hit Pts", "│   │    │▒Armor: ", "│   └────│▒Weapon:", "│          Gold: 1"}},
        {55, {"   ☼☼☼      it Pts", "   │││   │▒Armor: ", "──────────▒Weapon:", "│         ▒Gold: 1"}},
        {59, {"┬  │    ☼☼☼    Pts", "│  │    │││    r: ", "│  │        eapon:", "│  │        old: 1"}},
        {61, {"┬  │     ┐▒Hit Pts", "│  │     │▒Armor: ", "│  └──────▒Weapon:", "│           old: 1"}},
    };
    for (const Case& c : cases) {
        drawPanelOnClearedScreen();
        drawPieceCell(ViewCell{7, 1}, c.code);
        for (int row = 1; row <= 4; ++row) {
            EXPECT_EQ(textAt(row, 55, 18), c.rows[static_cast<size_t>(row - 1)]) << "code " << c.code << " row " << row;
        }
        EXPECT_EQ(textAt(5, 55, 12), "┼────────┤▒ ") << "code " << c.code;
    }
}

}  // namespace
