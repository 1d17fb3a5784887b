// The frame builder: the bytes that make a terminal show the console's cells, from what it shows
// now. It is the output twin of the key decoder: a pure function of the wanted cells, the shown
// cells, the terminal's style and its pen, touching no file and no clock, so every device that
// speaks to a terminal (a real one, a terminal widget in a page, a console that reads escape
// sequences) builds its frames here, and tests and benchmarks can check them without one.
#pragma once

#include <string>
#include <string_view>

#include "shell/console/screen_grid.h"

// The cells of the screen, as the console keeps them and as the terminal is known to show them.
using ScreenCells = decltype(ScreenGrid::cells);

// The colours a terminal is sent: its own sixteen, which each terminal shows in its own way; the
// nearest of its 256-colour palette; or the PC's own, in 24 bits.
enum class ColourMode { sixteen, palette256, trueColour };

// Which glyphs the terminal repeats when asked (REP, `CSI n b`): none, only ASCII (as some
// multiplexers do), or every glyph it is sent.
enum class Repeats { none, ascii, all };

// What a frame must allow for in the terminal at hand.
struct FrameStyle {
    ColourMode colours = ColourMode::sixteen;
    bool wideAmbiguous = false;       // glyphs of East Asian ambiguous width take two cells: they get
                                      // narrow stand-ins (narrow_glyphs.h)
    bool notUtf8 = false;             // one byte a cell: every glyph beyond ASCII gets its stand-in
    bool synchronizedUpdate = true;   // the terminal knows the mode that shows a frame at once
    Repeats repeats = Repeats::none;  // what a run of one glyph may be sent as: the glyph, then REP
};

// What the terminal's next write takes: the colour in force (-1: not one of ours, so the background
// is not known to be black either; 16 more than the colour: that colour in reverse video, as a full
// block is drawn where its glyph has a stand-in) and the cursor's row and column (0: not known).
struct TerminalPen {
    int colour = -1;
    int row = 0;
    int column = 0;
};

// Each frame is drawn off screen and shown at once, where the terminal can do that (synchronizedUpdate).
constexpr std::string_view frameBegin = "\x1b[?2026h";
constexpr std::string_view frameEnd = "\x1b[?2026l";
// A full repaint first wipes whatever lies outside the 80 x 25 cells, in the terminal's own colours.
constexpr std::string_view wipeTerminal = "\x1b[0m\x1b[H\x1b[2J";

// The bytes that turn what the terminal shows into the cells wanted (every cell, after a wipe, when
// `everything` is set); nothing at all when no cell looks different. The pen is where the terminal
// stands before the frame and after it.
std::string frameBytes(const ScreenCells& wanted, const ScreenCells& shown, bool everything, const FrameStyle& style,
                       TerminalPen& pen);
