// Feeds arbitrary bytes to the level reader as a pair of level files and checks what it made of
// them against a plain model of the file layout: the same squares, or the same run-time error stop.
// The input is the wall file whole; its second half is the piece file.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "dungeon/level.h"
#include "shell/console/console.h"
#include "platforms/headless/scripted_device.h"

namespace {

std::string levelFolder;

void writeLevelFile(const std::string& name, std::string_view bytes) {
    std::ofstream(levelFolder + "/" + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "level reader fault: %s\n", what);
    std::abort();
}

// --- the model: the layout read from the bytes in memory, independently of the console ---

struct ModelFile {
    std::string_view text;  // up to the first code 26
    size_t at = 0;
};

ModelFile modelFile(std::string_view bytes) { return ModelFile{bytes.substr(0, bytes.find('\x1a')), 0}; }

bool isBlank(char c) { return static_cast<uint8_t>(c) <= ' '; }

// A token is "+" or "-", then decimal digits or "$" and hex digits, within 32 bits.
std::optional<int32_t> numberOfToken(std::string_view token) {
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '-' || token[0] == '+')) token.remove_prefix(1);
    const bool hex = !token.empty() && token[0] == '$';
    if (hex) token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), magnitude, hex ? 16 : 10);
    if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
    const uint64_t limit = hex ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    if (magnitude > limit) return std::nullopt;
    const auto bits = static_cast<uint32_t>(magnitude);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

struct ModelStop {
    size_t tokenStart;
};

// The next number, or the stop at a token that is none.
std::optional<int32_t> modelNumber(ModelFile& file, ModelStop& stop) {
    while (file.at < file.text.size() && isBlank(file.text[file.at])) ++file.at;
    const size_t start = file.at;
    while (file.at < file.text.size() && file.at - start < 32 && !isBlank(file.text[file.at])) ++file.at;
    if (file.at == start) return 0;
    stop.tokenStart = start;
    return numberOfToken(file.text.substr(start, file.at - start));
}

void modelSkipLine(ModelFile& file) {
    const size_t cr = file.text.find('\r', file.at);
    file.at = cr == std::string_view::npos ? file.text.size() : cr + 1;
    if (file.at < file.text.size() && file.text[file.at] == '\n') ++file.at;
}

// Fills the layer as the game should, or gives the offset of the token that stops it.
std::optional<size_t> modelLayer(std::string_view bytes, Layer<int32_t>& layer) {
    ModelFile file = modelFile(bytes);
    ModelStop stop{};
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth + 1; ++x) {
            const std::optional<int32_t> number = modelNumber(file, stop);
            if (!number) return stop.tokenStart;
            if (x <= mapWidth) layer[x][y] = *number;
        }
        modelSkipLine(file);
    }
    return std::nullopt;
}

// --- the check ---

void expectStopReport(unsigned fileOrdinal, size_t tokenStart) {
    char expected[48];
    std::snprintf(expected, sizeof expected, "Runtime error 106 at %04X:%04X.", fileOrdinal,
                  static_cast<unsigned>(tokenStart & 0xFFFF));
    if (screenRowText(consoleScreen(), 1).rfind(expected, 0) != 0) fail("the stop report names the wrong byte");
}

void expectLayer(const Layer<int32_t>& got, const Layer<int32_t>& expected) {
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (got[x][y] != expected[x][y]) fail("a square differs from the file");
        }
    }
}

void expectLoadedState(const GameState& state) {
    if (state.hitPoints != 10 || state.armor != 2 || state.weapon != 3 || state.gold != 100) fail("hero values");
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (state.RevealMap[x][y] != "no") fail("a square is revealed before the first tick");
        }
    }
}

void checkLoad(std::string_view walls, std::string_view pieces) {
    Layer<int32_t> expectedWalls{};
    Layer<int32_t> expectedPieces{};
    const std::optional<size_t> wallStop = modelLayer(walls, expectedWalls);
    const std::optional<size_t> pieceStop = wallStop ? std::nullopt : modelLayer(pieces, expectedPieces);

    Script script;
    script.levelFolder = levelFolder;
    useScript(script);
    startConsole();
    GameState state;
    try {
        loadLevel(state);
    } catch (const ProgramStop& stop) {
        const int code = stop.exitCode;
        if (code != 2 && code != 3 && code != 5 && code != 100 && code != 106) fail("an undocumented exit code");
        if (code != errorInvalidNumber || (!wallStop && !pieceStop)) fail("stopped on a readable level");
        if (wallStop) expectStopReport(1, *wallStop);
        else expectStopReport(2, *pieceStop);
        return;
    }
    if (wallStop || pieceStop) fail("took a token that is no number");
    expectLayer(state.WallMap, expectedWalls);
    expectLayer(state.PieceMap, expectedPieces);
    expectLoadedState(state);
}

void removeLevelFolder() { std::filesystem::remove_all(levelFolder); }

}  // namespace

// The level files live in memory-backed scratch space, one folder per fuzzing process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    levelFolder = (base / ("vaultrun-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(levelFolder);
    std::atexit(removeLevelFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view walls(reinterpret_cast<const char*>(data), size);
    const std::string_view pieces = walls.substr(size / 2);
    writeLevelFile("walls1.dat", walls);
    writeLevelFile("pieces1.dat", pieces);
    checkLoad(walls, pieces);
    return 0;
}
