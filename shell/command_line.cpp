// The command line: the answers to --help, --version and --dungeons, a game played (of a dungeon
// chosen, and recorded), a recording played back, and the refusal of anything else.
#include "shell/command_line.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/dungeons.h"
#include "shell/console/level_files.h"
#include "shell/console/recording.h"
#include "shell/dungeon_list.h"
#include "shell/program.h"

namespace {

// The settings the game's device reads, and where it finds its levels. The Windows build names its
// console's own and the release zip's folders; the terminal's are the escape delay and the
// colours, and the folders of an install and of the Debian package.
#ifdef VAULTRUN_WINDOWS_CONSOLE
#define VAULTRUN_DEVICE_SETTINGS \
    "  VAULTRUN_CONSOLE    cells or escapes: how the console is drawn (else found out)\n"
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
#endif

constexpr std::string_view usage =
    "Usage: vaultrun [--help | --version]\n"
    "       vaultrun [--dungeon NAME | --levels DIR] [--record FILE]\n"
    "       vaultrun --replay FILE [--speed N]\n"
    "       vaultrun --dungeons\n"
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
    "\n"
    "Recordings:\n"
    "  --record FILE       play, and write the game to FILE as it goes\n"
    "  --replay FILE       show the recorded game; q or Escape stops it\n"
    "  --speed N           replay N times faster (1 to 100)\n"
    "\n"
    "Environment:\n"
    "  VAULTRUN_LEVELS     the folder of the level files walls1.dat and pieces1.dat\n"
    VAULTRUN_DEVICE_SETTINGS
    "\n"
    VAULTRUN_LEVEL_FOLDERS;

// The argument as it may be shown on a terminal: control characters become '?'.
std::string printable(std::string_view argument) {
    std::string shown(argument);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 0x7f) c = '?';
    }
    return shown;
}

// What the arguments after the program's name ask for.
struct Request {
    std::string file;     // the recording to write, or to replay; empty: a game not recorded
    bool replay = false;
    bool levelsChosen = false;
    bool dungeonByName = false;  // --dungeon; else --levels
    std::string dungeon;         // the dungeon's name, or the folder of --levels
    int speed = 1;
    bool understood = true;
    std::string refused;  // the first argument not understood
};

bool speedOf(std::string_view written, int& speed) {
    const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), speed);
    return error == std::errc{} && end == written.data() + written.size() && speed >= 1 && speed <= 100;
}

// Each option once, each with its value; --speed only with --replay, and --record not with it; one
// of --dungeon and --levels, and neither with --replay, whose levels are in the recording. The
// argument refused is the first that does not fit with those before it.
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
        } else if (option == "--replay" && hasValue && !gameChosen && !request.levelsChosen) {
            replayGiven = true;
            request.replay = true;
            request.file = arguments[++at];
        } else if (option == "--speed" && hasValue && !speedGiven && !recordGiven && speedOf(arguments[at + 1], request.speed)) {
            speedGiven = true;
            ++at;
        } else {
            notUnderstood(option);
        }
    }
    if (request.understood && speedGiven && !replayGiven) notUnderstood("--speed");
    return request;
}

int refuse(std::string_view argument) {
    std::fprintf(stderr, "vaultrun: unexpected argument '%s' (see vaultrun --help)\n", printable(argument).c_str());
    return usageErrorExitCode;
}

// The names on one line, for a refusal.
std::string dungeonNames(const std::vector<Dungeon>& dungeons) {
    std::string names;
    for (const Dungeon& dungeon : dungeons) names += (names.empty() ? "" : ", ") + dungeon.name;
    return names;
}

// The folder of the dungeon named, or of --levels, for the whole run; false for a name not known.
bool chooseDungeon(const Request& request) {
    if (!request.dungeonByName) {
        chooseLevelFolder(request.dungeon);
        return true;
    }
    const std::vector<Dungeon> dungeons = dungeonsIn(shippedLevelFolder());
    for (const Dungeon& dungeon : dungeons) {
        if (dungeon.name != request.dungeon) continue;
        chooseLevelFolder(dungeon.folder);
        return true;
    }
    std::fprintf(stderr, "vaultrun: no dungeon '%s'; the dungeons are %s (see vaultrun --dungeons)\n",
                 printable(request.dungeon).c_str(), dungeonNames(dungeons).c_str());
    return false;
}

int listDungeons() {
    for (const std::string& line : dungeonListing(shippedLevelFolder())) std::printf("%s\n", line.c_str());
    return 0;
}

int playRecorded(const std::string& path) {
    std::string problem;
    if (!recordNextRun(path, problem)) {
        std::fprintf(stderr, "vaultrun: cannot write %s: %s\n", printable(path).c_str(), problem.c_str());
        return recordingNotWrittenExitCode;
    }
    const int exitCode = runProgram();
    finishRun(exitCode, problem);
    return exitCode;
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

}  // namespace

int answerCommandLine(int argc, const char* const* argv) {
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
    const bool firstKnown = first == "--help" || first == "--version" || first == "--dungeons";
    if (firstKnown) return refuse(argv[2]);
    const Request request = requestOf({argv + 1, argv + argc});
    if (!request.understood) return refuse(request.refused);
    if (request.replay) return replay(request.file, request.speed);
    if (request.levelsChosen && !chooseDungeon(request)) return usageErrorExitCode;
    return request.file.empty() ? runProgram() : playRecorded(request.file);
}
