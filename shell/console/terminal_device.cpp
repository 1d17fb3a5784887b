// PLACEHOLDER written by the lead so the tree builds; the terminal helper replaces this whole file.
#include "shell/console/terminal_device.h"

void terminalStart() {}
void terminalStop(const ScreenGrid&) {}
void terminalShow(const ScreenGrid&) {}
void terminalWait(int) {}
void terminalWaitForInput() { throw ProgramStop{1}; }
uint32_t terminalTimeOfDaySeed() { return 1; }
