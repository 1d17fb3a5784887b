// The renderer benchmark. The frames of real play (the title fading in, idle ticks, a monster
// stepping in view, the hero walking, a fight told in text) are recorded from the game itself on
// the scripted console, then sent through our frame builder and through ncurses writing to a file.
// Each sequence reports the bytes per frame of both, their ratio and the time our builder takes per
// frame; a whole tick, the game's drawing and its frame together, is timed as well. The typical
// game (ten daily games of three minutes, of fixed past days) is measured against the floor too:
// the bytes of the changed cells' glyphs alone, with and without the terminal repeating glyphs.
//
//     renderer_bench [--benchmark_filter=...]
#define NCURSES_WIDECHAR 1

#include <benchmark/benchmark.h>
#include <curses.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dungeon/game_state.h"
#include "dungeon/generator.h"
#include "shell/console/cp437.h"
#include "shell/console/screen_grid.h"
#include "platforms/headless/scripted_device.h"
#include "escape_codes/frame_builder.h"
#include "shell/program.h"

namespace {

constexpr int tickMs = 250;

// --- the level the frames are played on ---

using Codes = Layer<int32_t>;

Codes filled(int32_t code) {
    Codes layer{};
    for (auto& column : layer) column.fill(code);
    return layer;
}

// A room of 14 x 9 squares around the hero's start (11, 15): walls on all four sides, a door in the
// north and the east wall, and walls drawn inside it that close nothing, so every kind of floor
// picture scrolls through the view as the hero walks.
Codes roomWalls() {
    Codes walls = filled(1);
    for (int x = 5; x <= 18; ++x) walls[x][11] = walls[x][20] = 3;
    for (int y = 11; y <= 19; ++y) walls[4][y] = walls[18][y] = 2;
    walls[18][11] = 4;
    walls[11][11] = 9;
    walls[18][15] = 8;
    walls[9][13] = 6;
    walls[13][18] = 7;
    walls[15][14] = 10;
    walls[8][17] = 11;
    return walls;
}

// Furniture of one, two, four and six squares, off the hero's walk; monsters only where asked.
Codes roomPieces(bool withMonsters) {
    Codes pieces = filled(1);
    pieces[8][14] = 21, pieces[9][14] = 22, pieces[8][15] = 23, pieces[9][15] = 24;
    pieces[15][16] = 25, pieces[16][16] = 26, pieces[17][16] = 27;
    pieces[15][17] = 28, pieces[16][17] = 29, pieces[17][17] = 30;
    pieces[12][13] = 37, pieces[12][14] = 38;
    pieces[7][18] = 42;
    if (withMonsters) pieces[14][13] = pieces[14][17] = pieces[8][13] = monsterPiece;
    return pieces;
}

// The shipped layout: per row the 32 codes and one ignored number, ended by CR LF.
std::string levelText(const Codes& layer) {
    std::string text;
    for (int y = 1; y <= mapHeight; ++y) {
        for (int x = 1; x <= mapWidth; ++x) text += std::to_string(layer[x][y]) + " ";
        text += "0\r\n";
    }
    return text;
}

std::string writeLevel(const std::string& name, bool withMonsters) {
    const auto folder = std::filesystem::temp_directory_path() / ("vaultrun-bench-" + std::to_string(getpid())) / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "walls1.dat", std::ios::binary) << levelText(roomWalls());
    std::ofstream(folder / "pieces1.dat", std::ios::binary) << levelText(roomPieces(withMonsters));
    return folder.string();
}

// --- the game's frames ---

using Frames = std::vector<ScreenGrid>;

// The opening screens take any key, any key and N at once; the play keys come at their times.
Script playScript(const std::string& levelFolder, const std::vector<ScriptedKey>& playKeys) {
    Script script;
    script.levelFolder = levelFolder;
    script.keepFrames = true;
    script.seed = 7;
    script.keys = {key(' '), key(' '), key('n')};
    script.keys.insert(script.keys.end(), playKeys.begin(), playKeys.end());
    return script;
}

// Every frame the game flushed, after the blank screen the terminal shows when it starts.
Frames recordedFrames(Script script) {
    useScript(std::move(script));
    runProgram();
    Frames frames{ScreenGrid{}};
    frames.insert(frames.end(), shownFrames().begin(), shownFrames().end());
    return frames;
}

bool showsText(const ScreenGrid& grid, int row, std::string_view text) {
    return screenRowText(grid, row).find(text) != std::string::npos;
}

bool isPlayScreen(const ScreenGrid& grid) { return showsText(grid, 1, "Hit Pts:"); }

// A flush that changed nothing adds nothing to a sequence of changes.
Frames withoutRepeats(const Frames& frames) {
    Frames changes;
    for (const ScreenGrid& grid : frames)
        if (changes.empty() || grid.cells != changes.back().cells) changes.push_back(grid);
    return changes;
}

// The hero stands still until the clock reads fromMs, then walks a loop through the room.
std::vector<ScriptedKey> walkKeys(int64_t fromMs, int64_t everyMs) {
    std::vector<ScriptedKey> keys;
    int64_t at = fromMs;
    for (const char step : std::string("666224444888862") + "q") {
        keys.push_back(key(static_cast<uint8_t>(step), at));
        at += everyMs;
    }
    return keys;
}

struct Sequence {
    std::string name;
    Frames frames;  // the first is already on the terminal
};

// The title: from the blank screen to the instructions prompt, every step of the fade.
Sequence titleFade(const Frames& walk) {
    Sequence title{"title_fade", {}};
    for (const ScreenGrid& grid : walk) {
        title.frames.push_back(grid);
        if (showsText(grid, 1, "Do you need instructions?")) break;
    }
    return title;
}

// Idle ticks: every flush from the first play screen to the first move.
Sequence idleTicks(const Frames& walk) {
    Sequence idle{"idle_tick", {}};
    for (const ScreenGrid& grid : walk) {
        if (!isPlayScreen(grid)) continue;
        if (!idle.frames.empty() && grid.cells != idle.frames.front().cells) break;
        idle.frames.push_back(grid);
    }
    return idle;
}

// Each move shifts the view by a square (nine columns or four rows) and redraws the frame.
Sequence heroMoves(const Frames& walk) {
    Frames play;
    for (const ScreenGrid& grid : walk)
        if (isPlayScreen(grid)) play.push_back(grid);
    return {"hero_move", withoutRepeats(play)};
}

// The monsters close in: every change on the play screen until the first fight.
Sequence monsterSteps(const Frames& hunt) {
    Frames play;
    for (const ScreenGrid& grid : hunt) {
        if (!play.empty() && !isPlayScreen(grid)) break;
        if (isPlayScreen(grid)) play.push_back(grid);
    }
    return {"monster_step", withoutRepeats(play)};
}

// The first fight: from the play screen it interrupts, through the narration, back to the play screen.
Sequence fightScreens(const Frames& hunt) {
    Frames fight;
    for (size_t i = 1; i < hunt.size(); ++i) {
        if (fight.empty() && isPlayScreen(hunt[i - 1]) && !isPlayScreen(hunt[i])) fight.push_back(hunt[i - 1]);
        if (fight.empty()) continue;
        fight.push_back(hunt[i]);
        if (isPlayScreen(hunt[i])) break;
    }
    return {"fight_narration", withoutRepeats(fight)};
}

std::vector<Sequence> gameSequences() {
    const Frames walk = recordedFrames(playScript(writeLevel("walk", false), walkKeys(12000, 1000)));
    const Frames hunt = recordedFrames(playScript(writeLevel("hunt", true), {key('q', 60000)}));
    return {titleFade(walk), idleTicks(walk), monsterSteps(hunt), heroMoves(walk), fightScreens(hunt)};
}

// --- our frame builder ---

// The bytes of each frame after the first, which the terminal shows already (painted whole).
std::vector<size_t> ourBytesPerFrame(const Frames& frames, const FrameStyle& style) {
    TerminalPen pen;
    frameBytes(frames.front().cells, frames.front().cells, true, style, pen);
    std::vector<size_t> sizes;
    for (size_t i = 1; i < frames.size(); ++i)
        sizes.push_back(frameBytes(frames[i].cells, frames[i - 1].cells, false, style, pen).size());
    return sizes;
}

// --- ncurses ---

// The game's colours among the terminal's sixteen: the terminal numbers red and blue the other way round.
constexpr std::array<short, 16> terminalColourOf = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

size_t fileSize(FILE* file) {
    std::fflush(file);
    struct stat status {};
    fstat(fileno(file), &status);
    return static_cast<size_t>(status.st_size);
}

// Every cell goes in the pair of its colour on black; a blank, whose colour never shows, in light
// grey (ncurses sends fewer bytes so than with blanks in their own colours or in the default pair).
void putFrame(const ScreenGrid& grid) {
    for (int row = 0; row < screenRows; ++row) {
        std::array<cchar_t, screenColumns> line{};
        for (int column = 0; column < screenColumns; ++column) {
            const Cell cell = grid.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
            const wchar_t glyph[2] = {static_cast<wchar_t>(unicodeOfCp437(cell.code)), 0};
            const short pair = static_cast<short>((glyph[0] == L' ' ? 7 : cell.colour) + 1);
            setcchar(&line[static_cast<size_t>(column)], glyph, A_NORMAL, pair, nullptr);
        }
        mvadd_wchnstr(row, 0, line.data(), screenColumns);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

// ncurses told the terminal is an 80 x 25 xterm-256color (colour erase, insert and delete,
// scrolling regions, repeat), writing to a file, with the cursor hidden and left where it falls.
// The bytes of its start-up and of the first frame are not counted.
std::vector<size_t> ncursesBytesPerFrame(const Frames& frames) {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    SCREEN* screen = newterm("xterm-256color", out, in);
    start_color();
    for (short colour = 0; colour < 16; ++colour)
        init_pair(static_cast<short>(colour + 1), terminalColourOf[static_cast<size_t>(colour)], COLOR_BLACK);
    curs_set(0);
    leaveok(stdscr, TRUE);
    typeahead(-1);  // every update goes out whole, whatever the input file holds
    putFrame(frames.front());
    std::vector<size_t> sizes;
    size_t before = fileSize(out);
    for (size_t i = 1; i < frames.size(); ++i) {
        putFrame(frames[i]);
        const size_t after = fileSize(out);
        sizes.push_back(after - before);
        before = after;
    }
    endwin();
    delscreen(screen);
    std::fclose(in);
    std::fclose(out);
    return sizes;
}

// --- the typical game ---

// A daily game of three minutes: the opening screens, then a move at a random moment every 0.25 to
// 1.75 s by dice of its own, then the quit, with Enter before it for a fight that waits for it.
Script dailyGame(int day, uint32_t movesSeed) {
    const uint32_t seed = dailySeed(2026, 2, day);
    GeneratedLevel level;
    std::string problem;
    if (!generateLevel(seed, level, problem)) std::fprintf(stderr, "renderer_bench: %s\n", problem.c_str()), std::exit(1);
    const auto folder = std::filesystem::temp_directory_path() / ("vaultrun-bench-" + std::to_string(getpid())) /
                        ("day-" + std::to_string(day));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "walls1.dat", std::ios::binary) << level.walls;
    std::ofstream(folder / "pieces1.dat", std::ios::binary) << level.pieces;
    std::mt19937 dice(movesSeed);
    std::vector<ScriptedKey> keys;
    int64_t at = 2000;
    while (at < 180'000) {
        at += 250 + static_cast<int64_t>(dice() % 1500);
        keys.push_back(key(static_cast<uint8_t>("4682"[dice() % 4]), at));
    }
    for (const uint8_t code : {uint8_t{13}, uint8_t{'q'}, uint8_t{13}, uint8_t{'q'}}) keys.push_back(key(code, at += 5000));
    Script script = playScript(folder.string(), keys);
    script.seed = seed;
    return script;
}

// The ten games of 1 to 10 February 2026, each game's flushes after the blank screen.
std::vector<Frames> typicalGames() {
    std::vector<Frames> games;
    for (int day = 1; day <= 10; ++day) games.push_back(recordedFrames(dailyGame(day, static_cast<uint32_t>(day) * 7919u)));
    return games;
}

bool isBlankCode(uint8_t code) { return code == ' ' || code == 0; }

// The least a frame can take: the glyph of each cell that looks different, once.
size_t floorBytes(const ScreenGrid& now, const ScreenGrid& before) {
    size_t bytes = 0;
    for (size_t row = 0; row < now.cells.size(); ++row)
        for (size_t column = 0; column < now.cells[row].size(); ++column) {
            const Cell a = now.cells[row][column], b = before.cells[row][column];
            if (a == b || (isBlankCode(a.code) && isBlankCode(b.code))) continue;
            std::string glyph;
            appendUtf8OfCp437(glyph, a.code);
            bytes += glyph.size();
        }
    return bytes;
}

// Our bytes, ncurses' (in the sixteen colours) and the floor's, a changed frame, over the games.
void typicalGame(benchmark::State& state, const std::vector<Frames>& games, const FrameStyle& style) {
    for (auto _ : state) {
        for (const Frames& frames : games) {
            TerminalPen pen;
            frameBytes(frames.front().cells, frames.front().cells, true, style, pen);
            for (size_t i = 1; i < frames.size(); ++i) {
                std::string bytes = frameBytes(frames[i].cells, frames[i - 1].cells, false, style, pen);
                benchmark::DoNotOptimize(bytes);
            }
        }
    }
    size_t flushes = 0, changed = 0, ours = 0, theirs = 0, least = 0;
    for (const Frames& frames : games) {
        const std::vector<size_t> our = ourBytesPerFrame(frames, style), their = ncursesBytesPerFrame(frames);
        for (size_t i = 1; i < frames.size(); ++i) {
            ++flushes;
            const size_t floor = floorBytes(frames[i], frames[i - 1]);
            if (floor == 0) continue;
            ++changed;
            ours += our[i - 1];
            theirs += their[i - 1];
            least += floor;
        }
    }
    const auto perChanged = [changed](size_t total) { return static_cast<double>(total) / static_cast<double>(changed); };
    state.counters["flushes"] = static_cast<double>(flushes);
    state.counters["changed"] = static_cast<double>(changed);
    state.counters["our_B/frame"] = perChanged(ours);
    state.counters["ncurses_B/frame"] = perChanged(theirs);
    state.counters["floor_B/frame"] = perChanged(least);
    state.counters["x_floor"] = static_cast<double>(ours) / static_cast<double>(least);
    state.counters["x_ncurses"] = static_cast<double>(ours) / static_cast<double>(theirs);
}

void registerTypicalGame() {
    const std::vector<Frames> games = typicalGames();
    const struct {
        const char* name;
        Repeats repeats;
    } terminals[] = {{"typical_game/repeats_all", Repeats::all},
                     {"typical_game/repeats_ascii", Repeats::ascii},
                     {"typical_game/repeats_none", Repeats::none}};
    for (const auto& terminal : terminals) {
        FrameStyle style;
        style.repeats = terminal.repeats;
        benchmark::RegisterBenchmark(terminal.name, [games, style](benchmark::State& state) { typicalGame(state, games, style); })
            ->Unit(benchmark::kMillisecond);
    }
}

// --- the benchmarks ---

double perFrame(const std::vector<size_t>& sizes) {
    size_t total = 0;
    for (const size_t size : sizes) total += size;
    return sizes.empty() ? 0.0 : static_cast<double>(total) / static_cast<double>(sizes.size());
}

// Times our builder over the sequence and reports its bytes and, given the sixteen colours that
// ncurses is given too, ncurses' bytes and the ratio between them.
void replay(benchmark::State& state, const Sequence& sequence, const FrameStyle& style) {
    const Frames& frames = sequence.frames;
    TerminalPen penAfterFirst;
    frameBytes(frames.front().cells, frames.front().cells, true, style, penAfterFirst);
    for (auto _ : state) {
        TerminalPen pen = penAfterFirst;
        for (size_t i = 1; i < frames.size(); ++i) {
            std::string bytes = frameBytes(frames[i].cells, frames[i - 1].cells, false, style, pen);
            benchmark::DoNotOptimize(bytes);
        }
    }
    const auto changes = static_cast<double>(frames.size() - 1);
    const double ours = perFrame(ourBytesPerFrame(frames, style));
    state.counters["frames"] = changes;
    state.counters["our_B/frame"] = ours;
    state.counters["time/frame"] =
        benchmark::Counter(changes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (style.colours != ColourMode::sixteen) return;
    const double theirs = perFrame(ncursesBytesPerFrame(frames));
    state.counters["ncurses_B/frame"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
}

// A whole tick as the terminal device runs it: the game draws on the console grid, then the frame
// is built and written (to /dev/null here). The game's opening screens are timed along with it.
void wholeTicks(benchmark::State& state, const std::function<Script()>& script, int ticks) {
    const int devNull = open("/dev/null", O_WRONLY);
    const FrameStyle style;
    for (auto _ : state) {
        useScript(script());
        runProgram();
        const std::vector<ScreenGrid>& frames = shownFrames();
        ScreenCells shown{};
        TerminalPen pen;
        bool everything = true;
        for (const ScreenGrid& grid : frames) {
            const std::string bytes = frameBytes(grid.cells, shown, everything, style, pen);
            if (!bytes.empty() && write(devNull, bytes.data(), bytes.size()) < 0) state.SkipWithError("write failed");
            shown = grid.cells;
            everything = false;
        }
    }
    close(devNull);
    state.counters["time/tick"] =
        benchmark::Counter(ticks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Ten minutes of standing still in the room with nothing moving, and as long walking a square at
// every tick (each tick then a whole turn: the screen cleared and redrawn, the reveal pass, a move).
void registerWholeTicks() {
    constexpr int ticks = 2400;
    constexpr int64_t playFromMs = 4000;
    const std::string room = writeLevel("ticks", false);
    benchmark::RegisterBenchmark("whole_tick/idle", [room](benchmark::State& state) {
        wholeTicks(state, [room] { return playScript(room, {key('q', playFromMs + ticks * tickMs)}); }, ticks);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("whole_tick/walking", [room](benchmark::State& state) {
        wholeTicks(state, [room] {
            std::vector<ScriptedKey> keys;
            for (int i = 0; i < ticks; ++i) keys.push_back(key(i % 2 == 0 ? '6' : '4', playFromMs + i * tickMs));
            keys.push_back(key('q', playFromMs + ticks * tickMs));
            Script script = playScript(room, keys);
            return script;
        }, ticks);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    benchmark::Initialize(&argc, argv);
    for (const Sequence& sequence : gameSequences()) {
        benchmark::RegisterBenchmark(("frames/" + sequence.name).c_str(), [sequence](benchmark::State& state) {
            replay(state, sequence, FrameStyle{});
        });
        benchmark::RegisterBenchmark(("frames_256/" + sequence.name).c_str(), [sequence](benchmark::State& state) {
            replay(state, sequence, FrameStyle{ColourMode::palette256, false});
        });
        benchmark::RegisterBenchmark(("frames_truecolour/" + sequence.name).c_str(), [sequence](benchmark::State& state) {
            replay(state, sequence, FrameStyle{ColourMode::trueColour, false});
        });
    }
    registerWholeTicks();
    registerTypicalGame();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("vaultrun-bench-" + std::to_string(getpid())));
    return 0;
}
