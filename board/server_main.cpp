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
#include "board/host_commands.h"
#include "board/http_api.h"
#include "board/http_server.h"
#include "board/limits.h"
#include "board/metrics_server.h"
#include "board/live_api.h"
#include "board/service_notify.h"
#include "board/settings.h"
#include "board/store.h"
#include "board/verifier_pool.h"

namespace {

// Runs one program in four ways, chosen in main by its first argument: a replay worker, a host
// command, the help text, or else the server itself. For the server, main reads the settings and
// hands them to serve, which checks the date, the name and the database, opens the board, binds
// its ports and only then starts the workers. serveHttp holds the main thread until the server is
// stopped, and live games and workers are stopped after it. A step of the start that fails prints
// one line on stderr and ends with a non-zero status.
constexpr std::string_view usage =
    "Usage: vaultrun-server [--listen ADDR:PORT] [--site DIR] [--database URL]\n"
    "                       [--workers N] [--rate N] [--games-a-day N]\n"
    "                       [--trust-proxy ADDR] [--board-name NAME]\n"
    "                       [--live-idle SECONDS] [--watchers N] [--live-games N]\n"
    "                       [--board-origin URL] [--metrics-listen ADDR:PORT]\n"
    "       vaultrun-server admin ACT WHAT [HOLDER] --reason TEXT [--database URL]\n"
    "       vaultrun-server admin list [--database URL]\n"
    "       vaultrun-server backup FILE [--database URL]\n"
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
    "  --games-a-day N     games kept a day (UTC) from one address, and under one\n"
    "                      name (20; 0: no limit)\n"
    "  --trust-proxy ADDR  take the client's address from X-Forwarded-For, only on\n"
    "                      connections from ADDR (a proxy in front of the server)\n"
    "  --board-name NAME   the board's domain name, in its feed's ids (the host of --listen)\n"
    "  --live-idle SECONDS a live game with no piece for this long is left (120)\n"
    "  --watchers N        watchers of live games the server holds at once (2000)\n"
    "  --live-games N      live games open at once (200)\n"
    "  --board-origin URL  the one origin players reach it by (https://HOST[:PORT]),\n"
    "                      told in /api/health: players' keys are kept under it\n"
    "  --metrics-listen ADDR:PORT  give the host's metrics (Prometheus) there, and only\n"
    "                      there (none by default)\n"
    "\n"
    "admin acts on the board's database, the server running or not: hide-game ID,\n"
    "show-game ID, hide-name NAME, show-name NAME, free-name NAME, move-name NAME\n"
    "HASH (the SHA-256 of the player's new key), bar-key NAME (the key that holds\n"
    "it), unbar-key HASH, bar-address ADDR (IPv6 by its /64), unbar-address ADDR;\n"
    "admin list shows what is hidden and barred. backup copies a board in SQLite\n"
    "while it serves.\n"
    "\n"
    "Each flag not given is read from its variable: VAULTRUN_LISTEN, VAULTRUN_SITE,\n"
    "VAULTRUN_DATABASE, VAULTRUN_WORKERS, VAULTRUN_RATE, VAULTRUN_GAMES_A_DAY,\n"
    "VAULTRUN_TRUST_PROXY, VAULTRUN_BOARD_NAME, VAULTRUN_LIVE_IDLE, VAULTRUN_WATCHERS,\n"
    "VAULTRUN_LIVE_GAMES, VAULTRUN_BOARD_ORIGIN, VAULTRUN_METRICS_LISTEN. With no\n"
    "database given, the SQLite file is $STATE_DIRECTORY/board.sqlite where systemd\n"
    "sets that.\n"
    "\n"
    "See vaultrun-server(6).\n";

constexpr int cannotWrite = 73;  // EX_CANTCREAT: a board that could keep no game is not started

// Every game may wait for a worker or be replayed at once, and the other requests need a few more.
int handlerThreads(int workers) { return workers * (1 + waitingGamesPerWorker) + 4; }

// The store is a local that openBoard and startLiveGames get by reference, so it is made before
// them, and live games are stopped before the return destroys it. Locals go in reverse order:
// metrics, then server, then store.
int serve(const Options& options) {
    std::string problem;
    // The day itself is dropped: the call only shows whether it can be told, before a database is
    // touched.
    if (Day day; !today(day, problem)) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    const std::string boardName = options.boardName.empty() ? options.host : options.boardName;
    if (!isBoardName(boardName)) {
        std::fprintf(stderr, "vaultrun-server: %s is no domain name for the feed's ids: give --board-name\n", boardName.c_str());
        return 1;
    }
    // Messages print this form and not options.database, which may hold a password.
    const std::string database = databaseShown(options.database);
    const auto store = openStore(options.database, problem);
    if (store == nullptr) {
        std::fprintf(stderr, "vaultrun-server: the database %s: %s\n", database.c_str(),
                     databaseMessage(problem, options.database).c_str());
        return 1;
    }
    // A database that opens may still refuse writes, so this is asked apart and ends with 73,
    // where the other failures here end with 1.
    if (!store->writable(problem)) {
        std::fprintf(stderr, "vaultrun-server: cannot write the database %s: %s\n", database.c_str(),
                     databaseMessage(problem, options.database).c_str());
        return cannotWrite;
    }
    // Done before openBoard and before a port is bound, so no request is answered until it has
    // succeeded.
    if (!keepClosedDays(*store)) {
        std::fprintf(stderr, "vaultrun-server: the database %s: the closed days cannot be counted\n", database.c_str());
        return 1;
    }
    // Set before the server listens, so requests find the limits and the origin in place.
    // settingsOf has checked the ranges; 0 means no limit for the first two.
    limitGamesPerMinute(options.rate);
    keepGamesADay(options.gamesADay);
    nameOrigin(options.boardOrigin);
    if (!openBoard(*store, options.workers, options.site, boardName, problem)) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    // The thread count grows with the workers: were waitingGamesPerWorker 2, 4 workers would give
    // 4 * (1 + 2) + 4 = 16 threads.
    const auto server = listenHttp(options.host, options.port, options.trustProxy, handlerThreads(options.workers), problem);
    if (server == nullptr) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    // A unique_ptr whose deleter is a function pointer has no default constructor, hence the two
    // nulls. A null pointer never calls its deleter, and the assignment below brings the real one.
    std::unique_ptr<MetricsServer, void (*)(MetricsServer*)> metrics(nullptr, nullptr);
    // An empty host means no metrics are wanted and skips the call, so null is a failure only when
    // a host was given.
    if (!options.metricsHost.empty() && (metrics = listenMetrics(options.metricsHost, options.metricsPort, problem)) == nullptr) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    // Started last, so that a server that cannot listen leaves no workers behind.
    if (!startVerifiers(options.workers, problem)) {
        std::fprintf(stderr, "vaultrun-server: the replay workers cannot be started: %s\n", problem.c_str());
        return 1;
    }
    startLiveGames(*store, options.live);
    std::printf("vaultrun-server: listening on %s:%d\n", options.host.c_str(), portOf(*server));
    if (metrics != nullptr) std::printf("vaultrun-server: metrics on %s:%d\n", options.metricsHost.c_str(), portOf(*metrics));
    // Into a pipe or a file stdout is fully buffered, so without this the lines could stay unseen
    // for as long as serveHttp runs.
    std::fflush(stdout);
    tellServiceReady();
    serveHttp(*server, tellServiceStopping);
    // Reached only when serveHttp has returned, so requests in flight still have live games and
    // workers to use.
    stopLiveGames();
    stopVerifiers();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the settings are read, so a bad variable in the environment cannot stop a
    // worker.
    if (argc == 2 && std::string_view(argv[1]) == "--verify-worker") return runVerifyWorker();
    // The command gets the whole argument list and reads its own flags; settingsOf would refuse
    // its name as an unexpected argument.
    if (argc >= 2 && isHostCommand(argv[1])) return runHostCommand(argc, argv);
    // Only --help alone is taken here; with more arguments it falls to settingsOf, which refuses
    // it with status 2.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    // Writing to a connection the client has closed raises SIGPIPE, which by default ends the
    // process. Ignored, it leaves the write to fail with EPIPE.
    signal(SIGPIPE, SIG_IGN);
    const Settings settings = settingsOf(argc, argv, [](const char* name) { return std::getenv(name); });
    // 0 means the settings are good. --workers 0 is refused with 2, while VAULTRUN_WORKERS=0 gives
    // 64, as the range starts at 1.
    if (settings.refusedWith != 0) {
        std::fprintf(stderr, "%s\n", settings.refusal.c_str());
        return settings.refusedWith;
    }
    return serve(settings.options);
}
