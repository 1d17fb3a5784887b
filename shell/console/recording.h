// Recordings: a game written down as it is played, and played back exactly. Given the level files,
// the seed of the dice and the moment each key reached the type-ahead buffer, counted in the
// console's own steps (every show of the screen, pause, look for keys and wait for a key is one
// step), the game is the same game again, on any device, at any speed.
//
// The file is text, one line an entry, each line ended by a check of the whole file so far:
//
//     vaultrun-recording 1 #…      the format and its version
//     game 1.0 #…                  the version of the game that played it
//     key 41 54 0 #…               at step 41 the key of code 54 (a 6) arrived; "key 77 0 72" is the up arrow
//     break 90 #…                  at step 90 the break (Ctrl-C)
//     seed 3141592653 #…           the seed of the dice, taken from the clock
//     level walls1.dat 2553 #…     a level file as the game read it: the 2553 bytes follow, ended by a check
//     <the 2553 bytes> #…           as a line is (the bytes may hold line ends of their own)
//     level-error pieces1.dat 2 #… a level file that could not be opened, and the error code
//     end 0 #…                     the game ended with this exit code (missing when it was cut off)
//
// The check (" #", 8 lower-case hexadecimal digits and the line end) is the 32-bit FNV-1a hash of
// every byte of the file before the "#", level bytes included, so no line and no byte of a level can
// be changed, left out or moved unseen. A file cut off after a check is a game cut off there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/device.h"

// The check of a recording's lines, which the page's level links use too: the 32-bit FNV-1a hash
// of the bytes, carried on from `hash` (fnvOffset to begin).
constexpr uint32_t fnvOffset = 2166136261u;
uint32_t fnv1a(uint32_t hash, std::string_view bytes);

// Exit codes of a recording that cannot be replayed, and of one that cannot be written.
constexpr int damagedRecordingExitCode = 65;
constexpr int recordingNotWrittenExitCode = 73;

// How long a replay shows a screen that waited for a key, at speed 1.
constexpr int replayKeyWaitMs = 1000;

struct RecordedInput {
    uint64_t step = 0;
    bool isBreak = false;
    KeyPress key;
};

struct RecordedLevel {
    std::string name;
    int openError = 0;  // the run-time error code of an open that failed; else 0 and the bytes read
    std::string bytes;
};

struct Recording {
    std::string gameVersion;
    bool seeded = false;
    uint32_t seed = 0;
    std::vector<RecordedInput> inputs;
    std::vector<RecordedLevel> levels;
    bool ended = false;
    int exitCode = 0;
};

// --- for the program entry ---

// Reads a recording's text; false, with one line saying what is wrong, when it cannot be replayed
// by this game.
bool parseRecording(std::string_view text, Recording& recording, std::string& problem);
bool readRecordingFile(const std::string& path, Recording& recording, std::string& problem);
// A recording read as its bytes arrive, each entry checked once it is whole: what has been read
// of it, and where the whole entries end.
struct RecordingReading {
    Recording recording;
    size_t whole = 0;  // bytes of whole entries read
    int line = 0;
    uint32_t hash = fnvOffset;
};
// Reads on through text (the bytes so far, those already read unchanged) from where the reading
// stands, up to the end of the last whole entry; false, with one line saying what is wrong, when
// the bytes cannot go on to a recording this game replays.
bool readOnRecording(std::string_view text, RecordingReading& reading, std::string& problem);
// The next run writes its game to this file as it goes (each entry written whole as it comes), and
// to every other file named so before it starts. A kept file (in the player's data folder) is new,
// never one that was there, and marked in use while the game plays. False, with the reason, when
// the file cannot be written.
bool recordNextRun(const std::string& path, std::string& problem, bool kept = false);
// The next run plays this recording back, its pauses shortened by the speed; unshown, on no device
// at all and with no pause, for the figures of the game alone.
void replayNextRun(Recording recording, int speed, bool shown = true);
// The next run's recording goes to this hook too, byte for byte as it is written (what was written
// before, first), so that a board can show the game as it is played.
void streamNextRun(void (*written)(std::string_view bytes));
// The next run plays a recording still growing: `more` adds the bytes that came since it was last
// asked (never waiting for them) and says whether more may come. The replay runs as fast as the
// game can up to where the recording has come, then waits for the rest, showing the screen as the
// last key left it.
void replayLiveNextRun(bool (*more)(std::string& bytes));
// After a growing recording's replay: whether it ran ahead of the recording another way than the
// game went; it is then played again from the start, with the bytes it had, by replayLiveAgain.
bool replayRanAheadWrongly();
void replayLiveAgain();
// After the run: writes the end line of a recording and puts its files on the disk; for a replay,
// says (in problem) where the replayed game went another way than the recorded one.
bool finishRun(int exitCode, std::string& problem);
// After a replay: the recorded inputs the game read, in order: each key it took from the
// type-ahead buffer and the break it acted on, with the step each came at. A key the recording
// holds but the game never read (one after the quit key, one the full buffer dropped) is not there.
const std::vector<RecordedInput>& replayedInputsRead();
// Whether every byte of the last run finished reached this file of its recording and the disk.
bool recordingWritten(const std::string& path);
// The check a recording's lines end with (without its " #"), for files that check themselves alike.
uint32_t recordingCheckOf(std::string_view bytes);

// --- for the console ---

// The console's side: its steps, the inputs the device brings and the seed it takes.
void recordingStart();
void recordingStop();
bool replaying();
bool replayUnseen();  // a replay on no device
int replayMilliseconds(int milliseconds);  // a pause as the replay waits it
// A growing recording's replay waits here, before the step, until it knows the inputs of the step,
// or has caught up and follows the player at the game's pace; a step that waits for a key waits for it.
void awaitReplayedInputs(uint64_t step, const ScreenGrid& grid, bool waitsForKey);
bool replayStepUnseen(uint64_t step);      // no call on the device: a replay unshown, or catching up
std::vector<RecordedInput> replayInputsAt(uint64_t step);  // the recorded inputs of this step
bool replayHasMore();                      // inputs are still to come
void replayRanOut();                       // the game wants an input the recording does not have
void noteReplayedInputRead(const RecordedInput& input);  // the game read this replayed input
bool replayStopAsked();                    // the player pressed q or Escape during the replay
bool noteDeliveredKey(uint64_t step, KeyPress key);  // false: the key is not for the game
void noteDeliveredBreak(uint64_t step);
uint32_t recordedSeed(uint32_t seedFromClock);
// The level files' side: what was opened and read, and in a replay the error an open gave.
void noteLevelOpenError(std::string_view name, int errorCode);
void noteLevelBytes(std::string_view name, std::string_view bytes);
void noteLevelClosed(std::string_view name);
int replayedOpenError(std::string_view name);
