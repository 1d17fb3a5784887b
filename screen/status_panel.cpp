#include "screen/status_panel.h"

void drawStatusPanel(int16_t, int16_t, int16_t, int32_t) {}
