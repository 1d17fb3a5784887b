// Turns terminal key bytes into PC key codes: plain bytes as themselves, a typed letter beyond ASCII
// as its code-page-437 code, the escape sequences of the cursor, editing and function keys as
// extended keys, and every other sequence a terminal may send (answers to requests, keys the game
// has no use for) swallowed whole, so none of its bytes can reach the game as a key of its own.
#include "escape_codes/key_decoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "shell/console/cp437.h"
#include "shell/console/scan_codes.h"

namespace {

constexpr uint8_t breakByte = 3;     // Ctrl-C
constexpr uint8_t suspendByte = 26;  // Ctrl-Z
constexpr uint8_t escapeByte = 27;
constexpr uint8_t bellByte = 7;


// Longer parameters than this belong to no key; the sequence is still swallowed to its end.
constexpr size_t longestKeyParameters = 16;
// Longer device control strings than this answer nothing the device asks; they are swallowed too.
constexpr size_t longestSettingReport = 64;

DecodedInput ordinaryKey(uint8_t code) { return {InputKind::key, KeyPress{code, 0}, 0, 0}; }
DecodedInput extendedKey(uint8_t scan) { return {InputKind::key, KeyPress{0, scan}, 0, 0}; }
DecodedInput noKey(InputKind kind) { return {kind, KeyPress{}, 0, 0}; }

void backToGround(KeyDecoder& decoder) {
    decoder.stage = DecoderStage::ground;
    decoder.parameters.clear();
    decoder.unknownForm = false;
    decoder.privateMarker = false;
    decoder.dollar = false;
    decoder.deviceControl = false;
    decoder.continuationBytesLeft = 0;
    decoder.utf8Length = 0;
    decoder.character = 0;
}

void beginSequence(KeyDecoder& decoder, DecoderStage stage) {
    backToGround(decoder);
    decoder.stage = stage;
}

// The keys whose sequences end in a letter, in CSI and SS3 form alike, any modifier ignored:
// "ESC [ A", "ESC O A" and "ESC [ 1 ; 5 A" are all Up.
uint8_t scanOfFinalLetter(uint8_t final) {
    switch (final) {
    case 'A': return scanUp;
    case 'B': return scanDown;
    case 'C': return scanRight;
    case 'D': return scanLeft;
    case 'H': return scanHome;
    case 'F': return scanEnd;
    case 'P': case 'Q': case 'R': case 'S': return static_cast<uint8_t>(scanF1 + (final - 'P'));
    default: return 0;
    }
}

// The keys sent as "ESC [ n ~" (a modifier may follow n); both the xterm and the rxvt numbers
// of Home and End.
uint8_t scanOfTildeNumber(int number) {
    if (number >= 11 && number <= 15) return static_cast<uint8_t>(scanF1 + (number - 11));
    if (number >= 17 && number <= 21) return static_cast<uint8_t>(scanF6 + (number - 17));
    switch (number) {
    case 1: case 7: return scanHome;
    case 2: return scanInsert;
    case 3: return scanDelete;
    case 4: case 8: return scanEnd;
    case 5: return scanPageUp;
    case 6: return scanPageDown;
    case 23: return scanF11;
    case 24: return scanF12;
    default: return 0;
    }
}

// The numbers of parameters such as "1;5"; an empty field counts as 0.
std::vector<int> parameterNumbers(std::string_view parameters) {
    std::vector<int> numbers{0};
    for (const char c : parameters) {
        if (c == ';') numbers.push_back(0);
        else numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 99999);
    }
    return numbers;
}

// The mouse report of the oldest form, "ESC [ M" and three bytes (button, column, row), left on by
// some program before: those bytes are any of 32 to 255, so they are counted, never read as keys.
void beginMouseReport(KeyDecoder& decoder) {
    beginSequence(decoder, DecoderStage::mouseReport);
    decoder.continuationBytesLeft = 3;
}

// The answer to a private mode request, "ESC [ ? mode ; state $ y".
void finishModeReport(const KeyDecoder& decoder, std::vector<DecodedInput>& out) {
    const std::vector<int> numbers = parameterNumbers(decoder.parameters);
    if (numbers.size() == 2) out.push_back({InputKind::modeReport, KeyPress{}, 0, 0, numbers[0], numbers[1]});
}

// A sequence "ESC [ parameters final". The terminal's cursor position answer "ESC [ row ; column R"
// looks like a modified F3 ("ESC [ 1 ; modifier R"); the answer the device asks for is never on row 1.
void finishControlSequence(KeyDecoder& decoder, uint8_t final, std::vector<DecodedInput>& out) {
    const bool plain = !decoder.unknownForm && !decoder.privateMarker && !decoder.dollar;
    if (plain && final == 'M' && decoder.parameters.empty()) {
        beginMouseReport(decoder);
        return;
    }
    if (!decoder.unknownForm && decoder.privateMarker && decoder.dollar && final == 'y') finishModeReport(decoder, out);
    // The answer to Primary Device Attributes lists what the terminal can do, as much as it has,
    // so parameters too long for a key are no reason to doubt it.
    if (decoder.privateMarker && !decoder.dollar && final == 'c') out.push_back(noKey(InputKind::deviceAttributes));
    if (plain) {
        const std::vector<int> numbers = parameterNumbers(decoder.parameters);
        uint8_t scan = 0;
        if (final == '~') {
            scan = scanOfTildeNumber(numbers[0]);
        } else if (final == 'R' && numbers.size() == 2 && numbers[0] != 1) {
            out.push_back({InputKind::cursorReport, KeyPress{}, numbers[0], numbers[1]});
        } else {
            scan = scanOfFinalLetter(final);
        }
        if (scan != 0) out.push_back(extendedKey(scan));
    }
    backToGround(decoder);
}

int continuationBytesAfter(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

// A typed character beyond ASCII: its UTF-8 bytes are gathered here and it reaches the game as its
// code-page-437 code once whole. A lead byte that starts no character is dropped.
void beginUtf8Character(KeyDecoder& decoder, uint8_t lead) {
    const int continuation = continuationBytesAfter(lead);
    if (continuation == 0) {
        backToGround(decoder);
        return;
    }
    beginSequence(decoder, DecoderStage::utf8Character);
    decoder.continuationBytesLeft = continuation;
    decoder.utf8Length = continuation + 1;
    decoder.character = lead & (0x3F >> continuation);
}

// Alt with a letter beyond ASCII: read to its end like any other, and dropped.
void beginAltUtf8Character(KeyDecoder& decoder, uint8_t lead) {
    beginUtf8Character(decoder, lead);
    decoder.unknownForm = true;
}

// The shortest form only (a longer one is how a malformed character slips past a check), and no
// surrogate or number beyond Unicode.
bool wellFormed(char32_t character, int length) {
    static constexpr char32_t leastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    return character >= leastOfLength[length] && character <= 0x10FFFF && !surrogate;
}

// Only the codes from 128 up: the glyphs the code page shows for its control codes (☺ is 1, ⌂ is
// 127) would come to the game as Ctrl-A or Backspace, so those characters are dropped too, as is
// every character the code page does not have.
void finishUtf8Character(KeyDecoder& decoder, std::vector<DecodedInput>& out) {
    uint8_t code = 0;
    const bool known = !decoder.unknownForm && wellFormed(decoder.character, decoder.utf8Length) &&
                       cp437OfUnicode(decoder.character, code);
    if (known && code >= 0x80) out.push_back(ordinaryKey(code));
    backToGround(decoder);
}

void decodeGroundByte(KeyDecoder& decoder, uint8_t byte, std::vector<DecodedInput>& out) {
    if (byte == suspendByte) out.push_back(noKey(InputKind::suspend));
    else if (byte == 13 || byte == 10) out.push_back(ordinaryKey(13));
    else if (byte == 127 || byte == 8) out.push_back(ordinaryKey(8));
    else if (byte >= 0x80) beginUtf8Character(decoder, byte);
    else if (byte != 0) out.push_back(ordinaryKey(byte));
}

// Operating system commands, device control strings and their kin; of a device control string
// ("ESC P") the text is kept, as it may answer a setting request.
void beginTextString(KeyDecoder& decoder, uint8_t introducer) {
    beginSequence(decoder, DecoderStage::textString);
    decoder.deviceControl = introducer == 'P';
}

// The byte after a lone Escape, within the escape delay, decides what kind of sequence this is.
// A printable byte there is Alt with that key, which a PC game knows nothing of: it is dropped,
// and so is a letter beyond ASCII, once its last byte is in.
void decodeEscapeByte(KeyDecoder& decoder, uint8_t byte) {
    if (byte == '[') beginSequence(decoder, DecoderStage::controlSequence);
    else if (byte == 'O') beginSequence(decoder, DecoderStage::singleShift);
    else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') beginTextString(decoder, byte);
    else if (byte >= 0x20 && byte <= 0x2F) beginSequence(decoder, DecoderStage::escapeIntermediate);
    else if (byte >= 0x80) beginAltUtf8Character(decoder, byte);
    else backToGround(decoder);
}

void decodeControlSequenceByte(KeyDecoder& decoder, uint8_t byte, std::vector<DecodedInput>& out) {
    const bool atStart = decoder.parameters.empty() && !decoder.unknownForm && !decoder.privateMarker;
    if (byte == '[' && atStart) {
        decoder.stage = DecoderStage::linuxFunctionKey;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        finishControlSequence(decoder, byte, out);
    } else if (byte == '?' && atStart) {
        decoder.privateMarker = true;
    } else if (((byte >= '0' && byte <= '9') || byte == ';') && !decoder.dollar) {
        if (decoder.parameters.size() < longestKeyParameters) decoder.parameters += static_cast<char>(byte);
        else decoder.unknownForm = true;
    } else if (byte == '$' && !decoder.dollar) {
        decoder.dollar = true;
    } else if (byte >= 0x20 && byte <= 0x3F) {
        decoder.unknownForm = true;  // other private markers (mouse reports) and intermediates
    }
}

// The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
void decodeLinuxFunctionKeyByte(KeyDecoder& decoder, uint8_t byte, std::vector<DecodedInput>& out) {
    if (byte >= 'A' && byte <= 'E') out.push_back(extendedKey(static_cast<uint8_t>(scanF1 + (byte - 'A'))));
    backToGround(decoder);
}

void decodeSingleShiftByte(KeyDecoder& decoder, uint8_t byte, std::vector<DecodedInput>& out) {
    if (byte < 0x40 || byte > 0x7E) return;  // a modifier some terminals put before the letter
    const uint8_t scan = scanOfFinalLetter(byte);
    if (scan != 0) out.push_back(extendedKey(scan));
    backToGround(decoder);
}

void decodeEscapeIntermediateByte(KeyDecoder& decoder, uint8_t byte) {
    if (byte >= 0x30 && byte <= 0x7E) backToGround(decoder);
}

// The answer to a setting request is a device control string, "1 $ r" and the setting, or "0 $ r"
// where the terminal knows no such setting.
void finishTextString(KeyDecoder& decoder, std::vector<DecodedInput>& out) {
    const std::string_view text = decoder.parameters;
    const bool answer = decoder.deviceControl && !decoder.unknownForm && text.size() >= 3 &&
                        (text[0] == '0' || text[0] == '1') && text.substr(1, 2) == "$r";
    if (answer) {
        DecodedInput report = noKey(InputKind::settingReport);
        if (text[0] == '1') report.setting = text.substr(3);
        out.push_back(report);
    }
    backToGround(decoder);
}

// Operating system commands and their kin run to a bell or to "ESC \"; of a device control
// string the text is kept.
void decodeTextStringByte(KeyDecoder& decoder, uint8_t byte, std::vector<DecodedInput>& out) {
    if (byte == bellByte) finishTextString(decoder, out);
    else if (!decoder.deviceControl) return;
    else if (decoder.parameters.size() < longestSettingReport) decoder.parameters += static_cast<char>(byte);
    else decoder.unknownForm = true;
}

void decodeMouseReportByte(KeyDecoder& decoder) {
    if (--decoder.continuationBytesLeft == 0) backToGround(decoder);
}

void decodeUtf8ContinuationByte(KeyDecoder& decoder, uint8_t byte, std::vector<DecodedInput>& out) {
    if ((byte & 0xC0) != 0x80) {  // the character broke off and is dropped; this byte starts something new
        backToGround(decoder);
        decodeGroundByte(decoder, byte, out);
        return;
    }
    decoder.character = (decoder.character << 6) | (byte & 0x3F);
    if (--decoder.continuationBytesLeft == 0) finishUtf8Character(decoder, out);
}

// Ctrl-C is the break wherever it comes, and leaves a sequence under way as it is; an Escape
// always starts a new sequence, ending a text string or abandoning anything else.
void decodeByte(KeyDecoder& decoder, uint8_t byte, std::vector<DecodedInput>& out) {
    if (byte == breakByte) {
        out.push_back(noKey(InputKind::breakKey));
        return;
    }
    if (byte == escapeByte) {
        if (decoder.stage == DecoderStage::textString) decoder.stage = DecoderStage::textStringEscape;
        else beginSequence(decoder, DecoderStage::escape);
        return;
    }
    switch (decoder.stage) {
    case DecoderStage::ground: decodeGroundByte(decoder, byte, out); break;
    case DecoderStage::escape: decodeEscapeByte(decoder, byte); break;
    case DecoderStage::controlSequence: decodeControlSequenceByte(decoder, byte, out); break;
    case DecoderStage::linuxFunctionKey: decodeLinuxFunctionKeyByte(decoder, byte, out); break;
    case DecoderStage::singleShift: decodeSingleShiftByte(decoder, byte, out); break;
    case DecoderStage::escapeIntermediate: decodeEscapeIntermediateByte(decoder, byte); break;
    case DecoderStage::textString: decodeTextStringByte(decoder, byte, out); break;
    case DecoderStage::textStringEscape:
        if (byte == '\\') {
            finishTextString(decoder, out);
        } else {
            backToGround(decoder);
            decodeEscapeByte(decoder, byte);
        }
        break;
    case DecoderStage::utf8Character: decodeUtf8ContinuationByte(decoder, byte, out); break;
    case DecoderStage::mouseReport: decodeMouseReportByte(decoder); break;
    }
}

}  // namespace

int escapeDelayFrom(const char* setting) {
    if (setting == nullptr || *setting == '\0') return defaultEscapeDelayMs;
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    if (*end != '\0' || value < 0 || value > INT_MAX) return defaultEscapeDelayMs;
    return static_cast<int>(value);
}

void decodeBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<DecodedInput>& out) {
    for (const char c : bytes) decodeByte(decoder, static_cast<uint8_t>(c), out);
    decoder.quietMs = 0;
}

// A sequence that stops short is over once the escape delay has passed: a lone Escape is the
// Escape key, anything longer (the start of a sequence, part of a character) is dropped.
void decodeTimePassed(KeyDecoder& decoder, int milliseconds, std::vector<DecodedInput>& out) {
    if (decoder.stage == DecoderStage::ground || milliseconds < 0) return;
    decoder.quietMs += std::min(milliseconds, decoder.escapeDelayMs - decoder.quietMs);
    if (decoder.quietMs < decoder.escapeDelayMs) return;
    if (decoder.stage == DecoderStage::escape) out.push_back(ordinaryKey(escapeByte));
    backToGround(decoder);
    decoder.quietMs = 0;
}

int msUntilDecoderGivesUp(const KeyDecoder& decoder) {
    if (decoder.stage == DecoderStage::ground) return -1;
    return std::max(0, decoder.escapeDelayMs - decoder.quietMs);
}
