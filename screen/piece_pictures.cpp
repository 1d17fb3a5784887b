#include "screen/piece_pictures.h"

void drawPieceCell(ViewCell, int32_t) {}
