// The replays run in worker processes of the server's own program (vaultrun-server
// --verify-worker), as many as it is given cores: each process has one console, so each replays
// one game at a time, and a game that crashed its replay takes down only its worker, which is
// started again, later if not at once.
#pragma once

#include <string>
#include <string_view>

#include "board/verify.h"

// Starts the workers; false, with the reason, when they cannot be started.
bool startVerifiers(int count, std::string& problem);
// Judges a game in the next free worker (waiting for one); a worker lost on the way gives a 500,
// and no worker alive a 503 at once.
Verdict verifyInWorker(std::string_view body);
// How many workers are alive; none while every one lost cannot be started again.
int verifiersRunning();
void stopVerifiers();

// The worker's side: judges the games its pipe brings until it is closed.
int runVerifyWorker();
