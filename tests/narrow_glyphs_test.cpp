// The narrow stand-ins and the frames that use them: in a terminal that draws ambiguous-width
// glyphs two cells wide, and in one that shows a byte a cell, every cell of the 80 x 25 layout
// shows its glyph or its stand-in, in its colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/cp437.h"
#include "escape_codes/frame_builder.h"
#include "escape_codes/narrow_glyphs.h"
#include "escape_codes/palette.h"

namespace {

// Holds whether char is signed or not: a byte from 0x80 up is negative and fails the first
// comparison, or is at least 0x80 and fails the second.
bool printableAscii(char c) { return c >= 0x20 && c < 0x7F; }

TEST(NarrowGlyphs, EveryCodeHasAPrintableAsciiStandInAndAsciiStandsForItself) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const char standIn = narrowStandIn(static_cast<uint8_t>(code));
        EXPECT_TRUE(printableAscii(standIn)) << code;
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(standIn, static_cast<char>(code)) << code;
        }
    }
}

// Lines stay lines: a line across is "-" or "=" as it is single or double, a line down "|", and
// every corner, tee and cross "+".
TEST(NarrowGlyphs, BoxDrawingStandsInAsLinesAndCrossings) {
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = unicodeOfCp437(static_cast<uint8_t>(code));
        // Only U+2500 to U+257F is checked here; block elements such as U+2588 lie past the range
        // and are skipped.
        if (glyph < U'\u2500' || glyph > U'\u257F') continue;
        char wanted = '+';
        if (glyph == U'─') wanted = '-';
        if (glyph == U'═') wanted = '=';
        if (glyph == U'│' || glyph == U'║') wanted = '|';
        EXPECT_EQ(narrowStandIn(static_cast<uint8_t>(code)), wanted) << code;
    }
}

// --- a model terminal: enough of one to replay frames, a glyph a cell unless it is drawn wide ---

struct ModelCell {
    char32_t glyph = U' ';
    int foreground = -1;  // 0..15 as the game numbers them, -1 the terminal's own
    bool reverse = false;
    bool operator==(const ModelCell&) const = default;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModelCell. std::dec is put back before the colour, which would otherwise print in hexadecimal.
void PrintTo(const ModelCell& cell, std::ostream* out) {
    *out << "U+" << std::hex << static_cast<uint32_t>(cell.glyph) << std::dec << " colour " << cell.foreground
         << (cell.reverse ? " reversed" : "");
}

// Indexed by the terminal's colour number, with the bright ones from 8; red and blue trade places
// between the two numberings. Code 31 gives index 1 and so colour 4; code 94 gives 94 - 90 + 8 =
// 12 and so colour 9.
constexpr std::array<int, 16> gameColourOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct ModelTerminal {
    bool utf8 = true;
    bool ambiguousWide = false;
    std::array<std::array<ModelCell, 80>, 25> cells{};
    int row = 0;
    int column = 0;
    int top = 0;
    int bottom = 24;
    int foreground = -1;
    bool reverse = false;

    void scrollUp() {
        // Going downwards, each row is read before it is overwritten. Rows outside the region stay
        // as they are.
        for (int r = top; r < bottom; ++r) cells[static_cast<size_t>(r)] = cells[static_cast<size_t>(r) + 1];
        cells[static_cast<size_t>(bottom)].fill(ModelCell{});
    }

    // A glyph two cells wide covers the next cell too; as terminals do, a glyph written over half
    // of a wide one leaves a blank.
    void put(char32_t glyph) {
        // A glyph counts as wide only if code page 437 has it and its code is of ambiguous width,
        // so both sides of the comparison rest on the same ambiguousWidth.
        const bool wide = ambiguousWide && utf8 && glyph >= 0x80 && [&] {
            uint8_t code = 0;
            return cp437OfUnicode(glyph, code) && ambiguousWidth(code);
        }();
        if (column >= 80) return;  // autowrap is off
        auto& line = cells[static_cast<size_t>(row)];
        if (column > 0 && line[static_cast<size_t>(column) - 1].glyph == U'\0') line[static_cast<size_t>(column) - 1] = {};
        line[static_cast<size_t>(column)] = {glyph, foreground, reverse};
        // U+0000 marks the covered half. A wide glyph in the last column has no next cell and
        // marks nothing.
        if (wide && column + 1 < 80) line[static_cast<size_t>(column) + 1] = {U'\0', foreground, reverse};
        // The cursor stops at index 79, so a further glyph without a cursor move overwrites the
        // last cell.
        column = std::min(column + (wide ? 2 : 1), 79);
    }

    void selectGraphics(const std::vector<int>& numbers) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            const int n = numbers[i];
            if (n == 0) { foreground = -1; reverse = false; }
            else if (n >= 30 && n <= 37) foreground = gameColourOfAnsi[static_cast<size_t>(n - 30)];
            else if (n >= 90 && n <= 97) foreground = gameColourOfAnsi[static_cast<size_t>(n - 90 + 8)];
            else if (n == 7) reverse = true;
            else if (n == 27) reverse = false;
            else if ((n == 38 || n == 48) && i + 4 < numbers.size()) {
                // Packs red, green and blue as 0xRRGGBB: 170, 85, 0 becomes 0xAA5500. A colour the
                // palette lacks yields the palette's size as its index.
                const uint32_t rgb = static_cast<uint32_t>(numbers[i + 2] << 16 | numbers[i + 3] << 8 | numbers[i + 4]);
                if (n == 38) foreground = static_cast<int>(std::find(vgaPalette.begin(), vgaPalette.end(), rgb) - vgaPalette.begin());
                // Steps over the mode number and the three components, for a background too; read
                // as codes of their own, a 0 among them would reset the pen and a 7 would reverse
                // it.
                i += 4;
            }
        }
    }

    void control(char final, const std::vector<int>& numbers, bool privateMode) {
        const int first = numbers.empty() ? 0 : numbers[0];
        // A missing or zero number means 1 for positions and distances.
        const int count = std::max(first, 1);
        // Private modes change no cell in this model, so they are accepted and dropped.
        if (privateMode) return;
        switch (final) {
        // The sequence counts from 1 and the model from 0: "3;5H" sets row 2, column 4.
        case 'H': row = count - 1; column = (numbers.size() > 1 ? std::max(numbers[1], 1) : 1) - 1; break;
        case 'G': column = count - 1; break;
        case 'C': column = std::min(column + count, 79); break;
        case 'D': column = std::max(column - count, 0); break;
        case 'B': row = std::min(row + count, 24); break;
        // Clears the whole screen whatever the number, and leaves the cursor where it is.
        case 'J': for (auto& line : cells) line.fill(ModelCell{}); break;
        case 'm': selectGraphics(numbers.empty() ? std::vector<int>{0} : numbers); break;
        // With fewer than two numbers the region is the full screen again. Either way the cursor
        // goes home, so a frame must place it anew afterwards.
        case 'r': top = numbers.size() > 1 ? first - 1 : 0; bottom = numbers.size() > 1 ? numbers[1] - 1 : 24; row = 0; column = 0; break;
        // An unknown sequence fails the test, since ignoring it could leave the model silently out
        // of step with the bytes.
        default: ADD_FAILURE() << "the model knows no sequence ending in " << final;
        }
    }

    void feed(std::string_view bytes) {
        for (size_t i = 0; i < bytes.size();) {
            const auto byte = static_cast<uint8_t>(bytes[i]);
            if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                i += 2;
                const bool privateMode = i < bytes.size() && bytes[i] == '?';
                if (privateMode) ++i;
                std::vector<int> numbers;
                std::string number;
                for (; i < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';'); ++i) {
                    if (bytes[i] == ';') { numbers.push_back(number.empty() ? 0 : std::stoi(number)); number.clear(); }
                    else number += bytes[i];
                }
                if (!number.empty() || !numbers.empty()) numbers.push_back(number.empty() ? 0 : std::stoi(number));
                control(bytes[i++], numbers, privateMode);
            } else if (byte == '\r') {
                column = 0; ++i;
            } else if (byte == '\b') {
                column = std::max(column - 1, 0); ++i;
            } else if (byte == '\n') {
                if (row == bottom) scrollUp(); else row = std::min(row + 1, 24);
                ++i;
            } else if (byte >= 0x80 && utf8) {
                const int length = byte >= 0xE0 ? 3 : 2;
                char32_t glyph = byte & (length == 3 ? 0x0F : 0x1F);
                for (int k = 1; k < length; ++k) glyph = glyph << 6 | (static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]) & 0x3F);
                put(glyph);
                i += static_cast<size_t>(length);
            } else {
                EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "byte " << int{byte} << " in a terminal that shows a byte a cell";
                put(byte);
                ++i;
            }
        }
    }
};

// A blank shows no colour.
ModelCell shownCell(ModelCell cell) {
    // A reversed blank is filled with its foreground colour, so that one keeps it. For a plain
    // blank the pen's colour is dropped, leaving a frame free to write it in whichever colour is
    // in force.
    if (cell.glyph == U' ' && !cell.reverse) return {};
    return cell;
}

// What a cell must show in the model: its glyph, or where that cannot show in one cell its stand-in,
// the full block as a blank in reverse video.
ModelCell expectedCell(const Cell& cell, const FrameStyle& style) {
    const bool printable = cell.code >= 0x20 && cell.code < 0x7F;
    const bool standsIn = !printable && (style.notUtf8 || (style.wideAmbiguous && ambiguousWidth(cell.code)));
    if (standsIn && cell.code == fullBlockCode) return {U' ', cell.colour, true};
    return shownCell({standsIn ? static_cast<char32_t>(narrowStandIn(cell.code)) : unicodeOfCp437(cell.code), cell.colour, false});
}


ScreenCells randomScreen(std::mt19937& dice, const ScreenCells& before) {
    ScreenCells screen = before;
    const int changes = std::uniform_int_distribution<int>(1, 600)(dice);
    for (int n = 0; n < changes; ++n) {
        const auto row = static_cast<size_t>(std::uniform_int_distribution<int>(0, 24)(dice));
        const auto column = static_cast<size_t>(std::uniform_int_distribution<int>(0, 79)(dice));
        const int kind = std::uniform_int_distribution<int>(0, 3)(dice);
        // A quarter of the changes are blanks and a quarter full blocks, the two cases with rules
        // of their own; the other half draw from all 256 codes.
        const auto code = static_cast<uint8_t>(kind == 0 ? ' ' : kind == 1 ? fullBlockCode : std::uniform_int_distribution<int>(0, 255)(dice));
        screen[row][column] = Cell{code, static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 15)(dice))};
    }
    return screen;
}

// Replays 200 frames from a fixed seed, so a failure repeats. The pen and the terminal live
// through all of them, which also tests what frameBytes remembers between frames.
void expectFramesKeepTheLayout(const FrameStyle& style, bool terminalUtf8, bool terminalWide) {
    std::mt19937 dice(1234);
    ModelTerminal terminal;
    terminal.utf8 = terminalUtf8;
    terminal.ambiguousWide = terminalWide;
    TerminalPen pen;
    ScreenCells shown{};
    for (int frame = 0; frame < 200; ++frame) {
        ScreenCells wanted = randomScreen(dice, shown);
        // On frames 3, 10, 17 and so on, all rows move up by two and the top two come round to the
        // bottom.
        if (frame % 7 == 3) std::rotate(wanted.begin(), wanted.begin() + 2, wanted.end());  // as the narration scrolls
        terminal.feed(frameBytes(wanted, shown, frame == 0, style, pen));
        // The next frame is built as a difference from this screen, so it must match what the
        // terminal was just fed.
        shown = wanted;
        for (size_t row = 0; row < 25; ++row)
            for (size_t column = 0; column < 80; ++column)
                ASSERT_EQ(shownCell(terminal.cells[row][column]), expectedCell(wanted[row][column], style))
                    << "frame " << frame << " row " << row + 1 << " column " << column + 1 << " code "
                    << int{wanted[row][column].code};
    }
}

TEST(NarrowGlyphs, FramesKeepTheLayoutWhereAmbiguousGlyphsDrawWide) {
    expectFramesKeepTheLayout(FrameStyle{ColourMode::sixteen, true, false, true}, true, true);
    expectFramesKeepTheLayout(FrameStyle{ColourMode::trueColour, true, false, true}, true, true);
}

TEST(NarrowGlyphs, FramesKeepTheLayoutInATerminalThatShowsAByteACell) {
    expectFramesKeepTheLayout(FrameStyle{ColourMode::sixteen, false, true, false}, false, false);
    expectFramesKeepTheLayout(FrameStyle{ColourMode::trueColour, false, true, true}, false, false);
}

// The model itself: a plain UTF-8 frame in a terminal that draws ambiguous glyphs wide loses cells.
TEST(NarrowGlyphs, TheModelLosesCellsToGlyphsDrawnWide) {
    ScreenCells wanted{};
    for (auto& cell : wanted[0]) cell = Cell{196, 7};  // ─
    ModelTerminal terminal;
    terminal.ambiguousWide = true;
    TerminalPen pen;
    terminal.feed(frameBytes(wanted, ScreenCells{}, true, FrameStyle{}, pen));
    // Guards the layout tests above: if the model drew every glyph in one cell, they could pass
    // without wide glyphs ever being tried.
    EXPECT_NE(shownCell(terminal.cells[0][1]), expectedCell(wanted[0][1], FrameStyle{}));
}

TEST(NarrowGlyphs, NoSynchronizedUpdateWhereTheTerminalDoesNotKnowIt) {
    ScreenCells wanted{};
    wanted[3][4] = Cell{'x', 14};
    TerminalPen pen;
    const std::string frame = frameBytes(wanted, ScreenCells{}, true, FrameStyle{ColourMode::sixteen, false, false, false}, pen);
    // 2026 is the private mode number of synchronized updates.
    EXPECT_EQ(frame.find("2026"), std::string::npos) << frame;
    // Without this an empty frame would pass too.
    EXPECT_NE(frame.find('x'), std::string::npos);
}

}  // namespace
