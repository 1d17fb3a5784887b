// The fixed play screen drawn after every clear: the empty viewport grid with its shade, the
// status column with the hero's values and the item slots, and the hero in the centre square.
#include "screen/status_panel.h"

#include <iterator>
#include <string>
#include <string_view>

#include "shell/console/console.h"

namespace {

constexpr std::string_view topLine = "┌────────┬────────┬────────┬────────┬────────┬────────┬────────┐";
constexpr std::string_view separatorLine = "├────────┼────────┼────────┼────────┼────────┼────────┼────────┤";
constexpr std::string_view interiorLine = "│        │        │        │        │        │        │        │";
constexpr std::string_view bottomLine = "└────────┴────────┴────────┴────────┴────────┴────────┴────────┘";

// Rows 1 to 21: the grid line, the shade and the status text; rows 1 to 4 take a value after it.
struct PanelRow {
    std::string_view gridLine;
    std::string_view label;
};

constexpr PanelRow panelRows[] = {
    {topLine, "Hit Pts: "},  {interiorLine, "Armor: "}, {interiorLine, "Weapon: "}, {interiorLine, "Gold: "},
    {separatorLine, ""},     {interiorLine, "Items:"},  {interiorLine, "1)"},       {interiorLine, "2)"},
    {separatorLine, "3)"},   {interiorLine, "4)"},      {interiorLine, "5)"},       {interiorLine, "6)"},
    {separatorLine, "7)"},   {interiorLine, "8)"},      {interiorLine, "9)"},       {interiorLine, ""},
    {separatorLine, ""},     {interiorLine, ""},        {interiorLine, ""},         {interiorLine, ""},
    {bottomLine, ""},
};

std::string shadeRow() {
    std::string row;
    for (int column = 1; column <= 65; ++column) row += "▒";
    return row + " ";
}

// Each row starts where the line end of the row before left the cursor, so a value that ends in
// column 80 wraps and every later row lands one row lower; the hero figure is placed and stays.
void drawRows(int16_t hitPoints, int16_t armor, int16_t weapon, int32_t gold) {
    const int32_t values[] = {hitPoints, armor, weapon, gold};
    for (size_t row = 0; row < std::size(panelRows); ++row) {
        writeText(std::string(panelRows[row].gridLine) + "▒" + std::string(panelRows[row].label));
        if (row < std::size(values)) writeNumber(values[row]);
        writeLineEnd();
    }
    writeText(shadeRow());
    writeLineEnd();
}

void drawHero() {
    setTextColor(darkGrey);
    gotoXY(29, 10);
    writeText("   Ω ");
    setTextColor(lightGrey);
    writeChar("│");
    writeLineEnd();
    gotoXY(29, 11);
    setTextColor(red);
    writeText(" ▄");
    setTextColor(darkGrey);
    writeText("/│\\");
    setTextColor(brown);
    writeChar("┼");
    writeLineEnd();
    gotoXY(29, 12);
    setTextColor(darkGrey);
    writeText("  / \\");
    writeLineEnd();
}

}  // namespace

void drawStatusPanel(int16_t hitPoints, int16_t armor, int16_t weapon, int32_t gold) {
    setTextColor(white);
    if (!pictureKept()) {
        writeGlyphs({});
        return;
    }
    drawRows(hitPoints, armor, weapon, gold);
    drawHero();
    setTextColor(white);
}
