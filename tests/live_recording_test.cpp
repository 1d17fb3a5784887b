// A game shown live: its recording handed on byte for byte as it is written, and replayed as it
// grows, waiting where its bytes have not come yet and ending as the game played did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "shell/console/recording.h"
#include "support/game_fixture.h"

namespace {

std::string streamed;
void streamInto(std::string_view bytes) { streamed += bytes; }

// The source of a growing recording: its bytes come a piece at each look, and the source may
// stop before the end of them.
struct Feed {
    std::vector<std::string> pieces;
    size_t next = 0;
    size_t over = SIZE_MAX;  // the source is over once this many pieces are given
    int looksAPiece = 3;     // most looks find nothing new yet
    int looks = 0;
} feed;

bool feedMore(std::string& bytes) {
    ++feed.looks;
    if (feed.looks % feed.looksAPiece != 0) return true;
    if (feed.next < feed.pieces.size()) bytes = feed.pieces[feed.next++];
    return feed.next < feed.over;
}

// The bytes in pieces of random lengths, cut anywhere, inside a line or a level's bytes too.
std::vector<std::string> piecesOf(const std::string& bytes, std::mt19937& dice) {
    std::vector<std::string> pieces;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = 1 + dice() % 300;
        pieces.push_back(bytes.substr(at, length));
        at += length;
    }
    return pieces;
}

// A room with furniture to walk round; the fights' replays are the recordings' own tests.
std::string furnishedLevels() {
    Layer<int32_t> pieces = filledLayer(1);
    for (const auto& [x, y] : {std::pair{14, 13}, {8, 16}, {11, 19}, {9, 12}}) pieces[x][y] = 37;
    return levelFolderWith("live-level", layerFileText(filledLayer(1)), layerFileText(pieces));
}

struct Played {
    int exitCode = 0;
    std::vector<ScreenGrid> frames;
    std::string bytes;
};

Played playStreamed(std::vector<ScriptedKey> keys, uint32_t seed) {
    Script script = scriptPastOpening(furnishedLevels(), std::move(keys));
    script.seed = seed;
    script.keepFrames = true;
    const std::string path = scratchFolder("live-played") + "/game.vrr";
    std::string problem;
    EXPECT_TRUE(recordNextRun(path, problem)) << problem;
    streamed.clear();
    streamNextRun(streamInto);
    Played played;
    played.exitCode = runScripted(std::move(script));
    EXPECT_TRUE(finishRun(played.exitCode, problem)) << problem;
    played.frames = shownFrames();
    played.bytes = readWhole(path);
    return played;
}

// The watcher's script: its keys only stop the replay, the one far off keeps the run going.
// A replay that ran ahead wrongly plays again from the start, as the watching terminal's does.
Played watchLive(std::vector<std::string> pieces, std::string& problem, std::vector<ScriptedKey> keys = {},
                 size_t over = SIZE_MAX, int looksAPiece = 3, int* playedAgain = nullptr) {
    feed = Feed{};
    feed.pieces = std::move(pieces);
    feed.over = over;
    feed.looksAPiece = looksAPiece;
    replayLiveNextRun(feedMore);
    keys.push_back(key('x', int64_t{1} << 50));
    Played watched;
    for (;;) {
        Script script;
        script.keys = keys;
        script.levelFolder = scratchFolder("live-nowhere");
        script.keepFrames = true;
        watched.exitCode = runScripted(std::move(script));
        finishRun(watched.exitCode, problem);
        watched.frames = shownFrames();
        if (!replayRanAheadWrongly()) break;
        if (playedAgain != nullptr) ++*playedAgain;
        replayLiveAgain();
    }
    return watched;
}

bool shownByThePlayer(const ScreenGrid& frame, const std::vector<ScreenGrid>& played) {
    return std::any_of(played.begin(), played.end(), [&frame](const ScreenGrid& p) { return p.cells == frame.cells; });
}

std::vector<ScriptedKey> walk(std::mt19937& dice) {
    std::vector<ScriptedKey> keys;
    int64_t at = 0;
    for (int i = 0; i < 60; ++i) keys.push_back(key("4682"[dice() % 4], at += 100 + dice() % 900));
    keys.push_back(key('q', at + 500));
    return keys;
}

}  // namespace

// Every screen the watcher sees is one the player saw, and it ends on the player's last, with the
// player's exit code, however the bytes were cut on the way.
TEST(LiveRecording, AGrowingRecordingReplaysToThePlayersEnd) {
    std::mt19937 dice(43);
    for (int game = 0; game < 4; ++game) {
        const Played played = playStreamed(walk(dice), dice());
        EXPECT_EQ(streamed, played.bytes) << "game " << game << ": the stream is not the recording";


        std::string problem;
        const Played watched = watchLive(piecesOf(played.bytes, dice), problem);
        EXPECT_EQ(problem, "") << "game " << game;
        EXPECT_EQ(watched.exitCode, played.exitCode) << "game " << game;
        ASSERT_FALSE(watched.frames.empty());
        EXPECT_EQ(watched.frames.back().cells, played.frames.back().cells) << "game " << game;
        for (size_t i = 0; i < watched.frames.size(); ++i)
            EXPECT_TRUE(shownByThePlayer(watched.frames[i], played.frames)) << "game " << game << ", screen " << i;
    }
}

// Bytes that come slowly, a key's line at a time: the watcher acts on each key once the recording
// has been quiet a while, and where a second key of the same step comes after that, it plays the
// game again from the start; it ends as the player's did all the same.
TEST(LiveRecording, AWatcherRunningAheadOfTheBytesEndsAsThePlayerDid) {
    std::mt19937 dice(5);
    std::vector<ScriptedKey> keys;
    int64_t at = 0;
    // Pairs of keys close together, which often fall in one step of the game.
    for (int i = 0; i < 20; ++i) {
        keys.push_back(key("4682"[dice() % 4], at += 700));
        keys.push_back(key("4682"[dice() % 4], at + 30));
    }
    keys.push_back(key('q', at + 1000));
    const Played played = playStreamed(keys, 3);
    std::vector<std::string> lines;
    for (size_t from = 0; from < played.bytes.size();) {
        const size_t end = played.bytes.find('\n', from);
        lines.push_back(played.bytes.substr(from, end + 1 - from));
        from = end + 1;
    }
    std::string problem;
    int playedAgain = 0;
    const Played watched = watchLive(lines, problem, {}, SIZE_MAX, 40, &playedAgain);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(watched.exitCode, played.exitCode);
    EXPECT_EQ(watched.frames.back().cells, played.frames.back().cells);
    EXPECT_GT(playedAgain, 0) << "no key came for a step run ahead: the case is not tried";
}

// A stream alone, with no file written, carries the same bytes the file would have.
TEST(LiveRecording, AStreamWithNoFileIsTheRecording) {
    std::mt19937 dice(7);
    const std::vector<ScriptedKey> keys = walk(dice);
    const Played played = playStreamed(keys, 5);
    Script script = scriptPastOpening(furnishedLevels(), keys);
    script.seed = 5;
    streamed.clear();
    streamNextRun(streamInto);
    std::string problem;
    EXPECT_TRUE(finishRun(runScripted(std::move(script)), problem)) << problem;
    EXPECT_EQ(streamed, played.bytes);
}

// A source gone before the end leaves the game where its last key left it; a damaged byte ends the
// replay with the line it is on; the watcher's q leaves while the replay waits.
TEST(LiveRecording, ASourceCutOffDamagedOrLeftEndsTheWatch) {
    std::mt19937 dice(11);
    const Played played = playStreamed(walk(dice), 9);
    const std::vector<std::string> pieces = piecesOf(played.bytes, dice);

    // Cut in the level files' bytes, the game ends before its first turn; cut among the keys, on a
    // screen the player saw.
    std::string problem;
    const Played beforeLevels = watchLive(pieces, problem, {}, pieces.size() / 8);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(beforeLevels.exitCode, 0);
    const Played cut = watchLive(pieces, problem, {}, pieces.size() * 3 / 4);
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(shownByThePlayer(cut.frames.back(), played.frames));
    EXPECT_NE(cut.frames.back().cells, played.frames.back().cells);

    std::string damaged = played.bytes;
    const size_t at = damaged.find("key ", damaged.size() / 2);
    damaged[at + 4] = damaged[at + 4] == '9' ? '8' : '9';
    watchLive(piecesOf(damaged, dice), problem);
    EXPECT_NE(problem.find("changed or damaged"), std::string::npos) << problem;

    feed = Feed{};
    const Played left = watchLive({played.bytes.substr(0, played.bytes.find("key ", played.bytes.size() * 3 / 4))}, problem,
                                  {key('q', 60000)});
    EXPECT_EQ(left.exitCode, 0);
    EXPECT_EQ(problem, "");
    EXPECT_GE(virtualClockMs(), 60000);
}
