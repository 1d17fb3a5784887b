// The frame builder, in process: a few frames byte for byte, and random frames fed to a small model
// of a terminal, which must then show every cell wanted.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/console/cp437.h"
#include "escape_codes/frame_builder.h"
#include "escape_codes/palette.h"
#include "escape_codes/repeat_probe.h"

namespace {

// --- a model terminal ---

// What one cell of the model shows: a character, the game colour of its foreground (-1: the
// terminal's own) and whether its background is black (false: the terminal's own).
struct ModelCell {
    char32_t glyph = U' ';
    int colour = -1;
    bool blackBackground = false;
};

// A terminal of 80 x 25 as the frames use it: cursor moves, line feeds, carriage returns,
// backspaces, colours in the sixteen, of the 256-colour palette and in 24 bits, a scrolling region,
// autowrap off, UTF-8, and the repeat of the glyph just written (REP), for the glyphs it repeats.
// (The terminals that get narrow stand-ins have a model of their own in narrow_glyphs_test.cpp.)
struct ModelTerminal {
    std::vector<std::vector<ModelCell>> cells = std::vector(25, std::vector<ModelCell>(80));
    int row = 1, column = 1;
    int colour = -1;
    bool blackBackground = false;
    int regionTop = 1, regionBottom = 25;
    Repeats repeats = Repeats::all;
    char32_t justWritten = 0;  // the glyph written last, when nothing came after it
    std::vector<std::string> unknownSequences;
};

int gameColourOfSixteen(int index) {
    constexpr int gameColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return gameColour[index % 8] + (index >= 8 ? 8 : 0);
}

// The nearest of the 256-colour palette's cube and grey ramp to each of the game's sixteen: the
// PC's brown #aa5500 is #af5f00, its greys #a8a8a8 and #585858 of the ramp, and black and white
// the cube's own.
constexpr int nearestIn256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

int gameColourOf256(int index) {
    for (int colour = 0; colour < 16; ++colour)
        if (nearestIn256[colour] == index) return colour;
    return -2;
}

int gameColourOfRgb(uint32_t rgb) {
    for (size_t colour = 0; colour < vgaPalette.size(); ++colour)
        if (vgaPalette[colour] == rgb) return static_cast<int>(colour);
    return -2;
}

std::vector<int> numbersOf(const std::string& parameters) {
    std::vector<int> numbers;
    std::string number;
    for (const char c : parameters + ";") {
        if (c == ';') numbers.push_back(number.empty() ? 0 : std::stoi(number)), number.clear();
        else number += c;
    }
    return numbers;
}

void renditions(ModelTerminal& t, const std::vector<int>& p) {
    for (size_t at = 0; at < p.size(); ++at) {
        if (p[at] == 0) t.colour = -1, t.blackBackground = false;
        else if (p[at] >= 30 && p[at] <= 37) t.colour = gameColourOfSixteen(p[at] - 30);
        else if (p[at] >= 90 && p[at] <= 97) t.colour = gameColourOfSixteen(p[at] - 90 + 8);
        else if (p[at] == 40) t.blackBackground = true;
        else if (p[at] == 38 && at + 4 < p.size() && p[at + 1] == 2)
            t.colour = gameColourOfRgb(static_cast<uint32_t>(p[at + 2] << 16 | p[at + 3] << 8 | p[at + 4])), at += 4;
        else if (p[at] == 38 && at + 2 < p.size() && p[at + 1] == 5) t.colour = gameColourOf256(p[at + 2]), at += 2;
        else if (p[at] == 48 && at + 2 < p.size() && p[at + 1] == 5) t.blackBackground = p[at + 2] == 16, at += 2;
        else if (p[at] == 48 && at + 4 < p.size() && p[at + 1] == 2)
            t.blackBackground = p[at + 2] == 0 && p[at + 3] == 0 && p[at + 4] == 0, at += 4;
        else t.unknownSequences.push_back("SGR " + std::to_string(p[at]));
    }
}

void lineFeed(ModelTerminal& t) {
    if (t.row != t.regionBottom) {
        t.row = std::min(t.row + 1, 25);
        return;
    }
    t.cells.erase(t.cells.begin() + (t.regionTop - 1));
    t.cells.insert(t.cells.begin() + (t.regionBottom - 1), std::vector<ModelCell>(80));
}

void put(ModelTerminal& t, char32_t glyph);

// A repeat the terminal does not do draws nothing and is an error in a frame, as is one of no
// glyph just written.
void repeat(ModelTerminal& t, int count) {
    const char32_t glyph = t.justWritten;
    if (glyph == 0 || t.repeats == Repeats::none || (t.repeats == Repeats::ascii && glyph >= 0x80)) {
        t.unknownSequences.push_back("REP of U+" + std::to_string(static_cast<uint32_t>(glyph)));
        return;
    }
    for (int n = 0; n < count; ++n) put(t, glyph);
}

void controlSequence(ModelTerminal& t, const std::string& parameters, char final) {
    if (final == 'b') {
        repeat(t, std::max(numbersOf(parameters)[0], 1));
        return;
    }
    t.justWritten = 0;
    if (!parameters.empty() && parameters[0] == '?') {
        if (parameters != "?2026" && parameters != "?7" && parameters != "?25") t.unknownSequences.push_back(parameters);
        return;
    }
    const std::vector<int> p = numbersOf(parameters);
    const int n = std::max(p[0], 1);
    switch (final) {
    case 'H': t.row = n, t.column = p.size() > 1 ? std::max(p[1], 1) : 1; break;
    case 'G': t.column = n; break;
    case 'C': t.column = std::min(t.column + n, 80); break;
    case 'D': t.column = std::max(t.column - n, 1); break;
    case 'B': t.row = std::min(t.row + n, 25); break;
    case 'm': renditions(t, p); break;
    case 'J':
        for (auto& line : t.cells) line.assign(80, ModelCell{});
        break;
    case 'r':
        t.regionTop = parameters.empty() ? 1 : p[0];
        t.regionBottom = p.size() > 1 ? p[1] : 25;
        t.row = 1, t.column = 1;
        break;
    default: t.unknownSequences.push_back(parameters + final);
    }
}

// Autowrap is off: a glyph written in column 80 leaves the cursor there.
void put(ModelTerminal& t, char32_t glyph) {
    t.cells[static_cast<size_t>(t.row - 1)][static_cast<size_t>(t.column - 1)] = {glyph, t.colour, t.blackBackground};
    t.column = std::min(t.column + 1, 80);
    t.justWritten = glyph;
}

void feed(ModelTerminal& t, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            size_t end = at + 2;
            while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
            controlSequence(t, bytes.substr(at + 2, end - at - 2), bytes[end]);
            at = end + 1;
        } else if (byte == '\r') {
            t.column = 1, t.justWritten = 0, ++at;
        } else if (byte == '\n') {
            lineFeed(t), t.justWritten = 0, ++at;
        } else if (byte == '\b') {
            t.column = std::max(t.column - 1, 1), t.justWritten = 0, ++at;
        } else if (byte < 0x20 || byte == 0x1b) {
            t.unknownSequences.push_back("byte " + std::to_string(byte)), ++at;
        } else {
            const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            char32_t glyph = length == 1 ? byte : byte & (0x7F >> length);
            for (int i = 1; i < length; ++i) glyph = glyph << 6 | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
            put(t, glyph);
            at += static_cast<size_t>(length);
        }
    }
}

// Every cell shows its glyph on black, in its colour unless it is a blank, whose colour shows not.
void expectShows(const ModelTerminal& t, const ScreenCells& wanted, const std::string& what) {
    int wrong = 0;
    for (size_t row = 0; row < 25; ++row) {
        for (size_t column = 0; column < 80; ++column) {
            const Cell& cell = wanted[row][column];
            const ModelCell& shown = t.cells[row][column];
            const bool blank = cell.code == ' ' || cell.code == 0;
            const bool same = shown.blackBackground && shown.glyph == (blank ? U' ' : unicodeOfCp437(cell.code)) &&
                              (blank || shown.colour == cell.colour);
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << what << ": row " << row + 1 << " column " << column + 1 << " shows U+" << std::hex
                              << static_cast<uint32_t>(shown.glyph) << std::dec << " colour " << shown.colour
                              << ", wanted code " << int{cell.code} << " colour " << int{cell.colour};
        }
    }
    EXPECT_TRUE(t.unknownSequences.empty()) << what << ": " << t.unknownSequences.front();
}

// --- random screens ---

using Dice = std::mt19937;

int roll(Dice& dice, int low, int high) { return std::uniform_int_distribution<int>(low, high)(dice); }

// The ways the game's screens change: a few cells, runs of one glyph, blanks in another colour,
// everything anew, or the screen scrolled up by the narration's lines.
void change(Dice& dice, ScreenCells& cells) {
    const auto cell = [&] { return Cell{static_cast<uint8_t>(roll(dice, 0, 255)), static_cast<uint8_t>(roll(dice, 0, 15))}; };
    const auto at = [&](int row, int column) -> Cell& {
        return cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
    };
    switch (roll(dice, 0, 4)) {
    case 0:
        for (int n = roll(dice, 1, 20); n > 0; --n) at(roll(dice, 1, 25), roll(dice, 1, 80)) = cell();
        break;
    case 1: {
        const int row = roll(dice, 1, 25), from = roll(dice, 1, 80);
        const Cell run = cell();
        for (int column = from; column <= std::min(80, from + roll(dice, 0, 40)); ++column) at(row, column) = run;
        break;
    }
    case 2: {
        const int row = roll(dice, 1, 25), colour = roll(dice, 0, 15);
        for (int column = roll(dice, 1, 80); column <= 80; ++column) at(row, column) = Cell{' ', static_cast<uint8_t>(colour)};
        break;
    }
    case 3:
        for (auto& line : cells)
            for (auto& c : line) c = cell();
        break;
    default: {
        const int lines = roll(dice, 1, 4);
        std::rotate(cells.begin(), cells.begin() + lines, cells.end());
        for (auto line = cells.end() - lines; line != cells.end(); ++line) line->fill(Cell{' ', 7});
        at(25 - lines, roll(dice, 1, 80)) = cell();
    }
    }
}

ScreenCells blankCells() {
    ScreenCells cells{};
    for (auto& line : cells) line.fill(Cell{' ', 7});
    return cells;
}

// --- the cases ---

struct Style {
    const char* name;
    FrameStyle style;
};

const Style styles[] = {{"sixteen colours", {ColourMode::sixteen}},
                        {"256 colours", {ColourMode::palette256}},
                        {"24-bit colours", {ColourMode::trueColour}},
                        {"REP of every glyph", {.repeats = Repeats::all}},
                        {"REP of ASCII", {.colours = ColourMode::palette256, .repeats = Repeats::ascii}}};

TEST(FrameBuilder, RandomFramesShowEveryCellInEveryStyleAndAnUnchangedScreenSendsNothing) {
    for (const Style& style : styles) {
        Dice dice(2026);
        ModelTerminal terminal;
        terminal.repeats = style.style.repeats;
        TerminalPen pen;
        ScreenCells shown = blankCells();
        ScreenCells wanted = shown;
        feed(terminal, frameBytes(wanted, shown, true, style.style, pen));
        for (int frame = 1; frame <= 2000 && !HasFailure(); ++frame) {
            change(dice, wanted);
            feed(terminal, frameBytes(wanted, shown, false, style.style, pen));
            shown = wanted;
            expectShows(terminal, wanted, std::string(style.name) + ", frame " + std::to_string(frame));
            if (pen.row > 0 && pen.column > 0) {
                EXPECT_EQ(terminal.row * 100 + terminal.column, pen.row * 100 + pen.column) << style.name << ", the pen";
            }
            EXPECT_EQ(frameBytes(wanted, shown, false, style.style, pen), "") << style.name;
        }
    }
}

// The frames whose bytes a reader can check by eye.
const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";

std::string firstFrameOfBlankScreen() {
    std::string bytes = begin + "\x1b[0m\x1b[H\x1b[2J\x1b[37;40m" + std::string(80, ' ');
    for (int row = 2; row <= 25; ++row) bytes += "\n\r" + std::string(80, ' ');
    return bytes + end;
}

struct GoldenCase {
    const char* what;
    FrameStyle style;
    TerminalPen penBefore;
    std::vector<std::pair<int, Cell>> changes;  // row * 100 + column, and the cell it shows now
    std::string expected;
};

const GoldenCase goldenCases[] = {
    // Column 80 leaves the cursor's column unknown, so each row starts with a line feed and a return.
    {"the first frame of a blank screen", {}, {}, {}, firstFrameOfBlankScreen()},
    {"one changed cell, reached from afar", {}, {7, 25, 80}, {{510, Cell{'x', 7}}}, begin + "\x1b[5;10Hx" + end},
    {"a cell nine further on the same row", {}, {7, 5, 1}, {{510, Cell{'x', 7}}}, begin + "\x1b[9Cx" + end},
    {"three blanks sent again are shorter than a move", {}, {7, 5, 7}, {{510, Cell{'x', 7}}}, begin + "   x" + end},
    {"a colour change keeps the black background", {}, {7, 5, 10}, {{510, Cell{'x', 6}}}, begin + "\x1b[33mx" + end},
    {"after a wipe the background is set too", {}, {-1, 5, 10}, {{510, Cell{'x', 12}}}, begin + "\x1b[91;40mx" + end},
    {"24-bit brown", {ColourMode::trueColour}, {7, 5, 10}, {{510, Cell{'x', 6}}}, begin + "\x1b[38;2;170;85;0mx" + end},
    {"the palette's brown", {ColourMode::palette256}, {7, 5, 10}, {{510, Cell{'x', 6}}}, begin + "\x1b[38;5;130mx" + end},
    {"the palette's black background after a wipe", {ColourMode::palette256}, {-1, 5, 10}, {{510, Cell{'x', 8}}},
     begin + "\x1b[38;5;240;48;5;16mx" + end},
    {"the palette's colour in reverse video", {ColourMode::palette256, true}, {7, 5, 10}, {{510, Cell{219, 14}}},
     begin + "\x1b[38;5;227;7m " + end},
    {"a blank sent again takes the colour in force", {}, {4, 5, 9}, {{510, Cell{'x', 4}}}, begin + " x" + end},
    {"two columns back by backspaces", {}, {7, 5, 12}, {{510, Cell{'x', 7}}}, begin + "\b\bx" + end},
    {"a run of blocks as one and its repeat", {.repeats = Repeats::all}, {7, 5, 10},
     {{510, Cell{219, 8}}, {511, Cell{219, 8}}, {512, Cell{219, 8}}, {513, Cell{219, 8}}, {514, Cell{219, 8}}},
     begin + "\x1b[90m\xe2\x96\x88\x1b[4b" + end},
    {"no repeat of a block where only ASCII repeats", {.repeats = Repeats::ascii}, {7, 5, 10},
     {{510, Cell{219, 7}}, {511, Cell{219, 7}}, {512, Cell{'-', 7}}, {513, Cell{'-', 7}}, {514, Cell{'-', 7}},
      {515, Cell{'-', 7}}, {516, Cell{'-', 7}}, {517, Cell{'-', 7}}},
     begin + "\xe2\x96\x88\xe2\x96\x88-\x1b[5b" + end},
    // Where ambiguous glyphs draw wide they stand in narrow, so the column stays known; a full
    // block is a blank in reverse video, and reverse video ends where the next glyph comes.
    {"wide ambiguous glyphs stand in narrow", {ColourMode::sixteen, true}, {7, 5, 10}, {{510, Cell{177, 7}}, {511, Cell{177, 7}}},
     begin + "%%" + end},
    {"a full block standing in", {ColourMode::sixteen, true}, {7, 5, 10}, {{510, Cell{219, 4}}, {511, Cell{'x', 4}}},
     begin + "\x1b[31;7m \x1b[27mx" + end},
};

TEST(FrameBuilder, GoldenFrames) {
    for (const GoldenCase& c : goldenCases) {
        ScreenCells shown = blankCells();
        ScreenCells wanted = shown;
        for (const auto& [place, cell] : c.changes) wanted[static_cast<size_t>(place / 100 - 1)][static_cast<size_t>(place % 100 - 1)] = cell;
        TerminalPen pen = c.penBefore;
        const bool everything = c.changes.empty();
        EXPECT_EQ(frameBytes(wanted, shown, everything, c.style, pen), c.expected) << c.what;
    }
}

// Each of the sixteen in the 256-colour palette: a row of them, colour 0 to 15 from the left, sent
// after a wipe, so the first sets the background too.
TEST(FrameBuilder, TheSixteenGoAsTheNearestOfThe256ColourPalette) {
    ScreenCells shown = blankCells();
    ScreenCells wanted = shown;
    for (size_t colour = 0; colour < 16; ++colour) wanted[0][colour] = Cell{'x', static_cast<uint8_t>(colour)};
    TerminalPen pen{-1, 1, 1};
    std::string expected = begin + "\x1b[38;5;16;48;5;16mx";
    for (size_t colour = 1; colour < 16; ++colour) expected += "\x1b[38;5;" + std::to_string(nearestIn256[colour]) + "mx";
    EXPECT_EQ(frameBytes(wanted, shown, false, FrameStyle{ColourMode::palette256}, pen), expected + end);
}

// Two rows of narration scroll the screen: the terminal scrolls its 25 rows by two line feeds at
// the foot of a region over them, then paints the two rows that came in.
TEST(FrameBuilder, AScrolledScreenIsScrolledInTheTerminal) {
    ScreenCells shown = blankCells();
    for (size_t row = 0; row < 25; ++row) shown[row].fill(Cell{static_cast<uint8_t>('A' + row), 7});
    ScreenCells wanted = shown;
    std::rotate(wanted.begin(), wanted.begin() + 2, wanted.end());
    wanted[23].fill(Cell{' ', 7});
    wanted[24].fill(Cell{' ', 7});
    wanted[23][0] = Cell{'!', 7};
    TerminalPen pen{7, 25, 1};
    const std::string bytes = frameBytes(wanted, shown, false, {}, pen);
    EXPECT_EQ(bytes.substr(0, begin.size() + 14), begin + "\x1b[1;25r\x1b[25H\n\n");
    ModelTerminal terminal;
    for (size_t row = 0; row < 25; ++row)
        for (size_t column = 0; column < 80; ++column)
            terminal.cells[row][column] = {static_cast<char32_t>('A' + row), 7, true};
    terminal.colour = 7, terminal.blackBackground = true;
    feed(terminal, bytes);
    expectShows(terminal, wanted, "after the scroll");
    EXPECT_LT(bytes.size(), 400u) << "painting the 23 moved rows anew takes over 1,800 bytes";
}

// The probe's repeats in terminals that repeat every glyph, only ASCII or none: the cursor's column
// at each report tells them apart; and the columns of terminals that draw the block wide or show a
// byte a cell.
TEST(FrameBuilder, TheProbeFindsWhichGlyphsTheTerminalRepeats) {
    for (const Repeats repeats : {Repeats::all, Repeats::ascii, Repeats::none}) {
        ModelTerminal terminal;
        terminal.repeats = repeats;
        std::vector<int> columns;
        std::string_view questions = repeatQuestions;
        for (size_t report = questions.find("\x1b[6n"); report != std::string_view::npos; report = questions.find("\x1b[6n")) {
            feed(terminal, std::string(questions.substr(0, report)));
            columns.push_back(terminal.column);
            questions.remove_prefix(report + 4);
        }
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(repeatsOfAnswers(columns[0], columns[1]), repeats) << columns[0] << ", " << columns[1];
    }
    const struct {
        int afterBlocks, afterLetters;
        Repeats found;
    } answers[] = {{11, 6, Repeats::all}, {3, 6, Repeats::ascii}, {4, 2, Repeats::none}, {8, 6, Repeats::all}, {0, 0, Repeats::none}};
    for (const auto& a : answers) EXPECT_EQ(repeatsOfAnswers(a.afterBlocks, a.afterLetters), a.found) << a.afterBlocks;
}

}  // namespace
