// The frame builder: each frame in one string, only the cells that look different, each reached
// the shortest way, row by row or a colour at a time, runs of one glyph repeated where the terminal
// repeats it, with the terminal scrolled where that is shorter still.
#include "escape_codes/frame_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "escape_codes/narrow_glyphs.h"
#include "escape_codes/palette.h"
#include "shell/console/cp437.h"

namespace {

using Row = ScreenCells::value_type;

// The same colours among a terminal's sixteen: it numbers red and blue the other way round.
constexpr std::array<int, 16> sixteenColourForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                                         90, 94, 92, 96, 91, 95, 93, 97};

// The background is black under every glyph, so a blank shows no colour: one blank looks like
// another, and a blank can be written in whatever colour is in force. Code 0 shows as
// a blank too.
bool isBlank(const Cell& cell) { return cell.code == ' ' || cell.code == 0; }

bool looksSame(const Cell& a, const Cell& b) {
    if (a == b) return true;
    return isBlank(a) && isBlank(b);
}

// The cells a frame has already sent.
using SentCells = std::array<std::array<bool, screenColumns>, screenRows>;

// One frame under construction: its bytes so far, where they leave the terminal's pen, and the
// cells it has sent.
struct Frame {
    const FrameStyle& style;
    TerminalPen& pen;
    std::string& bytes;
    SentCells& sent;
};

// Where the terminal cannot show a glyph in one cell, its narrow stand-in takes its place.
bool standsIn(const FrameStyle& style, const Cell& cell) {
    const bool printableAscii = cell.code >= 0x20 && cell.code < 0x7F;
    return !printableAscii && (style.notUtf8 || (style.wideAmbiguous && ambiguousWidth(cell.code)));
}

// A full block that stands in is a blank in reverse video, which shows the block's colour.
constexpr int reversed = 16;
bool filled(const FrameStyle& style, const Cell& cell) { return cell.code == fullBlockCode && standsIn(style, cell); }

std::string foregroundCode(const FrameStyle& style, int colour) {
    const auto at = static_cast<size_t>(colour);
    switch (style.colours) {
    case ColourMode::sixteen: return std::to_string(sixteenColourForeground[at]);
    case ColourMode::palette256: return "38;5;" + std::to_string(vgaPaletteIn256[at]);
    case ColourMode::trueColour: break;
    }
    const uint32_t rgb = vgaPalette[at];
    return "38;2;" + std::to_string(rgb >> 16) + ";" + std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

// The background's black comes from where the foregrounds come from: the terminal's own black
// among its sixteen, and black itself where the colours are exact or its palette's.
std::string_view blackBackground(const FrameStyle& style) {
    switch (style.colours) {
    case ColourMode::sixteen: return ";40";
    case ColourMode::palette256: return ";48;5;16";
    case ColourMode::trueColour: break;
    }
    return ";48;2;0;0;0";
}

// Every colour sent keeps the background black, so once one is in force only the foreground
// changes, and reverse video where a full block comes or goes. A pen not of ours has no reverse
// video on: it follows a wipe.
std::string colourChange(const FrameStyle& style, int from, int to) {
    if (to == from) return {};
    const bool backgroundSet = from >= 0;
    std::string codes;
    if (!backgroundSet || (from & 15) != (to & 15)) codes = foregroundCode(style, to & 15);
    if (!backgroundSet) codes += blackBackground(style);
    const bool reverseBefore = backgroundSet && from >= reversed;
    if ((to >= reversed) != reverseBefore) codes += std::string(codes.empty() ? "" : ";") + (reverseBefore ? "27" : "7");
    return "\x1b[" + codes + "m";
}

// A blank takes any of our colours not in reverse video, as each of them has the black background.
int colourToWrite(const FrameStyle& style, const TerminalPen& pen, const Cell& cell) {
    if (filled(style, cell)) return (cell.colour & 15) + reversed;
    return isBlank(cell) && pen.colour >= 0 && pen.colour < reversed ? pen.colour : cell.colour;
}

void appendGlyph(const FrameStyle& style, std::string& bytes, const Cell& cell) {
    if (standsIn(style, cell)) bytes += filled(style, cell) ? ' ' : narrowStandIn(cell.code);
    else appendUtf8OfCp437(bytes, cell.code);
}

// A glyph at column 80 leaves the cursor there or, in a wider terminal, past it: the column is then
// not known.
void advancePen(TerminalPen& pen, int cells) {
    const int column = pen.column;
    pen.column = column == 0 || column + cells > screenColumns ? 0 : column + cells;
}

void appendCell(Frame& frame, const Cell& cell) {
    const int colour = colourToWrite(frame.style, frame.pen, cell);
    frame.bytes += colourChange(frame.style, frame.pen.colour, colour);
    frame.pen.colour = colour;
    appendGlyph(frame.style, frame.bytes, cell);
    advancePen(frame.pen, 1);
}

std::string controlSequence(int count, char final) {
    return count == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(count) + final;
}

void keepShorter(std::string& best, const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
}

// Along the cursor's row: back to its start, forward or back by a count, or straight to the column.
std::string horizontalMove(int fromColumn, int toColumn) {
    if (fromColumn == toColumn) return {};
    std::string best = controlSequence(toColumn, 'G');
    if (toColumn == 1) keepShorter(best, "\r");
    else keepShorter(best, std::string("\r").append(controlSequence(toColumn - 1, 'C')));
    if (fromColumn > 0 && toColumn > fromColumn) keepShorter(best, controlSequence(toColumn - fromColumn, 'C'));
    if (fromColumn > 0 && toColumn < fromColumn) keepShorter(best, controlSequence(fromColumn - toColumn, 'D'));
    // A backspace a column, which is shorter up to three columns back.
    if (fromColumn > 0 && toColumn < fromColumn && fromColumn - toColumn <= 3)
        keepShorter(best, std::string(static_cast<size_t>(fromColumn - toColumn), '\b'));
    return best;
}

// The shortest way there: to the place itself, or relative to where the cursor is. A line feed
// only moves down (the terminal's output processing is off) and never scrolls: no move goes below
// row 25, and no scrolling region is left standing (see playModes and appendScroll).
std::string cursorMove(const TerminalPen& pen, int row, int column) {
    std::string best = "\x1b[" + std::to_string(row);
    if (column > 1) best.append(";").append(std::to_string(column));
    best += 'H';
    if (pen.row == row) keepShorter(best, horizontalMove(pen.column, column));
    if (pen.row > 0 && row > pen.row) {
        const auto down = static_cast<size_t>(row - pen.row);
        std::string vertical = controlSequence(row - pen.row, 'B');
        keepShorter(vertical, std::string(down, '\n'));
        keepShorter(best, vertical + horizontalMove(pen.column, column));
    }
    return best;
}

// One row of the frame: which of its cells look different from what the terminal shows.
struct RowChange {
    int row;
    const Row& wanted;
    const Row& shown;
    bool everything;
    bool changed(size_t column) const { return everything || !looksSame(wanted[column], shown[column]); }
};

// The unchanged cells from the cursor up to the column, sent again where that, and the colour the
// cell there then needs, is shorter than the move; they show what they showed.
bool resendIfShorter(Frame& frame, const RowChange& line, size_t column, size_t byMove) {
    const Cell& target = line.wanted[column];
    std::string again;
    TerminalPen penAfter = frame.pen;
    Frame resend{frame.style, penAfter, again, frame.sent};
    for (size_t gap = static_cast<size_t>(frame.pen.column - 1); gap < column; ++gap) {
        if (again.size() >= byMove) return false;
        appendCell(resend, line.wanted[gap]);
    }
    if (again.size() + colourChange(frame.style, penAfter.colour, colourToWrite(frame.style, penAfter, target)).size() >= byMove)
        return false;
    for (size_t gap = static_cast<size_t>(frame.pen.column - 1); gap < column; ++gap) frame.sent[static_cast<size_t>(line.row - 1)][gap] = true;
    frame.bytes += again;
    frame.pen = penAfter;
    return true;
}

void reachCell(Frame& frame, const RowChange& line, size_t column) {
    const int target = static_cast<int>(column) + 1;
    const TerminalPen pen = frame.pen;
    if (pen.row == line.row && pen.column == target) return;
    const std::string move = cursorMove(pen, line.row, target);
    const size_t byMove =
        move.size() + colourChange(frame.style, pen.colour, colourToWrite(frame.style, pen, line.wanted[column])).size();
    // Each cell sent again takes a byte at least.
    const bool behindOnRow = pen.row == line.row && pen.column > 0 && pen.column < target &&
                             static_cast<size_t>(target - pen.column) < byMove;
    if (behindOnRow && resendIfShorter(frame, line, column, byMove)) return;
    frame.bytes += move;
    frame.pen.row = line.row;
    frame.pen.column = target;
}

bool repeats(const FrameStyle& style, std::string_view glyph) {
    if (style.repeats == Repeats::all) return true;
    return style.repeats == Repeats::ascii && glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80;
}

// The run of cells from this one on that send as it does (the same glyph, or any blank after a
// blank), to the last that changed; where the terminal repeats the glyph, unchanged ones inside it
// go along, as they cost nothing more.
size_t runLength(const Frame& frame, const RowChange& line, size_t column, bool repeated) {
    const Cell& first = line.wanted[column];
    const auto alike = [&](const Cell& cell) { return isBlank(first) ? isBlank(cell) : cell == first; };
    size_t length = 1;
    for (size_t next = column + 1; next < line.wanted.size() && alike(line.wanted[next]); ++next) {
        const bool toSend = line.changed(next) && !frame.sent[static_cast<size_t>(line.row - 1)][next];
        if (!toSend && !repeated) break;
        if (toSend) length = next - column + 1;
    }
    return length;
}

// The cell, and the run of alike cells after it, each as its glyph or the glyph once and REP.
// Blanks are painted, never erased: an erase would show the terminal's own background where it
// does not erase in the colour in force.
void appendRun(Frame& frame, const RowChange& line, size_t column) {
    const Cell& cell = line.wanted[column];
    std::string glyph;
    appendGlyph(frame.style, glyph, cell);
    const size_t length = runLength(frame, line, column, repeats(frame.style, glyph));
    appendCell(frame, cell);
    const size_t more = length - 1;
    const std::string repeat = controlSequence(static_cast<int>(more), 'b');
    if (more > 0 && repeats(frame.style, glyph) && repeat.size() < more * glyph.size()) {
        frame.bytes += repeat;
        advancePen(frame.pen, static_cast<int>(more));
    } else {
        for (size_t next = column + 1; next < column + length; ++next) appendCell(frame, line.wanted[next]);
    }
    for (size_t next = column; next < column + length; ++next) frame.sent[static_cast<size_t>(line.row - 1)][next] = true;
}

// The colour that a changed cell is sent in, as far as the frame's order goes: a blank's is any.
constexpr int anyColour = -1;
int groupOf(const FrameStyle& style, const Cell& cell) {
    if (filled(style, cell)) return (cell.colour & 15) + reversed;
    return isBlank(cell) ? anyColour : cell.colour;
}

// A cell that looks different, and the colour it goes in.
struct Change {
    int row;
    size_t column;
    int group;
};

// Each reached the shortest way.
void appendChange(Frame& frame, const ScreenCells& wanted, const ScreenCells& shown, bool everything, const Change& change) {
    if (frame.sent[static_cast<size_t>(change.row - 1)][change.column]) return;
    const auto at = static_cast<size_t>(change.row - 1);
    const RowChange line{change.row, wanted[at], shown[at], everything};
    reachCell(frame, line, change.column);
    appendRun(frame, line, change.column);
}

// The changed cells row by row, or a colour at a time (the pen's own first, with the blanks), so
// that each colour is set once.
void appendChanges(Frame& frame, const ScreenCells& wanted, const ScreenCells& shown, bool everything, bool byColour) {
    std::vector<Change> changes;
    std::array<bool, 2 * reversed> inFrame{};
    int first = frame.pen.colour;
    for (size_t row = 0; row < wanted.size(); ++row)
        for (size_t column = 0; column < screenColumns; ++column) {
            if (!everything && looksSame(wanted[row][column], shown[row][column])) continue;
            const int group = groupOf(frame.style, wanted[row][column]);
            changes.push_back(Change{static_cast<int>(row) + 1, column, group});
            if (group == anyColour) continue;
            inFrame[static_cast<size_t>(group)] = true;
            if (first < 0) first = group;
        }
    if (first < 0) first = 7;  // nothing but blanks: in the PC's own light grey
    for (const Change& change : changes)
        if (!byColour || change.group == first || change.group == anyColour) appendChange(frame, wanted, shown, everything, change);
    for (int group = 0; byColour && group < static_cast<int>(inFrame.size()); ++group) {
        if (!inFrame[static_cast<size_t>(group)] || group == first) continue;
        for (const Change& change : changes)
            if (change.group == group) appendChange(frame, wanted, shown, everything, change);
    }
}

bool rowLooksSame(const Row& a, const Row& b) {
    for (size_t column = 0; column < a.size(); ++column)
        if (!looksSame(a[column], b[column])) return false;
    return true;
}

bool rowIsBlank(const Row& row) { return std::all_of(row.begin(), row.end(), isBlank); }

// By how many rows the screen looks scrolled up: the count under which most of the rows that
// changed (blank ones aside) show what the rows that many below them showed; 0 when none do.
int linesScrolled(const ScreenCells& wanted, const ScreenCells& shown) {
    std::array<bool, screenRows> moving{};
    for (size_t row = 0; row < wanted.size(); ++row)
        moving[row] = !rowLooksSame(wanted[row], shown[row]) && !rowIsBlank(wanted[row]);
    int best = 0;
    int bestMatches = 0;
    for (size_t lines = 1; lines < wanted.size(); ++lines) {
        int matches = 0;
        for (size_t row = 0; row + lines < wanted.size(); ++row)
            if (moving[row] && rowLooksSame(wanted[row], shown[row + lines])) ++matches;
        if (matches > bestMatches) {
            best = static_cast<int>(lines);
            bestMatches = matches;
        }
    }
    return best;
}

// The terminal scrolls the game's 25 rows, and no more, by line feeds at the foot of a scrolling
// region over them. The rows that come in show whatever background the terminal scrolls in, so
// they count as unknown and are painted in full. Giving the region back puts the cursor at the
// top left. Returns what the terminal then shows.
ScreenCells appendScroll(Frame& frame, const ScreenCells& shown, int lines) {
    const Cell unknown{1, 0xFF};  // looks like no cell of the grid
    frame.bytes += "\x1b[1;" + std::to_string(screenRows) + "r\x1b[" + std::to_string(screenRows) + "H";
    frame.bytes.append(static_cast<size_t>(lines), '\n');
    frame.bytes += "\x1b[r";
    frame.pen.row = 1;
    frame.pen.column = 1;
    ScreenCells after = shown;
    std::rotate(after.begin(), after.begin() + lines, after.end());
    for (auto row = after.end() - lines; row != after.end(); ++row) row->fill(unknown);
    return after;
}

// One way of sending the frame: its bytes, and where they leave the pen.
struct Candidate {
    std::string bytes;
    TerminalPen pen;
};

Candidate candidate(const ScreenCells& wanted, const ScreenCells& shown, bool everything, const FrameStyle& style,
                    const TerminalPen& pen, int linesToScroll, bool byColour) {
    Candidate way{{}, pen};
    way.bytes.reserve(4096);
    SentCells sent{};
    Frame frame{style, way.pen, way.bytes, sent};
    if (linesToScroll == 0) {
        appendChanges(frame, wanted, shown, everything, byColour);
    } else {
        const ScreenCells scrolled = appendScroll(frame, shown, linesToScroll);
        appendChanges(frame, wanted, scrolled, false, byColour);
    }
    return way;
}

}  // namespace

// One write per frame, so the terminal draws it at once; a full repaint first wipes the terminal,
// which leaves its own colours in force and the cursor at the top left. The cells go row by row or
// a colour at a time, whichever is shorter for this frame; when the screen scrolled (the fight's
// narration does), the terminal scrolls too where that makes the frame shorter still.
std::string frameBytes(const ScreenCells& wanted, const ScreenCells& shown, bool everything, const FrameStyle& style,
                       TerminalPen& pen) {
    std::string bytes(style.synchronizedUpdate ? frameBegin : "");
    TerminalPen start = pen;
    if (everything) {
        bytes += wipeTerminal;
        start = TerminalPen{-1, 1, 1};
    }
    Candidate best = candidate(wanted, shown, everything, style, start, 0, false);
    if (best.bytes.empty()) return {};
    const auto consider = [&](int scroll, bool byColour) {
        Candidate other = candidate(wanted, shown, everything, style, start, scroll, byColour);
        if (other.bytes.size() < best.bytes.size()) best = std::move(other);
    };
    consider(0, true);
    const int lines = everything ? 0 : linesScrolled(wanted, shown);
    if (lines > 0) {
        consider(lines, false);
        consider(lines, true);
    }
    pen = best.pen;
    bytes += best.bytes;
    if (style.synchronizedUpdate) bytes += frameEnd;
    return bytes;
}
