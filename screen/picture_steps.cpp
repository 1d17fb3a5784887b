// Carries out the steps of one square picture on the console.
#include "screen/picture_steps.h"

#include "shell/console/console.h"

namespace {

bool inPicture(std::span<const PictureStep> table, size_t i) {
    return i < table.size() && table[i].kind != StepKind::picture;
}

bool startsRow(StepKind kind) { return kind == StepKind::at || kind == StepKind::same; }

// A piece of a row, or a change of colour between rows.
void writePiece(const PictureStep& step) {
    if (step.kind == StepKind::colour) setTextColor(step.value);
    if (step.kind == StepKind::then) writeText(step.text);
    if (step.kind == StepKind::suns) {
        for (int sun = 0; sun < step.value; ++sun) writeChar("☼");
    }
}

// Writes the text of the `at` step table[first] and the pieces after it up to the next row;
// returns where the next row begins.
size_t writeRow(std::span<const PictureStep> table, size_t first) {
    writeText(table[first].text);
    size_t i = first + 1;
    for (; inPicture(table, i) && !startsRow(table[i].kind); ++i) writePiece(table[i]);
    return i;
}

size_t pictureStart(std::span<const PictureStep> table, int code) {
    size_t i = 0;
    while (i < table.size() && !(table[i].kind == StepKind::picture && table[i].value == code)) ++i;
    while (i < table.size() && table[i].kind == StepKind::picture) ++i;
    return i;
}

}  // namespace

void drawPicture(ViewCell cell, std::span<const PictureStep> table, int code) {
    size_t i = pictureStart(table, code);
    size_t lastRow = i;
    bool rowOpen = false;
    while (inPicture(table, i)) {
        const PictureStep& step = table[i];
        if (!startsRow(step.kind)) {
            writePiece(step);
            ++i;
            continue;
        }
        if (rowOpen) writeLineEnd();
        gotoXY(cellLeft(cell) + step.column, cellTop(cell) + step.value);
        if (step.kind == StepKind::at) {
            lastRow = i;
            i = writeRow(table, i);
        } else {
            writeRow(table, lastRow);
            ++i;
        }
        rowOpen = true;
    }
    if (rowOpen) writeLineEnd();
}
