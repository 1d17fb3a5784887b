// The dungeon editor's WebAssembly half (editor.html): the page writes the level's two files into
// /level of the in-memory file system and asks, by these exported names, for what the level maker
// and the game make of them: the checks of `vaultrun-level check`, the map picture of
// `vaultrun-level map`, the hero's view from a square and the pictures of the pieces; or has the
// dungeon of a seed written there, as `vaultrun-level generate` writes it.
#include <array>
#include <cstdint>
#include <string>

#include "level_maker/level_check.h"
#include "level_maker/level_map.h"
#include "level_maker/level_view.h"
#include "platforms/web/generated_files.h"
#include "shell/console/screen_grid.h"

namespace {

const std::string levelFolder = "/level";
std::string answer;  // the last text handed to the page, alive until the next call
std::array<uint8_t, 2 * screenColumns * screenRows> cells;  // glyph and colour, row by row

// The page names the files without the folder, as a check run inside the level folder does.
std::string withoutFolder(const std::string& line) {
    const std::string prefix = levelFolder + "/";
    return line.starts_with(prefix) ? line.substr(prefix.size()) : line;
}

const uint8_t* screenCells() {
    const ScreenGrid& grid = consoleScreen();
    size_t at = 0;
    for (const auto& row : grid.cells) {
        for (const Cell& cell : row) {
            cells[at++] = cell.code;
            cells[at++] = cell.colour;
        }
    }
    return cells.data();
}

}  // namespace

// The seed's dungeon into /level, for the page to open and change; empty when it is there, else
// one line saying why not.
extern "C" const char* editorGenerate(uint32_t seed) {
    int monsters = 0;
    answer = writeGeneratedFiles(seed, levelFolder, monsters);
    return answer.c_str();
}

// The check's report, a line each; the first line of a clean level starts with "ok:".
extern "C" const char* editorCheck() {
    answer.clear();
    for (const std::string& line : checkLevel(levelFolder).report) answer += withoutFolder(line) + "\n";
    return answer.c_str();
}

// When the reader stops at a bad number, the map shows what it had read by then.
extern "C" const char* editorMap() {
    answer = mapPicture(readLevelFolder(levelFolder).level);
    return answer.c_str();
}

// Every kind of furniture, a line each: its name, a tab, its codes with " / " between rows.
extern "C" const char* editorFurnitureKinds() {
    answer.clear();
    for (const Furniture& kind : furnitureKinds()) {
        answer += std::string(kind.name) + "\t";
        for (size_t row = 0; row < kind.codes.size(); ++row) {
            for (size_t col = 0; col < kind.codes[row].size(); ++col) {
                answer += (row > 0 && col == 0 ? " / " : col > 0 ? " " : "") + std::to_string(kind.codes[row][col]);
            }
        }
        answer += "\n";
    }
    return answer.c_str();
}

// The whole 80 x 25 screen; the page shows its viewport. Only squares within the hero's bounds.
extern "C" const uint8_t* editorHeroView(int x, int y) {
    if (!inHeroBounds(x, y)) return nullptr;
    drawHeroView(readLevelFolder(levelFolder).level, x, y);
    return screenCells();
}

// A kind of furniture by its place in the list above, or -1 for a monster.
extern "C" const uint8_t* editorPiecePicture(int kind) {
    const auto& kinds = furnitureKinds();
    if (kind < -1 || kind >= static_cast<int>(kinds.size())) return nullptr;
    drawPiecesInViewport(kind < 0 ? std::vector<std::vector<PieceCode>>{{monsterPiece}} : kinds[kind].codes);
    return screenCells();
}
