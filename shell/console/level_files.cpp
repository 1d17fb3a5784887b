// Reading whole numbers from the level files. The game names its files in the drive-and-backslash
// form "c:\games\vaultrun\name.dat"; that folder stands for one host folder, and only a plain file
// name in it is ever opened. The host's own file calls are in host_files.h.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "shell/console/console.h"
#include "shell/console/host_files.h"
#include "shell/console/level_files.h"
#include "shell/console/recording.h"

namespace {

constexpr std::string_view gameFolder = "c:\\games\\vaultrun\\";
constexpr uint8_t endOfText = 26;
constexpr size_t longestToken = 32;

struct OpenFile {
    std::string name;
    HostFile host;
    const std::string* held = nullptr;  // the bytes of a file held in memory, read from heldAt on
    size_t heldAt = 0;
    unsigned ordinal = 0;  // 1 for the first file opened in this run, and so on
    uint64_t position = 0;  // bytes consumed so far
    std::string buffer;
    size_t next = 0;
    bool ended = false;  // end of file or a code 26 seen
};

OpenFile file;
unsigned filesOpened = 0;
LevelSource deviceSource;
LevelSource commandLineSource;

bool sameFolderName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upCase(static_cast<uint8_t>(a[i])) != upCase(static_cast<uint8_t>(b[i]))) return false;
    }
    return true;
}

// The source the device set; else the one the command line chose; else VAULTRUN_LEVELS when it is
// set; otherwise the shipped levels beside the program.
const LevelSource& levelSource() {
    static LevelSource fromOutside;
    if (!deviceSource.empty()) return deviceSource;
    if (!commandLineSource.empty()) return commandLineSource;
    const char* chosen = std::getenv("VAULTRUN_LEVELS");
    fromOutside = LevelSource{chosen != nullptr && *chosen != '\0' ? chosen : shippedLevelFolder(), std::nullopt};
    return fromOutside;
}

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The next piece of the file, of at most a buffer's size from a folder and from memory alike.
bool refill() {
    constexpr size_t bufferBytes = 65536;
    int64_t got = 0;
    if (file.held != nullptr) {
        file.buffer = file.held->substr(file.heldAt, bufferBytes);
        file.heldAt += file.buffer.size();
        got = static_cast<int64_t>(file.buffer.size());
    } else {
        file.buffer.resize(bufferBytes);
        got = readHostFile(file.host, file.buffer.data(), file.buffer.size());
    }
    if (got < 0) runtimeErrorStop(errorDiskRead);
    file.buffer.resize(static_cast<size_t>(got));
    noteLevelBytes(file.name, file.buffer);
    file.next = 0;
    return got > 0;
}

// The next byte of the readable text, or -1 at its end.
int peekByte() {
    if (file.ended || (file.host.handle < 0 && file.held == nullptr)) return -1;
    if (file.next >= file.buffer.size() && !refill()) {
        file.ended = true;
        return -1;
    }
    const auto byte = static_cast<uint8_t>(file.buffer[file.next]);
    if (byte == endOfText) {
        file.ended = true;
        return -1;
    }
    return byte;
}

void takeByte() {
    ++file.next;
    ++file.position;
}

// Moves over the bytes for which `keep` holds (never code 26), a whole buffer at a time, so that
// a file of gigabytes of blanks, or of one endless line, is passed over in a second or so each.
template <typename Keep>
void skipBytesWhile(Keep keep) {
    while (peekByte() >= 0) {
        const size_t start = file.next;
        while (file.next < file.buffer.size() && keep(static_cast<uint8_t>(file.buffer[file.next]))) ++file.next;
        file.position += file.next - start;
        if (file.next < file.buffer.size()) return;
    }
}

bool isBlank(uint8_t byte) { return byte <= ' ' && byte != endOfText; }
bool isInLine(uint8_t byte) { return byte != '\r' && byte != endOfText; }

int digitValue(char c, int base) {
    int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return value < base ? value : -1;
}

// A token is a number when it is an optional sign, then decimal digits or "$" and hex digits, in
// range: decimal within 32-bit signed, hex up to eight digits (read as the 32 bits they spell).
bool parseNumber(std::string_view token, int32_t& number) {
    size_t at = 0;
    const bool negative = at < token.size() && token[at] == '-';
    if (at < token.size() && (token[at] == '-' || token[at] == '+')) ++at;
    const bool hex = at < token.size() && token[at] == '$';
    if (hex) ++at;
    if (at == token.size()) return false;
    const int base = hex ? 16 : 10;
    const uint64_t limit = hex ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
    uint64_t magnitude = 0;
    for (; at < token.size(); ++at) {
        const int digit = digitValue(token[at], base);
        if (digit < 0) return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (magnitude > limit) return false;
    }
    const auto bits = static_cast<uint32_t>(magnitude);
    number = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

}  // namespace

LevelSource heldLevels(std::string walls, std::string pieces) {
    return LevelSource{"", std::map<std::string, std::string>{{"walls1.dat", std::move(walls)}, {"pieces1.dat", std::move(pieces)}}};
}

void setLevelSource(LevelSource source) { deviceSource = std::move(source); }

void holdLevelFile(const std::string& name, std::string bytes) {
    if (deviceSource.held) (*deviceSource.held)[name] = std::move(bytes);
}

void chooseLevelSource(LevelSource source) { commandLineSource = std::move(source); }

// share/vaultrun beside the bin/ folder of the program, where the build tree and `cmake --install`
// keep the shipped levels; failing that the games data folder share/games/vaultrun beside it, where
// the package puts them for /usr/games/vaultrun.
std::string shippedLevelFolder() {
    const std::string besideProgram = executableFolder() + "/../share/vaultrun";
    if (hostFolderExists(besideProgram)) return besideProgram;
    return executableFolder() + "/../share/games/vaultrun";
}

uint32_t openFileAddress() { return (file.ordinal << 16) | static_cast<uint32_t>(file.position & 0xFFFF); }

void openForReading(std::string_view dosPath) {
    closeFile();
    file = OpenFile{};
    file.ordinal = ++filesOpened;
    if (dosPath.size() < gameFolder.size() || !sameFolderName(dosPath.substr(0, gameFolder.size()), gameFolder)) {
        runtimeErrorStop(errorPathNotFound);
    }
    const std::string_view name = dosPath.substr(gameFolder.size());
    const LevelSource& source = levelSource();
    int error = !isPlainFileName(name) || (!source.held && !hostFolderExists(source.folder)) ? errorPathNotFound
                                                                                               : replayedOpenError(name);
    if (error == 0 && source.held) {
        const auto held = source.held->find(std::string(name));
        if (held == source.held->end()) error = errorFileNotFound;
        else file.held = &held->second;
    } else if (error == 0) {
        error = openHostFile(source.folder + "/" + std::string(name), file.host);
    }
    if (error != 0) {
        noteLevelOpenError(name, error);
        runtimeErrorStop(error);
    }
    file.name = name;
    noteLevelBytes(name, "");
}

int32_t readNumber() {
    skipBytesWhile(isBlank);
    if (peekByte() < 0) return 0;
    const uint64_t tokenStart = file.position;
    std::string token;
    while (token.size() < longestToken && peekByte() > ' ') {
        token += static_cast<char>(peekByte());
        takeByte();
    }
    int32_t number = 0;
    if (!parseNumber(token, number)) {
        file.position = tokenStart;
        runtimeErrorStop(errorInvalidNumber);
    }
    return number;
}

void skipRestOfLine() {
    skipBytesWhile(isInLine);
    if (peekByte() != '\r') return;
    takeByte();
    if (peekByte() == '\n') takeByte();
}

void closeFile() {
    closeHostFile(file.host);
    file.held = nullptr;
    noteLevelClosed(file.name);
}

void resetLevelFiles() {
    closeFile();
    filesOpened = 0;
}
