// Carries out the steps of one square picture on the console.
#include "screen/picture_steps.h"

#include "shell/console/console.h"

namespace {

constexpr uint8_t sunCode[] = {cp437CodeOf(U'☼')};
constexpr std::span<const uint8_t> sunGlyph = sunCode;

bool inPicture(std::span<const PictureStep> table, size_t i) {
    return i < table.size() && table[i].kind != StepKind::picture;
}

bool startsRow(StepKind kind) { return kind == StepKind::at || kind == StepKind::same; }

// A piece of a row, or a change of colour between rows.
void writePiece(const PictureStep& step) {
    if (step.kind == StepKind::colour) setTextColor(step.value);
    if (step.kind == StepKind::then) writeGlyphs(step.glyphs());
    for (int sun = 0; step.kind == StepKind::suns && sun < step.value; ++sun) writeGlyphs(sunGlyph);
}

// Writes the text of the `at` step table[first] and the pieces after it up to the next row;
// returns where the next row begins.
size_t writeRow(std::span<const PictureStep> table, size_t first) {
    writeGlyphs(table[first].glyphs());
    size_t i = first + 1;
    for (; inPicture(table, i) && !startsRow(table[i].kind); ++i) writePiece(table[i]);
    return i;
}

}  // namespace

void drawPicture(ViewCell cell, const Pictures& pictures, int code) {
    const std::span<const PictureStep> table = pictures.steps;
    size_t i = code >= 0 && code < pictureCodes ? pictures.start[static_cast<size_t>(code)] : table.size();
    // Every picture writes, so unkept it is its first write alone.
    if (!pictureKept()) {
        if (inPicture(table, i)) writeGlyphs({});
        return;
    }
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
