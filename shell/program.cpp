// The program entry: start the console, show the opening screens, play turns until the game is
// over. Every way out (the end of the game, the run-time error stop, the break) passes through
// here, so the screen is shown and the terminal given back exactly once.
#include "shell/program.h"

#include <cstdint>

#include "dungeon/game_state.h"
#include "dungeon/turn.h"
#include "shell/console/console.h"
#include "shell/title.h"

namespace {

void playGame() {
    GameState state;
    int16_t running = 1;
    int16_t turnCount = 1;
    int16_t heroPlaced = 0;
    int16_t levelLoaded = 0;
    clearScreen();
    showTitle();
    clearScreen();
    seedRandomFromClock();
    askInstructions();
    do playTurn(state, running, heroPlaced, levelLoaded, turnCount);
    while (running != 0);
}

}  // namespace

int runProgram() {
    int exitCode = 0;
    try {
        startConsole();
        playGame();
    } catch (const ProgramStop& stop) {
        exitCode = stop.exitCode;
    }
    stopConsole();
    return exitCode;
}
