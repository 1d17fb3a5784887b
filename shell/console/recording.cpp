// Recordings: the file written entry by entry as the game goes, the file read back and checked,
// and the replay that hands the recorded inputs to the console at their steps.
#include "shell/console/recording.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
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
// How often a replay waiting for a recording still growing looks for its bytes and for the
// watcher's keys.
constexpr int liveWaitMs = 20;
// A replay that has caught up follows once the recording has been quiet this many looks (300 ms in
// a terminal), so that it stays that far behind the player.
constexpr int graceLooks = 15;
// A replay this many steps behind the last input of a growing recording is catching up: it shows
// only one step in so many, as fast as the game runs.
constexpr uint64_t catchUpSteps = 64;

// --- the check ---

constexpr size_t checkLength = 11;  // " #", eight hexadecimal digits and the line end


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
    void (*stream)(std::string_view bytes) = nullptr;  // a board showing the game as it is played
};

// Appends bytes that belong to the file, the check's included.
void put(Writer& writer, std::string_view bytes) {
    writer.hash = fnv1a(writer.hash, bytes);
    if (!writer.runStarted) writer.header += bytes;
    if (writer.stream != nullptr) writer.stream(bytes);
    for (WrittenFile& file : writer.files) file.whole = writeHostFile(file.host, bytes) && file.whole;
}

// Each entry reaches the files whole, in one write, so a game killed between entries leaves
// only whole entries behind.
void putEntry(Writer& writer, const std::string& entry) {
    const uint32_t before = fnv1a(writer.hash, entry + " ");
    put(writer, entry + " #" + hexOf(before) + "\n");
}

void putHeader(Writer& writer) {
    putEntry(writer, std::string(formatName) + " " + std::string(formatVersion));
    putEntry(writer, "game " + std::string(gameVersion));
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
    bool endedInside = false;  // the text ends inside the entry being read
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
    reader.endedInside = end == std::string_view::npos;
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
    reader.endedInside = rest.size() < length || rest.size() - length < checkLength;
    if (reader.endedInside) return "is cut off";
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

// A recording still growing, read as its bytes come: only whole entries are taken, the rest waits
// for the bytes after it.
struct LiveFeed {
    bool (*more)(std::string& bytes) = nullptr;  // null: the recording came whole
    std::string text;
    RecordingReading reading;
    std::string problem;      // what is wrong with the bytes that came
    bool over = false;        // nothing more will come: the source is over, or the recording ended or is damaged
    bool sourceOver = false;
    bool following = false;   // caught up: the game runs at its own pace, a quiet while behind the player
    bool ranAhead = false;    // a step ran before every input of it could be known
    uint64_t ranAheadTo = 0;  // the last such step
    bool diverged = false;    // an input came for a step run ahead: the replay went another way
};

struct ReplayState {
    bool armed = false;
    LiveFeed live;
    bool started = false;      // the device started, so the run began: a device that refused plays no replay at all
    Recording recording;
    int speed = 1;
    bool shown = true;         // false: played on no device, for its figures alone
    size_t nextInput = 0;
    std::vector<RecordedInput> read;
    bool stopAsked = false;    // q or Escape
    bool playerBroke = false;  // the player's own Ctrl-C
    bool ranOut = false;       // the game wanted more than the recording holds
};

Writer writer;
std::vector<std::string> filesNotWritten;  // of the last run finished
ReplayState replay;

bool writing() { return !writer.files.empty() || writer.stream != nullptr; }

// A recorded level file is held, and stands for the game's; one that could not be opened gives
// its recorded error when the game asks for it.
void holdLevel(const RecordedLevel& level) {
    if (level.openError == 0) holdLevelFile(level.name, level.bytes);
}

void holdSetLevels() {
    setLevelSource({"", std::map<std::string, std::string>{}});
    for (const RecordedLevel& level : replay.recording.levels) holdLevel(level);
}

bool isPlainLevelName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Entry after entry from where the reader stands; a recording still growing stops, read so far,
// before an entry its text ends inside.
bool readEntries(Reader& reader, Recording& recording, bool growing) {
    std::string_view body;
    while (reader.at < reader.text.size()) {
        const size_t at = reader.at;
        const int line = reader.line;
        const uint32_t hash = reader.hash;
        const size_t levels = recording.levels.size();
        if (!nextLine(reader, body) || !readEntry(reader, recording, body)) {
            if (!growing || !reader.endedInside) return false;
            reader.at = at;
            reader.line = line;
            reader.hash = hash;
            reader.problem.clear();
            return true;
        }
        if (recording.levels.size() > levels && !isPlainLevelName(recording.levels.back().name))
            return fail(reader, "a level file named \"" + recording.levels.back().name + "\"");
    }
    return true;
}

// --- a recording still growing ---

bool isLive() { return replay.armed && replay.live.more != nullptr; }

void liveOver(const std::string& problem) {
    replay.live.over = true;
    replay.live.problem = problem;
}

// The entries whole so far, read on from where the last look stopped; the levels among them held
// as they come. An input of a step the replay has already run past shows that it ran ahead
// wrongly: the replay stops, to play again from the start.
void readLiveText() {
    LiveFeed& live = replay.live;
    std::string problem;
    if (!readOnRecording(live.text, live.reading, problem)) return liveOver(problem);
    const size_t laid = replay.recording.levels.size();
    const size_t known = replay.recording.inputs.size();
    replay.recording = live.reading.recording;
    for (size_t n = laid; n < replay.recording.levels.size(); ++n) holdLevel(replay.recording.levels[n]);
    if (replay.recording.ended) live.over = true;
    const auto& inputs = replay.recording.inputs;
    live.diverged = std::any_of(inputs.begin() + static_cast<std::ptrdiff_t>(known), inputs.end(), [](const RecordedInput& input) {
        return replay.live.ranAhead && input.step <= replay.live.ranAheadTo;
    });
    if (live.diverged) stopProgram(ProgramStop{0});
}

// Whether bytes came.
bool takeLiveBytes() {
    LiveFeed& live = replay.live;
    if (live.over) return false;
    std::string bytes;
    const bool moreMayCome = live.more(bytes);
    live.text += bytes;
    if (!bytes.empty()) readLiveText();
    if (!moreMayCome) live.sourceOver = live.over = true;
    return !bytes.empty();
}

// Waits, passing the keys typed on (q or Escape stop the replay, the break goes to the game),
// until the recording holds what the game wants next or nothing more will come. `known` is told
// how many looks in a row found no bytes. The grid, when given, is shown first: the screen as the
// last input left it.
template <typename Known>
void awaitLive(Known known, const ScreenGrid* grid = nullptr) {
    for (int quiet = takeLiveBytes() ? 0 : 1; !known(quiet) && !replay.live.over; quiet = takeLiveBytes() ? 0 : quiet + 1) {
        if (grid != nullptr) deviceShow(*grid);
        grid = nullptr;
        deviceWait(liveWaitMs);
        if (replay.stopAsked) stopProgram(ProgramStop{0});
        if (replay.playerBroke) return;
    }
}

// What the game reads of the recording between two steps (the seed, a level) comes with the input
// before it, so a replay that lacks it ran ahead of the bytes: it plays again from the start, and
// waits for them where it waits for inputs. A game gone before it came is over where it stands,
// as one cut off between keys.
template <typename Known>
void needLive(Known known) {
    if (known() || (takeLiveBytes(), known())) return;
    if (replay.live.over) replayRanOut();
    else replay.live.diverged = true;
    stopProgram(ProgramStop{0});
}

}  // namespace

bool parseRecording(std::string_view text, Recording& recording, std::string& problem) {
    Reader reader;
    reader.text = text;
    recording = Recording{};
    const bool good = readHeader(reader, recording) && readEntries(reader, recording, false);
    problem = reader.problem;
    return good;
}

bool readOnRecording(std::string_view text, RecordingReading& reading, std::string& problem) {
    Reader reader;
    reader.text = text;
    reader.at = reading.whole;
    reader.line = reading.line;
    reader.hash = reading.hash;
    problem.clear();
    // The header's two lines are read together, once the first is whole.
    if (reading.whole == 0) {
        if (text.find('\n') == std::string_view::npos) return true;
        if (!readHeader(reader, reading.recording)) {
            if (!reader.endedInside) problem = reader.problem;
            reading.recording = Recording{};
            return reader.endedInside;
        }
    }
    const bool good = readEntries(reader, reading.recording, true);
    reading.whole = reader.at;
    reading.line = reader.line;
    reading.hash = reader.hash;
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
    if (writer.header.empty()) putHeader(writer);
    return true;
}

void streamNextRun(void (*written)(std::string_view bytes)) {
    if (writer.runStarted) writer = Writer{};
    writer.stream = written;
    if (written == nullptr) return;
    if (writer.header.empty()) putHeader(writer);
    else written(writer.header);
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

void replayLiveNextRun(bool (*more)(std::string& bytes)) {
    replayNextRun(Recording{}, 1);
    replay.live.more = more;
}

// Every file of the recording goes to the disk before it is closed, so a kept game renamed after
// this is whole there.
bool finishRun(int exitCode, std::string& problem) {
    if (writing()) {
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
    if (cutShort || !replay.started || replay.live.diverged) return true;
    if (!replay.live.problem.empty()) problem = replay.live.problem;
    if (replay.ranOut && recorded.ended)
        problem = "the replayed game wanted a key where the recorded game had ended";
    else if (replay.nextInput < recorded.inputs.size())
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
    if (replay.armed) holdSetLevels();
}

// A level file still open when the game stopped (a token that is no number) is kept as far as it was read.
void recordingStop() {
    if (writing()) putLevel(writer);
}

bool replaying() { return replay.armed; }

bool replayUnseen() { return replay.armed && !replay.shown; }

// A game watched live runs as fast as it can up to where its recording has come, then at its own pace.
int replayMilliseconds(int milliseconds) {
    if (isLive()) return replay.live.following ? milliseconds : 0;
    return milliseconds <= 0 ? milliseconds : std::max(milliseconds / replay.speed, 1);
}

// A step runs once every input of it is known: once an input of a later step is. That comes only
// with the player's next key, so a replay that has caught up follows the player at the game's own
// pace, a quiet while behind, so that a key reaches it before the step it came at; a wait for a key
// waits for it. Should an input come after all for a step already run, the replay plays again
// from the start.
void awaitReplayedInputs(uint64_t step, const ScreenGrid& grid, bool waitsForKey) {
    // The device is started before anything is waited for, since a wait shows the screen.
    if (!isLive() || step == 0) return;
    LiveFeed& live = replay.live;
    const auto& inputs = replay.recording.inputs;
    const auto allKnown = [step] { return !replay.recording.inputs.empty() && replay.recording.inputs.back().step > step; };
    if (takeLiveBytes() || allKnown()) live.following = false;
    if (allKnown()) return;
    if (!live.following || waitsForKey) {
        awaitLive(
            [&](int quiet) {
                if (allKnown()) return true;
                // The key waited for is taken once what follows it (the seed, a level) has had time to come.
                if (waitsForKey) return replay.nextInput < inputs.size() && inputs.back().step == step && quiet >= graceLooks;
                live.following = quiet >= graceLooks;
                return live.following;
            },
            &grid);
    }
    // The key waited for is acted on at once, and the replay then follows again a quiet while behind.
    if (waitsForKey) live.following = false;
    if (allKnown()) return;
    live.ranAhead = true;
    live.ranAheadTo = std::max(live.ranAheadTo, step);
}

bool replayRanAheadWrongly() { return replay.live.diverged; }

void replayLiveAgain() {
    LiveFeed live = std::move(replay.live);
    replayNextRun(Recording{}, 1);
    replay.live.more = live.more;
    replay.live.text = std::move(live.text);
    replay.live.sourceOver = replay.live.over = live.sourceOver;
    readLiveText();
}

bool replayStepUnseen(uint64_t step) {
    if (replayUnseen()) return true;
    const auto& inputs = replay.recording.inputs;
    return isLive() && !inputs.empty() && inputs.back().step > step + catchUpSteps && step % catchUpSteps != 0;
}

std::vector<RecordedInput> replayInputsAt(uint64_t step) {
    const auto& inputs = replay.recording.inputs;
    std::vector<RecordedInput> due;
    for (; replay.nextInput < inputs.size() && inputs[replay.nextInput].step <= step; ++replay.nextInput)
        due.push_back(inputs[replay.nextInput]);
    return due;
}

bool replayHasMore() { return replay.nextInput < replay.recording.inputs.size() || (isLive() && !replay.live.over); }

void replayRanOut() { replay.ranOut = true; }

void noteReplayedInputRead(const RecordedInput& input) { replay.read.push_back(input); }

bool replayStopAsked() { return replay.stopAsked; }

bool noteDeliveredKey(uint64_t step, KeyPress key) {
    if (writing())
        putEntry(writer, "key " + std::to_string(step) + " " + std::to_string(key.code) + " " + std::to_string(key.scan));
    if (!replay.armed) return true;
    replay.stopAsked = replay.stopAsked || key.code == 'q' || key.code == 27;
    return false;
}

void noteDeliveredBreak(uint64_t step) {
    if (writing()) putEntry(writer, "break " + std::to_string(step));
    if (replay.armed) replay.playerBroke = true;
}

uint32_t recordedSeed(uint32_t seedFromClock) {
    if (writing()) putEntry(writer, "seed " + std::to_string(seedFromClock));
    if (isLive()) needLive([] { return replay.recording.seeded; });
    return replay.armed ? replay.recording.seed : seedFromClock;
}

void noteLevelOpenError(std::string_view name, int errorCode) {
    if (!writing()) return;
    putLevel(writer);
    putEntry(writer, "level-error " + std::string(name) + " " + std::to_string(errorCode));
}

void noteLevelBytes(std::string_view name, std::string_view bytes) {
    if (!writing()) return;
    if (writer.levelName != name) {
        putLevel(writer);
        writer.levelName = name;
    }
    if (writer.levelBytes.size() + bytes.size() > largestRecordedLevel) writer.levelTooLarge = true;
    if (!writer.levelTooLarge) writer.levelBytes += bytes;
}

void noteLevelClosed(std::string_view name) {
    if (writing() && writer.levelName == name) putLevel(writer);
}

int replayedOpenError(std::string_view name) {
    if (!replay.armed) return 0;
    if (isLive()) {
        needLive([name] {
            const auto& levels = replay.recording.levels;
            return std::any_of(levels.begin(), levels.end(), [name](const RecordedLevel& level) { return level.name == name; });
        });
    }
    for (const RecordedLevel& level : replay.recording.levels)
        if (level.name == name) return level.openError;
    return 0;
}
