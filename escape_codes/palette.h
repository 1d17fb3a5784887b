// How the sixteen text colours look: the classic VGA text palette, as on a PC, for every device
// and tool that draws them in red, green and blue; and the nearest of them that a terminal of 256
// colours can show.
#pragma once

#include <array>
#include <cstdint>

// 0xRRGGBB of colour 0 (black) to 15 (white).
constexpr std::array<uint32_t, 16> vgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A 256-colour terminal's first sixteen are its own sixteen, which may look like anything; the
// rest look alike everywhere: a cube of six levels of red, green and blue (16 to 231), then a ramp
// of 24 greys (232 to 255).
constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

constexpr uint32_t rgbOf256(int index) {
    if (index >= 232) {
        const auto grey = static_cast<uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    const auto level = [](int step) { return static_cast<uint32_t>(cubeLevels[static_cast<size_t>(step)]); };
    return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

constexpr int squaredDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += difference * difference;
    }
    return sum;
}

// The cube's or the ramp's colour nearest to this one; of two as near, the lower index.
constexpr int nearestOf256(uint32_t rgb) {
    int best = 16;
    for (int index = 17; index < 256; ++index)
        if (squaredDistance(rgbOf256(index), rgb) < squaredDistance(rgbOf256(best), rgb)) best = index;
    return best;
}

constexpr std::array<int, 16> vgaPaletteIn256 = [] {
    std::array<int, 16> indices{};
    for (size_t colour = 0; colour < indices.size(); ++colour) indices[colour] = nearestOf256(vgaPalette[colour]);
    return indices;
}();
