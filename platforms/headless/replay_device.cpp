// The replay device: every call of the console is counted as one step and costs no time; the
// recording being replayed brings the keys, so the device brings none.
#include "platforms/headless/replay_device.h"

#include "shell/console/device.h"

namespace {

uint64_t stepLimit = 0;
bool picturesKept = false;
uint64_t steps = 0;
bool limitReached = false;

void countStep() {
    ++steps;
    if (stepLimit == 0 || steps <= stepLimit) return;
    limitReached = true;
    stopProgram(ProgramStop{replayStepLimitExitCode});
}

}  // namespace

void limitReplaySteps(uint64_t limit) { stepLimit = limit; }
bool replayStepLimitReached() { return limitReached; }
void keepReplayPictures(bool kept) { picturesKept = kept; }

// No one sees a replay's screen, so the console draws none unless a test asks for it.
void deviceStart() {
    steps = 0;
    limitReached = false;
    if (!picturesKept) keepNoPicture();
}

void deviceShow(const ScreenGrid&) { countStep(); }
void deviceWait(int) { countStep(); }

// A replay never waits for a key (it waits a while and hands over the recorded one); a run that is
// no replay has nobody to type, so it is over.
void deviceWaitForInput() { stopProgram(ProgramStop{0, true}); }

void deviceStop(const ScreenGrid&) {}

// The replay takes the recorded seed; this one is never played with.
uint32_t deviceClockSeed() { return 0; }
