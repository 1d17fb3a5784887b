// Feeds the key decoder what a terminal might send, in reads of any size with any time between
// them, and checks what it makes of it. First comes noise: any bytes at any timing, from which the
// decoder may only ever give inputs of the documented set. Then, once it has had time to give up
// on whatever the noise left open, a stream made of pieces whose meaning is known (keys, typed
// characters of every UTF-8 length, whole or cut short, and the sequences a terminal sends that
// are no key: mouse reports, paste marks, strings, answers), each cut into reads with less than
// the escape delay between them: the decoder must give exactly the inputs of the keys, characters
// and answers among them, so no byte from inside a sequence it knows comes out as a key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "escape_codes/key_decoder.h"
#include "shell/console/cp437.h"
#include "shell/console/scan_codes.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "key decoder fault: %s\n", what);
    std::abort();
}

DecodedInput key(uint8_t code) { return {InputKind::key, KeyPress{code, 0}, 0, 0, 0, 0}; }
DecodedInput extended(uint8_t scan) { return {InputKind::key, KeyPress{0, scan}, 0, 0, 0, 0}; }

// --- the documented set ---

bool documentedScan(uint8_t scan) {
    const bool functionKey = (scan >= scanF1 && scan < scanF1 + 10) || scan == scanF11 || scan == scanF12;
    return functionKey || scan == scanHome || scan == scanUp || scan == scanPageUp || scan == scanLeft ||
           scan == scanRight || scan == scanEnd || scan == scanDown || scan == scanPageDown ||
           scan == scanInsert || scan == scanDelete;
}

// Plain bytes come as themselves, but Enter is always 13, Backspace always 8, and Ctrl-C and
// Ctrl-Z are never keys; the codes from 128 up are the letters beyond ASCII.
bool documentedCode(uint8_t code) {
    return (code >= 1 && code <= 126 && code != 3 && code != 10 && code != 26) || code >= 128;
}

void expectDocumented(const DecodedInput& input) {
    switch (input.kind) {
    case InputKind::key:
        if (input.key.code == 0 ? !documentedScan(input.key.scan) : !documentedCode(input.key.code) || input.key.scan != 0)
            fail("a key outside the documented set");
        break;
    case InputKind::cursorReport:
        if (input.row == 1 || input.row < 0 || input.row > 99999 || input.column < 0 || input.column > 99999) fail("a cursor report out of range");
        break;
    case InputKind::modeReport:
        if (input.mode < 0 || input.mode > 99999 || input.state < 0 || input.state > 99999) fail("a mode report out of range");
        break;
    case InputKind::settingReport:
        if (input.setting.size() > 61) fail("a setting report longer than any device control string kept");
        break;
    case InputKind::breakKey:
    case InputKind::suspend:
    case InputKind::deviceAttributes: break;
    }
}

// --- feeding ---

struct Feed {
    KeyDecoder decoder;
    std::vector<DecodedInput> out;

    void bytes(const std::string& read) { decodeBytes(decoder, read, out); }
    void quiet(int milliseconds) {
        decodeTimePassed(decoder, milliseconds, out);
        const int left = msUntilDecoderGivesUp(decoder);
        if (decoder.stage == DecoderStage::ground ? left != -1 : left < 0 || left > decoder.escapeDelayMs)
            fail("the time left for a sequence is out of range");
    }
};

void feedNoise(FuzzedDataProvider& data, Feed& feed) {
    const int reads = data.ConsumeIntegralInRange(0, 64);
    for (int n = 0; n < reads && data.remaining_bytes() > 0; ++n) {
        feed.bytes(data.ConsumeBytesAsString(data.ConsumeIntegralInRange<size_t>(1, 512)));
        feed.quiet(data.ConsumeIntegralInRange(0, 2 * feed.decoder.escapeDelayMs));
    }
    feed.quiet(feed.decoder.escapeDelayMs);
    for (const DecodedInput& input : feed.out) expectDocumented(input);
}

// --- pieces of known meaning ---

struct Piece {
    std::string bytes;
    std::vector<DecodedInput> inputs;
    bool endsByTime = false;  // a lone Escape: the escape delay must pass after it
};

std::string number(FuzzedDataProvider& data, int low, int high) {
    return std::to_string(data.ConsumeIntegralInRange(low, high));
}

// A modifier some keys carry, as ";2" to ";16".
std::string modifier(FuzzedDataProvider& data) { return data.ConsumeBool() ? ";" + number(data, 2, 16) : ""; }

Piece letterKey(FuzzedDataProvider& data) {
    static constexpr char letters[] = "ABCDHF";
    static constexpr uint8_t scans[] = {scanUp, scanDown, scanRight, scanLeft, scanHome, scanEnd};
    const size_t which = data.ConsumeIntegralInRange<size_t>(0, 5);
    const std::string start = data.ConsumeBool() ? "\x1bO" : data.ConsumeBool() ? "\x1b[1" + modifier(data) : "\x1b[";
    return {start + letters[which], {extended(scans[which])}};
}

Piece tildeKey(FuzzedDataProvider& data) {
    static constexpr int numbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 15, 17, 21, 23, 24};
    static constexpr uint8_t scans[] = {scanHome, scanInsert, scanDelete, scanEnd, scanPageUp, scanPageDown, scanHome,
                                        scanEnd, scanF1, scanF1 + 4, scanF6, scanF6 + 4, scanF11, scanF12};
    const size_t which = data.ConsumeIntegralInRange<size_t>(0, 13);
    return {"\x1b[" + std::to_string(numbers[which]) + modifier(data) + "~", {extended(scans[which])}};
}

// Any byte but the ones that end or break a string: Ctrl-C, the bell and Escape.
std::string stringBody(FuzzedDataProvider& data) {
    std::string body = data.ConsumeBytesAsString(data.ConsumeIntegralInRange<size_t>(0, 300));
    for (char& c : body)
        if (c == '\x03' || c == '\x07' || c == '\x1b') c = 'x';
    return body;
}

Piece swallowed(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 5)) {
    case 0: {  // the oldest mouse report: three bytes of 32 to 255
        std::string report = "\x1b[M";
        for (int n = 0; n < 3; ++n) report += static_cast<char>(data.ConsumeIntegralInRange(32, 255));
        return {report, {}};
    }
    case 1:
        return {"\x1b[<" + number(data, 0, 127) + ";" + number(data, 1, 300) + ";" + number(data, 1, 300) +
                    (data.ConsumeBool() ? "M" : "m"),
                {}};
    case 2: return {"\x1b[" + number(data, 32, 127) + ";" + number(data, 1, 300) + ";" + number(data, 1, 300) + "M", {}};
    case 3: return {data.ConsumeBool() ? "\x1b[200~" : "\x1b[201~", {}};
    case 4: {
        static constexpr char introducers[] = "]P_^X";
        const char introducer = introducers[data.ConsumeIntegralInRange(0, 4)];
        std::string body = stringBody(data);
        if (introducer == 'P' && body.size() >= 2 && body[1] == '$') body[1] = 'x';  // no setting report
        return {std::string("\x1b") + introducer + body + (data.ConsumeBool() ? "\x07" : "\x1b\\"), {}};
    }
    default: {
        // The answer to Primary Device Attributes is reported (as the probe's last), the other not.
        const bool attributes = data.ConsumeBool();
        std::vector<DecodedInput> reported;
        if (attributes) reported.push_back({InputKind::deviceAttributes, KeyPress{}, 0, 0});
        return {"\x1b[?" + number(data, 0, 9999) + ";" + number(data, 0, 99) + (attributes ? "c" : "u"), reported};
    }
    }
}

// The answer to a setting request: the setting's text, or none.
Piece settingReport(FuzzedDataProvider& data) {
    DecodedInput report{InputKind::settingReport, KeyPress{}, 0, 0, 0, 0};
    if (data.ConsumeBool()) return {"\x1bP0$r\x1b\\", {report}};
    std::string setting = data.ConsumeBytesAsString(data.ConsumeIntegralInRange<size_t>(0, 60));
    for (char& c : setting)
        if (c == '\x03' || c == '\x07' || c == '\x1b') c = ';';
    report.setting = setting;
    return {"\x1bP1$r" + setting + (data.ConsumeBool() ? "\x07" : "\x1b\\"), {report}};
}

std::string utf8Of(char32_t character) {
    if (character < 0x80) return std::string(1, static_cast<char>(character));
    static constexpr char32_t leads[] = {0, 0xC0, 0xE0, 0xF0};
    const int continuation = character < 0x800 ? 1 : character < 0x10000 ? 2 : 3;
    std::string bytes(1, static_cast<char>(leads[continuation] | (character >> (6 * continuation))));
    for (int n = continuation - 1; n >= 0; --n) bytes += static_cast<char>(0x80 | ((character >> (6 * n)) & 0x3F));
    return bytes;
}

// A character beyond ASCII of two, three or four bytes: a glyph of the code page, which comes as
// its code, or any other character, which comes as its code only when the code page has it from
// 128 up.
char32_t typedCharacter(FuzzedDataProvider& data) {
    if (data.ConsumeBool()) return unicodeOfCp437(data.ConsumeIntegralInRange<uint8_t>(128, 255));
    static constexpr char32_t least[] = {0x80, 0x800, 0x10000};
    static constexpr char32_t most[] = {0x7FF, 0xFFFF, 0x10FFFF};
    const size_t length = data.ConsumeIntegralInRange<size_t>(0, 2);
    const char32_t character = data.ConsumeIntegralInRange(least[length], most[length]);
    return character >= 0xD800 && character <= 0xDFFF ? 0xFFFD : character;
}

// A typed character whole, or cut after any of its bytes: then the next piece starts something
// new or the escape delay passes, and the character leaves nothing.
Piece utf8Character(FuzzedDataProvider& data) {
    const char32_t character = typedCharacter(data);
    const std::string bytes = utf8Of(character);
    if (data.ConsumeIntegralInRange(0, 3) == 0)
        return {bytes.substr(0, data.ConsumeIntegralInRange<size_t>(1, bytes.size() - 1)), {}, data.ConsumeBool()};
    uint8_t code = 0;
    if (cp437OfUnicode(character, code) && code >= 128) return {bytes, {key(code)}};
    return {bytes, {}};
}

Piece answer(FuzzedDataProvider& data) {
    if (data.ConsumeIntegralInRange(0, 2) == 0) return settingReport(data);
    const int first = data.ConsumeIntegralInRange(2, 999);
    const int second = data.ConsumeIntegralInRange(0, 999);
    if (data.ConsumeBool())
        return {"\x1b[" + std::to_string(first) + ";" + std::to_string(second) + "R",
                {{InputKind::cursorReport, KeyPress{}, first, second, 0, 0}}};
    return {"\x1b[?" + std::to_string(first) + ";" + std::to_string(second) + "$y",
            {{InputKind::modeReport, KeyPress{}, 0, 0, first, second}}};
}

Piece plainByte(FuzzedDataProvider& data) {
    const auto byte = data.ConsumeIntegral<uint8_t>();
    if (byte == 26) return {"\x1a", {{InputKind::suspend, KeyPress{}, 0, 0, 0, 0}}};
    if (byte == 10 || byte == 13) return {std::string(1, static_cast<char>(byte)), {key(13)}};
    if (byte == 8 || byte == 127) return {std::string(1, static_cast<char>(byte)), {key(8)}};
    if (byte == 27) return {"\x1b", {key(27)}, true};
    if (byte == 0 || byte == 3 || byte >= 0x80) return {"a", {key('a')}};
    return {std::string(1, static_cast<char>(byte)), {key(byte)}};
}

Piece nextPiece(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 6)) {
    case 0: return letterKey(data);
    case 1: return tildeKey(data);
    case 2: return swallowed(data);
    case 3: return answer(data);
    case 4: return utf8Character(data);
    default: return plainByte(data);
    }
}

// Ctrl-C is the break wherever it comes, inside a sequence too, which then goes on.
void breakSomewhere(FuzzedDataProvider& data, Piece& piece, std::vector<DecodedInput>& expected) {
    if (piece.bytes.size() < 2 || data.ConsumeIntegralInRange(0, 7) != 0) return;
    piece.bytes.insert(data.ConsumeIntegralInRange<size_t>(1, piece.bytes.size() - 1), 1, '\x03');
    expected.push_back({InputKind::breakKey, KeyPress{}, 0, 0, 0, 0});
}

// The piece in reads with less than the escape delay between them, then any time after it.
void feedPiece(FuzzedDataProvider& data, Feed& feed, const Piece& piece) {
    const int delay = feed.decoder.escapeDelayMs;
    for (size_t at = 0; at < piece.bytes.size();) {
        const size_t length = data.ConsumeIntegralInRange<size_t>(1, piece.bytes.size() - at);
        feed.bytes(piece.bytes.substr(at, length));
        at += length;
        if (at < piece.bytes.size()) feed.quiet(data.ConsumeIntegralInRange(0, delay - 1));
    }
    feed.quiet(piece.endsByTime ? delay + data.ConsumeIntegralInRange(0, delay) : data.ConsumeIntegralInRange(0, 2 * delay));
}

void feedKnownStream(FuzzedDataProvider& data, Feed& feed) {
    feed.out.clear();
    std::vector<DecodedInput> expected;
    while (data.remaining_bytes() > 0) {
        Piece piece = nextPiece(data);
        breakSomewhere(data, piece, expected);
        expected.insert(expected.end(), piece.inputs.begin(), piece.inputs.end());
        feedPiece(data, feed, piece);
    }
    for (const DecodedInput& input : feed.out) expectDocumented(input);
    if (feed.out != expected) fail("the inputs differ from the keys and answers in the stream");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    Feed feed;
    feed.decoder.escapeDelayMs = data.ConsumeIntegralInRange(1, 200);
    feedNoise(data, feed);
    feedKnownStream(data, feed);
    return 0;
}
