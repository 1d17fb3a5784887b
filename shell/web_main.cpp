// Vault Run in a browser page: the page's script starts a game by calling playVaultRun, which
// returns the game's exit code once it is over (the page can start another without reloading).
// The link exports it by name, so it needs nothing of the platform here.
#include "shell/program.h"

extern "C" int playVaultRun() { return runProgram(); }
