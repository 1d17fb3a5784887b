// vaultrun-level, the level maker's tool: checks a level folder as the game reads it, draws its
// map, and writes the link that plays it (or replays a recording) in the game's page.
//
//     vaultrun-level check DIR
//     vaultrun-level map DIR -o FILE.svg
//     vaultrun-level odds DIR
//     vaultrun-level link DIR|FILE.vrr [--base URL]
//     vaultrun-level generate --seed N DIR [--force]
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "combat/fight_odds.h"
#include "dungeon/generator.h"
#include "dungeon/reach.h"
#include "shell/console/plain_text.h"
#include "level_maker/level_check.h"
#include "level_maker/level_link.h"
#include "level_maker/level_map.h"
#include "shell/console/recording.h"
#include "shell/console/whole_files.h"

namespace {

// Each command is a function that returns the program's exit code, and main picks one by name and
// argument count. The commands that draw, weigh or link a level first read its folder; if that
// fails they print the reader's report to the error stream and return its code. Results go to
// standard output, or to the named file for a map. Making a level parses its own arguments, writes
// the two files and ends by running the check on what was written.
constexpr int usageErrorExitCode = 64;
// Returned when the map's file cannot be written, and also when no level could be generated.
constexpr int cannotWriteExitCode = 1;
constexpr int folderNotWrittenExitCode = 73;

// The exit codes in this text are typed by hand, so a change to folderNotWrittenExitCode must be
// made here as well.
constexpr std::string_view usage =
    "Usage: vaultrun-level check DIR\n"
    "       vaultrun-level map DIR -o FILE.svg\n"
    "       vaultrun-level odds DIR\n"
    "       vaultrun-level link DIR|FILE.vrr [--base URL]\n"
    "       vaultrun-level generate --seed N DIR [--force]\n"
    "       vaultrun-level --help | --version\n"
    "\n"
    "Checks or draws the Vault Run level in the folder DIR (walls1.dat and\n"
    "pieces1.dat), read as the game reads it, or links it for the game's page,\n"
    "or makes the level of a seed there.\n"
    "\n"
    "  check   reports each problem as file:line:column: what, or \"ok\" and what\n"
    "          the level holds; exit 0 when clean, 1 with problems, and the\n"
    "          game's own exit code when a file cannot be read\n"
    "  map     draws the whole map as an SVG picture into FILE.svg\n"
    "  odds    for k from 1 to the number of monsters the hero can reach, the\n"
    "          chance that he lives through k fights from his starting values,\n"
    "          exact (weighed from the fight's dice rules, not sampled)\n"
    "  link    prints the link that plays the level in DIR in the game's page, or\n"
    "          replays the recording FILE.vrr there (a damaged one is refused\n"
    "          with exit 65); the page's address is URL, by default index.html\n"
    "  generate  writes the dungeon of the seed N (0 to 4294967295) into DIR, made\n"
    "          if missing, and prints what check says of it; files already there\n"
    "          are kept unless --force is given (exit 73 when DIR cannot be\n"
    "          written); vaultrun --seed N plays the same dungeon\n"
    "\n"
    "See vaultrun-level(6) for the level file format.\n";

// The precision in the format is needed because a string_view need not end in a zero byte.
// Returning the code lets a caller write the refusal as its return statement.
int refuse(std::string_view why) {
    std::fprintf(stderr, "vaultrun-level: %.*s (see vaultrun-level --help)\n", static_cast<int>(why.size()), why.data());
    return usageErrorExitCode;
}

// The report is this command's result, so it goes to standard output even when it lists problems.
int check(const std::string& folder) {
    const LevelCheck result = checkLevel(folder);
    for (const std::string& line : result.report) std::printf("%s\n", line.c_str());
    return result.exitCode;
}

int drawMap(const std::string& folder, const std::string& picturePath) {
    const LevelReading reading = readLevelFolder(folder);
    // Only a failed reading stops the picture. The level's problems are not looked for here, so a
    // level with broken furniture is still drawn, with the stray shares marked.
    if (reading.errorCode != 0) {
        for (const std::string& line : reading.report) std::fprintf(stderr, "%s\n", line.c_str());
        return reading.errorCode;
    }
    if (!writeWholeFile(picturePath, mapPicture(reading.level))) {
        std::fprintf(stderr, "vaultrun-level: cannot write %s\n", picturePath.c_str());
        return cannotWriteExitCode;
    }
    return 0;
}

// The hero as he comes down the stairs, against every monster he can walk up to.
int odds(const std::string& folder) {
    const LevelReading reading = readLevelFolder(folder);
    if (reading.errorCode != 0) {
        for (const std::string& line : reading.report) std::fprintf(stderr, "%s\n", line.c_str());
        return reading.errorCode;
    }
    const int monsters = monstersWithinReach(reading.level);
    // With no monsters the loop below prints nothing, so this line is the whole answer, and the
    // exit code is still 0.
    if (monsters == 0) std::printf("no monster within the hero's reach\n");
    const std::vector<double> chances = survivalChances(startingHitPoints, startingArmor, startingWeapon, monsters);
    // Fights count from 1 and the vector from 0: the chance of living through 3 fights is
    // chances[2]. The vector must hold at least as many entries as there are monsters.
    for (int k = 1; k <= monsters; ++k) std::printf("%s\n", survivalLine(k, chances[k - 1]).c_str());
    return 0;
}

// A folder is a level, read by the game's reader first so that a file it cannot open is told in
// its words; anything else is a recording, which its reader must take whole.
int printLink(const std::string& path, std::string_view base) {
    // A path that does not exist is no directory either, so it is taken for a recording and judged
    // by that reader.
    if (std::filesystem::is_directory(path)) {
        const LevelReading reading = readLevelFolder(path);
        if (reading.errorCode != 0) {
            for (const std::string& line : reading.report) std::fprintf(stderr, "%s\n", line.c_str());
            return reading.errorCode;
        }
        const std::filesystem::path folder(path);
        // The link is made from the files' bytes, read again here, and not from the level in
        // memory; the reading above serves only to refuse a folder that cannot be read.
        std::printf("%s\n", levelLink(base, readWholeFile((folder / "walls1.dat").string()), readWholeFile((folder / "pieces1.dat").string())).c_str());
        return 0;
    }
    Recording recording;
    std::string problem;
    // The parsed recording is not used further: reading it is the test, and the link carries the
    // file's own bytes.
    if (!readRecordingFile(path, recording, problem)) {
        std::fprintf(stderr, "vaultrun-level: %s: %s\n", path.c_str(), problem.c_str());
        return damagedRecordingExitCode;
    }
    std::printf("%s\n", replayLink(base, readWholeFile(path)).c_str());
    return 0;
}

// What `generate` was given: --seed N and the folder, each once, and --force.
struct GenerateRequest {
    uint32_t seed = 0;
    // Kept apart from the seed because 0 is a seed one may ask for.
    bool seedGiven = false;
    std::string folder;
    bool force = false;
};

// The reason to refuse the arguments, or empty when they are understood.
std::string generateRequestOf(int argc, char** argv, GenerateRequest& request) {
    // Starts after the program's name and the command. The order is free: in "generate maps --seed
    // 7" the folder is taken at 2, and at 3 the option takes the 7 behind it.
    for (int at = 2; at < argc; ++at) {
        const std::string_view argument = argv[at];
        // A second --seed, or one with nothing after it, fails this test. It cannot pass for a
        // folder either, since it begins with a dash, so it ends in the usage line.
        if (argument == "--seed" && !request.seedGiven && at + 1 < argc) {
            // Moving the index on consumes the number, so the loop does not meet it again as a
            // folder; the message below relies on the index having moved.
            if (!wholeNumberOf(argv[++at], request.seed)) {
                return "the seed '" + std::string(argv[at]) + "' is not a whole number 0 to 4294967295";
            }
            request.seedGiven = true;
        } else if (argument == "--force" && !request.force) {
            request.force = true;
        } else if (request.folder.empty() && !argument.empty() && argument.front() != '-') {
            request.folder = argument;
        } else {
            return "usage: generate --seed N DIR [--force]";
        }
    }
    return request.seedGiven && !request.folder.empty() ? "" : "usage: generate --seed N DIR [--force]";
}

// Both files or neither: each is written beside its place under a name of its own and then
// renamed into it, so a failure halfway leaves what was there before.
std::string writeLevel(const std::filesystem::path& folder, const GeneratedLevel& level, bool force) {
    // Passing an error code makes the filesystem calls below report failures through it instead of
    // throwing. A folder that is already there is no error.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
    const std::pair<const char*, const std::string*> files[] = {{"walls1.dat", &level.walls}, {"pieces1.dat", &level.pieces}};
    for (const auto& [name, bytes] : files) {
        // Both names are looked up before anything is written, so a refusal here leaves the
        // folder's files untouched.
        if (!force && std::filesystem::exists(folder / name, error)) return std::string(name) + " is there already (--force writes over it)";
    }
    std::string problem;
    // Both new files are complete before the first rename, so running out of space shows while the
    // old files are still in place. Once one write fails the next is not tried.
    for (const auto& [name, bytes] : files) {
        if (problem.empty() && !writeWholeFile((folder / (std::string(name) + ".new")).string(), *bytes)) problem = "a file cannot be written there";
    }
    for (const auto& [name, bytes] : files) {
        // The new file lies in the same folder as its target, so the rename stays within one
        // filesystem and replaces an old file of that name.
        if (problem.empty()) std::filesystem::rename(folder / (std::string(name) + ".new"), folder / name, error);
        // The message has to be saved before the removal below, which reuses the same error code.
        if (error && problem.empty()) problem = error.message();
        // Clears away a new file that was not renamed. After a successful rename there is nothing
        // left under that name, which is not an error.
        std::filesystem::remove(folder / (std::string(name) + ".new"), error);
    }
    return problem;
}

int generate(int argc, char** argv) {
    GenerateRequest request;
    const std::string refused = generateRequestOf(argc, argv, request);
    if (!refused.empty()) return refuse(refused);
    GeneratedLevel level;
    std::string problem;
    if (!generateLevel(request.seed, level, problem)) {
        std::fprintf(stderr, "vaultrun-level: %s\n", problem.c_str());
        return cannotWriteExitCode;
    }
    problem = writeLevel(request.folder, level, request.force);
    if (!problem.empty()) {
        std::fprintf(stderr, "vaultrun-level: cannot write %s: %s\n", request.folder.c_str(), problem.c_str());
        return folderNotWrittenExitCode;
    }
    // Reads the level back from the folder, so the exit code is the check's and can be other than
    // 0 although the files were written.
    return check(request.folder);
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments the command is empty and matches no name below.
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (argc == 2 && command == "--help") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (argc == 2 && command == "--version") {
        std::printf("vaultrun-level %s\n", VAULTRUN_VERSION);
        return 0;
    }
    // The well-formed calls are tried first; a known command with the wrong arguments falls
    // through to its own usage line. "map DIR" has three arguments where five are needed, so it
    // ends at "usage: map DIR -o FILE.svg".
    if (command == "check" && argc == 3) return check(argv[2]);
    if (command == "odds" && argc == 3) return odds(argv[2]);
    if (command == "map" && argc == 5 && std::string_view(argv[3]) == "-o") return drawMap(argv[2], argv[4]);
    if (command == "odds") return refuse("usage: odds DIR");
    if (command == "link" && argc == 3) return printLink(argv[2], "index.html");
    if (command == "link" && argc == 5 && std::string_view(argv[3]) == "--base") return printLink(argv[2], argv[4]);
    // Any number of arguments is passed on, because generateRequestOf does its own refusing.
    if (command == "generate") return generate(argc, argv);
    if (command == "link") return refuse("usage: link DIR|FILE.vrr [--base URL]");
    if (command == "check" || command == "map") return refuse("usage: " + std::string(command) + (command == "check" ? " DIR" : " DIR -o FILE.svg"));
    return refuse(argc == 1 ? "a command is needed" : "unknown command '" + std::string(command) + "'");
}
