// The server's replay device: a replay on it runs the whole recorded game at once, and one that
// would go on past its bound on steps is stopped there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dungeon/generator.h"
#include "platforms/headless/replay_device.h"
#include "shell/console/recording.h"
#include "shell/program.h"

namespace {

// A recording of the dungeon of seed 7, written as the game writes one: each entry followed by
// the FNV-1a check of the whole file so far.
struct Written {
    std::string text;
    uint32_t hash = 2166136261u;
};

void entry(Written& written, const std::string& body) {
    const auto add = [&written](const std::string& bytes) {
        for (const char c : bytes) written.hash = (written.hash ^ static_cast<unsigned char>(c)) * 16777619u;
        written.text += bytes;
    };
    add(body + " ");
    char check[12];
    std::snprintf(check, sizeof check, "#%08x\n", static_cast<unsigned>(written.hash));
    add(check);
}

Recording gameQuitAtStep(uint64_t step) {
    GeneratedLevel level;
    std::string problem;
    EXPECT_TRUE(generateLevel(7, level, problem)) << problem;
    Written written;
    for (const std::string& line : {std::string("vaultrun-recording 1"), std::string("game ") + VAULTRUN_VERSION, std::string("seed 7"),
                                    "level walls1.dat " + std::to_string(level.walls.size()), level.walls,
                                    "level pieces1.dat " + std::to_string(level.pieces.size()), level.pieces,
                                    std::string("key 0 32 0"), std::string("key 3 32 0"), std::string("key 6 110 0"),
                                    "key " + std::to_string(step) + " 113 0", std::string("end 0")})
        entry(written, line);
    Recording recording;
    EXPECT_TRUE(parseRecording(written.text, recording, problem)) << problem;
    return recording;
}

TEST(ReplayDevice, RunsAGameToItsEndOrStopsItAtItsBound) {
    const struct {
        uint64_t quitAt;
        uint64_t bound;
        bool stopped;
    } cases[] = {{2'000, 0, false}, {2'000, 5'000, false}, {2'000, 500, true}, {50'000, 20'000, true}};
    for (const auto& c : cases) {
        limitReplaySteps(c.bound);
        replayNextRun(gameQuitAtStep(c.quitAt), 1);
        const GameResult result = runGame();
        std::string problem;
        const bool asRecorded = finishRun(result.exitCode, problem);
        EXPECT_EQ(replayStepLimitReached(), c.stopped) << c.quitAt << " within " << c.bound;
        EXPECT_EQ(result.exitCode, c.stopped ? replayStepLimitExitCode : 0) << c.quitAt << " within " << c.bound;
        EXPECT_EQ(asRecorded, !c.stopped) << problem;
        if (!c.stopped) {
            EXPECT_EQ(result.end, GameEnd::quit);
            EXPECT_GT(result.turns, 0);
        }
    }
    limitReplaySteps(0);
}

}  // namespace
