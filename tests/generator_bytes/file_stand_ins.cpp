// The WebAssembly build of generator_bytes links the dungeon's sources without the console: the
// level reader's file procedures, which the generator never calls, stand in empty.
#include <cstdint>
#include <string_view>

#include "shell/console/console.h"

void openForReading(std::string_view) {}
int32_t readNumber() { return 0; }
void skipRestOfLine() {}
void closeFile() {}
