// Vault Run: the game in the terminal it is started from (the device this program is linked with).
#include "shell/program.h"

int main() { return runProgram(); }
