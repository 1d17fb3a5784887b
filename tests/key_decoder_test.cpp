// What the key decoder makes of the bytes a terminal sends, and of the time between them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "escape_codes/key_decoder.h"
#include "shell/console/scan_codes.h"

// Readable failures: "key 0/72", "break", "cursor 2;3".
static void PrintTo(const DecodedInput& input, std::ostream* out) {
    // There is no default branch, so a kind added without its own case prints nothing and shows up
    // as a blank element when GoogleTest lists the two vectors of a failed comparison.
    switch (input.kind) {
    // The conversion to int matters because a byte-sized code would be streamed as a character:
    // key 27 would send a raw Escape to the output where "27/0" is wanted.
    case InputKind::key: *out << "key " << int{input.key.code} << "/" << int{input.key.scan}; break;
    case InputKind::breakKey: *out << "break"; break;
    case InputKind::suspend: *out << "suspend"; break;
    case InputKind::cursorReport: *out << "cursor " << input.row << ";" << input.column; break;
    case InputKind::modeReport: *out << "mode " << input.mode << " state " << input.state; break;
    // The quotes keep an empty setting visible, as in the report of a setting not known, which
    // prints as setting "".
    case InputKind::settingReport: *out << "setting \"" << input.setting << "\""; break;
    case InputKind::deviceAttributes: *out << "device attributes"; break;
    }
}

namespace {

// One read of bytes, or a stretch of time with none.
struct Step {
    // An empty string is what marks a step as a wait, so a read of zero bytes cannot be written as
    // a step.
    std::string bytes;
    // Looked at only when bytes is empty; a step with bytes passes no time to the decoder.
    int quietMs = 0;
};

// The literal passes through a C string on its way here, so a zero byte in it would cut the text
// short at that point.
Step bytes(std::string text) { return {std::move(text), 0}; }
// The time counts from the step before, not from the start of the case: quiet(10) followed by
// quiet(15) makes 25 ms of silence in total.
Step quiet(int milliseconds) { return {"", milliseconds}; }

DecodedInput key(uint8_t code) { return {InputKind::key, KeyPress{code, 0}, 0, 0}; }
// Code 0 marks a key that has only a scan code. Sums such as scanF1 + 1 are computed as int and
// narrowed to a byte by the parameter.
DecodedInput extended(uint8_t scan) { return {InputKind::key, KeyPress{0, scan}, 0, 0}; }
DecodedInput cursorAt(int row, int column) { return {InputKind::cursorReport, KeyPress{}, row, column}; }
// The values are matched by position: kind, key, row, column, mode, state. The last four are plain
// numbers, so reordering those members in DecodedInput could still compile and put them in the
// wrong fields.
DecodedInput modeState(int mode, int state) { return {InputKind::modeReport, KeyPress{}, 0, 0, mode, state}; }
DecodedInput settingIs(std::string setting) {
    DecodedInput report{InputKind::settingReport, KeyPress{}, 0, 0};
    // Assigned by name, which spares this helper from spelling out the members between column and
    // setting.
    report.setting = std::move(setting);
    return report;
}
// These three inputs carry no data, so one constant of each serves all rows. They must stay above
// decoderCases, which copies them while it is being initialised: objects in one source file are
// initialised in the order of their definitions.
const DecodedInput breakIn{InputKind::breakKey, KeyPress{}, 0, 0};
const DecodedInput suspend{InputKind::suspend, KeyPress{}, 0, 0};
const DecodedInput deviceAttributes{InputKind::deviceAttributes, KeyPress{}, 0, 0};

// One row of the table. The steps go in order to a fresh decoder, and expected is everything that
// comes out, in order, so a surplus key fails the row just as a missing one does. The delay stands
// last with a default so that only rows about a longer delay need to name it.
struct DecoderCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<DecodedInput> expected;
    // Rows that wait 24 or 25 ms to land on either side of the limit count on this default being
    // 25; changing it means changing their numbers too.
    int escapeDelayMs = defaultEscapeDelayMs;
};

// Plays one case through a decoder of its own, so a sequence left unfinished by one row cannot
// leak into the next. The results of all steps run together in one list, which shows their order
// but not the step that produced each.
std::vector<DecodedInput> decode(const DecoderCase& c) {
    KeyDecoder decoder;
    // Set before the first step, because every wait in the case is to be judged by this delay.
    decoder.escapeDelayMs = c.escapeDelayMs;
    std::vector<DecodedInput> out;
    for (const Step& step : c.steps) {
        // Time reaches the decoder only as this number; no clock is read and nothing sleeps, so a
        // wait of 24 ms is exact and the cases run at full speed.
        if (step.bytes.empty()) decodeTimePassed(decoder, step.quietMs, out);
        else decodeBytes(decoder, step.bytes, out);
    }
    // Nothing is flushed at the end: an Escape followed by quiet(24) is still held by the decoder
    // and gives an empty list, while one more millisecond would have given key 27.
    return out;
}


// A hex escape takes in every hex digit after it, so "\x1b" "6" is split to keep the 6 a separate
// character. Many rows end in an ordinary letter: it proves that the decoder swallowed exactly the
// bytes before it. In "\x1b[M 68" "h" the space, 6 and 8 belong to the mouse report, and only h is
// a key. Rules can share a final letter: R gives F3 in 1;5R but a cursor report in 2;3R, so a
// change for one can upset the other.
const std::vector<DecoderCase> decoderCases = {
    // The cursor keys in both forms, with and without modifiers.
    {"CSI arrows", {bytes("\x1b[A\x1b[B\x1b[C\x1b[D")},
     {extended(scanUp), extended(scanDown), extended(scanRight), extended(scanLeft)}},
    {"SS3 arrows", {bytes("\x1bOA\x1bOB\x1bOC\x1bOD")},
     {extended(scanUp), extended(scanDown), extended(scanRight), extended(scanLeft)}},
    {"modified arrows", {bytes("\x1b[1;5A\x1b[1;2D\x1b[5C\x1bO5B")},
     {extended(scanUp), extended(scanLeft), extended(scanRight), extended(scanDown)}},
    {"Home in every form", {bytes("\x1b[H\x1b[1~\x1b[7~\x1bOH\x1b[1;5H")},
     {extended(scanHome), extended(scanHome), extended(scanHome), extended(scanHome), extended(scanHome)}},
    {"End in every form", {bytes("\x1b[F\x1b[4~\x1b[8~\x1bOF")},
     {extended(scanEnd), extended(scanEnd), extended(scanEnd), extended(scanEnd)}},
    {"paging and editing keys", {bytes("\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1b[3;2~")},
     {extended(scanPageUp), extended(scanPageDown), extended(scanInsert), extended(scanDelete), extended(scanDelete)}},
    {"F1 to F4 in SS3 form", {bytes("\x1bOP\x1bOQ\x1bOR\x1bOS")},
     {extended(scanF1), extended(scanF1 + 1), extended(scanF1 + 2), extended(scanF1 + 3)}},
    {"F1 to F4 as numbers and modified", {bytes("\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[1;2P\x1b[1;5R")},
     {extended(scanF1), extended(scanF1 + 1), extended(scanF1 + 2), extended(scanF1 + 3), extended(scanF1), extended(scanF1 + 2)}},
    {"F1 to F5 of the Linux console", {bytes("\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E")},
     {extended(scanF1), extended(scanF1 + 1), extended(scanF1 + 2), extended(scanF1 + 3), extended(scanF1 + 4)}},
    {"F5 to F12", {bytes("\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~")},
     {extended(63), extended(64), extended(65), extended(66), extended(67), extended(68), extended(scanF11),
      extended(scanF12)}},
    {"a modified F12", {bytes("\x1b[24;5~")}, {extended(scanF12)}},

    // A lone Escape is told from the start of a sequence by time alone.
    {"Escape not yet given up on", {bytes("\x1b"), quiet(24)}, {}},
    {"Escape at the delay", {bytes("\x1b"), quiet(25)}, {key(27)}},
    {"Escape after two short waits", {bytes("\x1b"), quiet(10), quiet(15)}, {key(27)}},
    {"Escape, then a digit after the delay", {bytes("\x1b"), quiet(25), bytes("6")}, {key(27), key('6')}},
    {"Escape and a digit at once are Alt-6", {bytes("\x1b" "6"), bytes("q")}, {key('q')}},
    {"Escape twice at once is one Escape", {bytes("\x1b\x1b"), quiet(25)}, {key(27)}},
    {"Alt with an arrow", {bytes("\x1b\x1b[A")}, {extended(scanUp)}},
    {"a longer ESCDELAY, just short", {bytes("\x1b"), quiet(99)}, {}, 100},
    {"a longer ESCDELAY, reached", {bytes("\x1b"), quiet(99), quiet(1)}, {key(27)}, 100},
    {"a longer ESCDELAY keeps a slow sequence whole", {bytes("\x1b["), quiet(60), bytes("A")}, {extended(scanUp)},
     100},

    // Sequences that arrive in pieces.
    {"F12 split across three reads", {bytes("\x1b["), quiet(10), bytes("2"), quiet(10), bytes("4~")},
     {extended(scanF12)}},
    {"Escape alone in the first read", {bytes("\x1b"), quiet(24), bytes("[B")}, {extended(scanDown)}},
    {"a sequence broken off leaves nothing", {bytes("\x1b[2"), quiet(25), bytes("x")}, {key('x')}},
    {"an OSC broken off leaves nothing", {bytes("\x1b]11;rgb:00"), quiet(25)}, {}},

    // Sequences that are no key are swallowed whole, and the next key still comes through.
    {"bracketed paste marks", {bytes("\x1b[200~x\x1b[201~")}, {key('x')}},
    {"mouse report", {bytes("\x1b[<0;10;5M" "b")}, {key('b')}},
    {"back tab and an unknown number", {bytes("\x1b[Z\x1b[99~\x1b[~c")}, {key('c')}},
    {"OSC ended by a bell", {bytes("\x1b]11;rgb:0000/0000/0000\x07" "d")}, {key('d')}},
    {"OSC ended by ESC backslash", {bytes("\x1b]0;title\x1b\\e")}, {key('e')}},
    {"character set choice", {bytes("\x1b(B" "f")}, {key('f')}},
    {"too many parameters", {bytes("\x1b[11111111111111111111;5A" "g")}, {key('g')}},
    {"cursor report", {bytes("\x1b[2;3R")}, {cursorAt(2, 3)}},
    {"cursor report among keys", {bytes("6\x1b[2;2R" "4")}, {key('6'), cursorAt(2, 2), key('4')}},
    {"mode report", {bytes("\x1b[?2026;2$y")}, {modeState(2026, 2)}},
    {"mode report of a mode not known, among keys", {bytes("6\x1b[?2026;0$y" "4")},
     {key('6'), modeState(2026, 0), key('4')}},
    {"a mode report with no state", {bytes("\x1b[?2026$y" "a")}, {key('a')}},
    {"a mode report with more after the dollar", {bytes("\x1b[?2026;1$;y" "a")}, {key('a')}},

    // The answer to Primary Device Attributes, short or as long as a terminal's list of features.
    {"device attributes", {bytes("\x1b[?6c")}, {deviceAttributes}},
    {"device attributes among keys", {bytes("6\x1b[?62;22c" "4")}, {key('6'), deviceAttributes, key('4')}},
    {"device attributes longer than any key",
     {bytes("\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c" "a")}, {deviceAttributes, key('a')}},
    {"device attributes in pieces", {bytes("\x1b[?6"), bytes("5;1c")}, {deviceAttributes}},
    {"secondary device attributes are no answer to the probe", {bytes("\x1b[>41;380;0c" "a")}, {key('a')}},

    // Answers to a setting request are device control strings; no byte of one is a key.
    {"setting report of a 24-bit colour", {bytes("\x1bP1$r0;38:2::170:85:0m\x1b\\")}, {settingIs("0;38:2::170:85:0m")}},
    {"setting report of a setting not known", {bytes("\x1bP0$r\x1b\\")}, {settingIs("")}},
    {"setting reports among keys, in pieces",
     {bytes("6\x1bP1$r0;38:5"), quiet(10), bytes(":130m\x1b"), quiet(10), bytes("\\4\x1bP1$r0m\x1b\\q")},
     {key('6'), settingIs("0;38:5:130m"), key('4'), settingIs("0m"), key('q')}},
    {"setting report ended by a bell", {bytes("\x1bP1$r0;31m\x07" "a")}, {settingIs("0;31m"), key('a')}},
    {"a setting report too long for any setting", {bytes("\x1bP1$r" + std::string(80, '1') + "m\x1b\\" "a")}, {key('a')}},
    {"other device control strings", {bytes("\x1bP>|XTerm(379)\x1b\\\x1bP2$r0m\x1b\\" "a")}, {key('a')}},
    {"an operating system command is no setting report", {bytes("\x1b]1$r0m\x1b\\" "a")}, {key('a')}},
    {"a setting report broken off leaves nothing", {bytes("\x1bP1$r0;38:2::1"), quiet(25), bytes("a")}, {key('a')}},
    {"an Escape in a setting report starts a new sequence", {bytes("\x1bP1$r0;3\x1b[A")}, {extended(scanUp)}},

    // Mouse reports of the oldest form end three bytes after the M, whatever those bytes are.
    {"X10 mouse report", {bytes("\x1b[M 68" "h")}, {key('h')}},
    {"X10 Ctrl+wheel report carrying a q", {bytes("\x1b[Mq!!" "j")}, {key('j')}},
    {"X10 report far right and below", {bytes("\x1b[M\xe0\xff\xa0" "k")}, {key('k')}},
    {"X10 reports back to back", {bytes("\x1b[M 68\x1b[M#68")}, {}},
    {"X10 report in three reads", {bytes("\x1b[M"), quiet(10), bytes(" 6"), quiet(10), bytes("8" "l")}, {key('l')}},
    {"X10 report broken off", {bytes("\x1b[M "), quiet(25), bytes("6")}, {key('6')}},
    {"a Delete Line with a count is no report", {bytes("\x1b[2M" "68")}, {key('6'), key('8')}},
    {"urxvt mouse report", {bytes("\x1b[32;10;5M" "m")}, {key('m')}},

    // Plain bytes.
    {"Enter both ways", {bytes("\r\n")}, {key(13), key(13)}},
    {"Backspace both ways and Tab", {bytes("\x7f\x08\t")}, {key(8), key(8), key(9)}},
    {"printable ASCII", {bytes(" 9qK~")}, {key(' '), key('9'), key('q'), key('K'), key('~')}},
    {"another control key", {bytes("\x01")}, {key(1)}},
    {"Ctrl-C", {bytes("\x03")}, {breakIn}},
    {"Ctrl-C inside a sequence", {bytes("\x1b[2\x03" "4~")}, {breakIn, extended(scanF12)}},
    {"Ctrl-Z", {bytes("\x1a")}, {suspend}},

    // Typed letters beyond ASCII come as their code-page-437 codes; what the code page lacks, and
    // every malformed or cut character, leaves nothing, and none of its bytes is taken for a key.
    {"letters of two bytes", {bytes("\xc3\xa9\xc3\xbc\xc3\xb1\xc2\xa3\xc3\x87\xc3\xbf")},
     {key(130), key(129), key(164), key(156), key(128), key(152)}},
    {"signs of three bytes", {bytes("\xe2\x96\x92\xe2\x82\xa7\xe2\x88\x9a")}, {key(177), key(158), key(251)}},
    {"among ASCII", {bytes("a\xc3\xa9" "b")}, {key('a'), key(130), key('b')}},
    {"a letter in two reads", {bytes("\xe2\x96"), quiet(5), bytes("\x92" "c")}, {key(177), key('c')}},
    {"not in the code page: the euro, an emoji, a CJK letter",
     {bytes("\xe2\x82\xac" "a\xf0\x9f\x98\x80" "b\xe4\xb8\xad" "c")}, {key('a'), key('b'), key('c')}},
    {"the glyphs of control codes and of 127 are no keys", {bytes("\xe2\x98\xba\xe2\x99\xa5\xe2\x8c\x82" "d")},
     {key('d')}},
    {"the non-breaking space is 255", {bytes("\xc2\xa0")}, {key(255)}},
    {"overlong forms", {bytes("\xc0\xa9\xc1\xbf\xe0\x83\xa9\xf0\x80\x83\xa9" "e")}, {key('e')}},
    {"surrogates and beyond Unicode", {bytes("\xed\xa0\x80\xf4\x90\x80\x80\xf5\x80\x80\x80" "f")}, {key('f')}},
    {"a letter broken off by a byte that starts something new", {bytes("\xe2" "x\xc3\x1b[A\xf0\x9f\x98\xc3\xa9")},
     {key('x'), extended(scanUp), key(130)}},
    {"a letter cut by the delay", {bytes("\xc3"), quiet(25), bytes("\xa9" "y")}, {key('y')}},
    {"a long letter cut by the delay", {bytes("\xf0\x9f\x98"), quiet(25), bytes("\x80" "z")}, {key('z')}},
    {"stray continuation bytes", {bytes("\x92\xbf" "y")}, {key('y')}},
    {"Ctrl-C inside a letter", {bytes("\xc3\x03\xa9")}, {breakIn, key(130)}},
    {"Alt with a letter beyond ASCII", {bytes("\x1b\xc3\xa9" "a")}, {key('a')}},
};

TEST(KeyDecoder, DecodesEveryCaseOfTheTable) {
    // EXPECT_EQ carries on after a failure, so one run reports all the rows that fail, each by its
    // name.
    for (const DecoderCase& c : decoderCases) EXPECT_EQ(decode(c), c.expected) << c.what;
}

// Follows one Home sequence, ESC [ 1 ~, through two reads and a wait, checking the remaining time
// after each step.
TEST(KeyDecoder, SaysHowLongItMayStillWaitForASequence) {
    KeyDecoder decoder;
    std::vector<DecodedInput> out;
    // With nothing pending there is no deadline, which is reported as -1; 0 would not do, since it
    // is also a valid delay.
    EXPECT_EQ(msUntilDecoderGivesUp(decoder), -1);
    decodeBytes(decoder, "\x1b[", out);
    EXPECT_EQ(msUntilDecoderGivesUp(decoder), 25);
    decodeTimePassed(decoder, 10, out);
    // The 10 ms of silence are taken off the full delay: 25 - 10 = 15.
    EXPECT_EQ(msUntilDecoderGivesUp(decoder), 15);
    decodeBytes(decoder, "1", out);
    // A byte that continues the sequence starts the delay afresh, so 25 ms remain and not the 15
    // left before it. The limit applies to each gap, not to the sequence as a whole.
    EXPECT_EQ(msUntilDecoderGivesUp(decoder), 25);
    decodeBytes(decoder, "~", out);
    // The tilde completes the sequence, so the deadline is gone at once, without waiting for the
    // delay to run out.
    EXPECT_EQ(msUntilDecoderGivesUp(decoder), -1);
    // Checked last, over all the calls: the partial reads and the wait must have added nothing of
    // their own beside the one Home.
    EXPECT_EQ(out, std::vector<DecodedInput>{extended(scanHome)});
}

// Only a whole, non-negative decimal number is taken from these settings; the others fall back to
// 25. Thus "12ms" gives 25 and not 12, while "0" is a real value and gives 0.
TEST(KeyDecoder, TakesTheEscapeDelayFromTheSetting) {
    // The settings are C strings because one of them is a null pointer, standing for a setting
    // that is absent, which a std::string could not hold.
    const std::vector<std::pair<const char*, int>> settings = {
        {nullptr, 25}, {"", 25}, {"100", 100}, {"0", 0}, {"abc", 25}, {"-5", 25}, {"12ms", 25}};
    // The null setting is named "unset" in a failure message to tell it from the empty one, which
    // prints as nothing.
    for (const auto& [setting, delay] : settings)
        EXPECT_EQ(escapeDelayFrom(setting), delay) << (setting == nullptr ? "unset" : setting);
}

}  // namespace
