// The command line: the answers to --help, --version, --dungeons and --board-header, a game
// played (of a dungeon chosen or made from a seed, and recorded), a recording played back, and the
// refusal of anything else.
#include "shell/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon/generator.h"
#include "shell/console/plain_text.h"
#include "shell/console/board_keys.h"
#include "shell/console/console.h"
#include "shell/console/day.h"
#include "shell/console/dungeons.h"
#include "shell/console/level_files.h"
#include "shell/console/outside_text.h"
#include "shell/console/recording.h"
#include "shell/daily_listing.h"
#include "shell/dungeon_list.h"
#include "shell/kept_games.h"
#ifndef VAULTRUN_WINDOWS_CONSOLE
#include "shell/live_games.h"
#endif
#include "shell/program.h"

namespace {

// The settings the game's device reads, and where it finds its levels. The Windows build names its
// console's own and the release zip's folders; the terminal's are the escape delay and the
// colours, and the folders of an install and of the Debian package.
#ifdef VAULTRUN_WINDOWS_CONSOLE
#define VAULTRUN_DEVICE_SETTINGS \
    "  VAULTRUN_CONSOLE    cells or escapes: how the console is drawn (else found out)\n"
#define VAULTRUN_LIVE_USAGE ""
#define VAULTRUN_LIVE_OPTIONS ""
#define VAULTRUN_LEVEL_FOLDERS \
    "Levels: from --levels or --dungeon when given, else from %VAULTRUN_LEVELS% when\n" \
    "it is set; otherwise from ..\\share\\vaultrun seen from the folder of\n" \
    "vaultrun.exe (as the release zip lays them out); the other dungeons are in its\n" \
    "dungeons\\ folder. vaultrun-level.exe checks a level, draws its map and weighs\n" \
    "its odds. See README.txt.\n"
#else
#define VAULTRUN_LEVEL_FOLDERS \
    "Levels: from --levels or --dungeon when given, else from $VAULTRUN_LEVELS when\n" \
    "it is set; otherwise from ../share/vaultrun seen from the program's folder, or\n" \
    "else ../share/games/vaultrun (so from /usr/share/games/vaultrun for\n" \
    "/usr/games/vaultrun); the other dungeons are in its dungeons/ folder.\n" \
    "vaultrun-level checks a level, draws its map and weighs its odds. See\n" \
    "vaultrun(6) and vaultrun-level(6).\n"
#define VAULTRUN_DEVICE_SETTINGS \
    "  ESCDELAY            milliseconds telling a lone Escape from an arrow key (25)\n" \
    "  COLORTERM           truecolor or 24bit: send the exact colours\n" \
    "  VAULTRUN_COLOURS    16, 256 or truecolor: the terminal's sixteen, the nearest\n" \
    "                      of its 256-colour palette or the exact ones\n" \
    "\n" \
    "Colours: the game asks the terminal whether it keeps a 24-bit colour or one of\n" \
    "the 256-colour palette, and sends the exact colours or the palette's nearest\n" \
    "where it does; where it answers nothing, a TERM naming 256 colours gives the\n" \
    "palette's; otherwise the terminal's own sixteen. Inside GNU screen only its\n" \
    "TERM tells. VAULTRUN_COLOURS chooses instead.\n"
#define VAULTRUN_LIVE_USAGE \
    "       vaultrun --board URL --name NAME [--dungeon NAME | --levels DIR |\n" \
    "                --seed N | --daily] [--record FILE]\n" \
    "       vaultrun --watch URL [--id ID]\n"
#define VAULTRUN_LIVE_OPTIONS \
    "  --board URL --name NAME\n" \
    "                      play live on the board at URL under NAME, with the key\n" \
    "                      --board-header keeps for it: others can watch the game\n" \
    "                      as it is played; a daily game is ranked at its end\n" \
    "  --watch URL         the games being played live on the board at URL: a\n" \
    "                      letter watches one; q or Escape leaves\n" \
    "  --watch URL --id ID watch that game, from its start to the present, then\n" \
    "                      each key as it is played\n"
#endif

constexpr std::string_view usage =
    "Usage: vaultrun [--help | --version]\n"
    "       vaultrun [--dungeon NAME | --levels DIR | --seed N | --daily]\n"
    "                [--record FILE]\n"
    "       vaultrun --replay FILE [--speed N]\n"
    "       vaultrun --dungeons\n"
    "       vaultrun --scores [--dungeon NAME | --seed N | --daily]\n"
    "       vaultrun --board-header URL\n"
    VAULTRUN_LIVE_USAGE
    "       vaultrun --board-key URL [-]\n"
    "\n"
    "Vault Run is a real-time dungeon game for an 80 x 25 colour text screen.\n"
    "One hero explores a dungeon of 32 by 23 squares; the monsters he has seen\n"
    "close in as time passes, and every fight is rolled with dice. Without an\n"
    "argument the game starts in this terminal (80 columns by 25 rows at least).\n"
    "\n"
    "Keys:\n"
    "  4, left arrow, K    walk west\n"
    "  6, right arrow, M   walk east\n"
    "  8, up arrow, H      walk north\n"
    "  2, down arrow, P    walk south\n"
    "  q or Escape         quit\n"
    "  Ctrl-C              break off at once (exit code 255)\n"
    "\n"
    "Dungeons:\n"
    "  --dungeons          list the dungeons: what each is, and the exact chance\n"
    "                      of living through every monster in it\n"
    "  --dungeon NAME      play that dungeon (vault, the default, without it)\n"
    "  --levels DIR        play the level files in the folder DIR\n"
    "  --seed N            play the dungeon made from the seed N (0 to 4294967295),\n"
    "                      its dice thrown from N too: the same game for everyone\n"
    "                      who plays N\n"
    "  --daily             play today's dungeon, the seed YYYYMMDD of today's date\n"
    "                      in UTC (20261225 on 25 December 2026)\n"
    "\n"
    "Recordings:\n"
    "  --record FILE       play, and write the game to FILE as it goes\n"
    "  --replay FILE       show the recorded game; q or Escape stops it\n"
    "  --speed N           replay N times faster (1 to 100)\n"
    "\n"
    "Kept games: every game played is kept with its recording in the data folder\n"
    "($VAULTRUN_DATA, else $XDG_DATA_HOME/vaultrun or ~/.local/share/vaultrun;\n"
    "%LOCALAPPDATA%\\vaultrun on Windows), and a line after it says where it stands.\n"
    "  --scores            list the kept games, best first, each with its recording\n"
    "  --scores --dungeon NAME, --seed N, --daily\n"
    "                      only those of that dungeon, seed, or today's dungeon\n"
    "\n"
    "The daily board:\n"
    "  --board-header URL  print the path of a file (only yours to read) holding the\n"
    "                      header that sends your key for the board at URL, made on\n"
    "                      first use and kept in the data folder's board-keys/; the\n"
    "                      first game sent with it makes its name yours there:\n"
    "                      curl -H @\"$(vaultrun --board-header URL)\" ...\n"
    "                      A key lost is a name lost.\n"
    VAULTRUN_LIVE_OPTIONS
    "  --board-key URL     print your key for the board at URL, to bring it to a\n"
    "                      browser's page of the board or to another computer\n"
    "  --board-key URL -   keep the key on standard input as yours for that board\n"
    "\n"
    "Environment:\n"
    "  VAULTRUN_LEVELS     the folder of the level files walls1.dat and pieces1.dat\n"
    "  VAULTRUN_TODAY      YYYY-MM-DD: the day whose dungeon --daily plays\n"
    "  VAULTRUN_DATA       the folder the games are kept in; set and empty: none\n"
    VAULTRUN_DEVICE_SETTINGS
    "\n"
    VAULTRUN_LEVEL_FOLDERS;

// What the arguments after the program's name ask for.
struct Request {
    std::string file;     // the recording to write, or to replay; empty: a game not recorded
    bool replay = false;
    bool levelsChosen = false;
    bool dungeonByName = false;  // --dungeon; else --levels, unless a seed or the day's is chosen
    std::string dungeon;         // the dungeon's name, or the folder of --levels
    bool seeded = false;         // --seed, with its seed
    uint32_t seed = 0;
    bool daily = false;
    int speed = 1;
    std::string board;  // --board, with --name: the game played live there
    std::string name;
    bool understood = true;
    std::string refused;  // the first argument not understood
    std::string why;      // what is wrong with it, when more than that it is not expected
};

bool speedOf(std::string_view written, int& speed) {
    return wholeNumberOf(written, speed) && speed >= 1 && speed <= 100;
}

// Each option once, each with its value; --speed only with --replay, and --record not with it; one
// of --dungeon, --levels, --seed and --daily, and none with --replay, whose levels are in the
// recording. The argument refused is the first that does not fit with those before it.
Request requestOf(const std::vector<std::string_view>& arguments) {
    Request request;
    bool recordGiven = false;
    bool replayGiven = false;
    bool speedGiven = false;
    const auto notUnderstood = [&request](std::string_view argument) {
        request.understood = false;
        request.refused = argument;
    };
    for (size_t at = 0; at < arguments.size() && request.understood; ++at) {
        const std::string_view option = arguments[at];
        const bool hasValue = at + 1 < arguments.size();
        const bool gameChosen = recordGiven || replayGiven;
        if (option == "--record" && hasValue && !gameChosen && !speedGiven) {
            recordGiven = true;
            request.file = arguments[++at];
        } else if ((option == "--dungeon" || option == "--levels") && hasValue && !request.levelsChosen &&
                   !replayGiven && !(option == "--levels" && arguments[at + 1].empty())) {
            request.levelsChosen = true;
            request.dungeonByName = option == "--dungeon";
            request.dungeon = arguments[++at];
        } else if ((option == "--seed" || option == "--daily") && (hasValue || option == "--daily") &&
                   !request.levelsChosen && !replayGiven) {
            request.levelsChosen = true;
            request.daily = option == "--daily";
            request.seeded = !request.daily;
            if (request.seeded && !wholeNumberOf(arguments[++at], request.seed)) {
                notUnderstood(arguments[at]);
                request.why = "the seed '" + printable(arguments[at]) + "' is not a whole number 0 to 4294967295";
            }
        } else if (option == "--replay" && hasValue && !gameChosen && !request.levelsChosen) {
            replayGiven = true;
            request.replay = true;
            request.file = arguments[++at];
#ifndef VAULTRUN_WINDOWS_CONSOLE
        } else if (option == "--board" && hasValue && request.board.empty() && !replayGiven) {
            request.board = arguments[++at];
        } else if (option == "--name" && hasValue && request.name.empty() && !replayGiven) {
            request.name = arguments[++at];
#endif
        } else if (option == "--speed" && hasValue && !speedGiven && !recordGiven) {
            speedGiven = true;
            if (!speedOf(arguments[++at], request.speed)) {
                notUnderstood(arguments[at]);
                request.why = "the speed '" + printable(arguments[at]) + "' is not a whole number 1 to 100";
            }
        } else {
            notUnderstood(option);
        }
    }
    if (request.understood && speedGiven && !replayGiven) notUnderstood("--speed");
    if (request.understood && request.board.empty() != request.name.empty()) {
        notUnderstood(request.board.empty() ? "--name" : "--board");
        request.why = "--board URL and --name NAME go together";
    }
    return request;
}

int refuseBecause(const std::string& why) {
    std::fprintf(stderr, "vaultrun: %s (see vaultrun --help)\n", why.c_str());
    return usageErrorExitCode;
}

int refuse(std::string_view argument) { return refuseBecause("unexpected argument '" + printable(argument) + "'"); }

// The names on one line, for a refusal.
std::string dungeonNames(const std::vector<Dungeon>& dungeons) {
    std::string names;
    for (const Dungeon& dungeon : dungeons) names += (names.empty() ? "" : ", ") + dungeon.name;
    return names;
}

// The folder of the dungeon named, or of --levels, for the whole run; false for a name not known.
bool chooseDungeon(const Request& request) {
    if (!request.dungeonByName) {
        chooseLevelSource({request.dungeon, std::nullopt});
        return true;
    }
    const std::vector<Dungeon> dungeons = dungeonsIn(shippedLevelFolder());
    for (const Dungeon& dungeon : dungeons) {
        if (dungeon.name != request.dungeon) continue;
        chooseLevelSource({dungeon.folder, std::nullopt});
        return true;
    }
    std::fprintf(stderr, "vaultrun: no dungeon '%s'; the dungeons are %s (see vaultrun --dungeons)\n",
                 printable(request.dungeon).c_str(), dungeonNames(dungeons).c_str());
    return false;
}

// The shipped dungeons, then the day's.
int listDungeons() {
    Day day;
    std::string problem;
    if (!today(day, problem)) return refuseBecause(problem);
    for (const std::string& line : dungeonListing(shippedLevelFolder())) std::printf("%s\n", line.c_str());
    for (const std::string& line : dailyListing(day)) std::printf("%s\n", line.c_str());
    return 0;
}

// The game, recorded into FILE when one is given, kept in the data folder and played live on a
// board when one is given; the lines after it come once the terminal is given back, below the
// last screen.
int playKept(const Request& request) {
    const std::string& path = request.file;
#ifndef VAULTRUN_WINDOWS_CONSOLE
    if (!request.board.empty() && !startLivePlay({request.board, request.name})) return boardRefusedExitCode;
#endif
    std::string problem;
    if (!path.empty() && !recordNextRun(path, problem)) {
        std::fprintf(stderr, "vaultrun: cannot write %s: %s\n", printable(path).c_str(), problem.c_str());
        return recordingNotWrittenExitCode;
    }
    const Keeping keeping = startKeeping();
    const GameResult result = runGame();
    finishRun(result.exitCode, problem);
    const AfterGame after = finishKeeping(keeping, result);
    if (!after.line.empty()) std::fprintf(after.warning ? stderr : stdout, "%s\n", printable(after.line).c_str());
#ifndef VAULTRUN_WINDOWS_CONSOLE
    if (!request.board.empty()) finishLivePlay();
#endif
    return result.exitCode;
}

// What --scores asks for after it: one of --dungeon NAME, --seed N and --daily, or nothing (every
// dungeon's games, the filter empty). False with the first argument that does not fit, or why not.
bool scoresFilterOf(const std::vector<std::string_view>& arguments, std::string& filter, std::string_view& refused,
                    std::string& why) {
    size_t taken = 1;
    if (arguments.size() > 1) {
        const std::string_view option = arguments[1];
        const std::string_view value = arguments.size() > 2 ? arguments[2] : "";
        uint32_t seed = 0;
        const bool seedGiven = wholeNumberOf(value, seed);
        Day day;
        if (option == "--daily") {
            if (!today(day, why)) return false;
            filter = dailyDungeonName(day), taken = 2;
        } else if (option == "--dungeon" && !value.empty()) {
            filter = value, taken = 3;
        } else if (option == "--seed" && seedGiven) {
            filter = seedDungeonName(seed), taken = 3;
        } else {
            return refused = option, false;
        }
    }
    if (arguments.size() > taken) return refused = arguments[taken], false;
    return true;
}

// The kept games, best first, on standard output; the files passed over on standard error.
int listScores(const std::vector<std::string_view>& arguments) {
    std::string filter, why;
    std::string_view refused;
    if (!scoresFilterOf(arguments, filter, refused, why)) return why.empty() ? refuse(refused) : refuseBecause(why);
    std::vector<std::string> lines, warnings;
    std::string problem;
    const bool listed = scoreListing(filter, lines, warnings, problem);
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", printable(warning).c_str());
    if (!listed) {
        std::fprintf(stderr, "vaultrun: %s\n", printable(problem).c_str());
        return keptGamesUnreadableExitCode;
    }
    for (const std::string& line : lines) std::printf("%s\n", printable(line).c_str());
    return 0;
}

int refuseBoardAddress(std::string_view url) {
    return refuseBecause("'" + printable(url) + "' is not the address of a board (http:// or https://, a host, a port if any)");
}

int boardKeyNotKept(std::string_view url, const std::string& problem) {
    std::fprintf(stderr, "vaultrun: %s: %s\n", printable(url).c_str(), printable(problem).c_str());
    return boardKeyNotKeptExitCode;
}

// The path of the board's header file on standard output, or why not.
int printBoardHeader(std::string_view url) {
    std::string path, problem;
    if (!boardKeyFileName(url, path)) return refuseBoardAddress(url);
    if (!boardHeaderFile(url, path, problem)) return boardKeyNotKept(url, problem);
    std::printf("%s\n", printable(path).c_str());
    return 0;
}

// The board's key itself on standard output, to carry it to a browser or another computer.
int printBoardKey(std::string_view url) {
    std::string name, key, problem;
    if (!boardKeyFileName(url, name)) return refuseBoardAddress(url);
    if (!boardKey(url, key, problem)) return boardKeyNotKept(url, problem);
    std::printf("%s\n", key.c_str());
    return 0;
}

// A key brought for the board, read from standard input (never from the command line, which
// other users' process lists show): one line, its spaces and line end left out.
int bringKeyFromInput(std::string_view url) {
    std::string name, problem;
    if (!boardKeyFileName(url, name)) return refuseBoardAddress(url);
    char bytes[256];
    const size_t count = std::fread(bytes, 1, sizeof bytes, stdin);
    std::string_view given(bytes, count);
    while (!given.empty() && (given.back() == '\n' || given.back() == '\r' || given.back() == ' ')) given.remove_suffix(1);
    while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
    if (count == sizeof bytes || given.find_first_of("\r\n") != std::string_view::npos)
        return refuseBecause("the key on standard input is not one line of hexadecimal digits");
    if (!bringBoardKey(url, given, problem)) return boardKeyNotKept(url, problem);
    std::printf("vaultrun: the key is kept for %s\n", printable(url).c_str());
    return 0;
}

// The replayed game's own exit code, unless it went another way than the recorded one.
int replay(const std::string& path, int speed) {
    Recording recording;
    std::string problem;
    if (!readRecordingFile(path, recording, problem)) {
        std::fprintf(stderr, "vaultrun: %s: %s\n", printable(path).c_str(), problem.c_str());
        return damagedRecordingExitCode;
    }
    replayNextRun(std::move(recording), speed);
    const int exitCode = runProgram();
    if (finishRun(exitCode, problem)) return exitCode;
    std::fprintf(stderr, "vaultrun: %s: %s\n", printable(path).c_str(), problem.c_str());
    return damagedRecordingExitCode;
}

// The dungeon of the seed, its files held for the run, its dice thrown from the same seed; both
// choices are gone again after the run.
int playSeeded(Request request) {
    Day day;
    std::string problem;
    if (request.daily && !today(day, problem)) return refuseBecause(problem);
    if (request.daily) request.seed = dailySeed(day.year, day.month, day.day);
    GeneratedLevel level;
    if (!generateLevel(request.seed, level, problem)) {
        std::fprintf(stderr, "vaultrun: %s\n", problem.c_str());
        return dungeonNotMadeExitCode;
    }
    chooseLevelSource(heldLevels(std::move(level.walls), std::move(level.pieces)));
    chooseDiceSeed(true, request.seed);
    const int exitCode = playKept(request);
    chooseDiceSeed(false);
    chooseLevelSource({});
    return exitCode;
}

#ifndef VAULTRUN_WINDOWS_CONSOLE
// --watch URL, or --watch URL --id ID; a watcher who would rather play today's dungeon first plays it.
int watch(const std::vector<std::string_view>& arguments) {
    if (arguments.size() < 2) return refuse(arguments[0]);
    if (arguments.size() != 2 && (arguments.size() != 4 || arguments[2] != "--id")) return refuse(arguments[2]);
    bool playFirst = false;
    const int exitCode = watchBoard(std::string(arguments[1]), arguments.size() == 4 ? std::string(arguments[3]) : "", playFirst);
    if (!playFirst) return exitCode;
    Request daily;
    daily.daily = true;
    return playSeeded(daily);
}
#endif

}  // namespace

int answerCommandLine(int argc, const char* const* argv) {
    if (argc < 2) return playKept(Request{});
    const std::string_view first = argv[1];
    if (argc == 2 && first == "--help") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::printf("vaultrun %s\n", VAULTRUN_VERSION);
        return 0;
    }
    if (argc == 2 && first == "--dungeons") return listDungeons();
    if (first == "--scores") return listScores({argv + 1, argv + argc});
    if (argc == 3 && first == "--board-header") return printBoardHeader(argv[2]);
    if (argc > 3 && first == "--board-header") return refuse(argv[3]);
#ifndef VAULTRUN_WINDOWS_CONSOLE
    if (first == "--watch") return watch({argv + 1, argv + argc});
#endif
    if (argc == 3 && first == "--board-key") return printBoardKey(argv[2]);
    if (argc == 4 && first == "--board-key" && std::string_view(argv[3]) == "-") return bringKeyFromInput(argv[2]);
    if (argc > 3 && first == "--board-key") return refuse(argv[3]);
    const bool firstKnown = first == "--help" || first == "--version" || first == "--dungeons";
    if (firstKnown) return refuse(argv[2]);
    const Request request = requestOf({argv + 1, argv + argc});
    if (!request.understood) return request.why.empty() ? refuse(request.refused) : refuseBecause(request.why);
    if (request.replay) return replay(request.file, request.speed);
    if (request.seeded || request.daily) return playSeeded(request);
    if (request.levelsChosen && !chooseDungeon(request)) return usageErrorExitCode;
    return playKept(request);
}
