// What the tmux tests need of the terminal device, in one small program:
//
//     renderer_check draw <folder> <frames> <seed>     random screens through the terminal device
//     renderer_check compare <expected> <pane>         a pane captured from tmux against a screen
//     renderer_check compare-panes <pane> <pane>       two captured panes against each other
//
// A screen is written as its 25 rows of text and then its 25 rows of colour digits ("0".."f")
// (screen_text.h). draw paints a frame, writes it as frame-<n> in the folder, and waits for a key
// before the next; the test compares the terminal's pane with each. The panes are captured with
// `tmux capture-pane -p -e -N`. The screens the game itself leaves come from scripted_scene.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "renderer_check/screen_text.h"
#include "shell/console/console.h"
#include "shell/console/cp437.h"
#include "shell/console/device.h"
#include "escape_codes/palette.h"
#include "shell/console/screen_grid.h"

namespace {

// --- draw: random screens, frame after frame ---

using Dice = std::mt19937;

int roll(Dice& dice, int low, int high) { return std::uniform_int_distribution<int>(low, high)(dice); }

void putCode(uint8_t code) {
    std::string glyph;
    appendUtf8OfCp437(glyph, code);
    writeChar(glyph);
}

void putAt(int column, int row, int colour, uint8_t code) {
    gotoXY(column, row);
    setTextColor(colour);
    putCode(code);
}

uint8_t anyCode(Dice& dice) { return static_cast<uint8_t>(roll(dice, 0, 255)); }

// A few cells anywhere, of any code.
void scatter(Dice& dice) {
    for (int n = roll(dice, 1, 30); n > 0; --n)
        putAt(roll(dice, 1, screenColumns), roll(dice, 1, screenRows), roll(dice, 0, 15), anyCode(dice));
}

// Runs of one glyph, as the pictures' lines and shades are.
void runs(Dice& dice) {
    for (int n = roll(dice, 1, 6); n > 0; --n) {
        gotoXY(roll(dice, 1, screenColumns), roll(dice, 1, screenRows - 1));
        setTextColor(roll(dice, 0, 15));
        const uint8_t code = anyCode(dice);
        for (int length = roll(dice, 1, 40); length > 0; --length) putCode(code);
    }
}

// Blanks in any colour over stretches of the screen, some long enough to be erased, some not.
void blanks(Dice& dice) {
    for (int n = roll(dice, 1, 8); n > 0; --n) {
        gotoXY(roll(dice, 1, screenColumns), roll(dice, 1, screenRows - 1));
        setTextColor(roll(dice, 0, 15));
        writeText(std::string(static_cast<size_t>(roll(dice, 1, 60)), ' '));
    }
}

// The same glyphs in other colours, blanks among them.
void recolour(Dice& dice) {
    const int row = roll(dice, 1, screenRows - 1);
    const int from = roll(dice, 1, screenColumns);
    const int colour = roll(dice, 0, 15);
    const int to = std::min(screenColumns, from + roll(dice, 0, 40));
    for (int column = from; column <= to; ++column) {
        const Cell cell = consoleScreen().cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
        putAt(column, row, colour, cell.code);
    }
}

// A cleared screen and lines of text, as the fight's narration starts.
void clearAndTell(Dice& dice) {
    setTextColor(roll(dice, 0, 15));
    clearScreen();
    for (int n = roll(dice, 1, 5); n > 0; --n) {
        writeText("The monster strikes you... " + std::to_string(roll(dice, -99, 999)));
        writeLineEnd();
    }
}

// Lines written at the foot of the screen, which scrolls up.
void scrollAtTheFoot(Dice& dice) {
    gotoXY(1, screenRows);
    for (int n = roll(dice, 1, 4); n > 0; --n) {
        setTextColor(roll(dice, 1, 15));
        for (int length = roll(dice, 0, 70); length > 0; --length) putCode(static_cast<uint8_t>(roll(dice, 33, 254)));
        writeLineEnd();
    }
}

// The last column of rows, where the terminal leaves its cursor unlike the grid.
void lastColumn(Dice& dice) {
    for (int n = roll(dice, 1, 10); n > 0; --n)
        putAt(screenColumns - roll(dice, 0, 1), roll(dice, 1, screenRows - 1), roll(dice, 0, 15), anyCode(dice));
}

// Every cell anew.
void everything(Dice& dice) {
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            if (row < screenRows || column < screenColumns) putAt(column, row, roll(dice, 0, 15), anyCode(dice));
}

// tmux leaves out of a captured row the cells at its end that were erased and never written
// since, so their background cannot be checked; a glyph in the last column of every row brings
// all of them into the capture.
void closeTheRows() {
    for (int row = 1; row < screenRows; ++row) putAt(screenColumns, row, 7, 179);
}

void drawRandomFrame(Dice& dice, int frame) {
    if (frame % 3 == 0) closeTheRows();
    switch (roll(dice, 0, 8)) {
    case 0: scatter(dice); break;
    case 1: runs(dice); break;
    case 2: blanks(dice); break;
    case 3: recolour(dice); break;
    case 4: clearAndTell(dice); break;
    case 5: scrollAtTheFoot(dice); break;
    case 6: lastColumn(dice); break;
    case 7: everything(dice); break;
    default: scatter(dice), runs(dice), blanks(dice); break;
    }
}

// The expected screen goes in whole (written aside, then renamed) before the frame is shown.
void writeExpected(const std::filesystem::path& folder, int frame) {
    const auto path = folder / ("frame-" + std::to_string(frame));
    const auto partial = folder / ("frame-" + std::to_string(frame) + ".partial");
    std::ofstream(partial, std::ios::binary) << screenText(consoleScreen());
    std::filesystem::rename(partial, path);
}

int draw(const std::filesystem::path& folder, int frames, uint32_t seed) {
    Dice dice(seed);
    int exitCode = 0;
    try {
        startConsole();
        for (int frame = 1; frame <= frames; ++frame) {
            drawRandomFrame(dice, frame);
            writeExpected(folder, frame);
            readKey();  // shows the frame, then waits
        }
    } catch (const ProgramStop& stop) {
        exitCode = stop.exitCode;
    }
    stopConsole();
    return exitCode;
}

// --- compare: a tmux pane against a screen ---

struct PaneCell {
    std::string glyph;
    int colour = -1;              // the game's colour 0..15; -1 the terminal's own, -2 none of the game's
    bool blackBackground = false;
};

// The game's colour of each of the terminal's sixteen.
constexpr std::array<int, 16> gameColourOfTerminal = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

int gameColourOfRgb(uint32_t rgb) {
    for (size_t colour = 0; colour < vgaPalette.size(); ++colour)
        if (vgaPalette[colour] == rgb) return static_cast<int>(colour);
    return -2;
}

// Of a 256-colour index: one of the terminal's sixteen, or the nearest of the palette to one of ours.
int gameColourOf256(int index) {
    if (index >= 0 && index < 16) return gameColourOfTerminal[static_cast<size_t>(index)];
    for (size_t colour = 0; colour < vgaPaletteIn256.size(); ++colour)
        if (vgaPaletteIn256[colour] == index) return static_cast<int>(colour);
    return -2;
}

struct Pen {
    int colour = -1;
    bool blackBackground = false;
};

// The colour after a 38 or 48 at parameters[at], as 5;n or 2;r;g;b; at is moved past it.
int extendedColour(const std::vector<int>& parameters, size_t& at, bool& black) {
    const size_t following = parameters.size() - at - 1;
    black = false;
    if (following >= 2 && parameters[at + 1] == 5) {
        const int index = parameters[at + 2];
        at += 2;
        black = index == 0 || index == vgaPaletteIn256[0];
        return gameColourOf256(index);
    }
    if (following >= 4 && parameters[at + 1] == 2) {
        const auto rgb = static_cast<uint32_t>((parameters[at + 2] << 16) | (parameters[at + 3] << 8) | parameters[at + 4]);
        at += 4;
        black = rgb == 0;
        return gameColourOfRgb(rgb);
    }
    return -2;
}

void applyGraphicRendition(Pen& pen, const std::string& text) {
    std::vector<int> parameters;
    std::stringstream items(text);
    for (std::string item; std::getline(items, item, ';');) parameters.push_back(item.empty() ? 0 : std::stoi(item));
    if (parameters.empty()) parameters.push_back(0);
    for (size_t at = 0; at < parameters.size(); ++at) {
        const int p = parameters[at];
        bool black = false;
        if (p == 0) pen = Pen{};
        else if (p >= 30 && p <= 37) pen.colour = gameColourOfTerminal[static_cast<size_t>(p - 30)];
        else if (p >= 90 && p <= 97) pen.colour = gameColourOfTerminal[static_cast<size_t>(p - 90 + 8)];
        else if (p == 39) pen.colour = -1;
        else if (p == 38) pen.colour = extendedColour(parameters, at, black);
        else if (p == 40) pen.blackBackground = true;
        else if ((p >= 41 && p <= 47) || (p >= 100 && p <= 107) || p == 49) pen.blackBackground = false;
        else if (p == 48) extendedColour(parameters, at, black), pen.blackBackground = black;
    }
}

// The bytes of the UTF-8 character at text[at]: its lead byte and the continuation bytes after it.
size_t characterLength(const std::string& text, size_t at) {
    size_t length = 1;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) ++length;
    return length;
}

// The pane's cells row by row; colours carry over from one row to the next, as capture-pane writes them.
std::vector<std::vector<PaneCell>> readPane(std::istream& in) {
    std::vector<std::vector<PaneCell>> rows;
    Pen pen;
    for (std::string line; std::getline(in, line);) {
        std::vector<PaneCell>& cells = rows.emplace_back();
        for (size_t at = 0; at < line.size();) {
            if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
                const size_t end = line.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", at + 2);
                if (end == std::string::npos) break;
                if (line[end] == 'm') applyGraphicRendition(pen, line.substr(at + 2, end - at - 2));
                at = end + 1;
                continue;
            }
            const size_t length = characterLength(line, at);
            cells.push_back(PaneCell{line.substr(at, length), pen.colour, pen.blackBackground});
            at += length;
        }
    }
    return rows;
}

using PaneCells = std::vector<std::vector<PaneCell>>;

// A screen as the pane should show it: every glyph in its colour on black.
PaneCells readScreen(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    PaneCells rows;
    if (lines.size() != 2 * screenRows) return rows;
    for (size_t row = 0; row < static_cast<size_t>(screenRows); ++row) {
        const std::string& text = lines[row];
        const std::string& colours = lines[screenRows + row];
        std::vector<PaneCell>& cells = rows.emplace_back();
        for (size_t at = 0; at < text.size(); at += cells.back().glyph.size()) {
            const int colour = std::stoi(colours.substr(cells.size(), 1), nullptr, 16);
            cells.push_back(PaneCell{text.substr(at, characterLength(text, at)), colour, true});
        }
    }
    return rows;
}

// A row's erased cells at its end are not in a capture (see closeTheRows): they count as blanks.
PaneCell cellAt(const PaneCells& cells, size_t row, size_t column) {
    return row < cells.size() && column < cells[row].size() ? cells[row][column] : PaneCell{" ", -1, true};
}

std::string described(const PaneCell& cell) {
    const std::string text = "\"" + cell.glyph + "\" colour " + std::to_string(cell.colour);
    return cell.blackBackground ? text : text + " not on black";
}

// Two cells look the same with the same glyph on the same background, in the same colour unless
// they are blanks, whose colour does not show.
int differences(const PaneCells& wanted, const PaneCells& shown) {
    int count = 0;
    for (size_t row = 0; row < static_cast<size_t>(screenRows); ++row) {
        for (size_t column = 0; column < static_cast<size_t>(screenColumns); ++column) {
            const PaneCell a = cellAt(wanted, row, column), b = cellAt(shown, row, column);
            if (a.glyph == b.glyph && a.blackBackground == b.blackBackground && (a.glyph == " " || a.colour == b.colour))
                continue;
            if (++count <= 10)
                std::cerr << "row " << row + 1 << " column " << column + 1 << ": wanted " << described(a) << ", shown "
                          << described(b) << "\n";
        }
    }
    if (count > 0) std::cerr << count << " cells differ\n";
    return count;
}

int compare(const std::string& screenPath, const std::string& panePath) {
    std::ifstream screenFile(screenPath), paneFile(panePath);
    const PaneCells wanted = readScreen(screenFile);
    if (wanted.empty()) {
        std::cerr << screenPath << " is no screen\n";
        return 2;
    }
    return differences(wanted, readPane(paneFile)) == 0 ? 0 : 1;
}

int comparePanes(const std::string& firstPath, const std::string& secondPath) {
    std::ifstream firstFile(firstPath), secondFile(secondPath);
    return differences(readPane(firstFile), readPane(secondFile)) == 0 ? 0 : 1;
}

int usage() {
    std::cerr << "usage: renderer_check draw <folder> <frames> <seed>\n"
                 "       renderer_check compare <expected> <pane>\n"
                 "       renderer_check compare-panes <pane> <pane>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "draw")
        return draw(args[1], std::stoi(args[2]), static_cast<uint32_t>(std::stoul(args[3])));
    if (args.size() == 3 && args[0] == "compare") return compare(args[1], args[2]);
    if (args.size() == 3 && args[0] == "compare-panes") return comparePanes(args[1], args[2]);
    return usage();
}
