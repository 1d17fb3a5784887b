#include "screen/floor_pictures.h"

void drawFloorCell(ViewCell, int32_t, int) {}
