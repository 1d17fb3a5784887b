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

enum class StepKind { picture, colour, at, then, suns, same };

// The text of a step, as codes: a square is 10 columns wide, frame lines and all, and a share of
// furniture runs on a few columns into the next.
struct PictureText {
    std::array<uint8_t, 16> codes{};
    uint8_t length = 0;
    std::span<const uint8_t> glyphs() const { return {codes.data(), length}; }
};

// A character the code page lacks, or a text longer than that, stops the build.
constexpr PictureText pictureText(std::string_view utf8) {
    PictureText text;
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : 2;
        char32_t character = extra == 0 ? lead : lead & (extra == 1 ? 0x1F : 0x0F);
        for (size_t k = 1; k <= extra; ++k) character = character << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
        at += extra + 1;
        const uint8_t code = character == U' ' ? uint8_t{' '} : cp437CodeOf(character);
        if (code == 0 || text.length == text.codes.size()) throw std::logic_error("no picture text");
        text.codes[text.length++] = code;
    }
    return text;
}

// One step of a picture. Row and column are offsets from the square's north and west frame lines.
struct PictureStep {
    StepKind kind;
    int value = 0;   // the code a picture starts for, the colour, the row, or how many suns
    int column = 0;
    PictureText text = {};
};

// Starts the steps of the picture of this code; codes listed one after another share the steps.
constexpr PictureStep picture(int code) { return {StepKind::picture, code}; }
// Chooses the colour of the text that follows, in this picture and after it.
constexpr PictureStep colour(int colourNumber) { return {StepKind::colour, colourNumber}; }
// Starts a row at T+row, L+column and writes the text there.
constexpr PictureStep at(int row, int column, std::string_view text = {}) {
    return {StepKind::at, row, column, pictureText(text)};
}
// Writes on right after the text before, on the same row.
constexpr PictureStep then(std::string_view text) { return {StepKind::then, 0, 0, pictureText(text)}; }
// Writes the sun, the character of code 15, this many times.
constexpr PictureStep suns(int count) { return {StepKind::suns, count}; }
// Starts a row at T+row, L+column and writes the last row that began with `at` again, with its
// changes of colour.
constexpr PictureStep same(int row, int column) { return {StepKind::same, row, column}; }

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
