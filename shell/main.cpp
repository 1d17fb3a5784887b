// Vault Run: the game in the terminal it is started from (the device this program is linked with),
// or the answer to its command line.
#include "shell/command_line.h"

int main(int argc, char** argv) { return answerCommandLine(argc, argv); }
