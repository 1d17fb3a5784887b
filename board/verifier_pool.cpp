// The worker processes and their pipes. A request is its length (4 bytes, this machine's order)
// and the body; an answer, the length and the verdict's line, which is never longer than
// largestVerdictText whatever the game sent. A worker that answers nothing within a long bound, or
// closes its pipe, is killed and started again; one that cannot be started (no descriptors, no
// memory) is tried again by the respawner, waiting longer after each failure. A replay reads its
// levels from the recording in memory, so a worker killed in the middle of one leaves nothing
// behind.
#include "board/verifier_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "board/limits.h"
#include "board/server_log.h"

namespace {

// Well past the slowest replay the bounds allow.
constexpr int replayBoundMs = 60'000;

struct Worker {
    pid_t pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
};

// The respawner's first wait after a failed start, doubled after each failure up to the longest.
constexpr std::chrono::milliseconds firstRespawnWait{100};
constexpr std::chrono::milliseconds longestRespawnWait{5'000};

std::mutex poolGuard;
std::condition_variable workerFree;
std::condition_variable workerMissing;
std::vector<Worker> idle;
int started = 0;  // alive: idle or replaying
int missing = 0;  // lost and not started again yet
bool stopping = false;
std::thread respawner;

bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Reads exactly size bytes; waits at most boundMs for each part when boundMs is not negative.
bool readAll(int fd, char* bytes, size_t size, int boundMs) {
    while (size > 0) {
        if (boundMs >= 0) {
            pollfd ready{fd, POLLIN, 0};
            const int polled = poll(&ready, 1, boundMs);
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return false;
        }
        const ssize_t got = read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool sendFrame(int fd, std::string_view bytes) {
    const auto length = static_cast<uint32_t>(bytes.size());
    return writeAll(fd, reinterpret_cast<const char*>(&length), sizeof length) && writeAll(fd, bytes.data(), bytes.size());
}

bool takeFrame(int fd, std::string& bytes, size_t largest, int boundMs) {
    uint32_t length = 0;
    if (!readAll(fd, reinterpret_cast<char*>(&length), sizeof length, boundMs) || length > largest) return false;
    bytes.resize(length);
    return readAll(fd, bytes.data(), length, boundMs);
}

bool spawnWorker(Worker& worker, std::string& problem) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // A worker started again while the server runs must not hold its clients' sockets open.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    char name[] = "vaultrun-server";
    char option[] = "--verify-worker";
    char* arguments[] = {name, option, nullptr};
    const int failed = posix_spawn(&worker.pid, "/proc/self/exe", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    worker.toWorker = in[1];
    worker.fromWorker = out[0];
    if (failed == 0) return true;
    problem = std::strerror(failed);
    close(in[1]);
    close(out[0]);
    return false;
}

void endWorker(Worker& worker) {
    close(worker.toWorker);
    close(worker.fromWorker);
    kill(worker.pid, SIGKILL);
    waitpid(worker.pid, nullptr, 0);
}

// A free worker, waiting for one while any is alive; none (pid -1) when none is.
Worker takeWorker() {
    std::unique_lock<std::mutex> lock(poolGuard);
    workerFree.wait(lock, [] { return !idle.empty() || started == 0; });
    if (idle.empty()) return Worker{};
    const Worker worker = idle.back();
    idle.pop_back();
    return worker;
}

void giveBack(const Worker& worker) {
    {
        const std::lock_guard<std::mutex> lock(poolGuard);
        idle.push_back(worker);
    }
    workerFree.notify_one();
}

// A fresh worker in the place of one that failed; when none can be started, the respawner is
// told, and the pool is one smaller until it succeeds.
void replaceWorker(Worker& worker) {
    endWorker(worker);
    std::string problem;
    Worker fresh;
    if (spawnWorker(fresh, problem)) {
        giveBack(fresh);
        return;
    }
    logLine("a replay worker cannot be started: " + problem);
    {
        const std::lock_guard<std::mutex> lock(poolGuard);
        --started;
        ++missing;
    }
    workerFree.notify_all();
    workerMissing.notify_one();
}

// Starts the missing workers again, after a wait that doubles with each failure in a row, so
// that a lack of descriptors or memory is not made worse by trying at once and without end.
void respawnMissing() {
    std::chrono::milliseconds wait = firstRespawnWait;
    std::unique_lock<std::mutex> lock(poolGuard);
    while (true) {
        workerMissing.wait(lock, [] { return stopping || missing > 0; });
        if (workerMissing.wait_for(lock, wait, [] { return stopping; })) return;
        lock.unlock();
        std::string problem;
        Worker fresh;
        const bool spawned = spawnWorker(fresh, problem);
        lock.lock();
        if (stopping) {
            if (spawned) endWorker(fresh);
            return;
        }
        if (!spawned) {
            wait = std::min(wait * 2, longestRespawnWait);
            continue;
        }
        logLine("a replay worker was started again");
        --missing;
        ++started;
        idle.push_back(fresh);
        workerFree.notify_one();
        wait = firstRespawnWait;
    }
}

}  // namespace

bool startVerifiers(int count, std::string& problem) {
    for (int n = 0; n < count; ++n) {
        Worker worker;
        if (!spawnWorker(worker, problem)) return false;
        giveBack(worker);
        ++started;
    }
    respawner = std::thread(respawnMissing);
    return true;
}

int verifiersRunning() {
    const std::lock_guard<std::mutex> lock(poolGuard);
    return started;
}

// A worker that is gone or fails on the way is replaced by a fresh one; the game is tried once
// more on another worker, as the fault may have been the worker's (killed from outside) and not
// the game's. With no worker left alive the fault is the server's, and the game is asked again.
Verdict verifyInWorker(std::string_view body) {
    Verdict verdict;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Worker worker = takeWorker();
        if (worker.pid < 0) break;
        std::string answer;
        if (sendFrame(worker.toWorker, body) && takeFrame(worker.fromWorker, answer, largestVerdictText, replayBoundMs) &&
            verdictOfText(answer, verdict)) {
            giveBack(worker);
            return verdict;
        }
        replaceWorker(worker);
    }
    verdict = Verdict{};
    verdict.status = verifiersRunning() == 0 ? 503 : 500;
    verdict.error = verdict.status == 503 ? "no replay worker is running; send again in a moment" : "the replay of this game stopped unexpectedly";
    return verdict;
}

void stopVerifiers() {
    {
        const std::lock_guard<std::mutex> lock(poolGuard);
        stopping = true;
    }
    workerMissing.notify_all();
    if (respawner.joinable()) respawner.join();
    const std::lock_guard<std::mutex> lock(poolGuard);
    for (Worker& worker : idle) endWorker(worker);
    idle.clear();
    started = 0;
}

// The answers go out on a copy of standard output, which itself then goes to standard error, so
// that nothing written on the way can be taken for an answer.
int runVerifyWorker() {
    const int answers = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::string body;
    while (takeFrame(STDIN_FILENO, body, largestBody, -1)) {
        Day day;
        std::string problem;
        Verdict verdict;
        if (today(day, problem)) {
            verdict = verifyGame(body, day);
        } else {
            verdict.status = 500;
            verdict.error = problem;
        }
        if (!sendFrame(answers, verdictText(verdict))) return 1;
    }
    return 0;
}
