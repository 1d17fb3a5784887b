// vaultrun-server: the daily board. It takes games as recordings, replays each with the game's own
// procedures to verify it, and keeps the board in SQLite or PostgreSQL; it serves the page's site
// beside its API. SIGTERM and SIGINT stop it once the requests in flight are answered.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "board/address_limits.h"
#include "board/daily.h"
#include "board/history_api.h"
#include "board/http_api.h"
#include "board/limits.h"
#include "board/service_notify.h"
#include "board/settings.h"
#include "board/store.h"
#include "board/verifier_pool.h"

namespace {

constexpr std::string_view usage =
    "Usage: vaultrun-server [--listen ADDR:PORT] [--site DIR] [--database URL]\n"
    "                       [--workers N] [--rate N] [--trust-proxy ADDR]\n"
    "                       [--board-name NAME]\n"
    "\n"
    "The daily board of Vault Run: players send their daily games as recordings,\n"
    "the server replays each to verify it and ranks what the replay shows.\n"
    "\n"
    "  --listen ADDR:PORT  where to listen (127.0.0.1:8080); port 0 takes a free one\n"
    "  --site DIR          serve the browser page's site from DIR at /\n"
    "  --database URL      sqlite:PATH (sqlite:vaultrun-board.sqlite, made if missing)\n"
    "                      or postgresql://USER@HOST:PORT/DATABASE\n"
    "  --workers N         replay in N processes (the number of cores)\n"
    "  --rate N            games one address may send a minute (30; 0: no limit)\n"
    "  --trust-proxy ADDR  the address of a reverse proxy in front of the server\n"
    "  --board-name NAME   the board's domain name, in its feed's ids (the host of --listen)\n"
    "\n"
    "Each flag not given is read from its variable: VAULTRUN_LISTEN, VAULTRUN_SITE,\n"
    "VAULTRUN_DATABASE, VAULTRUN_WORKERS, VAULTRUN_RATE, VAULTRUN_TRUST_PROXY, VAULTRUN_BOARD_NAME. With no\n"
    "database given, the SQLite file is $STATE_DIRECTORY/board.sqlite where systemd\n"
    "sets that.\n"
    "\n"
    "See vaultrun-server(6).\n";

// The signals are taken by a thread of their own, which stops the server: its requests in
// flight are answered first.
std::thread stopOnSignals(httplib::Server& server) {
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    return std::thread([&server, stopping] {
        int signal = 0;
        sigwait(&stopping, &signal);
        tellServiceStopping();
        server.stop();
    });
}

// The HTTP library listens with room for 5 connections not yet taken; 200 clients at once on two
// busy cores overflowed that, and the system then answered some of them with a reset. Listening
// again on the bound socket gives it the room the board wants.
bool roomForClients(socket_t listening) { return listening != INVALID_SOCKET && ::listen(listening, listenBacklog) == 0; }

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
    if (!keepClosedDays(*store)) {
        std::fprintf(stderr, "vaultrun-server: the database %s: the closed days cannot be counted\n", options.database.c_str());
        return 1;
    }
    if (!startVerifiers(options.workers, problem)) {
        std::fprintf(stderr, "vaultrun-server: the replay workers cannot be started: %s\n", problem.c_str());
        return 1;
    }
    limitGamesPerMinute(options.rate);
    httplib::Server server;
    if (!serveBoard(server, *store, options.site, boardName, problem)) {
        std::fprintf(stderr, "vaultrun-server: %s\n", problem.c_str());
        return 1;
    }
    socket_t listening = INVALID_SOCKET;
    // The library's own options share the port with any other program that asks (SO_REUSEPORT),
    // so a second board would start on a port already taken; the board only reuses an address
    // left in TIME_WAIT, to start again at once.
    server.set_socket_options([&listening](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    const int port = options.port == 0 ? server.bind_to_any_port(options.host) : server.bind_to_port(options.host, options.port) ? options.port : -1;
    if (port < 0 || !roomForClients(listening)) {
        std::fprintf(stderr, "vaultrun-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::printf("vaultrun-server: listening on %s:%d\n", options.host.c_str(), port);
    std::fflush(stdout);
    tellServiceReady();
    std::thread signals = stopOnSignals(server);
    server.listen_after_bind();
    signals.join();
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
