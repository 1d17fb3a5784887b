// The replay device, for a program that verifies recorded games (the board's server): no screen
// and no keys of its own, pauses that take no time, and a bound on the console's steps, so that a
// recording whose keys lie far ahead cannot keep a replay going for ever. It holds nothing a test
// needs: the server links it, never the scripted device.
#pragma once

#include <cstdint>

// The exit code of a run that the bound on steps stopped.
constexpr int replayStepLimitExitCode = 124;

// The most steps the next runs may take; 0 takes away the bound.
void limitReplaySteps(uint64_t steps);
// Whether the last run was stopped by that bound.
bool replayStepLimitReached();
// Whether the next runs draw the console's picture, which nothing reads (off unless set): for the
// tests that hold a replay drawn to the same replay undrawn.
void keepReplayPictures(bool kept);
