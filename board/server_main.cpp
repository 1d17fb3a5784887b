// vaultrun-server: the daily board. It takes games as recordings, replays each with the game's own
// procedures to verify it, and keeps the board in SQLite or PostgreSQL; it serves the page's site
// beside its API. SIGTERM and SIGINT stop it once the requests in flight are answered.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "board/address_limits.h"
#include "board/daily.h"
#include "board/history_api.h"
#include "board/http_api.h"
#include "board/limits.h"
#include "board/store.h"
#include "board/verifier_pool.h"

namespace {

constexpr std::string_view usage =
    "Usage: vaultrun-server [--listen ADDR:PORT] [--site DIR] [--database URL]\n"
    "                       [--workers N] [--rate N] [--board-name NAME]\n"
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
    "  --board-name NAME   the board's domain name, in its feed's ids (the host of --listen)\n"
    "\n"
    "See vaultrun-server(6).\n";

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string site;
    std::string database = "sqlite:vaultrun-board.sqlite";
    int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int rate = defaultGamesPerMinute;
    std::string boardName;  // empty: the host it listens on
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
        else if (option == "--board-name") {
            options.boardName = value;
            good = good && isBoardName(value);
        }
        else good = false;
        if (!good) return std::string(option);
        ++at;
    }
    return "";
}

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
    server.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    const int port = options.port == 0 ? server.bind_to_any_port(options.host) : server.bind_to_port(options.host, options.port) ? options.port : -1;
    if (port < 0 || !roomForClients(listening)) {
        std::fprintf(stderr, "vaultrun-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::printf("vaultrun-server: listening on %s:%d\n", options.host.c_str(), port);
    std::fflush(stdout);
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
    Options options;
    const std::string refused = optionsOf(argc, argv, options);
    if (!refused.empty()) {
        std::fprintf(stderr, "vaultrun-server: unexpected argument '%s' (see vaultrun-server --help)\n", refused.c_str());
        return 2;
    }
    return serve(options);
}
