// vaultrun-server: the daily board. It takes games as recordings, replays each with the game's own
// procedures to verify it, and keeps the board in SQLite or PostgreSQL; it serves the page's site
// beside its API. SIGTERM and SIGINT stop it once the requests in flight are answered.
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "board/address_limits.h"
#include "board/daily.h"
#include "board/http_api.h"
#include "board/http_server.h"
#include "board/limits.h"
#include "board/store.h"
#include "board/verifier_pool.h"

namespace {

constexpr std::string_view usage =
    "Usage: vaultrun-server [--listen ADDR:PORT] [--site DIR] [--database URL]\n"
    "                       [--workers N] [--rate N] [--trust-proxy ADDR]\n"
    "\n"
    "The daily board of Vault Run: players send their daily games as recordings,\n"
    "the server replays each to verify it and ranks what the replay shows.\n"
    "\n"
    "  --listen ADDR:PORT  where to listen (127.0.0.1:8080); port 0 takes a free one\n"
    "  --site DIR          serve the browser page's site from DIR at /\n"
    "  --database URL      sqlite:PATH (sqlite:vaultrun-board.sqlite, made if missing)\n"
    "                      or postgresql://USER@HOST:PORT/DATABASE\n"
    "  --workers N         replay in N processes (the cores it may use)\n"
    "  --rate N            games one address may send a minute (30; 0: no limit)\n"
    "  --trust-proxy ADDR  take the client's address from X-Forwarded-For, only on\n"
    "                      connections from ADDR (a proxy in front of the server)\n"
    "\n"
    "See vaultrun-server(6).\n";

// The cores this process may run on, which a container or a CPU set makes fewer than the machine's.
int coresToUse() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string site;
    std::string database = "sqlite:vaultrun-board.sqlite";
    int workers = coresToUse();
    int rate = defaultGamesPerMinute;
    std::string trustedProxy;
};

bool numberOf(std::string_view text, int& number, int least, int most) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size() && number >= least && number <= most;
}

bool listenOf(std::string_view text, Options& options) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    options.host = text.substr(0, colon);
    return numberOf(text.substr(colon + 1), options.port, 0, 65535);
}

// The first argument not understood, or empty when all are.
std::string optionsOf(int argc, char** argv, Options& options) {
    for (int at = 1; at < argc; ++at) {
        const std::string_view option = argv[at];
        const bool hasValue = at + 1 < argc;
        const std::string_view value = hasValue ? argv[at + 1] : "";
        bool good = hasValue;
        if (option == "--listen") good = good && listenOf(value, options);
        else if (option == "--site") options.site = value;
        else if (option == "--database") options.database = value;
        else if (option == "--workers") good = good && numberOf(value, options.workers, 1, 256);
        else if (option == "--rate") good = good && numberOf(value, options.rate, 0, 1'000'000);
        else if (option == "--trust-proxy") options.trustedProxy = value;
        else good = false;
        if (!good) return std::string(option);
        ++at;
    }
    return "";
}

constexpr int cannotWrite = 73;  // EX_CANTCREAT: a board that could keep no game is not started

// Every game may wait for a worker or be replayed at once, and the other requests need a few more.
int handlerThreads(int workers) { return workers * (1 + waitingGamesPerWorker) + 4; }

int serve(const Options& options) {
    std::string problem;
    if (Day day; !today(day, problem)) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    const auto store = openStore(options.database, problem);
    if (store == nullptr) {
        std::fprintf(stderr, "vaultrun-server: the database %s: %s\n", options.database.c_str(), problem.c_str());
        return 1;
    }
    if (!store->writable(problem)) {
        std::fprintf(stderr, "vaultrun-server: cannot write the database %s: %s\n", options.database.c_str(), problem.c_str());
        return cannotWrite;
    }
    if (!startVerifiers(options.workers, problem)) {
        std::fprintf(stderr, "vaultrun-server: the replay workers cannot be started: %s\n", problem.c_str());
        return 1;
    }
    limitGamesPerMinute(options.rate);
    if (!openBoard(*store, options.workers, options.site, problem)) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    const auto server = listenHttp(options.host, options.port, options.trustedProxy, handlerThreads(options.workers), problem);
    if (server == nullptr) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    std::printf("vaultrun-server: listening on %s:%d\n", options.host.c_str(), portOf(*server));
    std::fflush(stdout);
    serveHttp(*server);
    stopVerifiers();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--verify-worker") return runVerifyWorker();
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    signal(SIGPIPE, SIG_IGN);
    Options options;
    const std::string refused = optionsOf(argc, argv, options);
    if (!refused.empty()) {
        std::fprintf(stderr, "vaultrun-server: unexpected argument '%s' (see vaultrun-server --help)\n", refused.c_str());
        return 2;
    }
    return serve(options);
}
