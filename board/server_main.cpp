// vaultrun-server: the daily board. It takes games as recordings, replays each with the game's own
// procedures to verify it, and keeps the board in SQLite or PostgreSQL; it serves the page's site
// beside its API. SIGTERM and SIGINT stop it once the requests in flight are answered.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/address_limits.h"
#include "board/daily.h"
#include "board/history_api.h"
#include "board/http_api.h"
#include "board/http_server.h"
#include "board/limits.h"
#include "board/service_notify.h"
#include "board/settings.h"
#include "board/store.h"
#include "board/verifier_pool.h"

namespace {

constexpr std::string_view usage =
    "Usage: vaultrun-server [--listen ADDR:PORT] [--site DIR] [--database URL]\n"
    "                       [--workers N] [--rate N] [--trust-proxy ADDR]\n"
    "                       [--board-name NAME] [--board-origin URL]\n"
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
    "  --board-name NAME   the board's domain name, in its feed's ids (the host of --listen)\n"
    "  --board-origin URL  the one origin players reach it by (https://HOST[:PORT]),\n"
    "                      told in /api/health: players' keys are kept under it\n"
    "\n"
    "Each flag not given is read from its variable: VAULTRUN_LISTEN, VAULTRUN_SITE,\n"
    "VAULTRUN_DATABASE, VAULTRUN_WORKERS, VAULTRUN_RATE, VAULTRUN_TRUST_PROXY,\n"
    "VAULTRUN_BOARD_NAME, VAULTRUN_BOARD_ORIGIN. With no database given, the SQLite\n"
    "file is $STATE_DIRECTORY/board.sqlite where systemd sets that.\n"
    "\n"
    "See vaultrun-server(6).\n";

constexpr int cannotWrite = 73;  // EX_CANTCREAT: a board that could keep no game is not started

// Every game may wait for a worker or be replayed at once, and the other requests need a few more.
int handlerThreads(int workers) { return workers * (1 + waitingGamesPerWorker) + 4; }

int serve(const Options& options) {
    std::string problem;
    if (Day day; !today(day, problem)) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    const std::string boardName = options.boardName.empty() ? options.host : options.boardName;
    if (!isBoardName(boardName)) {
        std::fprintf(stderr, "vaultrun-server: %s is no domain name for the feed's ids: give --board-name\n", boardName.c_str());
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
    if (!keepClosedDays(*store)) {
        std::fprintf(stderr, "vaultrun-server: the database %s: the closed days cannot be counted\n", options.database.c_str());
        return 1;
    }
    if (!startVerifiers(options.workers, problem)) {
        std::fprintf(stderr, "vaultrun-server: the replay workers cannot be started: %s\n", problem.c_str());
        return 1;
    }
    limitGamesPerMinute(options.rate);
    nameOrigin(options.boardOrigin);
    if (!openBoard(*store, options.workers, options.site, boardName, problem)) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    const auto server = listenHttp(options.host, options.port, options.trustProxy, handlerThreads(options.workers), problem);
    if (server == nullptr) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    std::printf("vaultrun-server: listening on %s:%d\n", options.host.c_str(), portOf(*server));
    std::fflush(stdout);
    tellServiceReady();
    serveHttp(*server, tellServiceStopping);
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
    const Settings settings = settingsOf(argc, argv, [](const char* name) { return std::getenv(name); });
    if (settings.refusedWith != 0) {
        std::fprintf(stderr, "%s\n", settings.refusal.c_str());
        return settings.refusedWith;
    }
    return serve(settings.options);
}
