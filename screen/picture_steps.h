// Square pictures as data: a table of console steps per code, written down in the order they are
// drawn, because that order decides what overwrites what and which colour stays in force. Their
// text is held as code-page-437 codes, turned from UTF-8 as the tables are compiled, and each
// table's pictures are found by their code.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "screen/viewport.h"
#include "shell/console/console.h"
#include "shell/console/cp437.h"

enum class StepKind : uint8_t { picture, colour, at, then, suns, same };

// One step of a picture. Row and column are offsets from the square's north and west frame lines.
// Its text is held as codes, up to 14 (a square is 10 columns wide, frame lines and all, and a share
// of furniture runs on a few columns into the next), small enough that a table takes no more room
// than its text as UTF-8 did.
struct PictureStep {
    StepKind kind;
    int8_t value = 0;   // the code a picture starts for, the colour, the row, or how many suns
    int8_t column = 0;
    uint8_t length = 0;
    std::array<uint8_t, 14> codes{};
    std::span<const uint8_t> glyphs() const { return {codes.data(), length}; }
};

// A step with its text turned into codes; a character the code page lacks, a text longer than
// the step holds, or a number out of its range stops the build.
constexpr PictureStep pictureStep(StepKind kind, int value, int column, std::string_view utf8 = {}) {
    if (value < -128 || value > 127 || column < -128 || column > 127) throw std::logic_error("out of a step's range");
    PictureStep made{kind, static_cast<int8_t>(value), static_cast<int8_t>(column)};
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : 2;
        char32_t character = extra == 0 ? lead : lead & (extra == 1 ? 0x1F : 0x0F);
        for (size_t k = 1; k <= extra; ++k) character = character << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
        at += extra + 1;
        const uint8_t code = character == U' ' ? uint8_t{' '} : cp437CodeOf(character);
        if (code == 0 || made.length == made.codes.size()) throw std::logic_error("no picture text");
        made.codes[made.length++] = code;
    }
    return made;
}

// Starts the steps of the picture of this code; codes listed one after another share the steps.
constexpr PictureStep picture(int code) { return pictureStep(StepKind::picture, code, 0); }
// Chooses the colour of the text that follows, in this picture and after it.
constexpr PictureStep colour(int colourNumber) { return pictureStep(StepKind::colour, colourNumber, 0); }
// Starts a row at T+row, L+column and writes the text there.
constexpr PictureStep at(int row, int column, std::string_view text = {}) {
    return pictureStep(StepKind::at, row, column, text);
}
// Writes on right after the text before, on the same row.
constexpr PictureStep then(std::string_view text) { return pictureStep(StepKind::then, 0, 0, text); }
// Writes the sun, the character of code 15, this many times.
constexpr PictureStep suns(int count) { return pictureStep(StepKind::suns, count, 0); }
// Starts a row at T+row, L+column and writes the last row that began with `at` again, with its
// changes of colour.
constexpr PictureStep same(int row, int column) { return pictureStep(StepKind::same, row, column); }

// A table's steps, and where the steps of each code's picture begin (the table's end for a code
// with none): codes 0 to 99.
constexpr int pictureCodes = 100;
struct Pictures {
    std::span<const PictureStep> steps;
    std::array<uint16_t, pictureCodes> start;
};

constexpr Pictures indexed(std::span<const PictureStep> steps) {
    Pictures pictures{steps, {}};
    pictures.start.fill(static_cast<uint16_t>(steps.size()));
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].kind != StepKind::picture) continue;
        size_t first = i;
        while (first < steps.size() && steps[first].kind == StepKind::picture) ++first;
        const auto code = static_cast<size_t>(steps[i].value);
        if (pictures.start[code] == steps.size()) pictures.start[code] = static_cast<uint16_t>(first);
        // Each picture writes (drawPicture unkept counts on it): it starts a row first thing or soon.
        size_t row = first;
        while (row < steps.size() && steps[row].kind == StepKind::colour) ++row;
        if (row == steps.size() || steps[row].kind != StepKind::at) throw std::logic_error("a picture that writes nothing");
    }
    return pictures;
}

// Draws the picture of this code from the table in the square of this cell; a code the table has
// no picture for draws nothing and leaves the colour alone. Every row ends with a line end.
void drawPicture(ViewCell cell, const Pictures& pictures, int code);
