// The game's command line: with no argument it plays; --help and --version answer and end.
#pragma once

// Exit code of a command line the game does not understand; none of the game's own codes.
constexpr int usageErrorExitCode = 64;

// Answers a command line with at least one argument, before any console starts, so that it works
// without a terminal: prints the usage or the version on standard output and returns 0, or names
// the argument it does not understand on standard error and returns the usage error code.
int answerCommandLine(int argc, const char* const* argv);
