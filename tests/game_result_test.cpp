// What a run gives besides its exit code: how the game ended and its figures, for the score.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "shell/program.h"
#include "support/game_fixture.h"
#include "platforms/headless/scripted_device.h"

namespace {

// One monster two squares east of the hero: it steps beside him at the fifth tick and fights at the
// tenth. A die is the scripted value + 1 (0 to 2 hit); the reward is the value + 2.
const std::vector<int> heroWins = {0, 0, 0, 5, 5, 5, /**/ 0, 0, 0, 5, /**/ 7};
// Five rounds of seven values, 35 in all: in each round the two zeros hit and the five fives miss.
// The values are drawn in order, so adding or dropping one shifts every later throw.
const std::vector<int> heroLoses = [] {
    std::vector<int> dice;
    for (int round = 0; round < 5; ++round) dice.insert(dice.end(), {5, 5, 5, 0, 0, 5, 5});
    return dice;
}();

struct ResultCase {
    const char* what;
    bool monster;
    std::vector<int> dice;
    std::vector<ScriptedKey> keys;
    int exitCode;
    GameEnd end;
    // The hero's whole gold at the end, not his winnings: 100 without a win, and 109 after the won
    // fight, whose last value 7 pays 7 + 2.
    int32_t gold;
    int fightsWon;
    // The key that ends the game counts too: three steps and the quit key make 4, one step and the
    // break make 2.
    int turns;
};

TEST(GameResult, TellsHowTheGameEndedWithItsFigures) {
    const std::vector<ResultCase> cases = {
        {"a won fight, then q", true, heroWins, {key(13, 10'000'000), key('q', 20'000'000)}, 0, GameEnd::quit, 109, 1, 1},
        {"a lost fight, then any key", true, heroLoses, {key(13, 10'000'000), key('x', 20'000'000)}, 0, GameEnd::lost, 100, 0, 1},
        {"three steps and the quit key", false, {}, {key('6', 100'000), key('6', 101'000), key('4', 102'000), key(27, 103'000)}, 0,
         GameEnd::quit, 100, 0, 4},
        {"the break in play", false, {}, {key('6', 100'000), breakKey(101'000)}, 255, GameEnd::brokeOff, 100, 0, 2},
    };
    for (const ResultCase& c : cases) {
        Layer<int32_t> pieces = filledLayer(1);
        // The hero starts at column 11, row 15, so column 13 is two squares east of him.
        if (c.monster) pieces[13][15] = 99;
        const std::string folder = levelFolderWith("game-result", layerFileText(filledLayer(1)), layerFileText(pieces));
        Script script = scriptPastOpening(folder, c.keys);
        script.randomValues = c.dice;
        useScript(script);
        const GameResult result = runGame();
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(result.end, c.end) << c.what;
        EXPECT_EQ(result.gold, c.gold) << c.what;
        EXPECT_EQ(result.fightsWon, c.fightsWon) << c.what;
        EXPECT_EQ(result.turns, c.turns) << c.what;
        // The game must end by its own keys, not because the script ran out of them.
        EXPECT_FALSE(result.scriptEnded) << c.what;
        // accumulate adds in the type of its start value, so the uint64_t zero keeps the sum from
        // being made in int.
        EXPECT_EQ(result.playedMs, std::accumulate(pauseLog().begin(), pauseLog().end(), uint64_t{0})) << c.what;
    }
}

TEST(GameResult, NoGameWithoutADungeonReadWhole) {
    const std::string folder = scratchFolder("game-result-missing");
    useScript(scriptPastOpening(folder, {key('q')}));
    const GameResult missing = runGame();
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.end, GameEnd::notPlayed);
    EXPECT_EQ(missing.turns, 0);

    // Built without scriptPastOpening, so the break is the first key and comes at the title.
    Script atTitle;
    atTitle.keys = {breakKey()};
    useScript(atTitle);
    const GameResult brokenAtTitle = runGame();
    EXPECT_EQ(brokenAtTitle.exitCode, 255);
    // A break in play also exits with 255; the end tells them apart, brokeOff there and notPlayed
    // here.
    EXPECT_EQ(brokenAtTitle.end, GameEnd::notPlayed);
}

}  // namespace
