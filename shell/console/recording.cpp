// Recordings: the file written entry by entry as the game goes, the file read back and checked,
// and the replay that hands the recorded inputs to the console at their steps.
#include "shell/console/recording.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "shell/console/host_files.h"
#include "shell/console/level_files.h"
#include "shell/console/outside_text.h"
#include "shell/console/whole_files.h"

uint32_t fnv1a(uint32_t hash, std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

namespace {

constexpr std::string_view formatName = "vaultrun-recording";
constexpr std::string_view formatVersion = "1";
constexpr std::string_view gameVersion = VAULTRUN_VERSION;
// A level file read beyond this is no level a player made; its recording says it was not kept.
constexpr size_t largestRecordedLevel = 16u << 20;

// --- the check ---

constexpr size_t checkLength = 11;  // " #", eight hexadecimal digits and the line end

std::string hexOf(uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
    return digits;
}

// --- writing ---

// One file the game is written to, and whether every byte so far reached it.
struct WrittenFile {
    std::string path;
    HostFile host;
    bool whole = true;
};

// A run may be written to more than one file (--record and the kept copy): each gets the same bytes.
struct Writer {
    std::vector<WrittenFile> files;
    std::string header;       // the entries before the run, for a file added after them
    bool runStarted = false;
    uint32_t hash = fnvOffset;
    std::string levelName;    // the level file being read, and what of it has been read
    std::string levelBytes;
    bool levelTooLarge = false;
};

// Appends bytes that belong to the file, the check's included.
void put(Writer& writer, std::string_view bytes) {
    writer.hash = fnv1a(writer.hash, bytes);
    if (!writer.runStarted) writer.header += bytes;
    for (WrittenFile& file : writer.files) file.whole = writeHostFile(file.host, bytes) && file.whole;
}

// Each entry reaches the files whole, in one write, so a game killed between entries leaves
// only whole entries behind.
void putEntry(Writer& writer, const std::string& entry) {
    const uint32_t before = fnv1a(writer.hash, entry + " ");
    put(writer, entry + " #" + hexOf(before) + "\n");
}

void putLevel(Writer& writer) {
    if (writer.levelName.empty()) return;
    if (writer.levelTooLarge) {
        putEntry(writer, "level-unkept " + writer.levelName);
    } else {
        putEntry(writer, "level " + writer.levelName + " " + std::to_string(writer.levelBytes.size()));
        putEntry(writer, writer.levelBytes);
    }
    writer.levelName.clear();
    writer.levelBytes.clear();
    writer.levelTooLarge = false;
}

// --- reading ---

struct Reader {
    std::string_view text;
    size_t at = 0;
    int line = 0;
    uint32_t hash = fnvOffset;
    std::string problem;
};

bool fail(Reader& reader, const std::string& what) {
    reader.problem = "line " + std::to_string(reader.line) + ": " + what;
    return false;
}

// The check of the entry running from where the reader stands to `mark`, where its " #" begins:
// whether it matches the file so far. If it does, the reader stands after the entry's line end.
bool takeCheck(Reader& reader, size_t mark) {
    const std::string_view text = reader.text;
    reader.hash = fnv1a(reader.hash, text.substr(reader.at, mark + 1 - reader.at));
    if (text.substr(mark + 2, 8) != hexOf(reader.hash)) return false;
    reader.hash = fnv1a(reader.hash, text.substr(mark + 1, checkLength - 1));
    reader.at = mark + checkLength;
    return true;
}

// The next line without its check.
bool nextLine(Reader& reader, std::string_view& body) {
    ++reader.line;
    const size_t end = reader.text.find('\n', reader.at);
    if (end == std::string_view::npos) return fail(reader, "cut off (the file ends inside it)");
    const std::string_view line = reader.text.substr(reader.at, end - reader.at);
    const size_t mark = line.rfind(" #");
    if (mark == std::string_view::npos || line.size() - mark != checkLength - 1) return fail(reader, "has no check at its end");
    if (!takeCheck(reader, reader.at + mark)) return fail(reader, "changed or damaged (its check does not match)");
    body = line.substr(0, mark);
    return true;
}

std::vector<std::string_view> fieldsOf(std::string_view body) {
    std::vector<std::string_view> fields;
    for (size_t at = 0; at <= body.size();) {
        const size_t space = std::min(body.find(' ', at), body.size());
        fields.push_back(body.substr(at, space - at));
        at = space + 1;
    }
    return fields;
}

// The format line is read before its check, since another format may check otherwise.
bool readHeader(Reader& reader, Recording& recording) {
    const auto format = fieldsOf(reader.text.substr(0, reader.text.find('\n')));
    if (format[0] != formatName) {
        reader.problem = "not a Vault Run recording";
        return false;
    }
    if (format.size() < 2 || format[1] != formatVersion) {
        reader.line = 1;
        return fail(reader, "recording format " + std::string(format.size() < 2 ? "unknown" : format[1]) +
                                "; this game reads format " + std::string(formatVersion));
    }
    std::string_view body;
    if (!nextLine(reader, body)) return false;
    if (fieldsOf(body).size() != 2) return fail(reader, "not a Vault Run recording");
    if (!nextLine(reader, body)) return false;
    const auto game = fieldsOf(body);
    if (game.size() != 2 || game[0] != "game") return fail(reader, "no game version");
    recording.gameVersion = game[1];
    if (game[1] != gameVersion)
        return fail(reader, "recorded by vaultrun " + std::string(game[1]) + "; this is vaultrun " +
                                std::string(gameVersion));
    return true;
}

bool readInput(Reader& reader, Recording& recording, const std::vector<std::string_view>& fields) {
    RecordedInput input;
    input.isBreak = fields[0] == "break";
    const bool formed = input.isBreak ? fields.size() == 2 && wholeNumberOf(fields[1], input.step)
                                      : fields.size() == 4 && wholeNumberOf(fields[1], input.step) &&
                                            wholeNumberOf(fields[2], input.key.code) && wholeNumberOf(fields[3], input.key.scan);
    if (!formed) return fail(reader, "a " + std::string(fields[0]) + " entry not understood");
    if (!recording.inputs.empty() && input.step < recording.inputs.back().step) return fail(reader, "the steps go backwards");
    recording.inputs.push_back(input);
    return true;
}

// A level's bytes, which may hold line ends of their own, and their check after them: what is wrong
// with them, or nothing.
std::string readLevelBytes(Reader& reader, size_t length, std::string& bytes) {
    const std::string_view rest = reader.text.substr(reader.at);
    if (rest.size() < length || rest.size() - length < checkLength) return "is cut off";
    if (rest.substr(length, 2) != " #" || rest[length + checkLength - 1] != '\n') return "is not followed by its check";
    bytes = rest.substr(0, length);
    if (!takeCheck(reader, reader.at + length)) return "is changed or damaged (its check does not match)";
    reader.line += static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    return "";
}

bool readLevel(Reader& reader, Recording& recording, const std::vector<std::string_view>& fields) {
    RecordedLevel level;
    size_t length = 0;
    if (fields[0] == "level-error") {
        if (fields.size() != 3 || !wholeNumberOf(fields[2], level.openError) || level.openError <= 0)
            return fail(reader, "a level-error entry not understood");
    } else if (fields[0] == "level-unkept") {
        return fail(reader, "the level file " + std::string(fields.size() > 1 ? fields[1] : "") +
                                " was too large to be kept in the recording");
    } else if (fields.size() != 3 || !wholeNumberOf(fields[2], length)) {
        return fail(reader, "a level entry not understood");
    } else if (const std::string wrong = readLevelBytes(reader, length, level.bytes); !wrong.empty()) {
        return fail(reader, "the level file " + std::string(fields[1]) + " " + wrong);
    }
    level.name = fields[1];
    recording.levels.push_back(std::move(level));
    return true;
}

bool readEntry(Reader& reader, Recording& recording, std::string_view body) {
    const auto fields = fieldsOf(body);
    if (recording.ended) return fail(reader, "an entry after the end");
    if (fields[0] == "key" || fields[0] == "break") return readInput(reader, recording, fields);
    if (fields[0] == "level" || fields[0] == "level-error" || fields[0] == "level-unkept")
        return readLevel(reader, recording, fields);
    if (fields[0] == "seed") {
        if (recording.seeded || fields.size() != 2 || !wholeNumberOf(fields[1], recording.seed))
            return fail(reader, "a seed entry not understood");
        recording.seeded = true;
        return true;
    }
    if (fields[0] == "end") {
        if (fields.size() != 2 || !wholeNumberOf(fields[1], recording.exitCode)) return fail(reader, "an end entry not understood");
        recording.ended = true;
        return true;
    }
    return fail(reader, "an entry \"" + std::string(fields[0]) + "\" not understood");
}

// --- the run ---

struct ReplayState {
    bool armed = false;
    bool started = false;      // the device started, so the run began: a device that refused plays no replay at all
    Recording recording;
    int speed = 1;
    bool shown = true;         // false: played on no device, for its figures alone
    size_t nextInput = 0;
    std::vector<RecordedInput> read;
    std::filesystem::path levelFolder;
    bool stopAsked = false;    // q or Escape
    bool playerBroke = false;  // the player's own Ctrl-C
    bool ranOut = false;       // the game wanted more than the recording holds
};

Writer writer;
std::vector<std::string> filesNotWritten;  // of the last run finished
ReplayState replay;

std::filesystem::path freshFolder() {
    const auto base = std::filesystem::temp_directory_path();
    std::random_device entropy;
    for (;;) {
        const auto folder = base / ("vaultrun-replay-" + hexOf(entropy()));
        if (std::filesystem::create_directory(folder)) return folder;
    }
}

// The recorded level files go into a folder of their own, which then stands for the game's.
void laySetLevels() {
    replay.levelFolder = freshFolder();
    for (const RecordedLevel& level : replay.recording.levels) {
        if (level.openError != 0) continue;
        std::FILE* file = std::fopen((replay.levelFolder / level.name).string().c_str(), "wb");
        if (file == nullptr) continue;  // to the replayed game that level is then missing
        std::fwrite(level.bytes.data(), 1, level.bytes.size(), file);
        std::fclose(file);
    }
    setLevelFolder(replay.levelFolder.string());
}

bool isPlainLevelName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace

bool parseRecording(std::string_view text, Recording& recording, std::string& problem) {
    Reader reader;
    reader.text = text;
    recording = Recording{};
    bool good = readHeader(reader, recording);
    std::string_view body;
    while (good && reader.at < text.size()) good = nextLine(reader, body) && readEntry(reader, recording, body);
    for (const RecordedLevel& level : recording.levels)
        if (good && !isPlainLevelName(level.name)) good = fail(reader, "a level file named \"" + level.name + "\"");
    problem = reader.problem;
    return good;
}

// Only a regular file is read: a FIFO or a device in its place must not hang the game or feed it.
bool readRecordingFile(const std::string& path, Recording& recording, std::string& problem) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        problem = std::filesystem::exists(path, error) ? "not a regular file" : "no such file";
        return false;
    }
    std::string text;
    if (!readWholeFile(path, text)) {
        problem = "cannot be read";
        return false;
    }
    return parseRecording(text, recording, problem);
}

// The header goes to every file as it is added; a file added after it gets the same bytes.
bool recordNextRun(const std::string& path, std::string& problem, bool kept) {
    if (writer.runStarted) writer = Writer{};
    WrittenFile file;
    file.path = path;
    if (!createHostFile(path, !kept, file.host, problem)) return false;
    if (kept) lockHostFile(file.host);
    file.whole = writeHostFile(file.host, writer.header);
    writer.files.push_back(file);
    if (writer.files.size() == 1) {
        putEntry(writer, std::string(formatName) + " " + std::string(formatVersion));
        putEntry(writer, "game " + std::string(gameVersion));
    }
    return true;
}

bool recordingWritten(const std::string& path) {
    return std::find(filesNotWritten.begin(), filesNotWritten.end(), path) == filesNotWritten.end();
}

uint32_t recordingCheckOf(std::string_view bytes) { return fnv1a(fnvOffset, bytes); }

void replayNextRun(Recording recording, int speed, bool shown) {
    replay = ReplayState{};
    replay.armed = true;
    replay.shown = shown;
    replay.recording = std::move(recording);
    replay.speed = std::max(speed, 1);
}

// Every file of the recording goes to the disk before it is closed, so a kept game renamed after
// this is whole there.
bool finishRun(int exitCode, std::string& problem) {
    if (!writer.files.empty()) {
        putLevel(writer);
        putEntry(writer, "end " + std::to_string(exitCode));
    }
    filesNotWritten.clear();
    for (WrittenFile& file : writer.files) {
        if (!syncHostFile(file.host) || !file.whole) filesNotWritten.push_back(file.path);
        closeHostFile(file.host);
    }
    writer = Writer{};
    const Recording& recorded = replay.recording;
    const bool cutShort = replay.stopAsked || replay.playerBroke;
    problem.clear();
    // Disarmed on every way out: a host that plays on after a replay (the browser page) plays its own game next.
    if (!replay.armed) return true;
    replay.armed = false;
    if (cutShort || !replay.started) return true;
    if (replay.ranOut && recorded.ended)
        problem = "the replayed game wanted a key where the recorded game had ended";
    else if (replayHasMore())
        problem = "the replayed game ended with " + std::to_string(recorded.inputs.size() - replay.nextInput) +
                  " recorded keys left";
    else if (recorded.ended && !replay.ranOut && exitCode != recorded.exitCode)
        problem = "the replayed game ended with exit code " + std::to_string(exitCode) +
                  " where the recorded game ended with " + std::to_string(recorded.exitCode);
    return problem.empty();
}

const std::vector<RecordedInput>& replayedInputsRead() { return replay.read; }

void recordingStart() {
    writer.runStarted = true;
    replay.started = replay.armed;
    if (replay.armed) laySetLevels();
}

// A level file still open when the game stopped (a token that is no number) is kept as far as it was read.
void recordingStop() {
    if (!writer.files.empty()) putLevel(writer);
    if (!replay.levelFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(replay.levelFolder, ignored);
        replay.levelFolder.clear();
    }
}

bool replaying() { return replay.armed; }

bool replayUnseen() { return replay.armed && !replay.shown; }

int replayMilliseconds(int milliseconds) {
    return milliseconds <= 0 ? milliseconds : std::max(milliseconds / replay.speed, 1);
}

std::vector<RecordedInput> replayInputsAt(uint64_t step) {
    const auto& inputs = replay.recording.inputs;
    std::vector<RecordedInput> due;
    for (; replay.nextInput < inputs.size() && inputs[replay.nextInput].step <= step; ++replay.nextInput)
        due.push_back(inputs[replay.nextInput]);
    return due;
}

bool replayHasMore() { return replay.nextInput < replay.recording.inputs.size(); }

void replayRanOut() { replay.ranOut = true; }

void noteReplayedInputRead(const RecordedInput& input) { replay.read.push_back(input); }

bool replayStopAsked() { return replay.stopAsked; }

bool noteDeliveredKey(uint64_t step, KeyPress key) {
    if (!writer.files.empty())
        putEntry(writer, "key " + std::to_string(step) + " " + std::to_string(key.code) + " " + std::to_string(key.scan));
    if (!replay.armed) return true;
    replay.stopAsked = replay.stopAsked || key.code == 'q' || key.code == 27;
    return false;
}

void noteDeliveredBreak(uint64_t step) {
    if (!writer.files.empty()) putEntry(writer, "break " + std::to_string(step));
    if (replay.armed) replay.playerBroke = true;
}

uint32_t recordedSeed(uint32_t seedFromClock) {
    if (!writer.files.empty()) putEntry(writer, "seed " + std::to_string(seedFromClock));
    return replay.armed ? replay.recording.seed : seedFromClock;
}

void noteLevelOpenError(std::string_view name, int errorCode) {
    if (writer.files.empty()) return;
    putLevel(writer);
    putEntry(writer, "level-error " + std::string(name) + " " + std::to_string(errorCode));
}

void noteLevelBytes(std::string_view name, std::string_view bytes) {
    if (writer.files.empty()) return;
    if (writer.levelName != name) {
        putLevel(writer);
        writer.levelName = name;
    }
    if (writer.levelBytes.size() + bytes.size() > largestRecordedLevel) writer.levelTooLarge = true;
    if (!writer.levelTooLarge) writer.levelBytes += bytes;
}

void noteLevelClosed(std::string_view name) {
    if (!writer.files.empty() && writer.levelName == name) putLevel(writer);
}

int replayedOpenError(std::string_view name) {
    if (!replay.armed) return 0;
    for (const RecordedLevel& level : replay.recording.levels)
        if (level.name == name) return level.openError;
    return 0;
}
