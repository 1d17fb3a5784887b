// The counters behind one lock: a scrape is rare, and each count is a map lookup of a few entries
// (the routes and statuses are the board's own few, never a client's words).
#include "board/metrics.h"

#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Verification times in seconds, from a short game to the replay's bound.
constexpr std::array<double, 12> verificationBounds = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10};

// The read function is called at each scrape on the thread that asks for the text, after the lock
// is released, so what it captures must last as long as scrapes can come.
struct Gauge {
    std::string name;
    std::string help;
    std::function<double()> read;
};

// Everything below guard is read and written only while it is held. A map entry appears with its
// first count, so a route or status not yet counted has no line in the text.
struct Counted {
    std::mutex guard;
    std::map<std::pair<std::string, int>, unsigned long long> requests;
    unsigned long long taken = 0;
    std::map<int, unsigned long long> refused;
    // Cumulative, as a Prometheus histogram wants it: each entry counts all times at or under its
    // bound, not only those since the bound before.
    std::array<unsigned long long, verificationBounds.size()> verificationsWithin{};
    unsigned long long verifications = 0;
    double verificationSeconds = 0;
    // The transparent std::less<> lets find take a string_view without building a string first.
    std::map<std::string, long long, std::less<>> connections;
    std::vector<Gauge> gauges;
};

// Made at the first call, and C++ makes that first call sound even when several threads arrive at
// once.
Counted& counted() {
    static Counted figures;
    return figures;
}

// Seventeen significant digits bring back the same double, so 0.5 is written as 0.5 but 0.1 as
// 0.10000000000000001. The longest such text fits in the 32 bytes.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void head(std::string& text, const char* name, const char* type, const char* help) {
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

void countRequest(std::string_view route, int status) {
    Counted& figures = counted();
    const std::lock_guard<std::mutex> lock(figures.guard);
    ++figures.requests[{std::string(route), status}];
}

void countGameTaken() {
    Counted& figures = counted();
    const std::lock_guard<std::mutex> lock(figures.guard);
    ++figures.taken;
}

void countGameRefused(int status) {
    Counted& figures = counted();
    const std::lock_guard<std::mutex> lock(figures.guard);
    ++figures.refused[status];
}

void countVerification(double seconds) {
    Counted& figures = counted();
    const std::lock_guard<std::mutex> lock(figures.guard);
    // A time of 0.03 s raises the seven bounds from 0.05 up. One of 12 s raises none and shows
    // only in verifications, which is the +Inf bucket.
    for (size_t bound = 0; bound < verificationBounds.size(); ++bound)
        if (seconds <= verificationBounds[bound]) ++figures.verificationsWithin[bound];
    ++figures.verifications;
    figures.verificationSeconds += seconds;
}

void countConnection(std::string_view kind, int change) {
    Counted& figures = counted();
    const std::lock_guard<std::mutex> lock(figures.guard);
    auto open = figures.connections.find(kind);
    // A kind stays in the map after its last connection closes, so it is then shown as 0 rather
    // than vanishing.
    if (open == figures.connections.end()) open = figures.connections.emplace(std::string(kind), 0).first;
    open->second += change;
}

void addGauge(std::string name, std::string help, std::function<double()> read) {
    Counted& figures = counted();
    const std::lock_guard<std::mutex> lock(figures.guard);
    figures.gauges.push_back({std::move(name), std::move(help), std::move(read)});
}

// Works in two phases: the counts are written under the lock, then the gauges are read from a copy
// without it.
std::string metricsText() {
    Counted& figures = counted();
    std::vector<Gauge> gauges;
    std::string text;
    {
        // One lock over all the counts makes them agree with each other: the +Inf bucket and the
        // _count line cannot differ within one text.
        const std::lock_guard<std::mutex> lock(figures.guard);
        head(text, "vaultrun_requests_total", "counter", "Requests answered, by route and status.");
        // Label values go in unescaped, so a route or a kind must hold no quote, backslash or line
        // break.
        for (const auto& [key, count] : figures.requests)
            text += "vaultrun_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"} " +
                    std::to_string(count) + "\n";
        head(text, "vaultrun_games_taken_total", "counter", "Games verified and kept on the board.");
        text += "vaultrun_games_taken_total " + std::to_string(figures.taken) + "\n";
        head(text, "vaultrun_games_refused_total", "counter", "Games refused, by the status that says why (docs/board.md).");
        for (const auto& [status, count] : figures.refused)
            text += "vaultrun_games_refused_total{status=\"" + std::to_string(status) + "\"} " + std::to_string(count) + "\n";
        head(text, "vaultrun_verification_seconds", "histogram", "Time to verify a game in a worker.");
        for (size_t bound = 0; bound < verificationBounds.size(); ++bound)
            text += "vaultrun_verification_seconds_bucket{le=\"" + number(verificationBounds[bound]) + "\"} " +
                    std::to_string(figures.verificationsWithin[bound]) + "\n";
        text += "vaultrun_verification_seconds_bucket{le=\"+Inf\"} " + std::to_string(figures.verifications) + "\n";
        text += "vaultrun_verification_seconds_sum " + number(figures.verificationSeconds) + "\n";
        text += "vaultrun_verification_seconds_count " + std::to_string(figures.verifications) + "\n";
        head(text, "vaultrun_connections_open", "gauge", "Connections open, by kind.");
        for (const auto& [kind, open] : figures.connections)
            text += "vaultrun_connections_open{kind=\"" + kind + "\"} " + std::to_string(open) + "\n";
        // The copy lets addGauge change the vector while the loop below runs.
        gauges = figures.gauges;
    }
    // Read outside the lock: a gauge may ask the database.
    for (const Gauge& gauge : gauges) {
        head(text, gauge.name.c_str(), "gauge", gauge.help.c_str());
        text += gauge.name + " " + number(gauge.read()) + "\n";
    }
    return text;
}
