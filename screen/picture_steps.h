// Square pictures as data: a table of console steps per code, written down in the order they are
// drawn, because that order decides what overwrites what and which colour stays in force.
#pragma once

#include <span>
#include <string_view>

#include "screen/viewport.h"
#include "shell/console/console.h"

enum class StepKind { picture, colour, at, then, suns, same };

// One step of a picture. Row and column are offsets from the square's north and west frame lines.
struct PictureStep {
    StepKind kind;
    int value = 0;   // the code a picture starts for, the colour, the row, or how many suns
    int column = 0;
    std::string_view text = {};
};

// Starts the steps of the picture of this code; codes listed one after another share the steps.
constexpr PictureStep picture(int code) { return {StepKind::picture, code}; }
// Chooses the colour of the text that follows, in this picture and after it.
constexpr PictureStep colour(int colourNumber) { return {StepKind::colour, colourNumber}; }
// Starts a row at T+row, L+column and writes the text there.
constexpr PictureStep at(int row, int column, std::string_view text = {}) {
    return {StepKind::at, row, column, text};
}
// Writes on right after the text before, on the same row.
constexpr PictureStep then(std::string_view text) { return {StepKind::then, 0, 0, text}; }
// Writes the sun, the character of code 15, this many times.
constexpr PictureStep suns(int count) { return {StepKind::suns, count}; }
// Starts a row at T+row, L+column and writes the last row that began with `at` again, with its
// changes of colour.
constexpr PictureStep same(int row, int column) { return {StepKind::same, row, column}; }

// Draws the picture of this code from the table in the square of this cell; a code the table has
// no picture for draws nothing and leaves the colour alone. Every row ends with a line end.
void drawPicture(ViewCell cell, std::span<const PictureStep> table, int code);
