// How the sixteen text colours look: the classic VGA text palette, as on a PC, for every device
// and tool that draws them in red, green and blue.
#pragma once

#include <array>
#include <cstdint>

// 0xRRGGBB of colour 0 (black) to 15 (white).
constexpr std::array<uint32_t, 16> vgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
