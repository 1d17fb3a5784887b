// Turns the bytes a terminal sends for the keys into PC key codes. It is fed bytes as they arrive
// and told how much time passed between them; it touches no file and no clock, so what it makes of
// any byte string at any timing can be checked on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/scan_codes.h"

// An escape sequence whose next byte is this late is over: a lone Escape is the Escape key.
constexpr int defaultEscapeDelayMs = 25;

// deviceAttributes: the terminal's answer to Primary Device Attributes ("ESC [ ? ... c").
enum class InputKind { key, breakKey, suspend, cursorReport, modeReport, settingReport, deviceAttributes };

struct DecodedInput {
    InputKind kind = InputKind::key;
    KeyPress key;    // for a key: an ordinary code, or code 0 and the scan code of an extended key
    int row = 0;     // for the terminal's answer to a cursor position request
    int column = 0;
    int mode = 0;    // for its answer to a private mode request ("ESC [ ? mode ; state $ y"):
    int state = 0;   // 0 not known, 1 set, 2 reset, 3 always set, 4 always reset
    std::string setting{};  // for its answer to a setting request ("ESC P 1 $ r setting ESC \\"), as
                            // "0;38:2::170:85:0m"; empty when it knows no such setting ("ESC P 0 $ r")
    bool operator==(const DecodedInput&) const = default;
};

enum class DecoderStage { ground, escape, controlSequence, linuxFunctionKey, singleShift, escapeIntermediate,
                          textString, textStringEscape, utf8Character, mouseReport };

struct KeyDecoder {
    int escapeDelayMs = defaultEscapeDelayMs;
    DecoderStage stage = DecoderStage::ground;
    std::string parameters;      // parameter bytes of the sequence under way
    bool unknownForm = false;    // the sequence under way can be no key: it is swallowed whole
    bool privateMarker = false;  // "ESC [ ?" began it
    bool dollar = false;         // a "$" came before its final byte
    bool deviceControl = false;  // "ESC P" began the string under way: it may be a setting report
    int continuationBytesLeft = 0;  // of a UTF-8 character, or of a mouse report's three bytes
    int utf8Length = 0;          // bytes of the UTF-8 character under way
    char32_t character = 0;      // its bits so far
    int quietMs = 0;             // time since the last byte of the sequence under way
};

// The escape delay from the ESCDELAY setting (milliseconds), or the default when it is unset or no number.
int escapeDelayFrom(const char* setting);

// Bytes that arrived together; what they complete is appended to out.
void decodeBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<DecodedInput>& out);
// Time passed with no byte; a sequence left waiting longer than the escape delay is finished.
void decodeTimePassed(KeyDecoder& decoder, int milliseconds, std::vector<DecodedInput>& out);
// How long the decoder may still wait for the rest of a sequence; -1 when it waits for nothing.
int msUntilDecoderGivesUp(const KeyDecoder& decoder);
