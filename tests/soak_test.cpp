// A long game on a crowded random level with random keys and dice: after every idle tick the
// state must still keep the rules the whole game relies on.
#include <gtest/gtest.h>

#include <random>

#include "dungeon/level.h"
#include "dungeon/turn.h"
#include "shell/console/console.h"
#include "shell/console/scan_codes.h"
#include "support/game_fixture.h"

namespace {

// Builds walls, pieces and keys from one fixed dice sequence, then calls playTurn over and over on
// a single state. The checks run inside the script's pause callback, which sees that state by
// reference in the middle of a turn and compares it with what the tick before left behind. A
// failed check there only leaves the callback, so the loop outside has to look for the failure
// itself.
constexpr int32_t outsideMark = 424242;  // on the unused index 0 of every layer: nothing may touch it
constexpr int soakTicks = 100000;

// Codes and weights pair up by index, so both lists need the same length. Row and column 0 stay
// zero.
std::string randomLayerFile(std::mt19937& dice, const std::vector<int32_t>& codes, const std::vector<int>& weights) {
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    Layer<int32_t> layer{};
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) layer[x][y] = codes[pick(dice)];
    }
    return layerFileText(layer);
}

// Key times never go backwards: each gap is 0 to 1749 ms (250 * 6 + 249 at most).
std::vector<ScriptedKey> randomKeys(std::mt19937& dice, int count) {
    const std::vector<uint8_t> plain = {'4', '6', '8', '2', 'K', 'M', 'H', 'P', 13, 13, 'x', 'h', 'q', 27, 'Q'};
    const std::vector<uint8_t> scans = {scanUp, scanLeft, scanRight, scanDown, scanHome, scanF12};
    std::vector<ScriptedKey> keys;
    int64_t at = 0;
    for (int i = 0; i < count; ++i) {
        at += 250 * static_cast<int64_t>(dice() % 7) + static_cast<int64_t>(dice() % 250);
        if (dice() % 8 == 0) keys.push_back(extendedKey(scans[dice() % scans.size()], at));
        else keys.push_back(key(plain[dice() % plain.size()], at));
    }
    return keys;
}

int monstersOn(const GameState& s) {
    int count = 0;
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) count += s.PieceMap[x][y] == monsterPiece;
    }
    return count;
}

// Marks row 0 and column 0, which the loops from 1 never visit, so that a stray write there shows
// up in outsideUntouched.
void markOutside(GameState& s) {
    for (int i = 0; i <= mapWidth; ++i) s.WallMap[i][0] = s.PieceMap[i][0] = s.StepMap[i][0] = outsideMark;
    for (int i = 0; i <= mapHeight; ++i) s.WallMap[0][i] = s.PieceMap[0][i] = s.StepMap[0][i] = outsideMark;
    for (int i = 0; i <= mapWidth; ++i) s.RevealMap[i][0] = "off";
    for (int i = 0; i <= mapHeight; ++i) s.RevealMap[0][i] = "off";
}

bool outsideUntouched(const GameState& s) {
    bool untouched = true;
    for (int i = 0; i <= mapWidth; ++i) {
        untouched &= s.WallMap[i][0] == outsideMark && s.PieceMap[i][0] == outsideMark && s.RevealMap[i][0] == "off";
    }
    for (int i = 0; i <= mapHeight; ++i) {
        untouched &= s.WallMap[0][i] == outsideMark && s.PieceMap[0][i] == outsideMark && s.RevealMap[0][i] == "off";
    }
    return untouched;
}

bool onlyYesOrNo(const GameState& s) {
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (s.RevealMap[x][y] != "yes" && s.RevealMap[x][y] != "no") return false;
        }
    }
    return true;
}

TEST(Soak, AHundredThousandTicksKeepEveryRuleOfTheState) {
    // Walls, pieces and keys draw from these dice in turn, so one more draw anywhere changes
    // everything after it.
    std::mt19937 dice(20261222);
    // The weights add up to 64, so code 1 fills about 40 squares in 64; 0, 258 and -1 put codes
    // outside 1 to 11 on the map too.
    const std::string walls = randomLayerFile(dice, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 258, -1}, {40, 3, 3, 1, 4, 2, 2, 2, 2, 1, 1, 1, 1, 1});
    const std::string pieces = randomLayerFile(dice, {1, 99, 21, 37, 62, 0, 2, 100}, {60, 25, 3, 3, 3, 1, 1, 1});

    GameState state;
    int16_t running = 1, heroPlaced = 0, levelLoaded = 0, turnCount = 1;
    int ticks = 0, wraps = 0, monsters = INT32_MAX, monstersAtStart = 0;
    bool firstTick = true;
    int16_t lastTurnCount = turnCount;

    Script script;
    script.levelFolder = levelFolderWith("soak", walls, pieces);
    // Gaps average about 875 ms, so the keys span some 52 million ms, about twice the 25 million
    // that 100000 ticks of 250 ms take.
    script.keys = randomKeys(dice, 60000);
    script.seed = 7;
    script.onPause = [&](int milliseconds) {
        if (milliseconds != 250) return;  // the fight's pauses come while the hero is on the map
        ++ticks;
        // The test never fills the state itself, so marking and counting wait for the first tick;
        // the marks must be in place before the check below reads them.
        if (firstTick) {
            markOutside(state);
            monstersAtStart = monstersOn(state);
            firstTick = false;
        }
        // The view reaches three squares sideways and two up and down from the hero, so these
        // bounds keep it within columns 1 to 32 and rows 1 to 23.
        ASSERT_GE(state.heroX, 4);
        ASSERT_LE(state.heroX, 29);
        ASSERT_GE(state.heroY, 3);
        ASSERT_LE(state.heroY, 21);
        ASSERT_EQ(state.PieceMap[state.heroX][state.heroY], emptyFloor);
        ASSERT_EQ(state.RevealMap[state.heroX][state.heroY], "no");
        ASSERT_TRUE(onlyYesOrNo(state));
        ASSERT_TRUE(outsideUntouched(state)) << "something outside the map was written";
        const int now = monstersOn(state);
        // Monsters may only disappear; INT32_MAX lets the first count pass.
        ASSERT_LE(now, monsters);
        monsters = now;
        // The count starts at 1 and rises once a tick, so tick 32767 is the first to see -32768.
        ASSERT_EQ(turnCount, wrappingAdd(lastTurnCount, 1));
        wraps += lastTurnCount == 32767;
        lastTurnCount = turnCount;
    };
    startScript(std::move(script));
    try {
        while (ticks < soakTicks && !HasFatalFailure()) playTurn(state, running, heroPlaced, levelLoaded, turnCount);
    } catch (const ProgramStop& stop) {
        ASSERT_TRUE(stop.scriptEnded) << "the game stopped with exit code " << stop.exitCode;
    }
    EXPECT_GE(ticks, soakTicks);
    EXPECT_GE(wraps, 1) << "turnCount never went from 32767 to -32768";
    EXPECT_LT(monsters, monstersAtStart) << "no monster ever fought";
}

}  // namespace
