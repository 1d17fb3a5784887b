// The host's own commands, run on the board's machine against its database, with no HTTP route to
// them: `vaultrun-server admin ...` hides, bars and frees, and `vaultrun-server backup FILE` copies
// the whole board while it serves. Each says what it did, or what is wrong, in one line.
#include "board/host_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "board/address_block.h"
#include "board/names.h"
#include "board/settings.h"
#include "board/store.h"
#include "shell/console/outside_text.h"

namespace {

constexpr int usageError = 2;     // as a bad flag of the server's
constexpr int nothingToDo = 1;    // no such game or name, or it stands so already
constexpr int cannotOpen = 69;    // EX_UNAVAILABLE: the database does not open or answer

constexpr const char* usageLine =
    "usage: vaultrun-server admin ACT WHAT [HOLDER] --reason TEXT [--database URL] | admin list [--database URL] | "
    "backup FILE [--database URL] (see vaultrun-server(6))";

int say(int status, const std::string& line) {
    std::fprintf(status == 0 ? stdout : stderr, "vaultrun-server: %s\n", line.c_str());
    return status;
}

// The words before the flags, and the flags (--reason apart) for the server's own settings.
struct Command {
    std::vector<std::string> words;
    std::string reason;
    bool reasonGiven = false;
    std::vector<const char*> settingArguments;
};

std::optional<Command> commandOf(int argc, const char* const* argv) {
    Command command;
    command.settingArguments.push_back(argv[0]);
    for (int at = 1; at < argc; ++at) {
        const std::string_view argument = argv[at];
        if (!argument.starts_with("--")) {
            command.words.emplace_back(argument);
            continue;
        }
        if (at + 1 >= argc) return std::nullopt;
        if (argument == "--reason") {
            command.reason = argv[++at];
            command.reasonGiven = true;
            continue;
        }
        command.settingArguments.push_back(argv[at]);
        command.settingArguments.push_back(argv[++at]);
    }
    return command;
}

// SQLite makes its -wal and -shm files as whoever opens the board. Run as root on a service's
// board, they would be root's, and the service (a user of its own) could no longer open it: they
// are given to the owner of the board's file.
void leaveFilesToTheBoard(const std::string& database) {
    if (geteuid() != 0 || !database.starts_with("sqlite:")) return;
    const std::string file = database.substr(7);
    struct stat board {};
    if (stat(file.c_str(), &board) != 0) return;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string beside = file + suffix;
        if (chown(beside.c_str(), board.st_uid, board.st_gid) != 0) continue;  // none there: nothing to give
    }
}

std::optional<HostAct> actOf(std::string_view word) {
    for (size_t which = 0; which < std::size(hostActWords); ++which)
        if (hostActWords[which] == word) return static_cast<HostAct>(which);
    return std::nullopt;
}

bool isKeyHash(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char letter : text)
        if (!((letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'f'))) return false;
    return true;
}

// What an act is done to, as the board keeps it: a game's id as its digits, a name as the board
// reads names, an address as the block it stands for; empty, with the reason, when it is none.
std::string targetOf(HostAct act, const std::string& what, std::string& problem) {
    switch (act) {
    case HostAct::hideGame:
    case HostAct::showGame: {
        long long id = 0;
        if (wholeNumberOf(what, id) && id > 0) return std::to_string(id);
        problem = "a game is named by its id, a whole number";
        return "";
    }
    case HostAct::barAddress:
    case HostAct::unbarAddress: {
        const std::string block = addressBlockOf(what);
        if (block.empty()) problem = "an address is an IPv4 or IPv6 address";
        return block;
    }
    case HostAct::unbarKey:
        if (isKeyHash(what)) return what;
        problem = "a key is unbarred by its hash as vaultrun-server admin list gives it (64 hexadecimal digits)";
        return "";
    default:
        if (const std::optional<std::string> name = playerNameOf(what)) return *name;
        problem = "no name a player could have (see vaultrun-server(6))";
        return "";
    }
}

int doAct(Store& store, const Command& command) {
    const std::optional<HostAct> act = actOf(command.words[1]);
    const size_t wanted = act == HostAct::moveName ? 4 : 3;
    if (!act || command.words.size() != wanted || !command.reasonGiven || command.reason.empty())
        return say(usageError, usageLine);
    std::string problem;
    const std::string target = targetOf(*act, command.words[2], problem);
    if (target.empty()) return say(usageError, command.words[2] + ": " + problem);
    std::string holder;
    if (act == HostAct::moveName) {
        holder = command.words[3];
        for (char& letter : holder)
            if (letter >= 'A' && letter <= 'F') letter = static_cast<char>(letter - 'A' + 'a');
        if (!isKeyHash(holder)) return say(usageError, "a name is moved to the SHA-256 of the player's new key (64 hexadecimal digits)");
    }
    bool done = false;
    if (!store.act(*act, target, holder, command.reason, done)) return say(cannotOpen, "the board's database does not answer");
    const std::string said = command.words[1] + " " + target;
    if (!done) return say(nothingToDo, said + ": nothing to do (there is no such one, or it stands so already)");
    return say(0, said + ": done");
}

int listStanding(Store& store) {
    std::vector<Standing> standing;
    if (!store.readStanding(standing)) return say(cannotOpen, "the board's database does not answer");
    for (const Standing& one : standing)
        std::printf("%s\t%s\t%s\t%s\n", one.at.c_str(), one.kind.c_str(), one.what.c_str(), one.reason.c_str());
    return 0;
}

}  // namespace

bool isHostCommand(std::string_view word) { return word == "admin" || word == "backup"; }

int runHostCommand(int argc, const char* const* argv) {
    const std::optional<Command> command = commandOf(argc, argv);
    if (!command || command->words.size() < 2) return say(usageError, usageLine);
    const Settings settings = settingsOf(static_cast<int>(command->settingArguments.size()), command->settingArguments.data(),
                                         [](const char* name) { return std::getenv(name); });
    if (settings.refusedWith != 0) {
        std::fprintf(stderr, "%s\n", settings.refusal.c_str());
        return settings.refusedWith;
    }
    const std::vector<std::string>& words = command->words;
    const bool backup = words[0] == "backup";
    if ((backup && words.size() != 2) || (!backup && words[1] == "list" && words.size() != 2)) return say(usageError, usageLine);
    std::string problem;
    int status = 0;
    {
        const auto store = openStore(settings.options.database, problem);
        if (store == nullptr) return say(cannotOpen, "the board's database does not open: " + problem);
        if (backup) {
            status = store->backUp(words[1], problem) ? say(0, "the board is copied to " + words[1])
                                                      : say(cannotOpen, "no copy made: " + problem);
        } else {
            status = words[1] == "list" ? listStanding(*store) : doAct(*store, *command);
        }
    }
    leaveFilesToTheBoard(settings.options.database);
    return status;
}
