// Vault Run: the game in the terminal it is started from.
#include "shell/console/devices.h"
#include "shell/program.h"

int main() {
    chooseDevice(DeviceKind::terminal);
    return runProgram();
}
