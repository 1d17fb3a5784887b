// Feeds the recording reader what a shared file might hold. Half the inputs are any bytes at all:
// the reader never crashes, refuses with one line, and what it accepts is a game this version can
// replay (plain level names, steps that never go back). The other half are recordings written here
// from the fuzzer's entries, with checks made by a hash of this file's own: each must read back
// entry for entry; with any one byte changed it must be refused; cut anywhere, it is refused or
// reads as the entries before the cut. Either half, read as it grows in pieces, reads as it does
// whole: refused only where the whole is, and to its end where the whole is taken.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/console/recording.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& problem = "") {
    std::fprintf(stderr, "recording reader fault: %s %s\n", what, problem.c_str());
    std::abort();
}

// The length 4 is needed because the last forbidden character is a NUL, at which a string built
// from the literal alone would end.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// Whatever the reader says of a text must hold together.
bool readSoundly(const std::string& text, Recording& recording) {
    std::string problem;
    const bool read = parseRecording(text, recording, problem);
    // A refusal must come with a non-empty problem that holds no newline.
    if (!read && (problem.empty() || problem.find('\n') != std::string::npos)) fail("a problem not told in one line:", problem);
    if (!read) return false;
    if (recording.gameVersion != VAULTRUN_VERSION) fail("a recording of another version accepted");
    // Equal steps pass, so several inputs may share one step; starting at 1 lets an empty list
    // through without the size wrapping below zero.
    for (size_t n = 1; n < recording.inputs.size(); ++n)
        if (recording.inputs[n].step < recording.inputs[n - 1].step) fail("steps going back accepted");
    for (const RecordedLevel& level : recording.levels)
        if (!plainName(level.name)) fail("a level name that is no plain file name accepted:", level.name);
    return true;
}

// The text read piece by piece as a live game's would be, against the whole read.
void checkGrowing(const std::string& text, size_t pieceSize) {
    Recording whole;
    std::string problem;
    const bool read = parseRecording(text, whole, problem);
    RecordingReading reading;
    bool grown = true;
    for (size_t end = std::min(pieceSize, text.size()); grown; end = std::min(end + pieceSize, text.size())) {
        grown = readOnRecording(std::string_view(text).substr(0, end), reading, problem);
        if (reading.whole > end) fail("a growing read past its bytes");
        if (grown && !problem.empty()) fail("a growing read taken with a problem:", problem);
        if (end == text.size()) break;
    }
    if (!grown && read) fail("a growing read refused what the whole read takes:", problem);
    if (read && (reading.whole != text.size() || reading.recording.inputs.size() != whole.inputs.size() ||
                 reading.recording.levels.size() != whole.levels.size() || reading.recording.ended != whole.ended))
        fail("a growing read otherwise than the whole");
    if (!read && grown && reading.whole == text.size() && !text.empty()) fail("a growing read took what the whole read refuses");
}

// --- writing a recording here ---

struct Written {
    std::string text;
    // The running FNV-1a hash of all text so far. It is not restarted between entries, so each
    // check also covers everything before it.
    uint32_t hash = 2166136261u;
    Recording recording;
    std::vector<size_t> entryEnds;  // where each checked part of the text ends
};

void append(Written& written, const std::string& bytes) {
    // Without the cast, a byte from 0x80 up could be sign-extended where char is signed and
    // disturb the upper 24 bits of the hash. The product wraps at 32 bits.
    for (const char c : bytes) written.hash = (written.hash ^ static_cast<unsigned char>(c)) * 16777619u;
    written.text += bytes;
}

// The body and its space are hashed before the check is printed, and the check is then hashed too,
// so the next one depends on it. "vaultrun-recording 1" has 20 characters; with the space and the
// ten of "#", eight hex digits and newline, the first entry end is 31.
void checked(Written& written, const std::string& body) {
    append(written, body + " ");
    char check[12];
    std::snprintf(check, sizeof check, "#%08x\n", static_cast<unsigned>(written.hash));
    append(written, check);
    written.entryEnds.push_back(written.text.size());
}

std::string levelName(FuzzedDataProvider& data) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789._-";
    // Beginning with one of the 26 letters keeps the name from being "." or "..", which plainName
    // turns down.
    std::string name(1, letters[data.ConsumeIntegralInRange<size_t>(0, 25)]);
    const size_t length = data.ConsumeIntegralInRange<size_t>(0, 12);
    // The array has 39 characters and a closing NUL, so sizeof less 2 is 38, the index of the last
    // character.
    for (size_t n = 0; n < length; ++n) name += letters[data.ConsumeIntegralInRange<size_t>(0, sizeof letters - 2)];
    return name;
}

void writeEntry(FuzzedDataProvider& data, Written& written) {
    Recording& recording = written.recording;
    // Counting on from the last input keeps the steps from going back: after step 120 a draw of 30
    // gives 150, and a draw of 0 repeats 120.
    const uint64_t step = (recording.inputs.empty() ? 0 : recording.inputs.back().step) + data.ConsumeIntegralInRange(0, 500);
    switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0: {
        RecordedInput input{step, false, KeyPress{data.ConsumeIntegral<uint8_t>(), data.ConsumeIntegral<uint8_t>()}};
        checked(written, "key " + std::to_string(step) + " " + std::to_string(input.key.code) + " " + std::to_string(input.key.scan));
        recording.inputs.push_back(input);
        break;
    }
    case 1:
        checked(written, "break " + std::to_string(step));
        recording.inputs.push_back(RecordedInput{step, true, KeyPress{}});
        break;
    case 2:
        // A recording carries one seed at most; a second draw of this case writes nothing.
        if (recording.seeded) break;
        recording.seeded = true;
        recording.seed = data.ConsumeIntegral<uint32_t>();
        checked(written, "seed " + std::to_string(recording.seed));
        break;
    case 3: {
        RecordedLevel level{levelName(data), 0, data.ConsumeBytesAsString(data.ConsumeIntegralInRange<size_t>(0, 3000))};
        // The level's bytes may hold newlines, so their count goes ahead of them. Header and bytes
        // are checked separately, which makes the place between them an entry end too: a cut there
        // must not yield a level with its bytes missing.
        checked(written, "level " + level.name + " " + std::to_string(level.bytes.size()));
        checked(written, level.bytes);
        recording.levels.push_back(level);
        break;
    }
    default: {
        RecordedLevel level{levelName(data), data.ConsumeIntegralInRange(1, 255), ""};
        checked(written, "level-error " + level.name + " " + std::to_string(level.openError));
        recording.levels.push_back(level);
        break;
    }
    }
}

Written writeRecording(FuzzedDataProvider& data) {
    Written written;
    written.recording.gameVersion = VAULTRUN_VERSION;
    checked(written, "vaultrun-recording 1");
    checked(written, std::string("game ") + VAULTRUN_VERSION);
    const int entries = data.ConsumeIntegralInRange(0, 40);
    for (int n = 0; n < entries && data.remaining_bytes() > 0; ++n) writeEntry(data, written);
    if (data.ConsumeBool()) {
        written.recording.ended = true;
        written.recording.exitCode = data.ConsumeIntegralInRange(0, 255);
        checked(written, "end " + std::to_string(written.recording.exitCode));
    }
    return written;
}

// --- comparing ---

bool sameInputs(const std::vector<RecordedInput>& a, const std::vector<RecordedInput>& b, size_t count) {
    for (size_t n = 0; n < count; ++n)
        if (a[n].step != b[n].step || a[n].isBreak != b[n].isBreak || a[n].key.code != b[n].key.code || a[n].key.scan != b[n].key.scan)
            return false;
    return true;
}

bool sameLevels(const std::vector<RecordedLevel>& a, const std::vector<RecordedLevel>& b, size_t count) {
    for (size_t n = 0; n < count; ++n)
        if (a[n].name != b[n].name || a[n].openError != b[n].openError || a[n].bytes != b[n].bytes) return false;
    return true;
}

// What was read is the written recording, or the part of it before a cut.
bool readsAsWrittenUpTo(const Recording& read, const Recording& written) {
    // A seed or end that was not read passes here, as a cut may have removed it, so checkWritten
    // compares those flags itself for the whole text.
    return read.inputs.size() <= written.inputs.size() && read.levels.size() <= written.levels.size() &&
           sameInputs(read.inputs, written.inputs, read.inputs.size()) &&
           sameLevels(read.levels, written.levels, read.levels.size()) && (!read.seeded || read.seed == written.seed) &&
           (!read.ended || read.exitCode == written.exitCode);
}

void checkWritten(FuzzedDataProvider& data) {
    const Written written = writeRecording(data);
    checkGrowing(written.text, data.ConsumeIntegralInRange<size_t>(1, 200));
    Recording read;
    if (!readSoundly(written.text, read)) fail("a well-made recording refused");
    if (read.inputs.size() != written.recording.inputs.size() || read.levels.size() != written.recording.levels.size() ||
        read.seeded != written.recording.seeded || read.ended != written.recording.ended ||
        !readsAsWrittenUpTo(read, written.recording))
        fail("a well-made recording read otherwise");

    std::string changed = written.text;
    changed[data.ConsumeIntegralInRange<size_t>(0, changed.size() - 1)] ^= static_cast<char>(data.ConsumeIntegralInRange(1, 255));
    if (readSoundly(changed, read)) fail("a recording with a byte changed accepted");

    const size_t cut = data.ConsumeIntegralInRange<size_t>(0, written.text.size() - 1);
    if (!readSoundly(written.text.substr(0, cut), read)) return;
    bool atAnEntryEnd = false;
    for (const size_t end : written.entryEnds) atAnEntryEnd = atAnEntryEnd || end == cut;
    if (!atAnEntryEnd || read.ended || !readsAsWrittenUpTo(read, written.recording)) fail("a cut recording read otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool()) {
        checkWritten(data);
    } else {
        Recording read;
        const size_t pieceSize = data.ConsumeIntegralInRange<size_t>(1, 64);
        const std::string text = data.ConsumeRemainingBytesAsString();
        readSoundly(text, read);
        checkGrowing(text, pieceSize);
    }
    return 0;
}
