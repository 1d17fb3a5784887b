// Vault Run in a browser page: the page's script starts a game by calling playVaultRun, which
// returns the game's exit code once it is over (the page can start another without reloading).
#include <emscripten.h>

#include "shell/program.h"

extern "C" EMSCRIPTEN_KEEPALIVE int playVaultRun() { return runProgram(); }
