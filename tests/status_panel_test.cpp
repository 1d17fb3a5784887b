// The fixed play screen: the grid, the shade, the status column with the hero's values and the
// hero figure, drawn on a cleared screen as every turn draws it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screen/piece_pictures.h"
#include "screen/status_panel.h"
#include "shell/console/device.h"
#include "support/game_fixture.h"

namespace {

void drawPanelOnClearedScreen(int16_t hitPoints, int16_t armor, int16_t weapon, int32_t gold) {
    startScript();
    setTextColor(white);
    clearScreen();
    drawStatusPanel(hitPoints, armor, weapon, gold);
}

// Pads a row to the 80 columns of the screen (counting characters, not bytes).
std::string padded(const std::string& text) {
    int characters = 0;
    for (const char byte : text) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return text + std::string(static_cast<size_t>(80 - characters), ' ');
}

void expectScreenText(const std::vector<std::string>& rows) {
    for (int row = 1; row <= 25; ++row) {
        const std::string expected = row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row - 1)] : "";
        EXPECT_EQ(rowText(row), padded(expected)) << "row " << row;
    }
}

const std::string top = "┌────────┬────────┬────────┬────────┬────────┬────────┬────────┐▒";
const std::string line = "│        │        │        │        │        │        │        │▒";
const std::string separator = "├────────┼────────┼────────┼────────┼────────┼────────┼────────┤▒";
const std::string bottom = "└────────┴────────┴────────┴────────┴────────┴────────┴────────┘▒";
const std::string shade = "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒";
const std::string heroHead = "│        │        │        │   Ω │  │        │        │        │▒";
const std::string heroBody = "│        │        │        │ ▄/│\\┼  │        │        │        │▒";
const std::string heroLegs = "│        │        │        │  / \\   │        │        │        │▒";
// With the rows pushed down, the head stands on a separator line.
const std::string shiftedHeroHead = "├────────┼────────┼────────┼   Ω │──┼────────┼────────┼────────┤▒";

TEST(StatusPanel, StartingValuesStandRightAfterTheirLabels) {
    drawPanelOnClearedScreen(10, 2, 3, 100);
    expectScreenText({top + "Hit Pts: 10", line + "Armor: 2", line + "Weapon: 3", line + "Gold: 100",
                      separator, line + "Items:", line + "1)", line + "2)", separator + "3)",
                      heroHead + "4)", heroBody + "5)", heroLegs + "6)", separator + "7)", line + "8)",
                      line + "9)", line, separator, line, line, line, bottom, shade});
    for (int row = 1; row <= 25; ++row) {
        std::string colours(80, 'f');
        if (row == 10) colours.replace(28, 6, "888887");
        if (row == 11) colours.replace(28, 6, "448886");
        if (row == 12) colours.replace(28, 5, "88888");
        EXPECT_EQ(rowColours(row), colours) << "row " << row;
    }
    EXPECT_EQ(consoleScreen().colour, 15);
    EXPECT_EQ(consoleScreen().cursorColumn, 1);
    EXPECT_EQ(consoleScreen().cursorRow, 13);
}

TEST(StatusPanel, NegativeValuesKeepTheirMinusSign) {
    drawPanelOnClearedScreen(-7, -1, 0, -250);
    EXPECT_EQ(rowText(1).substr(rowText(1).size() - 15), "Hit Pts: -7    ");
    EXPECT_EQ(rowText(2).substr(rowText(2).size() - 15), "Armor: -1      ");
    EXPECT_EQ(rowText(3).substr(rowText(3).size() - 15), "Weapon: 0      ");
    EXPECT_EQ(rowText(4).substr(rowText(4).size() - 15), "Gold: -250     ");
}

// Hit points of six characters end in column 80: the console wraps, the line end then leaves row 2
// blank, and every later row of the panel lands one row lower. The figure is placed, so it stays.
TEST(StatusPanel, AValueEndingInColumn80PushesTheLaterRowsDown) {
    drawPanelOnClearedScreen(-12345, 2, 3, 100);
    expectScreenText({top + "Hit Pts: -12345", "", line + "Armor: 2", line + "Weapon: 3", line + "Gold: 100",
                      separator, line + "Items:", line + "1)", line + "2)",
                      shiftedHeroHead + "3)", heroBody + "4)", heroLegs + "5)",
                      line + "6)", separator + "7)", line + "8)", line + "9)", line, separator, line, line, line,
                      bottom, shade});
    EXPECT_EQ(consoleScreen().cursorRow, 13);
}

// Gold has room for nine characters; longer values go on in column 1 of the next row.
TEST(StatusPanel, GoldEndingInOrBeyondColumn80) {
    struct Case {
        int32_t gold;
        std::string rowFour, rowFive;
    } const cases[] = {
        {123456789, line + "Gold: 123456789", ""},
        {INT32_MIN, line + "Gold: -21474836", "48"},
    };
    for (const Case& c : cases) {
        drawPanelOnClearedScreen(10, 2, 3, c.gold);
        EXPECT_EQ(rowText(4), padded(c.rowFour)) << c.gold;
        EXPECT_EQ(rowText(5), padded(c.rowFive)) << c.gold;
        EXPECT_EQ(rowText(6), padded(separator)) << c.gold;
        EXPECT_EQ(rowText(10), padded(shiftedHeroHead + "3)")) << c.gold;
        EXPECT_EQ(rowText(23), padded(shade)) << c.gold;
    }
}

TEST(StatusPanel, TheHeroPieceDrawnRightAfterChangesNothing) {
    drawPanelOnClearedScreen(10, 2, 3, 100);
    const ScreenGrid before = consoleScreen();
    drawPieceCell(ViewCell{4, 3}, 2);
    EXPECT_EQ(consoleScreen().cells, before.cells);
    EXPECT_EQ(consoleScreen().colour, before.colour);
}

}  // namespace

// The whole program on a small level: after the opening screens the first turn draws the panel,
// and its first tick draws the viewport over it with the hero in the centre square. The level
// holds no pieces, so what the hero can see changes nothing here.
TEST(PlayScreen, TheFirstTickShowsTheFloorsAroundTheHero) {
    Layer<int32_t> walls = filledLayer(1);
    walls[10][14] = 4;  // viewport (3, 2)
    walls[12][15] = 2;  // (5, 3), east of the hero
    walls[11][16] = 9;  // (4, 4), a door north of it, south of the hero
    walls[13][13] = 5;  // (6, 1) and (7, 1), open floor
    walls[14][13] = 5;
    walls[8][17] = 8;   // (1, 5)
    const std::string folder = levelFolderWith("play_screen", layerFileText(walls), layerFileText(filledLayer(1)));
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {key('q')})), 0);
    expectScreenText({
        "┌────────┬────────┬────────┬────────┬────────                   ▒Hit Pts: 10",
        "│        │        │        │        │                           ▒Armor: 2",
        "│        │        │        │        │                           ▒Weapon: 3",
        "│        │        │        │        │                           ▒Gold: 100",
        "├────────┼────────██████████────────┼────────                   ▒",
        "│        │        │        █        │        │        │        │▒Items:",
        "│        │        │        █        │        │        │        │▒1)",
        "│        │        │        █        │        │        │        │▒2)",
        "├────────┼────────┼────────█────────┼────────█────────┼────────┤▒3)",
        "│        │        │        │   Ω │  │        █        │        │▒4)",
        "│        │        │        │ ▄/│\\┼  │        █        │        │▒5)",
        "│        │        │        │  / \\   │        █        │        │▒6)",
        "├────────┼────────┼────────┼▀▀▀▀▀▀▀▀┼────────█────────┼────────┤▒7)",
        "│        │        │        │        │        │        │        │▒8)",
        "│        │        │        │        │        │        │        │▒9)",
        "│        │        │        │        │        │        │        │▒",
        "├────────┼────────┼────────┼────────┼────────┼────────┼────────┤▒",
        "│        █        │        │        │        │        │        │▒",
        "│        █        │        │        │        │        │        │▒",
        "│        █        │        │        │        │        │        │▒",
        "└────────┴────────┴────────┴────────┴────────┴────────┴────────┘▒",
        shade,
    });
    // Open floor leaves dark grey in force for the plain floors after it; walls are dark grey,
    // doors brown, and the figure keeps its colours.
    EXPECT_EQ(rowColours(5), std::string(18, 'f') + std::string(10, '8') + std::string(17, 'f') + std::string(19, '8') +
                                 std::string(16, 'f'));
    EXPECT_EQ(rowColours(6).substr(0, 28), "f8888888ff8888888ff888888888");
    EXPECT_EQ(rowColours(10).substr(27, 19), "f888887fff888888888");
    EXPECT_EQ(rowColours(13).substr(27, 10), "f66666666f");
    EXPECT_EQ(rowColours(18).substr(0, 11), "f666666666f");
}
