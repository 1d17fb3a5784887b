// The one way out of the program from deep inside a procedure, thrown by the console and by devices.
#pragma once

// Leaving the program from deep inside a procedure (the run-time error stop, the break key, or a
// test script that has run out of keys) throws this; only the program entry catches it, so the
// screen is flushed and the terminal restored on one path.
struct ProgramStop {
    int exitCode;
    bool scriptEnded = false;
};
