// One turn of play: idle ticks until a key waits, then that one key carried out.
#include <gtest/gtest.h>

#include "dungeon/turn.h"
#include "shell/console/console.h"
#include "shell/console/scan_codes.h"
#include "platforms/headless/scripted_device.h"
#include "support/game_fixture.h"

namespace {

// Holds the values playTurn changes by reference, so they carry over from one turn to the next.
// Both flags start at 1, so play begins on the open dungeon instead of loading a level. The
// constructor restarts the console with its own keys, and each turn uses up one key code, so the
// script needs at least as many codes as turns played.
struct Turns {
    GameState state = openDungeon();
    int16_t running = 1;
    int16_t heroPlaced = 1;
    int16_t levelLoaded = 1;
    int16_t turnCount = 1;

    explicit Turns(std::vector<ScriptedKey> keys) {
        Script script;
        script.keys = std::move(keys);
        startScript(std::move(script));
    }
    void play(int turns = 1) {
        for (int i = 0; i < turns; ++i) playTurn(state, running, heroPlaced, levelLoaded, turnCount);
    }
};

// One attempted step. The cases show which side a wall code closes: 2 the east side of its square,
// 3 the north side, 4 both. East and north steps are therefore stopped by the hero's own square,
// west and south steps by the destination.
struct MoveCase {
    const char* what;
    int heroX, heroY;
    uint8_t key;
    int dx, dy;          // where the square to change lies, from the hero
    // Decides only whether the piece is written. The wall goes to the hero's position plus dx, dy
    // either way, and lands on the hero's square because those cases have both at 0.
    bool onDestination;  // the change goes on the destination square (else on the hero's)
    int32_t wall, piece;
    bool moves;
};

// The boundary cases keep the hero within x 4 to 29 and y 3 to 21: at each limit, a step outward
// leaves the position as it was.
TEST(HeroMoves, FollowTheBoundsThePiecesAndTheWalls) {
    const std::vector<MoveCase> cases = {
        {"west on open floor", 10, 10, '4', -1, 0, true, 1, 1, true},
        {"east on open floor", 10, 10, '6', 1, 0, true, 1, 1, true},
        {"north on open floor", 10, 10, '8', 0, -1, true, 1, 1, true},
        {"south on open floor", 10, 10, '2', 0, 1, true, 1, 1, true},
        {"west at x 4", 4, 10, '4', -1, 0, true, 1, 1, false},
        {"east at x 29", 29, 10, '6', 1, 0, true, 1, 1, false},
        {"north at y 3", 10, 3, '8', 0, -1, true, 1, 1, false},
        {"south at y 21", 10, 21, '2', 0, 1, true, 1, 1, false},
        {"onto a monster", 10, 10, '6', 1, 0, true, 1, 99, false},
        {"onto furniture", 10, 10, '6', 1, 0, true, 1, 21, false},
        {"onto a 0 square", 10, 10, '6', 1, 0, true, 1, 0, false},
        {"west through a wall 2 of the destination", 10, 10, '4', -1, 0, true, 2, 1, false},
        {"west through a wall 4 of the destination", 10, 10, '4', -1, 0, true, 4, 1, false},
        {"west past a wall 3 of the destination", 10, 10, '4', -1, 0, true, 3, 1, true},
        {"east through the hero's wall 2", 10, 10, '6', 0, 0, false, 2, 1, false},
        {"east through the hero's door 8", 10, 10, '6', 0, 0, false, 8, 1, true},
        {"east across the hero's drawn wall 6", 10, 10, '6', 0, 0, false, 6, 1, true},
        {"east across the hero's drawn wall 10", 10, 10, '6', 0, 0, false, 10, 1, true},
        {"east past 258, closed only for monsters and sight", 10, 10, '6', 0, 0, false, 258, 1, true},
        {"north through the hero's wall 3", 10, 10, '8', 0, 0, false, 3, 1, false},
        {"north through the hero's wall 4", 10, 10, '8', 0, 0, false, 4, 1, false},
        {"north through the hero's door 9", 10, 10, '8', 0, 0, false, 9, 1, true},
        {"north across the hero's drawn wall 7", 10, 10, '8', 0, 0, false, 7, 1, true},
        {"north across the hero's drawn wall 11", 10, 10, '8', 0, 0, false, 11, 1, true},
        {"south through the destination's wall 3", 10, 10, '2', 0, 1, true, 3, 1, false},
        {"south through the destination's door 9", 10, 10, '2', 0, 1, true, 9, 1, true},
        {"south past the destination's wall 2", 10, 10, '2', 0, 1, true, 2, 1, true},
        {"capital K moves west", 10, 10, 'K', -1, 0, true, 1, 1, true},
        {"capital M moves east", 10, 10, 'M', 1, 0, true, 1, 1, true},
        {"capital H moves north", 10, 10, 'H', 0, -1, true, 1, 1, true},
        {"capital P moves south", 10, 10, 'P', 0, 1, true, 1, 1, true},
    };
    for (const MoveCase& c : cases) {
        // A new dungeon for every case, so a wall or piece set by one cannot affect the next.
        Turns turns({key(c.key)});
        GameState& s = turns.state;
        s.heroX = static_cast<int16_t>(c.heroX);
        s.heroY = static_cast<int16_t>(c.heroY);
        const int x = c.heroX + c.dx, y = c.heroY + c.dy;
        s.WallMap[x][y] = c.wall;
        if (c.onDestination) s.PieceMap[x][y] = c.piece;
        // Copied after the case's own changes, so the comparison below catches only what the turn
        // itself leaves behind in the maps.
        const GameState before = s;
        turns.play();
        // The direction comes from the key, since dx and dy are 0 when the wall is on the hero's
        // square. For the hero's door 8, dx is 0 but key 6 gives keyDx 1, so x must go from 10 to
        // 11; with wall 2 it stays 10.
        const int keyDx = c.key == '4' || c.key == 'K' ? -1 : c.key == '6' || c.key == 'M' ? 1 : 0;
        const int keyDy = c.key == '8' || c.key == 'H' ? -1 : c.key == '2' || c.key == 'P' ? 1 : 0;
        EXPECT_EQ(s.heroX, c.heroX + (c.moves ? keyDx : 0)) << c.what;
        EXPECT_EQ(s.heroY, c.heroY + (c.moves ? keyDy : 0)) << c.what;
        EXPECT_EQ(s.PieceMap, before.PieceMap) << c.what;
        EXPECT_EQ(s.WallMap, before.WallMap) << c.what;
    }
}

TEST(HeroMoves, OtherKeysDoNothingAndOnlyLowerQOrEscapeQuit) {
    // Lower-case h, k, m and p are here because only the capitals match the second codes of the
    // arrow keys.
    for (uint8_t code : std::vector<uint8_t>{'h', 'k', 'm', 'p', 'Q', '5', '0', ' ', 13}) {
        Turns turns({key(code)});
        turns.play();
        EXPECT_EQ(turns.state.heroX, 11) << int(code);
        EXPECT_EQ(turns.state.heroY, 15) << int(code);
        EXPECT_EQ(turns.running, 1) << int(code);
    }
    for (uint8_t code : std::vector<uint8_t>{'q', 27}) {
        Turns turns({key(code)});
        turns.play();
        EXPECT_EQ(turns.running, 0) << int(code);
    }
}

TEST(Turn, ADigitTakesOneTurnAndAnArrowTwo) {
    // The arrow arrives as 0 and then 75, the code of K, so these two keys make three codes and
    // need three turns.
    Turns turns({key('8'), extendedKey(scanLeft)});
    turns.play();
    EXPECT_EQ(turns.state.heroY, 14);
    turns.play();
    EXPECT_EQ(turns.state.heroX, 11);  // the 0 of the arrow does nothing
    turns.play();
    EXPECT_EQ(turns.state.heroX, 10);
    EXPECT_EQ(turns.turnCount, 4);  // keys typed ahead: one tick per turn
}

TEST(Turn, TicksEvery250MsUntilAKeyWaits) {
    // The key is noticed at the first 250 ms step after it arrives: four pauses reach 1000, too
    // early for 1100, and the fifth reaches 1250. Each tick adds one to the count, giving 1 + 5.
    Turns turns({key('6', 1100)});
    turns.play();
    EXPECT_EQ(turns.turnCount, 1 + 5);
    EXPECT_EQ(virtualClockMs(), 1250);
    EXPECT_EQ(pauseLog(), std::vector<int>(5, 250));
    EXPECT_EQ(turns.state.heroX, 12);
}

TEST(Turn, TheHeroIsOffTheMapBetweenTicks) {
    Turns turns({key('x')});
    turns.state.PieceMap[11][15] = 99;  // what the piece file put on the start square
    // Set to the opposite of the expected value, so the "no" below proves that the turn wrote it.
    turns.state.RevealMap[11][15] = "yes";
    turns.play();
    // Taking the hero off leaves 1 and does not bring back the 99 that stood there before.
    EXPECT_EQ(turns.state.PieceMap[11][15], 1);
    EXPECT_EQ(turns.state.RevealMap[11][15], "no");
}

TEST(Turn, TurnCountWrapsFrom32767ToMinus32768) {
    Turns turns({key('x'), key('x')});
    // The largest int16_t value. Both keys are already waiting, so each turn adds exactly one:
    // first to -32768, then to -32767.
    turns.turnCount = 32767;
    turns.play();
    EXPECT_EQ(turns.turnCount, -32768);
    turns.play();
    EXPECT_EQ(turns.turnCount, -32767);
}

TEST(Turn, TheFirstTurnLoadsTheLevelAndPlacesTheHero) {
    Layer<int32_t> pieces = filledLayer(1);
    pieces[11][15] = 99;
    pieces[5][5] = 21;
    Script script;
    script.levelFolder = levelFolderWith("first-turn", layerFileText(filledLayer(1)), layerFileText(pieces));
    script.keys = {key('4')};
    startScript(script);
    // Not taken from openDungeon, and both flags below are 0, so the starting values checked later
    // must come from the turn itself.
    GameState state;
    int16_t running = 1, heroPlaced = 0, levelLoaded = 0, turnCount = 1;
    playTurn(state, running, heroPlaced, levelLoaded, turnCount);
    EXPECT_EQ(levelLoaded, 1);
    EXPECT_EQ(heroPlaced, 1);
    // The hero is placed at x 11 and the same turn then carries out the 4, one step west.
    EXPECT_EQ(state.heroX, 10);
    EXPECT_EQ(state.heroY, 15);
    EXPECT_EQ(state.hitPoints, 10);
    EXPECT_EQ(state.armor, 2);
    EXPECT_EQ(state.weapon, 3);
    EXPECT_EQ(state.gold, 100);
    EXPECT_EQ(state.PieceMap[5][5], 21);
    EXPECT_EQ(state.PieceMap[11][15], 1);  // the monster on the start square vanished under the hero
}

TEST(Program, QuitInTheFirstTurnEndsWithExitCodeZero) {
    const std::string folder =
        levelFolderWith("quit", layerFileText(filledLayer(1)), layerFileText(filledLayer(1)));
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {key('6'), key('q')})), 0);
    // Escape comes only at 5000 ms, so the game has to keep ticking after the move until the clock
    // gets there.
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {key('6'), key(27, 5000)})), 0);
    EXPECT_GE(virtualClockMs(), 5000);
    // Without a quit key the run ends with the script's own code, which shows that the zeros above
    // come from q and Escape.
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {key('6')})), scriptEndedExitCode);
}

TEST(Program, TheBreakKeyEndsTheGameWith255) {
    const std::string folder =
        levelFolderWith("break", layerFileText(filledLayer(1)), layerFileText(filledLayer(1)));
    // The break comes at 600 ms, well before the 6 at 2000, so it has to end the game while a turn
    // is still waiting for a key.
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {breakKey(600), key('6', 2000)})), 255);
    // The ^C is looked for one row above the cursor, which has moved on to the next line by then.
    EXPECT_NE(rowText(consoleScreen().cursorRow - 1).find("^C"), std::string::npos);
}

}  // namespace
