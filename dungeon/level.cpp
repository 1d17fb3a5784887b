// The first turn's set-up from the two level files, and the wall rules for moving and for sight.
#include "dungeon/level.h"

#include "shell/console/console.h"

void loadLevel(GameState& state) {
    state.hitPoints = startingHitPoints;
    state.armor = startingArmor;
    state.weapon = startingWeapon;
    state.gold = startingGold;
    state.fightsWon = 0;
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            state.PieceMap[x][y] = 1;
            state.WallMap[x][y] = 1;
        }
    }
    readLayer(wallFilePath, state.WallMap);
    readLayer(pieceFilePath, state.PieceMap);
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) state.RevealMap[x][y] = "no";
    }
}

// Reading past the end of the file is no failure: the squares it does not cover become 0.
void readLayer(std::string_view dosPath, Layer<int32_t>& layer) {
    openForReading(dosPath);
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) layer[x][y] = readNumber();
        readNumber();
        skipRestOfLine();
    }
    closeFile();
}

// Codes 2 and 4 close the east side and 3 and 4 the north side; doors (8 east, 9 north) close
// them to sight only. Every other code, however it is drawn, closes nothing.
bool eastOpenForMove(WallCode code) { return code != 2 && code != 4; }
bool northOpenForMove(WallCode code) { return code != 3 && code != 4; }
bool eastOpenForSight(WallCode code) { return code != 2 && code != 4 && code != 8; }
bool northOpenForSight(WallCode code) { return code != 3 && code != 4 && code != 9; }
