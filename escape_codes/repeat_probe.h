// Whether a terminal repeats a glyph when asked (REP, `CSI n b`), which it does not tell by its
// name: some repeat every glyph, some only ASCII (a multiplexer that keeps its last character as
// one byte), some none. The start-up probe writes a full block and asks for four more of it, then
// a letter and four more, each followed by a cursor-position report: where the cursor stands says
// how many were drawn.
#pragma once

#include <string_view>

#include "escape_codes/frame_builder.h"

// The questions, written on the probe's row 2 from its first column, after the probe's other
// cursor reports and before its end.
constexpr std::string_view repeatQuestions = "\x1b[2;1H\xe2\x96\x88\x1b[4b\x1b[6n\x1b[2;1Hx\x1b[4b\x1b[6n";

// What the columns of the two reports say (0: no answer). Five glyphs drawn leave the cursor in
// column 6 or beyond (a glyph drawn wide, or the block shown as three bytes, leave it further);
// one glyph alone leaves it in column 4 at most.
Repeats repeatsOfAnswers(int columnAfterBlocks, int columnAfterLetters);
