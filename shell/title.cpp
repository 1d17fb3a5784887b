#include "shell/title.h"

void fadeInLine(std::string_view, int) {}
void showTitle() {}
void askInstructions() {}
