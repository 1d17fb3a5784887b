// The pursuit pass: monsters the hero has seen close in on him, and those beside him fight.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dungeon/monsters.h"
#include "screen/viewport.h"
#include "shell/console/console.h"
#include "shell/console/screen_grid.h"
#include "platforms/headless/scripted_device.h"
#include "support/game_fixture.h"

namespace {

struct WallAt {
    int x, y;
    int32_t code;
};

// A part of the map pictured north to south, west to east, its north-west corner at (left, top):
// 'H' the hero as a tick puts him on the map (2, seen), 'M' a seen monster, 'm' an unseen one,
// '.' empty floor unseen, '+' empty floor seen, '#' furniture, '2' a stray 2 from the piece file.
struct ChaseCase {
    const char* what;
    int left, top;
    std::vector<std::string> before;
    std::vector<WallAt> walls;
    int passes;
    std::vector<std::string> after;
    int fights;
};

const std::vector<ChaseCase> chaseCases = {
    {"three squares east, open floor between", 10, 15, {"H..M"}, {}, 1, {"H.M."}, 0},
    {"one east and one south steps west first", 10, 15, {"H.", ".M"}, {}, 1, {"H.", "M."}, 0},
    {"and fights from the south in the next pass", 10, 15, {"H.", ".M"}, {}, 2, {"H.", "+."}, 1},
    {"furniture to its west makes it step north", 10, 15, {"H.", "#M"}, {}, 1, {"HM", "#."}, 0},
    {"a wall to its west makes it step north", 10, 15, {"H.", ".M"}, {{10, 16, 2}}, 1, {"HM", ".."}, 0},
    {"in the hero's row it does not go round furniture", 10, 15, {"..", "H#M", ".."}, {}, 2, {"..", "H#M", ".."}, 0},
    {"nor round a wall", 10, 15, {"H.M"}, {{11, 15, 2}}, 2, {"H.M"}, 0},
    {"code 2 on the hero's square holds the monster east of him", 10, 15, {"HM"}, {{10, 15, 2}}, 3, {"HM"}, 0},
    {"code 4 likewise", 10, 15, {"HM"}, {{10, 15, 4}}, 3, {"HM"}, 0},
    {"code 258 too: monsters read the low 8 bits", 10, 15, {"HM"}, {{10, 15, 258}}, 3, {"HM"}, 0},
    {"a door on the hero's square does not", 10, 15, {"HM"}, {{10, 15, 8}}, 1, {"H+"}, 1},
    {"code 3 on the hero's square holds the monster north of him", 10, 14, {"M", "H"}, {{10, 15, 3}}, 2, {"M", "H"}, 0},
    {"a monster never seen never moves", 10, 15, {"H..m"}, {}, 5, {"H..m"}, 0},
    {"nor fights, even beside the hero", 10, 15, {"Hm"}, {}, 5, {"Hm"}, 0},
    {"west of the hero it steps east once, though the scan visits its new square later",
     6, 15, {"M...H"}, {}, 1, {".M..H"}, 0},
    {"north of the hero it steps south once", 10, 11, {"M", ".", ".", ".", "H"}, {}, 1, {".", "M", ".", ".", "H"}, 0},
    {"four beside the hero fight in one pass",
     10, 14, {".M.", "MHM", ".M."}, {}, 1, {".+.", "+H+", ".+."}, 4},
    {"far outside the viewport it walks all the same",
     4, 15, {"H...........................M"}, {}, 1, {"H..........................M."}, 0},
    {"a pair east of the hero both step west", 10, 15, {"H..MM"}, {}, 1, {"H.MM."}, 0},
    {"a pair west of the hero: only the eastern one steps", 6, 15, {"MM..H"}, {}, 1, {"M.M.H"}, 0},
    {"a pair south of the hero both step north", 10, 15, {"H", ".", "M", "M"}, {}, 1, {"H", "M", "M", "."}, 0},
    {"a pair north of the hero: only the southern one steps", 10, 12, {"M", "M", ".", "H"}, {}, 1,
     {"M", ".", "M", "H"}, 0},
    {"a stray 2 west of a monster in the hero's row starts a fight; the monster stays",
     10, 15, {"H.2M"}, {}, 1, {"H.2M"}, 1},
    {"a stray 2 west of it: it steps south, fights, and the square east of the hero is emptied",
     10, 13, {"..2M", "....", "H#.."}, {}, 1, {"..2.", "...M", "H..."}, 1},
    {"a stray 2 north of a monster south of the hero", 10, 15, {"H", "#", "2", "M"}, {}, 1, {"H", ".", "2", "M"}, 1},
};

void placePicture(GameState& s, int left, int top, const std::vector<std::string>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
            const char mark = rows[r][c];
            s.PieceMap[x][y] = mark == 'H' || mark == '2' ? 2 : mark == 'M' || mark == 'm' ? 99 : mark == '#' ? 21 : 1;
            s.RevealMap[x][y] = mark == 'H' || mark == 'M' || mark == '+' ? "yes" : "no";
            if (mark == 'H') {
                s.heroX = static_cast<int16_t>(x);
                s.heroY = static_cast<int16_t>(y);
            }
        }
    }
}

GameState chaseFixture(const ChaseCase& c, const std::vector<std::string>& picture) {
    GameState s = openDungeon();
    for (const WallAt& w : c.walls) s.WallMap[w.x][w.y] = w.code;
    placePicture(s, c.left, c.top, picture);
    return s;
}

std::string picture(const GameState& s, const ChaseCase& c) {
    std::string text;
    for (size_t r = 0; r < c.after.size(); ++r) {
        for (size_t col = 0; col < c.after[r].size(); ++col) {
            const int x = c.left + static_cast<int>(col), y = c.top + static_cast<int>(r);
            const bool seen = s.RevealMap[x][y] == "yes";
            const int32_t piece = s.PieceMap[x][y];
            text += piece == 2 ? (seen ? 'H' : '2') : piece == 99 ? (seen ? 'M' : 'm') : piece == 21 ? '#' : seen ? '+' : '.';
        }
        text += '\n';
    }
    return text;
}

// Every fight ends by waiting for Enter, so the Enters used count the fights. Each arrives long
// after the one before, so a fight never finds the next one already typed. With no weapon, no
// armour and dice that always hit, every fight is lost in one exchange.
constexpr int enterKeys = 8;

void startFightConsole() {
    Script script;
    for (int i = 1; i <= enterKeys; ++i) script.keys.push_back(key(13, i * 1'000'000LL));
    script.randomValues.assign(100, 0);
    startScript(std::move(script));
}

int fightsRun() { return enterKeys - keysLeft(); }

TEST(Pursuit, MonstersCloseInAndFightByTheRulesOfTheWalls) {
    for (const ChaseCase& c : chaseCases) {
        startFightConsole();
        GameState s = chaseFixture(c, c.before);
        s.hitPoints = 1;
        s.armor = 0;
        s.weapon = 0;
        int16_t running = 1;
        for (int pass = 0; pass < c.passes; ++pass) moveMonsters(s, running);
        const GameState expected = chaseFixture(c, c.after);
        EXPECT_EQ(s.PieceMap, expected.PieceMap) << c.what << "\n" << picture(s, c);
        EXPECT_EQ(s.RevealMap, expected.RevealMap) << c.what << "\n" << picture(s, c);
        EXPECT_EQ(fightsRun(), c.fights) << c.what;
        EXPECT_EQ(s.hitPoints, 1 - 2 * c.fights) << c.what;
        EXPECT_EQ(running, c.fights > 0 ? 0 : 1) << c.what;
        EXPECT_EQ(s.heroX, expected.heroX) << c.what;
        EXPECT_EQ(s.heroY, expected.heroY) << c.what;
    }
}

TEST(Pursuit, WithNoMonsterSeenAPassChangesNothingButTheStepMarks) {
    startFightConsole();
    GameState s = openDungeon();
    placePicture(s, 10, 14, {"#m2", "mHm", ".m."});
    placePicture(s, 30, 2, {"m#"});
    for (auto& column : s.StepMap) column.fill(1);
    const GameState before = s;
    int16_t running = 1;
    moveMonsters(s, running);
    EXPECT_EQ(s.PieceMap, before.PieceMap);
    EXPECT_EQ(s.RevealMap, before.RevealMap);
    EXPECT_EQ(s.WallMap, before.WallMap);
    EXPECT_EQ(s.StepMap, filledLayer(0));
    EXPECT_EQ(fightsRun(), 0);
    EXPECT_EQ(running, 1);
}

// Which of the four monsters still stand while a fight pauses shows the order the fights came in.
TEST(Pursuit, FourMonstersBesideTheHeroFightNorthWestEastSouthInOnePass) {
    GameState s = openDungeon();
    placePicture(s, 10, 14, {".M.", "MHM", ".M."});
    std::vector<std::string> standing;
    Script script;
    for (int i = 1; i <= enterKeys; ++i) script.keys.push_back(key(13, i * 1'000'000LL));
    script.randomValues.assign(100, 0);
    script.onPause = [&](int) {
        std::string now;
        if (s.PieceMap[11][14] == monsterPiece) now += 'N';
        if (s.PieceMap[10][15] == monsterPiece) now += 'W';
        if (s.PieceMap[12][15] == monsterPiece) now += 'E';
        if (s.PieceMap[11][16] == monsterPiece) now += 'S';
        if (standing.empty() || standing.back() != now) standing.push_back(now);
    };
    startScript(std::move(script));
    s.armor = 0;
    s.weapon = 0;
    int16_t running = 1;
    moveMonsters(s, running);
    EXPECT_EQ(standing, (std::vector<std::string>{"NWES", "WES", "ES", "S"}));
    EXPECT_EQ(fightsRun(), 4);
    EXPECT_EQ(running, 0);
}

// The pauses after the opening screens, as runs: ticks of 250 ms, and fights (2000 and 1500 ms).
std::vector<std::pair<char, int>> pauseRuns() {
    std::vector<std::pair<char, int>> runs;
    bool playing = false;
    for (int pause : pauseLog()) {
        playing = playing || pause == 250;
        if (!playing) continue;
        const char kind = pause == 250 ? 't' : pause == 2000 || pause == 1500 ? 'f' : '?';
        if (runs.empty() || runs.back().first != kind) runs.push_back({kind, 0});
        ++runs.back().second;
    }
    return runs;
}

// The 8 x 3 characters inside a viewport cell's frame lines.
std::vector<Cell> cellInside(const ScreenGrid& frame, int col, int row) {
    std::vector<Cell> cells;
    const ViewCell cell{col, row};
    for (int y = cellTop(cell) + 1; y <= cellTop(cell) + 3; ++y) {
        for (int x = cellLeft(cell) + 1; x <= cellLeft(cell) + 8; ++x) {
            cells.push_back(frame.cells[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)]);
        }
    }
    return cells;
}

bool showsNarration(const ScreenGrid& frame) {
    for (int row = 1; row <= screenRows; ++row) {
        if (screenRowText(frame, row).find("monster") != std::string::npos) return true;
    }
    return false;
}

// Monster A starts two squares east of the hero, B three east and two north. A steps next to
// the hero at the fourth tick and fights at the ninth, which the hero loses; the dungeon runs on,
// B walks round to the square north of the hero and fights at the 24th tick; a key then ends it.
TEST(Pursuit, InTheWholeGameAFightTakesOverTheScreenAndTheDungeonRunsOnAfterALoss) {
    Layer<int32_t> pieces = filledLayer(1);
    pieces[13][15] = 99;
    pieces[14][13] = 99;
    const std::string folder = levelFolderWith("pursuit-game", layerFileText(filledLayer(1)), layerFileText(pieces));
    Script script = scriptPastOpening(folder, {key(13, 10'000'000), key(13, 20'000'000), key('x', 20'005'000)});
    for (int round = 0; round < 6; ++round) script.randomValues.insert(script.randomValues.end(), {5, 5, 5, 0, 0, 5, 5});
    script.keepFrames = true;
    EXPECT_EQ(runScripted(script), 0);

    const std::vector<std::pair<char, int>> expected = {{'t', 8}, {'f', 36}, {'t', 15}, {'f', 8}, {'t', 20}};
    EXPECT_EQ(pauseRuns(), expected);
    const std::vector<ScreenGrid>& frames = shownFrames();
    std::vector<size_t> fightStarts, losses;
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool opening = frames[i].cursorRow == 3;  // the opening line and its empty line only
        if (opening && screenRowText(frames[i], 1).starts_with("The monster approaches...")) fightStarts.push_back(i);
        for (int row = 1; row <= screenRows; ++row) {
            if (screenRowText(frames[i], row).starts_with("You lose!!!")) losses.push_back(i);
        }
    }
    ASSERT_EQ(losses.size(), 2u);
    ASSERT_EQ(fightStarts.size(), 2u);
    for (int row = 2; row <= screenRows; ++row) {
        EXPECT_EQ(screenRowText(frames[fightStarts[0]], row), std::string(80, ' ')) << "row " << row;
    }
    // After the lost fight every tick draws the dungeon again, one frame per tick: the hero in
    // the centre cell and B, first at (12, 13), then a cell further west at the 14th tick and a
    // cell further south at the 19th.
    const size_t afterLoss = losses[0] + 1;  // the ninth tick's frame
    ASSERT_LT(afterLoss + 10, frames.size());
    EXPECT_FALSE(showsNarration(frames[afterLoss]));
    const auto seen = [&](size_t tick, int col, int row) { return cellInside(frames[afterLoss + tick - 9], col, row); };
    const std::vector<Cell> empty = seen(9, 2, 1), monster = seen(9, 5, 1);
    EXPECT_NE(monster, empty);
    EXPECT_NE(seen(9, 4, 3), empty);
    EXPECT_EQ(seen(13, 5, 1), monster);
    EXPECT_EQ(seen(14, 5, 1), empty);
    EXPECT_EQ(seen(14, 4, 1), monster);
    EXPECT_EQ(seen(19, 4, 1), empty);
    EXPECT_EQ(seen(19, 4, 2), monster);
    EXPECT_FALSE(showsNarration(frames.back()));
}

}  // namespace
