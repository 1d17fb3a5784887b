// The answers to --help and --version, and the refusal of anything else.
#include "shell/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view usage =
    "Usage: vaultrun [--help | --version]\n"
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
    "Environment:\n"
    "  VAULTRUN_LEVELS     the folder of the level files walls1.dat and pieces1.dat\n"
    "  ESCDELAY            milliseconds telling a lone Escape from an arrow key (25)\n"
    "  COLORTERM           truecolor or 24bit: send the exact colours\n"
    "\n"
    "Levels: from $VAULTRUN_LEVELS when it is set; otherwise from ../share/vaultrun\n"
    "seen from the program's folder, or else ../share/games/vaultrun (so from\n"
    "/usr/share/games/vaultrun for /usr/games/vaultrun). vaultrun-level checks a\n"
    "level and draws its map. See vaultrun(6) and vaultrun-level(6).\n";

// The argument as it may be shown on a terminal: control characters become '?'.
std::string printable(std::string_view argument) {
    std::string shown(argument);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 0x7f) c = '?';
    }
    return shown;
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
    const bool firstKnown = first == "--help" || first == "--version";
    const std::string refused = printable(firstKnown ? argv[2] : argv[1]);
    std::fprintf(stderr, "vaultrun: unexpected argument '%s' (see vaultrun --help)\n", refused.c_str());
    return usageErrorExitCode;
}
