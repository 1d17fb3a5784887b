// Which glyphs a terminal repeats, from where its cursor stood after the probe's repeats.
#include "escape_codes/repeat_probe.h"

namespace {

constexpr int columnAfterFive = 6;

}  // namespace

Repeats repeatsOfAnswers(int columnAfterBlocks, int columnAfterLetters) {
    if (columnAfterBlocks >= columnAfterFive) return Repeats::all;
    if (columnAfterLetters >= columnAfterFive) return Repeats::ascii;
    return Repeats::none;
}
