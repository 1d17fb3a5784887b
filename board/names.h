// A player's name on the board: 1 to 24 printable characters (UTF-8, no control character), kept
// exactly as given and never read as anything but text.
#pragma once

#include <string_view>

#include "board/utf8.h"

bool isPlayerName(std::string_view name);
