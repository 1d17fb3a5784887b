// Judging a game sent: the reader first (its own words for a damaged file), then the bounds, the
// daily dungeon, and last the replay, the costly part.
#include "board/verify.h"

#include <utility>

#include "board/limits.h"
#include "board/sha256.h"
#include "platforms/headless/replay_device.h"
#include "shell/console/outside_text.h"
#include "shell/console/recording.h"
#include "shell/hall_of_fame.h"
#include "shell/program.h"

namespace {

// The reason is cut to longestRefusal bytes: the reader's words may quote a line of the file, of
// any length.
Verdict refused(int status, const std::string& error) {
    constexpr size_t longestRefusal = 300;
    Verdict verdict;
    verdict.status = status;
    verdict.error = shortened(error, longestRefusal);
    return verdict;
}

// The seed, each input the game read in the recording's own words, and the figures the replay
// gave, a line each. The figures follow from the rest; they are there so that no two games that
// ended apart can ever share a key, even one whose flow a key never read could have turned.
std::string replayKeyOf(uint32_t seed, const Verdict& verdict) {
    std::string text = "seed " + std::to_string(seed) + "\n";
    for (const RecordedInput& input : replayedInputsRead())
        text += input.isBreak ? "break " + std::to_string(input.step) + "\n"
                              : "key " + std::to_string(input.step) + " " + std::to_string(input.key.code) + " " +
                                    std::to_string(input.key.scan) + "\n";
    text += "end " + verdict.outcome + " " + std::to_string(verdict.gold) + " " + std::to_string(verdict.fights) + " " +
            std::to_string(verdict.turns) + "\n";
    return sha256Hex(text);
}

// The replay's own figures, unless it went another way than the recording or never played.
Verdict replayed(Recording recording, const Day& played) {
    limitReplaySteps(mostReplaySteps);
    const uint32_t seed = recording.seed;
    replayNextRun(std::move(recording), 1);
    const GameResult result = runGame();
    std::string problem;
    const bool asRecorded = finishRun(result.exitCode, problem);
    if (replayStepLimitReached())
        return refused(422, "the game is longer than the board takes (" + std::to_string(mostReplaySteps) + " steps)");
    if (!asRecorded) return refused(422, "the replay went another way than its recording: " + problem);
    if (result.end == GameEnd::notPlayed) return refused(422, "no game was played: it ended before its first turn");
    Verdict verdict;
    verdict.status = 201;
    verdict.day = dayText(played);
    verdict.outcome = outcomeWord(result.end);
    verdict.gold = result.gold;
    verdict.fights = result.fightsWon;
    verdict.turns = result.turns;
    verdict.replayKey = replayKeyOf(seed, verdict);
    return verdict;
}

}  // namespace

Verdict verifyGame(std::string_view body, const Day& today) {
    Recording recording;
    std::string problem;
    // Only a body the reader cannot parse gives 400; each later refusal is a 422.
    if (!parseRecording(body, recording, problem)) return refused(400, problem);
    if (!recording.ended) return refused(422, "the game was cut off: its recording has no end");
    if (recording.inputs.size() > mostRecordedInputs)
        return refused(422, "the game is longer than the board takes (" + std::to_string(mostRecordedInputs) + " keys)");
    // Calling back() on an empty vector is undefined, hence the test for emptiness first.
    if (!recording.inputs.empty() && recording.inputs.back().step > mostReplaySteps)
        return refused(422, "the game is longer than the board takes (" + std::to_string(mostReplaySteps) + " steps)");
    Day played;
    // Fills played, which the verdict of a game taken gives as its day.
    if (!dailyDungeonOf(recording, today, played, problem)) return refused(422, problem);
    return replayed(std::move(recording), played);
}

// status, gold, fights, turns, day, outcome, replay key and error, tab-separated; none of them
// holds a tab or a line end (the error is the reader's one line), and the error is cut to
// longestVerdictError bytes, so the text always fits the worker's answer frame.
std::string verdictText(const Verdict& verdict) {
    std::string error = shortened(verdict.error, longestVerdictError);
    for (char& c : error)
        if (c == '\t' || c == '\n') c = ' ';
    return std::to_string(verdict.status) + "\t" + std::to_string(verdict.gold) + "\t" + std::to_string(verdict.fights) +
           "\t" + std::to_string(verdict.turns) + "\t" + verdict.day + "\t" + verdict.outcome + "\t" + verdict.replayKey +
           "\t" + error;
}

namespace {

// Cuts the first field off text itself, so successive calls walk along the line. Without a tab the
// rest is the field and text becomes empty.
std::string_view nextField(std::string_view& text) {
    const size_t tab = text.find('\t');
    const std::string_view field = text.substr(0, tab);
    text = tab == std::string_view::npos ? std::string_view{} : text.substr(tab + 1);
    return field;
}

}  // namespace

bool verdictOfText(std::string_view text, Verdict& verdict) {
    verdict = Verdict{};
    const bool numbers = wholeNumberOf(nextField(text), verdict.status) && wholeNumberOf(nextField(text), verdict.gold) &&
                         wholeNumberOf(nextField(text), verdict.fights) && wholeNumberOf(nextField(text), verdict.turns);
    verdict.day = nextField(text);
    verdict.outcome = nextField(text);
    verdict.replayKey = nextField(text);
    verdict.error = text;
    return numbers;
}
