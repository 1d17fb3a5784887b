// Drives the whole path of a game sent to the board (the reader, the bounds, the daily dungeon's
// check and the headless replay) on what a client might send. Half the inputs are any bytes at
// all; the other half are daily games of the fuzz day written here from the fuzzer's entries (the
// day's own levels and seed, keys and breaks at any steps, any end), so that the replay itself is
// driven. Every verdict must be one the API gives: taken with sound figures, or refused with a
// one-line reason.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/verify.h"
#include "dungeon/generator.h"

namespace {

const Day fuzzDay{2026, 3, 14};

[[noreturn]] void fail(const char* what, const Verdict& verdict) {
    std::fprintf(stderr, "submission fault: %s (%d %s)\n", what, verdict.status, verdict.error.c_str());
    std::abort();
}

void checkVerdict(const Verdict& verdict) {
    if (verdict.status == 201) {
        if (verdict.day != "2026-03-14" && verdict.day != "2026-03-13") fail("taken on another day", verdict);
        if (verdict.turns < 1 || verdict.fights < 0) fail("figures no game gives", verdict);
        if (verdict.outcome != "quit" && verdict.outcome != "lost" && verdict.outcome != "broke off")
            fail("an outcome the board does not know", verdict);
        if (verdict.replayKey.size() != 64 || verdict.replayKey.find_first_not_of("0123456789abcdef") != std::string::npos)
            fail("a replay key that is no SHA-256", verdict);
        Verdict carried;
        if (!verdictOfText(verdictText(verdict), carried) || carried.replayKey != verdict.replayKey)
            fail("a replay key lost on the way from a worker", verdict);
        return;
    }
    if (verdict.status != 400 && verdict.status != 422) fail("a status the API does not give", verdict);
    if (verdict.error.empty() || verdict.error.find('\n') != std::string::npos) fail("a reason not told in one line", verdict);
}

struct Writer {
    std::string text;
    uint32_t hash = 2166136261u;
};

void checked(Writer& writer, const std::string& body) {
    for (const char c : body + " ") writer.hash = (writer.hash ^ static_cast<unsigned char>(c)) * 16777619u;
    writer.text += body + " ";
    char check[12];
    std::snprintf(check, sizeof check, "#%08x\n", static_cast<unsigned>(writer.hash));
    for (const char c : std::string(check)) writer.hash = (writer.hash ^ static_cast<unsigned char>(c)) * 16777619u;
    writer.text += check;
}

// A daily game of the fuzz day (or the day before), as the game would write it, with the
// fuzzer's inputs.
std::string dailyGame(FuzzedDataProvider& data) {
    const uint32_t seed = data.ConsumeBool() ? dailySeed(2026, 3, 14) : dailySeed(2026, 3, 13);
    GeneratedLevel level;
    std::string problem;
    if (!generateLevel(seed, level, problem)) std::abort();
    Writer writer;
    checked(writer, "vaultrun-recording 1");
    checked(writer, std::string("game ") + VAULTRUN_VERSION);
    checked(writer, "seed " + std::to_string(seed));
    checked(writer, "level walls1.dat " + std::to_string(level.walls.size()));
    checked(writer, level.walls);
    checked(writer, "level pieces1.dat " + std::to_string(level.pieces.size()));
    checked(writer, level.pieces);
    uint64_t step = 0;
    const int inputs = data.ConsumeIntegralInRange(0, 60);
    for (int n = 0; n < inputs && data.remaining_bytes() > 1; ++n) {
        step += data.ConsumeIntegralInRange(0, 400);
        if (data.ConsumeIntegralInRange(0, 15) == 0) {
            checked(writer, "break " + std::to_string(step));
        } else {
            static constexpr uint8_t keys[] = {' ', 'n', 'y', '4', '6', '8', '2', 13, 'q', 27, 0, 'x'};
            const uint8_t code = keys[data.ConsumeIntegralInRange<size_t>(0, sizeof keys - 1)];
            const uint8_t scan = code == 0 ? data.ConsumeIntegral<uint8_t>() : 0;
            checked(writer, "key " + std::to_string(step) + " " + std::to_string(code) + " " + std::to_string(scan));
        }
    }
    if (data.ConsumeBool()) checked(writer, "end " + std::to_string(data.ConsumeBool() ? 0 : data.ConsumeIntegralInRange(0, 255)));
    return writer.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::string body = data.ConsumeBool() ? dailyGame(data) : data.ConsumeRemainingBytesAsString();
    checkVerdict(verifyGame(body, fuzzDay));
    return 0;
}
