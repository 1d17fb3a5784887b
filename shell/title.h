// The opening screens: the fading banner, the credits and the instructions prompt.
#pragma once

#include <string_view>

void fadeInLine(std::string_view text, int row);
void showTitle();
void askInstructions();
