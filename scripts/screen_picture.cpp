// Draws the play screen as an SVG picture for the README: the whole program runs on the scripted
// console with the level in the folder given, past the opening screens and through the first
// ticks, and the screen it leaves is written cell by cell in the 16 text colours on black.
//
//     screen_picture <folder holding walls1.dat and pieces1.dat> <picture.svg>
#include <cstdio>
#include <fstream>
#include <string>

#include "escape_codes/palette.h"
#include "shell/console/cp437.h"
#include "shell/console/screen_grid.h"
#include "platforms/headless/scripted_device.h"
#include "shell/program.h"

namespace {

constexpr int cellWidthPx = 12;
constexpr int cellHeightPx = 24;

// A colour of the screen as SVG writes it, "#AA5500" for brown.
std::string vgaColour(int colour) {
    char written[8];
    std::snprintf(written, sizeof written, "#%06X", static_cast<unsigned>(vgaPalette[static_cast<size_t>(colour & 15)]));
    return written;
}

// The opening screens take any key, any key and "n"; then five turns of one tick each pass, the
// first four on keys that do nothing (the monsters step once), and "q" ends the game.
Script firstTicksOf(const std::string& levelFolder) {
    Script script;
    script.levelFolder = levelFolder;
    script.keys = {key(' '), key(' '), key('n'), key('5'), key('5'), key('5'), key('5'), key('q')};
    return script;
}

std::string rect(int x, int y, int width, int height, const std::string& fill) {
    char text[160];
    std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, y, width,
                  height, fill.c_str());
    return text;
}

// The block characters are drawn as rectangles, so they fill their cells in any font; the shade
// is a fine checkerboard.
bool appendBlock(std::string& svg, uint8_t code, int x, int y, int colour) {
    const std::string fill = code == 177 ? "url(#shade" + std::to_string(colour) + ")" : vgaColour(colour);
    if (code == 219 || code == 177) svg += rect(x, y, cellWidthPx, cellHeightPx, fill);              // █ ▒
    else if (code == 223) svg += rect(x, y, cellWidthPx, cellHeightPx / 2, fill);                    // ▀
    else if (code == 220) svg += rect(x, y + cellHeightPx / 2, cellWidthPx, cellHeightPx / 2, fill);  // ▄
    else return false;
    return true;
}

// The single lines of the grid and the furniture, and the double upright, as strokes from the
// middle of the cell to its edges, so they join across cells in any font.
struct LineArms {
    uint8_t code;
    bool up, down, left, right;
};

constexpr LineArms lineCharacters[] = {
    {179, true, true, false, false},  {180, true, true, true, false},   {191, false, true, true, false},
    {192, true, false, false, true},  {193, true, false, true, true},   {194, false, true, true, true},
    {195, true, true, false, true},   {196, false, false, true, true},  {197, true, true, true, true},
    {217, true, false, true, false},  {218, false, true, false, true},
};

std::string line(double x1, double y1, double x2, double y2, const std::string& stroke) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" stroke-width=\"2\"/>\n", x1, y1, x2,
                  y2, stroke.c_str());
    return text;
}

bool appendLines(std::string& svg, uint8_t code, int x, int y, const std::string& stroke) {
    const double middleX = x + cellWidthPx / 2.0, middleY = y + cellHeightPx / 2.0;
    if (code == 186) {  // ║
        svg += line(middleX - 2, y, middleX - 2, y + cellHeightPx, stroke);
        svg += line(middleX + 2, y, middleX + 2, y + cellHeightPx, stroke);
        return true;
    }
    for (const LineArms& arms : lineCharacters) {
        if (arms.code != code) continue;
        if (arms.up) svg += line(middleX, y, middleX, middleY, stroke);
        if (arms.down) svg += line(middleX, middleY, middleX, y + cellHeightPx, stroke);
        if (arms.left) svg += line(x, middleY, middleX, middleY, stroke);
        if (arms.right) svg += line(middleX, middleY, x + cellWidthPx, middleY, stroke);
        return true;
    }
    return false;
}

std::string shadePatterns() {
    std::string defs = "<defs>\n";
    for (int colour = 0; colour < 16; ++colour) {
        defs += "<pattern id=\"shade" + std::to_string(colour) +
                "\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">" + rect(0, 0, 2, 2, vgaColour(colour)) +
                rect(2, 2, 2, 2, vgaColour(colour)) + "</pattern>\n";
    }
    return defs + "</defs>\n";
}

void appendGlyph(std::string& svg, uint8_t code, int x, int y, const std::string& fill) {
    std::string glyph;
    appendUtf8OfCp437(glyph, code);
    if (glyph == "&") glyph = "&amp;";
    if (glyph == "<") glyph = "&lt;";
    if (glyph == ">") glyph = "&gt;";
    char text[200];
    std::snprintf(text, sizeof text, "<text x=\"%d\" y=\"%d\" fill=\"%s\">%s</text>\n", x + cellWidthPx / 2,
                  y + cellHeightPx * 3 / 4, fill.c_str(), glyph.c_str());
    svg += text;
}

std::string screenSvg(const ScreenGrid& grid) {
    const int width = cellWidthPx * screenColumns, height = cellHeightPx * screenRows;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\">\n";
    svg += shadePatterns();
    svg += rect(0, 0, width, height, vgaColour(0));
    svg += "<g font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"20\" text-anchor=\"middle\">\n";
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell& cell = grid.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
            const int x = column * cellWidthPx, y = row * cellHeightPx;
            const int colour = cell.colour & 15;
            if (cell.code == ' ' || cell.code == 0) continue;
            if (appendBlock(svg, cell.code, x, y, colour)) continue;
            if (appendLines(svg, cell.code, x, y, vgaColour(colour))) continue;
            appendGlyph(svg, cell.code, x, y, vgaColour(colour));
        }
    }
    return svg + "</g>\n</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screen_picture <level folder> <picture.svg>\n");
        return 2;
    }
    useScript(firstTicksOf(argv[1]));
    const int exitCode = runProgram();
    if (exitCode != 0) {
        std::fprintf(stderr, "screen_picture: the game ended with exit code %d\n", exitCode);
        return 1;
    }
    std::ofstream(argv[2], std::ios::binary) << screenSvg(consoleScreen());
    return 0;
}
