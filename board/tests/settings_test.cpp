// The server's settings: flags, their variables, which wins, the state folder's database, and the
// one line that refuses a bad value, each case a row of one table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/settings.h"

namespace {

struct SettingsCase {
    const char* what;
    std::vector<const char*> arguments;
    std::map<std::string, std::string> environment;
    int refusedWith;
    std::string refusal;  // or, when taken, the options as "host:port site database workers rate proxy"
};

// A case is named by what it tries, in the test's list as in its failures.
void PrintTo(const SettingsCase& given, std::ostream* out) { *out << given.what; }

// "cores" in a case's options stands for the default number of workers, the machine's.
std::string withCores(std::string options) {
    const size_t at = options.find("cores");
    return at == std::string::npos ? options : options.replace(at, 5, std::to_string(Options{}.workers));
}

// The live games' bounds, when not the defaults: " live IDLE WATCHERS GAMES".
std::string liveShown(const LiveBounds& live) {
    const LiveBounds usual;
    if (live.idleSeconds == usual.idleSeconds && live.watchers == usual.watchers && live.games == usual.games) return "";
    return " live " + std::to_string(live.idleSeconds) + " " + std::to_string(live.watchers) + " " + std::to_string(live.games);
}

std::string shown(const Options& options) {
    return options.host + ":" + std::to_string(options.port) + " " + options.site + " " + options.database + " " +
           std::to_string(options.workers) + " " + std::to_string(options.rate) + " " + options.trustProxy +
           (options.boardName.empty() ? "" : " " + options.boardName) + (options.boardOrigin.empty() ? "" : " " + options.boardOrigin) +
           liveShown(options.live);
}

const std::string defaults = "127.0.0.1:8080  sqlite:vaultrun-board.sqlite cores 30 ";

const SettingsCase cases[] = {
    {"nothing given", {}, {}, 0, defaults},
    {"every flag", {"--listen", "0.0.0.0:9000", "--site", "/srv/site", "--database", "postgresql://board@db:5432/vaultrun",
                    "--workers", "8", "--rate", "0", "--trust-proxy", "127.0.0.1", "--board-name", "board.example.org"}, {}, 0,
     "0.0.0.0:9000 /srv/site postgresql://board@db:5432/vaultrun 8 0 127.0.0.1 board.example.org"},
    {"every variable", {}, {{"VAULTRUN_LISTEN", "127.0.0.2:0"}, {"VAULTRUN_SITE", "/usr/share/site"},
                            {"VAULTRUN_DATABASE", "sqlite:/var/board.sqlite"}, {"VAULTRUN_WORKERS", "2"},
                            {"VAULTRUN_RATE", "1000000"}, {"VAULTRUN_TRUST_PROXY", "::1"}, {"VAULTRUN_BOARD_NAME", "example.org"}}, 0,
     "127.0.0.2:0 /usr/share/site sqlite:/var/board.sqlite 2 1000000 ::1 example.org"},
    {"a flag wins over its variable, even a bad one", {"--workers", "5", "--rate", "7"},
     {{"VAULTRUN_WORKERS", "many"}, {"VAULTRUN_RATE", "4"}}, 0, "127.0.0.1:8080  sqlite:vaultrun-board.sqlite 5 7 "},
    {"an empty variable is as if not set", {},
     {{"VAULTRUN_LISTEN", ""}, {"VAULTRUN_SITE", ""}, {"VAULTRUN_WORKERS", ""}, {"VAULTRUN_TRUST_PROXY", ""}}, 0, defaults},
    {"an empty database leaves the state folder's", {}, {{"VAULTRUN_DATABASE", ""}, {"STATE_DIRECTORY", "/var/lib/a"}}, 0,
     "127.0.0.1:8080  sqlite:/var/lib/a/board.sqlite cores 30 "},
    {"the state folder keeps SQLite", {}, {{"STATE_DIRECTORY", "/var/lib/vaultrun-server"}}, 0,
     "127.0.0.1:8080  sqlite:/var/lib/vaultrun-server/board.sqlite cores 30 "},
    {"the first of several state folders", {}, {{"STATE_DIRECTORY", "/var/lib/a:/var/lib/b"}}, 0,
     "127.0.0.1:8080  sqlite:/var/lib/a/board.sqlite cores 30 "},
    {"a database given wins over the state folder", {}, {{"STATE_DIRECTORY", "/var/lib/a"}, {"VAULTRUN_DATABASE", "postgres://h/b"}}, 0,
     "127.0.0.1:8080  postgres://h/b cores 30 "},
    {"the flag's database too", {"--database", "sqlite:here.sqlite"}, {{"STATE_DIRECTORY", "relative"}}, 0,
     "127.0.0.1:8080  sqlite:here.sqlite cores 30 "},
    {"a relative state folder", {}, {{"STATE_DIRECTORY", "var/lib/a"}}, 64, "vaultrun-server: STATE_DIRECTORY must be an absolute path"},
    {"a listen with no port", {}, {{"VAULTRUN_LISTEN", "127.0.0.1"}}, 64,
     "vaultrun-server: VAULTRUN_LISTEN must be ADDRESS:PORT, the port from 0 to 65535"},
    {"a port too high", {}, {{"VAULTRUN_LISTEN", "127.0.0.1:65536"}}, 64,
     "vaultrun-server: VAULTRUN_LISTEN must be ADDRESS:PORT, the port from 0 to 65535"},
    {"a database of no known kind, its address not repeated", {}, {{"VAULTRUN_DATABASE", "mysql://root:secret@db/board"}}, 64,
     "vaultrun-server: VAULTRUN_DATABASE must be sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE"},
    {"an SQLite database with no path", {}, {{"VAULTRUN_DATABASE", "sqlite:"}}, 64,
     "vaultrun-server: VAULTRUN_DATABASE must be sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE"},
    {"no workers", {}, {{"VAULTRUN_WORKERS", "0"}}, 64, "vaultrun-server: VAULTRUN_WORKERS must be a number from 1 to 256"},
    {"workers in words", {}, {{"VAULTRUN_WORKERS", "4 "}}, 64, "vaultrun-server: VAULTRUN_WORKERS must be a number from 1 to 256"},
    {"a negative rate", {}, {{"VAULTRUN_RATE", "-1"}}, 64, "vaultrun-server: VAULTRUN_RATE must be a number from 0 to 1000000"},
    {"a rate past int", {}, {{"VAULTRUN_RATE", "99999999999"}}, 64, "vaultrun-server: VAULTRUN_RATE must be a number from 0 to 1000000"},
    {"a proxy by name", {}, {{"VAULTRUN_TRUST_PROXY", "proxy.example.org"}}, 64,
     "vaultrun-server: VAULTRUN_TRUST_PROXY must be an IPv4 or IPv6 address"},
    {"a proxy's network", {}, {{"VAULTRUN_TRUST_PROXY", "10.0.0.0/8"}}, 64,
     "vaultrun-server: VAULTRUN_TRUST_PROXY must be an IPv4 or IPv6 address"},
    {"a board's name with a space", {}, {{"VAULTRUN_BOARD_NAME", "my board"}}, 64,
     "vaultrun-server: VAULTRUN_BOARD_NAME must be a domain name, or an address written as one"},
    {"the board's origin, as a browser writes it", {"--board-origin", "HTTPS://Board.Example.org:443/"}, {}, 0, defaults + " https://board.example.org"},
    {"an origin's own port kept", {}, {{"VAULTRUN_BOARD_ORIGIN", "http://[::1]:8080"}}, 0, defaults + " http://[::1]:8080"},
    {"an origin with a path", {}, {{"VAULTRUN_BOARD_ORIGIN", "https://example.org/board"}}, 64,
     "vaultrun-server: VAULTRUN_BOARD_ORIGIN must be http:// or https://, a host, and a port if any (nothing after)"},
    {"an origin of another scheme", {"--board-origin", "ftp://example.org"}, {}, 2,
     "vaultrun-server: unexpected argument '--board-origin' (see vaultrun-server --help)"},
    {"an origin with a user", {}, {{"VAULTRUN_BOARD_ORIGIN", "https://me@example.org"}}, 64,
     "vaultrun-server: VAULTRUN_BOARD_ORIGIN must be http:// or https://, a host, and a port if any (nothing after)"},
    {"a flag not known", {"--bogus", "1"}, {}, 2, "vaultrun-server: unexpected argument '--bogus' (see vaultrun-server --help)"},
    {"a flag with no value", {"--rate"}, {}, 2, "vaultrun-server: unexpected argument '--rate' (see vaultrun-server --help)"},
    {"a flag's bad value", {"--trust-proxy", "here"}, {}, 2,
     "vaultrun-server: unexpected argument '--trust-proxy' (see vaultrun-server --help)"},
    {"a flag's database is left to the store", {"--database", "elsewhere"}, {}, 0, "127.0.0.1:8080  elsewhere cores 30 "},
    {"the live games' bounds", {"--live-idle", "2", "--watchers", "0"}, {{"VAULTRUN_LIVE_GAMES", "5"}, {"VAULTRUN_WATCHERS", "9"}}, 0,
     defaults + " live 2 0 5"},
    {"a live game never left", {}, {{"VAULTRUN_LIVE_IDLE", "0"}}, 64,
     "vaultrun-server: VAULTRUN_LIVE_IDLE must be a number of seconds from 1 to 86400"},
    {"watchers past the bound", {}, {{"VAULTRUN_WATCHERS", "1000001"}}, 64,
     "vaultrun-server: VAULTRUN_WATCHERS must be a number from 0 to 1000000"},
};

class SettingsTest : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTest, TakesOrRefuses) {
    const SettingsCase& given = GetParam();
    std::vector<const char*> argv = {"vaultrun-server"};
    argv.insert(argv.end(), given.arguments.begin(), given.arguments.end());
    const auto lookup = [&given](const char* name) -> const char* {
        const auto found = given.environment.find(name);
        return found == given.environment.end() ? nullptr : found->second.c_str();
    };
    const Settings settings = settingsOf(static_cast<int>(argv.size()), argv.data(), lookup);
    EXPECT_EQ(settings.refusedWith, given.refusedWith) << given.what;
    if (given.refusedWith != 0) {
        EXPECT_EQ(settings.refusal, given.refusal) << given.what;
        return;
    }
    EXPECT_EQ(shown(settings.options), withCores(given.refusal)) << given.what;
}

INSTANTIATE_TEST_SUITE_P(Board, SettingsTest, testing::ValuesIn(cases));

// The games kept a day: 20, or the flag's, or its variable's; 0 is no bound, a bad value refused.
TEST(GamesADay, FromTheFlagOrItsVariable) {
    const struct {
        std::vector<const char*> arguments;
        const char* variable;
        int refusedWith;
        int games;
    } given[] = {
        {{}, nullptr, 0, 20},
        {{"--games-a-day", "0"}, nullptr, 0, 0},
        {{"--games-a-day", "5"}, "7", 0, 5},
        {{}, "7", 0, 7},
        {{"--games-a-day", "-1"}, nullptr, 2, 0},
        {{}, "many", 64, 0},
    };
    for (const auto& c : given) {
        std::vector<const char*> argv = {"vaultrun-server"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const Settings settings = settingsOf(static_cast<int>(argv.size()), argv.data(), [&c](const char* name) -> const char* {
            return std::string_view(name) == "VAULTRUN_GAMES_A_DAY" ? c.variable : nullptr;
        });
        EXPECT_EQ(settings.refusedWith, c.refusedWith) << (c.variable ? c.variable : "");
        if (c.refusedWith == 0) {
            EXPECT_EQ(settings.options.gamesADay, c.games) << (c.variable ? c.variable : "");
        }
    }
}

}  // namespace
