// The program from start to end: console, opening screens, the turns, the exit code.
#pragma once

// Runs the whole game on the chosen device and returns the process's exit code.
int runProgram();
