// The colour questions and what their answers and the environment mean. The colour asked about is
// the PC's brown, which no terminal has among its own sixteen: a terminal that shows only those
// can keep no more than the nearest of them.
#include "escape_codes/colour_probe.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "escape_codes/palette.h"
#include "shell/console/outside_text.h"

namespace {

constexpr uint32_t askedRgb = vgaPalette[6];
constexpr int askedIndex = vgaPaletteIn256[6];

// "ESC P $ q m ESC \": what the graphic rendition in force is.
constexpr std::string_view renditionRequest = "\x1bP$qm\x1b\\";

using Fields = std::vector<std::string_view>;

Fields split(std::string_view text, char separator) {
    Fields parts;
    for (size_t at = 0;;) {
        const size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

Fields slice(const Fields& fields, size_t from, size_t to) {
    return {fields.begin() + static_cast<std::ptrdiff_t>(from), fields.begin() + static_cast<std::ptrdiff_t>(to)};
}

// -1 for a field that is no number.
int numberOf(std::string_view field) {
    int value = -1;
    return wholeNumberOf(field, value) ? value : -1;
}

// The numbers after a 38: "2" and red, green and blue (a colour space may come before them in the
// colon form, "2::170:85:0"), or "5" and an index.
ColourMode keptOf(const Fields& fields) {
    std::vector<int> numbers;
    for (const std::string_view field : fields) numbers.push_back(numberOf(field));
    if (numbers.size() == 5 && numbers[0] == 2) numbers.erase(numbers.begin() + 1);
    const bool rgbKept = numbers.size() == 4 && numbers[0] == 2 && numbers[1] == static_cast<int>(askedRgb >> 16) &&
                         numbers[2] == static_cast<int>((askedRgb >> 8) & 0xFF) && numbers[3] == static_cast<int>(askedRgb & 0xFF);
    if (rgbKept) return ColourMode::trueColour;
    if (numbers.size() == 2 && numbers[0] == 5 && numbers[1] == askedIndex) return ColourMode::palette256;
    return ColourMode::sixteen;
}

bool names256Colours(std::string_view term) { return term.find("256col") != std::string_view::npos; }

}  // namespace

std::string colourQuestions() {
    const std::string rgb = std::to_string(askedRgb >> 16) + ";" + std::to_string((askedRgb >> 8) & 0xFF) + ";" +
                            std::to_string(askedRgb & 0xFF);
    return "\x1b[38;2;" + rgb + "m" + std::string(renditionRequest) + "\x1b[38;5;" + std::to_string(askedIndex) + "m" +
           std::string(renditionRequest) + "\x1b[0m";
}

// The foreground comes as "38:2::r:g:b" (sub-parameters, as xterm answers) or as "38;2;r;g;b",
// whose numbers are the parameters after the 38: two for an index, four for a 24-bit colour.
ColourMode coloursKept(std::string_view setting) {
    if (setting.empty() || setting.back() != 'm') return ColourMode::sixteen;
    const Fields parameters = split(setting.substr(0, setting.size() - 1), ';');
    for (size_t at = 0; at < parameters.size(); ++at) {
        const Fields parts = split(parameters[at], ':');
        if (parts[0] != "38") continue;
        if (parts.size() > 1) return keptOf(slice(parts, 1, parts.size()));
        const size_t after = at + 1;
        const size_t count = after < parameters.size() && parameters[after] == "5" ? 2 : 4;
        return keptOf(slice(parameters, after, std::min(parameters.size(), after + count)));
    }
    return ColourMode::sixteen;
}

// The player's choice first. GNU screen shows 24-bit colour codes in its default colours, and
// passes COLORTERM on from the terminal around it, so inside it only its name tells, and only of
// the palette. Then COLORTERM, then the answers, then the name.
ColourMode chooseColours(const ColourSettings& settings, ColourMode kept) {
    if (settings.chosen == "16") return ColourMode::sixteen;
    if (settings.chosen == "256") return ColourMode::palette256;
    if (settings.chosen == "truecolor") return ColourMode::trueColour;
    if (settings.inGnuScreen) return names256Colours(settings.term) ? ColourMode::palette256 : ColourMode::sixteen;
    if (settings.colourTerm == "truecolor" || settings.colourTerm == "24bit") return ColourMode::trueColour;
    if (kept != ColourMode::sixteen) return kept;
    return names256Colours(settings.term) ? ColourMode::palette256 : ColourMode::sixteen;
}
