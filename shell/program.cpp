// The program entry: start the console, show the opening screens, play turns until the game is
// over. Every way out (the end of the game, the run-time error stop, the break) passes through
// here, so the screen is shown and the terminal given back exactly once.
#include "shell/program.h"

#include <cstdint>
#include <optional>

#include "dungeon/game_state.h"
#include "dungeon/turn.h"
#include "shell/console/console.h"
#include "shell/title.h"

namespace {

// The game as the score sees it, kept outside the stoppable part so that a stop deep inside a turn (the
// break, a script out of keys) still leaves the figures of the turns played.
struct Play {
    GameState state;
    int16_t running = 1;
    int16_t levelLoaded = 0;
    int turns = 0;
};

void playGame(Play& play) {
    int16_t turnCount = 1;
    int16_t heroPlaced = 0;
    clearScreen();
    showTitle();
    clearScreen();
    seedRandomFromClock();
    askInstructions();
    do {
        ++play.turns;
        playTurn(play.state, play.running, heroPlaced, play.levelLoaded, turnCount);
    } while (play.running != 0);
}

// A turn cut off by the run-time error stop read no dungeon whole, so it is no game; the hero is
// dead only through a lost fight, hit points being lowered nowhere else.
GameEnd endOf(const Play& play, int exitCode, bool stopped) {
    if (play.levelLoaded == 0) return GameEnd::notPlayed;
    if (play.state.hitPoints < 1) return GameEnd::lost;
    if (stopped && exitCode == 255) return GameEnd::brokeOff;
    return GameEnd::quit;
}

}  // namespace

GameResult runGame() {
    Play play;
    GameResult result;
    const std::optional<ProgramStop> stop = untilStopped([&play] {
        startConsole();
        playGame(play);
    });
    if (stop) {
        result.exitCode = stop->exitCode;
        result.scriptEnded = stop->scriptEnded;
    }
    result.end = endOf(play, result.exitCode, stop.has_value());
    result.gold = play.state.gold;
    result.fightsWon = play.state.fightsWon;
    result.turns = play.levelLoaded != 0 ? play.turns : 0;
    result.playedMs = pausedMilliseconds();
    stopConsole();
    return result;
}

int runProgram() { return runGame().exitCode; }
