// The level checks: first the game's own reader (a file it cannot read stops the check where it
// stops the game), then the text of both files, then what the codes mean for a player: pictures,
// whole furniture, the hero's start and bounds, and whether he can reach and see everything.
#include "level_maker/level_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "dungeon/level.h"
#include "dungeon/reach.h"
#include "dungeon/reveal.h"
#include "shell/console/console.h"
#include "shell/console/level_files.h"
#include "shell/console/whole_files.h"
#include "platforms/headless/scripted_device.h"

namespace {

// Checks a level folder in two passes: the game's own loader fills a GameState, then the two files
// are read again as plain text so that a finding can name a line and column. The checks append to
// one shared report, in the order checkLevel calls them, and an empty report at the end means the
// level passes. The walk from the hero's start is worked out once, and the squares seen along it
// once from that; the later checks share both. This table drives everything about furniture: its
// kinds hold the codes 3 to 62, each exactly once, and PlacedItem points into it.
const std::vector<Furniture> furniture = {
    {"long box with a yellow mark, lying", "marked box", "#b07a3c", {{3, 4, 5}}},
    {"long box with a yellow mark, standing", "marked box", "#b07a3c", {{6}, {7}, {8}}},
    {"table with a box, lying", "box table", "#f4f1ea", {{9, 10, 11}, {12, 13, 14}}},
    {"table with a box, standing", "box table", "#f4f1ea", {{15, 16}, {17, 18}, {19, 20}}},
    {"staircase", "stairs", "#c8c8c8", {{21, 22}, {23, 24}}},
    {"table with a double edge, lying", "edge table", "#f4f1ea", {{25, 26, 27}, {28, 29, 30}}},
    {"table with a double edge, standing", "edge table", "#f4f1ea", {{31, 32}, {33, 34}, {35, 36}}},
    {"red block", "red block", "#b8322a", {{37}, {38}}},
    {"long grey box, lying", "grey box", "#8d8d8d", {{39, 40, 41}}},
    {"long grey box, standing", "grey box", "#8d8d8d", {{42}, {43}, {44}}},
    {"long sectioned box, lying", "sectioned box", "#c98f4e", {{45, 46, 47}}},
    {"long sectioned box, standing", "sectioned box", "#c98f4e", {{48}, {49}, {50}}},
    {"tomb, lying", "tomb", "#dcdcd4", {{51, 52, 53}, {54, 55, 56}}},
    {"tomb, standing", "tomb", "#dcdcd4", {{57, 58}, {59, 60}, {61, 62}}},
};

const std::string wallFileName = "walls1.dat";
const std::string pieceFileName = "pieces1.dat";
// A line carries one number more than the map has columns. checkLayout reports a line with fewer;
// one with more passes. Its messages spell out 33 and 23 as text, so they must follow any change
// of the map's size.
constexpr int numbersPerLine = mapWidth + 1;
constexpr char endOfText = 26;

std::string squareName(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// "levels" and "levels/" both give "levels/walls1.dat"; an empty folder gives the bare file name.
std::string pathIn(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A place in a file as editors count it: lines ended by line feeds, columns in bytes, from 1.
struct Place {
    int line, column;
};

// One level file's text as far as the game reads it (up to a code 26), cut into lines, with the
// place of every number on them.
struct LevelText {
    std::string path;
    std::string text;
    std::vector<std::string> lines;  // without their line feeds
    bool lastLineEnded = true;
    // Entry i belongs to lines[i]; a line without numbers has an empty list, so both vectors keep
    // the same length. Anything between blanks counts here, whether or not it is made of digits.
    std::vector<std::vector<Place>> numbers;
};

// Walks the text line by line. "1 2\r\n3" gives the lines "1 2\r" and "3", with numbers at 1:1,
// 1:3 and 2:1; the carriage return stays on its line, where checkLayout looks for it.
LevelText levelText(const std::string& folder, const std::string& name) {
    LevelText file;
    file.path = pathIn(folder, name);
    file.text = readWholeFile(file.path);
    // Without a code 26, find gives npos and substr keeps the whole text.
    file.text = file.text.substr(0, file.text.find(endOfText));
    for (size_t start = 0; start < file.text.size();) {
        // The last line may lack its line feed: find then gives npos, and the minimum brings it
        // back to the end of the text.
        const size_t end = std::min(file.text.find('\n', start), file.text.size());
        const std::string line = file.text.substr(start, end - start);
        start = end + 1;
        std::vector<Place>& places = file.numbers.emplace_back();
        for (size_t at = 0; at < line.size(); ++at) {
            // A number starts at a byte above the space that opens the line or follows a blank.
            // Tabs and carriage returns count as blanks; the casts keep bytes above 127 from
            // turning negative and passing for blanks where char is signed.
            const bool starts = static_cast<unsigned char>(line[at]) > ' ' &&
                                (at == 0 || static_cast<unsigned char>(line[at - 1]) <= ' ');
            // The line itself is added to file.lines after this loop, so the size plus one is the
            // number of the current line. Adding it earlier would shift every place down by one.
            if (starts) places.push_back({static_cast<int>(file.lines.size()) + 1, static_cast<int>(at) + 1});
        }
        file.lines.push_back(line);
    }
    // A closing line feed adds no empty line to the list, so this flag alone tells whether the
    // last line was ended. An empty text counts as ended.
    file.lastLineEnded = file.text.empty() || file.text.back() == '\n';
    return file;
}

Place placeOfOffset(const std::string& text, size_t offset) {
    Place place{1, 1};
    for (size_t at = 0; at < offset && at < text.size(); ++at) {
        if (text[at] == '\n') place = {place.line + 1, 1};
        else ++place.column;
    }
    return place;
}

// A square's code stands on line y as its x-th number, if the file has it there.
bool fileHoldsSquare(const LevelText& file, int x, int y) {
    // Both x and y count from 1, the vectors from 0. The sizes are cast so that the comparison
    // stays signed.
    return y <= static_cast<int>(file.numbers.size()) && x <= static_cast<int>(file.numbers[y - 1].size());
}

// A square the file does not hold is placed at the start of line y, even if the file has no such
// line.
Place placeOfSquare(const LevelText& file, int x, int y) {
    return fileHoldsSquare(file, x, y) ? file.numbers[y - 1][x - 1] : Place{y, 1};
}

// The form is path:line:column: message, as compilers print it, which many editors can jump to.
void addProblem(std::vector<std::string>& report, const std::string& path, Place place, const std::string& what) {
    report.push_back(path + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + what);
}

void addSquareProblem(std::vector<std::string>& report, const LevelText& file, int x, int y, const std::string& what) {
    addProblem(report, file.path, placeOfSquare(file, x, y), squareName(x, y) + ": " + what);
}

// --- when the game's reader stops ---

std::string gameReport(int errorCode, uint32_t address) {
    char text[64];
    // The remainder keeps the code to three digits, so the text takes at most 53 characters and
    // its closing zero, which fits the buffer. The address is printed as its upper and lower 16
    // bits.
    std::snprintf(text, sizeof text, "the game stops with \"Runtime error %03d at %04X:%04X.\"", errorCode % 1000,
                  static_cast<unsigned>(address >> 16), static_cast<unsigned>(address & 0xFFFF));
    return text;
}

// The reader's address keeps the low 16 bits of the byte; the token is the first that starts there.
void reportBadNumber(std::vector<std::string>& report, const std::string& folder, const std::string& name,
                     uint32_t address) {
    const LevelText file = levelText(folder, name);
    // In a file longer than 65536 bytes several places share the same low 16 bits. For 0x0010 the
    // loop tries bytes 16, 65552, 131088 and so on, and stops at the first that is not blank or
    // once past the end.
    size_t offset = address & 0xFFFF;
    while (offset < file.text.size() && static_cast<unsigned char>(file.text[offset]) <= ' ') offset += 0x10000;
    // The token is cut at 32 bytes, so a long run without blanks cannot flood the report.
    size_t end = offset;
    while (end < file.text.size() && end - offset < 32 && static_cast<unsigned char>(file.text[end]) > ' ') ++end;
    // substr throws when its start lies beyond the text, which the search above can lead to; the
    // token is then empty.
    const std::string token = offset < file.text.size() ? file.text.substr(offset, end - offset) : "";
    addProblem(report, file.path, placeOfOffset(file.text, offset), "\"" + token + "\" is not a whole number");
}

// The upper half of the address chooses the file: 0 or 1 means the wall file, anything above it
// the piece file. The report gets the cause first and then the game's own message, whichever cause
// it was.
void reportReadError(LevelReading& reading, const std::string& folder, int errorCode, uint32_t address) {
    const std::string& name = (address >> 16) <= 1 ? wallFileName : pieceFileName;
    const std::string path = pathIn(folder, name);
    if (errorCode == errorInvalidNumber) reportBadNumber(reading.report, folder, name, address);
    else if (errorCode == errorFileNotFound) reading.report.push_back(path + ": no such file");
    else if (errorCode == errorPathNotFound && !std::filesystem::is_directory(folder)) {
        reading.report.push_back(folder + ": no such folder");
    } else if (errorCode == errorPathNotFound) reading.report.push_back(path + ": a link that loops");
    else if (errorCode == errorAccessDenied) {
        reading.report.push_back(path + ": cannot be opened: no permission, or not a regular file");
    } else reading.report.push_back(path + ": cannot be read");
    reading.report.push_back(gameReport(errorCode, address));
}

// --- the text of a file ---

void checkLayout(const LevelText& file, std::vector<std::string>& report) {
    const int lineCount = static_cast<int>(file.lines.size());
    // Lines past the map's height are left out of the number and line-ending checks; the last loop
    // looks at them separately.
    const int readLines = std::min(lineCount, mapHeight);
    for (int line = 1; line <= readLines; ++line) {
        const int count = static_cast<int>(file.numbers[line - 1].size());
        if (count < numbersPerLine) {
            addProblem(report, file.path, {line, 1},
                       std::to_string(count) + " numbers on the line, not 33: the game takes the rest from the next "
                       "line and reads the rows after it out of step");
        }
    }
    for (int line = 1; line <= readLines; ++line) {
        const std::string& text = file.lines[line - 1];
        // A line followed by another one was surely ended by a line feed; for the last line the
        // flag has to tell.
        const bool ended = line < lineCount || file.lastLineEnded;
        if (ended && !text.empty() && text.back() == '\r') continue;
        // The column is one past the line's last byte, where the ending should begin: 4 for the
        // line "1 2".
        addProblem(report, file.path, {line, static_cast<int>(text.size()) + 1},
                   "the line does not end with a carriage return and a line feed: the game reads on to the next "
                   "carriage return as if it were this line");
        // One report is enough here: a file saved with bare line feeds would otherwise repeat it
        // for every line.
        break;
    }
    if (lineCount < mapHeight) {
        addProblem(report, file.path, {lineCount + 1, 1},
                   "the file ends after " + std::to_string(lineCount) + " lines, not 23: the squares of the rows it "
                   "does not reach get code 0");
    }
    for (int line = mapHeight + 1; line <= lineCount; ++line) {
        // Blank lines after the map pass without a report. The first line with text on it is
        // reported, at its first token, and ends the search.
        if (!file.numbers[line - 1].empty()) {
            addProblem(report, file.path, file.numbers[line - 1][0], "text after the 23rd line, which the game never reads");
            break;
        }
    }
}

// --- the codes ---

bool isFurnitureCode(PieceCode code) { return code >= 3 && code <= 62; }

// Expects a code for which isFurnitureCode holds; the table then has exactly one match, such as
// the staircase for 22. The first kind is returned for other codes just so that there is something
// to refer to.
const Furniture& kindOfShare(PieceCode code) {
    for (const Furniture& kind : furniture) {
        for (const auto& row : kind.codes) {
            for (const PieceCode share : row) {
                if (share == code) return kind;
            }
        }
    }
    return furniture.front();
}

// Rows are parted by a slash, so the staircase reads "21 22 / 23 24".
std::string arrangement(const Furniture& kind) {
    std::string text;
    for (const auto& row : kind.codes) {
        if (!text.empty()) text += " / ";
        for (size_t i = 0; i < row.size(); ++i) text += (i == 0 ? "" : " ") + std::to_string(row[i]);
    }
    return text;
}

// Pictures are chosen by the low 16 bits of a code, the rules of play by its whole value.
std::string pictureProblem(const char* layer, int32_t code, bool hasPicture, bool hasMeaning) {
    // Code 65537 has the low 16 bits 1, so it is drawn as 1 while the rules see 65537. Callers
    // therefore judge hasPicture by the cut value and hasMeaning by the whole one; a code with a
    // meaning gives an empty string, which stands for no problem.
    const int drawnAs = static_cast<uint16_t>(code);
    if (hasMeaning) return "";
    const std::string what = std::string(layer) + " code " + std::to_string(code);
    if (hasPicture) return what + " is drawn as " + std::to_string(drawnAs) + " but is no code of the game's";
    return what + " has no picture: the square shows nothing there";
}

void checkWallCodes(const GameState& level, const LevelText& walls, std::vector<std::string>& report) {
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            // A square missing from the file comes from a short line or an early end, which
            // checkLayout has already reported, so its code is not reported again.
            if (!fileHoldsSquare(walls, x, y)) continue;
            const WallCode code = level.WallMap[x][y];
            const int drawnAs = static_cast<uint16_t>(code);
            const std::string problem = pictureProblem("wall", code, drawnAs >= 1 && drawnAs <= 11, code >= 1 && code <= 11);
            if (!problem.empty()) addSquareProblem(report, walls, x, y, problem);
            // Open hall floor outside column 30 is drawn over the east side of the square to its west.
            const WallCode west = x > 1 ? level.WallMap[x - 1][y] : 0;
            // The problem is filed under the floor square, not the one whose side is hidden: a 5
            // at (12, 4) beside an 8 at (11, 4) is reported at (12, 4) as blanking an east door.
            if (code == 5 && x != 30 && (west == 2 || west == 4 || west == 8)) {
                addSquareProblem(report, walls, x, y,
                                 "hall floor (5) blanks the east " + std::string(west == 8 ? "door" : "wall") +
                                     " of the square to its west");
            }
        }
    }
}

void checkPieceCodes(const GameState& level, const LevelText& pieces, std::vector<std::string>& report) {
    // Marks the squares covered by complete items before any code is judged. A staircase lacking
    // its 24 is no item, so its 21, 22 and 23 stay unmarked and give three reports.
    Layer<bool> inWholeItem{};
    for (const PlacedItem& item : placedFurniture(level)) {
        for (size_t row = 0; row < item.kind->codes.size(); ++row) {
            for (size_t col = 0; col < item.kind->codes[row].size(); ++col) {
                inWholeItem[item.x + static_cast<int>(col)][item.y + static_cast<int>(row)] = true;
            }
        }
    }
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            if (!fileHoldsSquare(pieces, x, y)) continue;
            const PieceCode code = level.PieceMap[x][y];
            const int drawnAs = static_cast<uint16_t>(code);
            std::string problem;
            // The order of the cases matters: the hero's code has a picture but is left out of
            // hasMeaning below, so without this case it would get the message for unknown codes.
            if (code == heroPiece) {
                problem = "piece code 2 is the hero's own: a monster beside it fights as if he stood there";
            } else if (isFurnitureCode(code) && !inWholeItem[x][y]) {
                const Furniture& kind = kindOfShare(code);
                problem = "piece code " + std::to_string(code) + " is a share of a " + kind.name + " (" +
                          arrangement(kind) + ") but the rest of it is not in place around it";
            } else {
                // Code 65539 is drawn as 3 and so has a picture, but it is no furniture code and
                // no meaning is found for it; it is reported as drawn as 3.
                const bool hasPicture = drawnAs >= 1 && (drawnAs <= 62 || drawnAs == monsterPiece);
                const bool hasMeaning = code == emptyFloor || isFurnitureCode(code) || code == monsterPiece;
                problem = pictureProblem("piece", code, hasPicture, hasMeaning);
                if (!problem.empty() && !hasPicture) problem += ", and it blocks every step";
            }
            if (!problem.empty()) addSquareProblem(report, pieces, x, y, problem);
        }
    }
}

// --- the hero's start, his bounds, and what he can reach and see ---

// The square whose wall code holds the side a step crosses.
std::pair<int, int> sideOwner(int x, int y, Step step) {
    // A square's wall code holds its own east and north sides. A step west from (5, 3) therefore
    // crosses the east side of (4, 3), and a step south the north side of (5, 4); steps east and
    // north cross sides of the square itself.
    if (step.dx < 0) return {x - 1, y};
    if (step.dy > 0) return {x, y + 1};
    return {x, y};
}

const char* directionName(Step step) {
    return step.dx < 0 ? "west" : step.dx > 0 ? "east" : step.dy < 0 ? "north" : "south";
}

// Unlike the code checks, this one does not skip a square missing from the file; the report then
// points at the start of its line.
void checkStart(const GameState& level, const LevelText& pieces, std::vector<std::string>& report) {
    const PieceCode code = level.PieceMap[heroStartX][heroStartY];
    if (code == emptyFloor) return;
    addSquareProblem(report, pieces, heroStartX, heroStartY,
                     "the hero's start holds piece code " + std::to_string(code) +
                         ", not empty floor (1): it vanishes when he arrives");
}

// A step out of his bounds onto open floor that no wall closes: only the bounds hold him there.
void checkBounds(const GameState& level, const Layer<int>& walk, const LevelText& walls,
                 std::vector<std::string>& report) {
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            // A negative entry marks a square the walk from the start did not reach.
            if (walk[x][y] < 0) continue;
            for (const Step step : steps) {
                const int nx = x + step.dx, ny = y + step.dy;
                if (inHeroBounds(nx, ny) || level.PieceMap[nx][ny] != emptyFloor) continue;
                if (!sideOpenForMove(level, x, y, step)) continue;
                // The report names the square that holds the open side, where a wall code has to
                // change, and adds the square he would step from.
                const auto [sx, sy] = sideOwner(x, y, step);
                addSquareProblem(report, walls, sx, sy,
                                 std::string("no wall on this square's ") + (step.dx != 0 ? "east" : "north") +
                                     " side: only the hero's bounds stop him walking " + directionName(step) +
                                     " from " + squareName(x, y));
            }
        }
    }
}

// Joins the views from all squares the walk reaches. Each view copies the whole game state, so
// checkLevel calls this once and hands the result to both checks that need it.
Layer<bool> seenFromAnywhere(const GameState& level, const Layer<int>& walk) {
    Layer<bool> everSeen{};
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            if (walk[x][y] < 0) continue;
            const Layer<bool> seen = seenFrom(level, x, y);
            for (int sx = 1; sx <= mapWidth; ++sx) {
                for (int sy = 1; sy <= mapHeight; ++sy) everSeen[sx][sy] = everSeen[sx][sy] || seen[sx][sy];
            }
        }
    }
    return everSeen;
}

void checkFurnitureInReach(const GameState& level, const Layer<int>& walk, const Layer<bool>& everSeen,
                           const LevelText& pieces, std::vector<std::string>& report) {
    for (const PlacedItem& item : placedFurniture(level)) {
        bool reachable = false;
        for (size_t row = 0; row < item.kind->codes.size(); ++row) {
            for (size_t col = 0; col < item.kind->codes[row].size(); ++col) {
                const int x = item.x + static_cast<int>(col), y = item.y + static_cast<int>(row);
                // One share he can walk up to makes the whole item reachable, while being seen is
                // judged for every share. A large item can thus give several reports of unseen
                // shares but at most one of being out of reach, at its north-west square.
                reachable = reachable || nextToWalkable(level, walk, x, y);
                if (!everSeen[x][y]) {
                    addSquareProblem(report, pieces, x, y,
                                     std::string("the hero never sees this share of a ") + item.kind->name);
                }
            }
        }
        if (!reachable) {
            addSquareProblem(report, pieces, item.x, item.y,
                             std::string("the hero can never walk up to this ") + item.kind->name);
        }
    }
}

void checkMonstersAndDoors(const GameState& level, const Layer<int>& walk, const Layer<bool>& everSeen,
                           const LevelText& walls, const LevelText& pieces, std::vector<std::string>& report) {
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            if (level.PieceMap[x][y] == monsterPiece) {
                if (!nextToWalkable(level, walk, x, y)) {
                    addSquareProblem(report, pieces, x, y, "the hero can never walk up to this monster");
                }
                if (!everSeen[x][y]) addSquareProblem(report, pieces, x, y, "the hero never sees this monster, so it never moves");
            }
            const WallCode wall = level.WallMap[x][y];
            // Code 8 is a door on the east side, between x and x + 1; code 9 one on the north
            // side, between y and y - 1. A door passes when the squares on both sides of it are
            // walkable.
            const bool eastDoorShut = wall == 8 && !(walkable(walk, x, y) && walkable(walk, x + 1, y));
            const bool northDoorShut = wall == 9 && !(walkable(walk, x, y) && walkable(walk, x, y - 1));
            if (eastDoorShut || northDoorShut) {
                addSquareProblem(report, walls, x, y,
                                 std::string("the hero can never walk through this ") + (wall == 8 ? "east" : "north") +
                                     " door");
            }
        }
    }
}

// Used when the report is empty; the result is the report's one line.
std::string summary(const GameState& level, const Layer<int>& walk) {
    int monsters = 0, reachable = 0;
    for (int x = 1; x <= mapWidth; ++x) {
        for (int y = 1; y <= mapHeight; ++y) {
            monsters += level.PieceMap[x][y] == monsterPiece ? 1 : 0;
            reachable += walk[x][y] >= 0 ? 1 : 0;
        }
    }
    return "ok: " + std::to_string(monsters) + " monsters, " + std::to_string(placedFurniture(level).size()) +
           " items, " + std::to_string(reachable) + " reachable squares";
}

}  // namespace

const std::vector<Furniture>& furnitureKinds() { return furniture; }

// Tries every kind with its north-west share on every square, row by row from the north. As no
// code stands twice in the table, at most one kind can match at a square, and two items cannot
// share one.
std::vector<PlacedItem> placedFurniture(const GameState& level) {
    auto startsAt = [&](const Furniture& kind, int x, int y) {
        for (size_t row = 0; row < kind.codes.size(); ++row) {
            for (size_t col = 0; col < kind.codes[row].size(); ++col) {
                const int sx = x + static_cast<int>(col), sy = y + static_cast<int>(row);
                // The map test comes first, so that an item hanging over the edge is refused
                // before its square is looked up. The staircase at (5, 3) needs 21 at (5, 3), 22
                // at (6, 3), 23 at (5, 4) and 24 at (6, 4).
                if (!onMap(sx, sy) || level.PieceMap[sx][sy] != kind.codes[row][col]) return false;
            }
        }
        return true;
    };
    std::vector<PlacedItem> placed;
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) {
            for (const Furniture& kind : furniture) {
                // The pointer leads into the table, which lives as long as the program. The loop
                // variable has to stay a reference: the address of a copy would dangle.
                if (startsAt(kind, x, y)) placed.push_back({&kind, x, y});
            }
        }
    }
    return placed;
}

// The scripted console stands the folder in for the game's own level folder.
LevelReading readLevelFolder(const std::string& folder) {
    Script script;
    script.levelFolder = folder;
    useScript(script);
    startConsole();
    LevelReading reading;
    // A run-time error in the loader comes back as a stop instead of ending this program. The
    // level may then be only partly filled, so callers must look at errorCode before using it; 0
    // means it was read to the end.
    if (const std::optional<ProgramStop> stop = untilStopped([&reading] { loadLevel(reading.level); })) {
        reading.errorCode = stop->exitCode;
        reportReadError(reading, folder, stop->exitCode, openFileAddress());
    }
    return reading;
}

Layer<bool> seenFrom(const GameState& level, int x, int y) {
    // Works on a copy, so the caller's level keeps its hero and its revealed squares.
    GameState look = level;
    // Without this, squares already revealed in the level would count as seen from here.
    for (auto& column : look.RevealMap) column.fill("no");
    look.heroX = static_cast<int16_t>(x);
    look.heroY = static_cast<int16_t>(y);
    revealAround(look);
    Layer<bool> seen{};
    for (int sx = 1; sx <= mapWidth; ++sx) {
        for (int sy = 1; sy <= mapHeight; ++sy) seen[sx][sy] = look.RevealMap[sx][sy] == "yes";
    }
    return seen;
}

LevelCheck checkLevel(const std::string& folder) {
    const LevelReading reading = readLevelFolder(folder);
    // A failed read ends the check with the game's error code, and no closing count is added to
    // its report.
    if (reading.errorCode != 0) return {reading.errorCode, reading.report};
    const GameState& level = reading.level;
    // The game state holds codes but not where they stood, so both files are read again for their
    // places.
    const LevelText walls = levelText(folder, wallFileName);
    const LevelText pieces = levelText(folder, pieceFileName);
    LevelCheck check;
    checkLayout(walls, check.report);
    checkLayout(pieces, check.report);
    checkWallCodes(level, walls, check.report);
    checkPieceCodes(level, pieces, check.report);
    checkStart(level, pieces, check.report);
    const Layer<int> walk = walkFromStart(level);
    checkBounds(level, walk, walls, check.report);
    const Layer<bool> everSeen = seenFromAnywhere(level, walk);
    checkFurnitureInReach(level, walk, everSeen, pieces, check.report);
    checkMonstersAndDoors(level, walk, everSeen, walls, pieces, check.report);
    if (check.report.empty()) {
        check.report.push_back(summary(level, walk));
        return check;
    }
    // Counted before the closing line is added, which would otherwise count itself.
    const size_t problems = check.report.size();
    check.report.push_back(std::to_string(problems) + (problems == 1 ? " problem" : " problems"));
    check.exitCode = 1;
    return check;
}
