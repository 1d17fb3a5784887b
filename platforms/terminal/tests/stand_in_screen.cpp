// What a terminal that cannot show every glyph in one cell must show of a screen, for the tests that
// run the game in such terminals:
//
//     stand_in_screen wide|bytes < screen > expected
//
// The screen comes as scripted_scene writes it (screen_text.h); the same layout goes out with the
// narrow stand-in in place of each glyph the terminal gets one for: the glyphs of ambiguous width
// (wide), or every glyph beyond ASCII (bytes). A full block, which is then drawn as a blank in
// reverse video, stays "█", as the tests write such a cell.
#include <iostream>
#include <string>
#include <string_view>

#include "shell/console/cp437.h"
#include "escape_codes/narrow_glyphs.h"
#include "shell/console/screen_grid.h"

namespace {

// The code-page-437 codes of one row of UTF-8 text.
std::string codesOfRow(std::string_view text) {
    std::string codes;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<uint8_t>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t glyph = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && at + k < text.size(); ++k) glyph = glyph << 6 | (text[at + k] & 0x3F);
        uint8_t code = ' ';
        if (!cp437OfUnicode(glyph, code)) code = '?';
        codes += static_cast<char>(code);
        at += length;
    }
    return codes;
}

std::string standInRow(std::string_view text, bool everyGlyphBeyondAscii) {
    std::string row;
    for (const char c : codesOfRow(text)) {
        const auto code = static_cast<uint8_t>(c);
        const bool printable = code >= 0x20 && code < 0x7F;
        const bool standsIn = !printable && (everyGlyphBeyondAscii || ambiguousWidth(code));
        if (!standsIn || code == fullBlockCode) appendUtf8OfCp437(row, code);
        else row += narrowStandIn(code);
    }
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 2 ? argv[1] : "";
    if (mode != "wide" && mode != "bytes") {
        std::cerr << "usage: stand_in_screen wide|bytes < screen > expected\n";
        return 2;
    }
    std::string line;
    for (int row = 1; std::getline(std::cin, line); ++row)
        std::cout << (row <= screenRows ? standInRow(line, mode == "bytes") : line) << "\n";
    return 0;
}
