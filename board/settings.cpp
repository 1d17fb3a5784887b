// The server's settings from its flags and the environment. A flag wins over its variable, and a
// variable is only read where its flag is not given, so a bad one the flag replaces is no matter.
// An empty variable is as if not set.
// Without a database, a service's state folder (systemd's STATE_DIRECTORY) holds the SQLite file.
#include "board/settings.h"

#include <arpa/inet.h>
#include <sched.h>

#include <cctype>
#include <string_view>

#include "board/history_api.h"
#include "shell/console/outside_text.h"

namespace {

bool numberOf(std::string_view text, int& number, int least, int most) {
    int read = 0;
    if (!wholeNumberOf(text, read) || read < least || read > most) return false;
    number = read;
    return true;
}

bool hostAndPortOf(std::string_view text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    host = text.substr(0, colon);
    return numberOf(text.substr(colon + 1), port, 0, 65535);
}

bool addressOf(std::string_view text, std::string& address) {
    const std::string written(text);
    unsigned char bytes[16];
    if (inet_pton(AF_INET, written.c_str(), bytes) != 1 && inet_pton(AF_INET6, written.c_str(), bytes) != 1) return false;
    address = written;
    return true;
}

// Only the names the stores open; the flag's value is left to the store, which says what it lacks.
bool databaseOf(std::string_view text, std::string& database) {
    const bool named = (text.starts_with("sqlite:") && text.size() > 7) || text.starts_with("postgresql://") ||
                       text.starts_with("postgres://");
    if (named) database = text;
    return named;
}

// An origin as a browser writes it (location.origin): http or https, the host in lower case (a
// domain name, or an IPv6 address in brackets), the port unless it is the scheme's own; a slash
// after it is taken, and nothing else.
bool originOf(std::string_view given, std::string& origin) {
    std::string lowered(given);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view text = lowered;
    if (text.ends_with('/')) text.remove_suffix(1);
    const bool secure = text.starts_with("https://");
    if (!secure && !text.starts_with("http://")) return false;
    std::string_view rest = text.substr(secure ? 8 : 7);
    std::string_view host = rest, port;
    const size_t bracket = rest.find(']');
    const size_t colon = rest.find(':', rest.starts_with('[') && bracket != std::string_view::npos ? bracket : 0);
    if (colon != std::string_view::npos) host = rest.substr(0, colon), port = rest.substr(colon + 1);
    std::string written;
    if (host.starts_with('[')) {
        if (!host.ends_with(']') || !addressOf(host.substr(1, host.size() - 2), written)) return false;
    } else {
        for (const char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
        if (host.empty() || host.starts_with('.') || host.starts_with('-')) return false;
    }
    int number = 0;
    if (colon != std::string_view::npos && !numberOf(port, number, 1, 65535)) return false;
    const bool ownPort = number == 0 || number == (secure ? 443 : 80);
    origin = std::string(secure ? "https://" : "http://") + std::string(host) + (ownPort ? "" : ":" + std::to_string(number));
    return true;
}

// One setting: its flag, its variable, how a value is read into the options, and what a good one is.
struct Setting {
    std::string_view flag;
    const char* variable;
    bool (*read)(std::string_view, Options&);
    const char* wanted;
};

constexpr Setting settings[] = {
    {"--listen", "VAULTRUN_LISTEN", [](std::string_view text, Options& options) { return hostAndPortOf(text, options.host, options.port); },
     "ADDRESS:PORT, the port from 0 to 65535"},
    {"--site", "VAULTRUN_SITE", [](std::string_view text, Options& options) { options.site = text; return true; }, ""},
    {"--database", "VAULTRUN_DATABASE", [](std::string_view text, Options& options) { return databaseOf(text, options.database); },
     "sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE"},
    {"--workers", "VAULTRUN_WORKERS", [](std::string_view text, Options& options) { return numberOf(text, options.workers, 1, 256); },
     "a number from 1 to 256"},
    {"--rate", "VAULTRUN_RATE", [](std::string_view text, Options& options) { return numberOf(text, options.rate, 0, 1'000'000); },
     "a number from 0 to 1000000"},
    {"--games-a-day", "VAULTRUN_GAMES_A_DAY",
     [](std::string_view text, Options& options) { return numberOf(text, options.gamesADay, 0, 1'000'000); }, "a number from 0 to 1000000"},
    {"--trust-proxy", "VAULTRUN_TRUST_PROXY", [](std::string_view text, Options& options) { return addressOf(text, options.trustProxy); },
     "an IPv4 or IPv6 address"},
    {"--board-name", "VAULTRUN_BOARD_NAME",
     [](std::string_view text, Options& options) {
         options.boardName = text;
         return isBoardName(text);
     },
     "a domain name, or an address written as one"},
    {"--metrics-listen", "VAULTRUN_METRICS_LISTEN",
     [](std::string_view text, Options& options) { return hostAndPortOf(text, options.metricsHost, options.metricsPort); },
     "ADDRESS:PORT, the port from 0 to 65535"},
    {"--live-idle", "VAULTRUN_LIVE_IDLE",
     [](std::string_view text, Options& options) { return numberOf(text, options.live.idleSeconds, 1, 86400); },
     "a number of seconds from 1 to 86400"},
    {"--watchers", "VAULTRUN_WATCHERS",
     [](std::string_view text, Options& options) { return numberOf(text, options.live.watchers, 0, 1'000'000); },
     "a number from 0 to 1000000"},
    {"--live-games", "VAULTRUN_LIVE_GAMES",
     [](std::string_view text, Options& options) { return numberOf(text, options.live.games, 0, 100'000); },
     "a number from 0 to 100000"},
    {"--board-origin", "VAULTRUN_BOARD_ORIGIN", [](std::string_view text, Options& options) { return originOf(text, options.boardOrigin); },
     "http:// or https://, a host, and a port if any (nothing after)"},
};
constexpr size_t settingCount = std::size(settings);

constexpr size_t settingOf(std::string_view flag) {
    size_t which = 0;
    while (which < settingCount && settings[which].flag != flag) ++which;
    return which;
}

Settings refused(int status, std::string line) {
    Settings result;
    result.refusedWith = status;
    result.refusal = std::move(line);
    return result;
}

// The flag's own value as given; the store says what is wrong with a database it cannot open.
bool readFlag(const Setting& setting, std::string_view value, Options& options) {
    if (setting.flag == "--database") {
        options.database = value;
        return true;
    }
    return setting.read(value, options);
}

// systemd names each of a unit's state folders, separated by colons; the board keeps the first.
bool stateDatabase(const char* stateFolders, Options& options) {
    const std::string_view folders = stateFolders;
    const std::string_view first = folders.substr(0, folders.find(':'));
    if (!first.starts_with('/')) return false;
    options.database = "sqlite:" + std::string(first) + "/board.sqlite";
    return true;
}

}  // namespace

int coresToUse() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

Settings settingsOf(int argc, const char* const* argv, const EnvironmentLookup& environment) {
    Settings result;
    bool given[settingCount] = {};
    for (int at = 1; at < argc; at += 2) {  // each flag and its value
        const std::string_view option = argv[at];
        const size_t which = settingOf(option);
        if (which == settingCount || at + 1 >= argc || !readFlag(settings[which], argv[at + 1], result.options))
            return refused(2, "vaultrun-server: unexpected argument '" + std::string(option) + "' (see vaultrun-server --help)");
        given[which] = true;
    }
    for (size_t which = 0; which < settingCount; ++which) {
        const Setting& setting = settings[which];
        const char* value = given[which] ? nullptr : environment(setting.variable);
        if (value == nullptr || *value == '\0') continue;
        // The value is not repeated: a database's address may hold a password.
        if (!setting.read(value, result.options))
            return refused(64, std::string("vaultrun-server: ") + setting.variable + " must be " + setting.wanted);
        given[which] = true;
    }
    const char* stateFolders = environment("STATE_DIRECTORY");
    if (!given[settingOf("--database")] && stateFolders != nullptr && !stateDatabase(stateFolders, result.options))
        return refused(64, "vaultrun-server: STATE_DIRECTORY must be an absolute path");
    return result;
}
