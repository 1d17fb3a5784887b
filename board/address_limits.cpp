// Each address has a bucket of games that fills at the rate a minute and holds a minute's worth;
// the buckets of addresses quiet for long are forgotten, so the table stays small.
#include "board/address_limits.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <mutex>

#include "board/limits.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sender {
    double games = 0;
    Clock::time_point filled;
    int bodies = 0;
    int replays = 0;
    int connections = 0;
};

std::mutex guard;
std::map<std::string, Sender> senders;
int gamesPerMinute = defaultGamesPerMinute;
constexpr size_t sendersKept = 100'000;

void forgetQuietSenders(Clock::time_point now) {
    for (auto sender = senders.begin(); sender != senders.end();) {
        const Sender& kept = sender->second;
        const bool quiet = kept.bodies == 0 && kept.replays == 0 && kept.connections == 0 && now - kept.filled > std::chrono::minutes(1);
        sender = quiet ? senders.erase(sender) : std::next(sender);
    }
}

Sender& senderOf(const std::string& address, Clock::time_point now) {
    if (senders.size() >= sendersKept) forgetQuietSenders(now);
    auto [sender, fresh] = senders.try_emplace(address);
    if (fresh) {
        sender->second.games = gamesPerMinute;
        sender->second.filled = now;
    }
    return sender->second;
}

// One more of what the address holds at once (its bodies, replays or connections), within most.
bool startOf(const std::string& address, int Sender::*held, int most) {
    const std::lock_guard<std::mutex> lock(guard);
    Sender& sender = senderOf(address, Clock::now());
    if (sender.*held >= most) return false;
    ++(sender.*held);
    return true;
}

void endOf(const std::string& address, int Sender::*held) {
    const std::lock_guard<std::mutex> lock(guard);
    if (auto sender = senders.find(address); sender != senders.end() && sender->second.*held > 0) --(sender->second.*held);
}

}  // namespace

void limitGamesPerMinute(int games) {
    const std::lock_guard<std::mutex> lock(guard);
    gamesPerMinute = games;
    senders.clear();
}

bool takeGameOf(const std::string& address) {
    const std::lock_guard<std::mutex> lock(guard);
    if (gamesPerMinute == 0) return true;
    const Clock::time_point now = Clock::now();
    Sender& sender = senderOf(address, now);
    const double minutes = std::chrono::duration<double>(now - sender.filled).count() / 60;
    sender.games = std::min<double>(gamesPerMinute, sender.games + minutes * gamesPerMinute);
    sender.filled = now;
    if (sender.games < 1) return false;
    sender.games -= 1;
    return true;
}

// The bucket fills a game every 60 / rate seconds.
int secondsUntilAGame() { return gamesPerMinute == 0 ? 1 : (60 + gamesPerMinute - 1) / gamesPerMinute; }

void giveBackGameOf(const std::string& address) {
    const std::lock_guard<std::mutex> lock(guard);
    if (auto sender = senders.find(address); sender != senders.end())
        sender->second.games = std::min<double>(gamesPerMinute, sender->second.games + 1);
}

bool startBodyOf(const std::string& address) { return startOf(address, &Sender::bodies, bodiesAtOnceFromOneAddress); }
void endBodyOf(const std::string& address) { endOf(address, &Sender::bodies); }
bool startReplayOf(const std::string& address, int most) { return startOf(address, &Sender::replays, most); }
void endReplayOf(const std::string& address) { endOf(address, &Sender::replays); }
bool startConnectionOf(const std::string& address) { return startOf(address, &Sender::connections, connectionsFromOneAddress); }
void endConnectionOf(const std::string& address) { endOf(address, &Sender::connections); }
