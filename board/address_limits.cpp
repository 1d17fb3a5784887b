// Each address has a bucket of games that fills at the rate a minute and holds a minute's worth.
// The table is kept in the order the addresses were last seen, so that touching one and
// forgetting the one seen longest ago cost the same at ten addresses as at a hundred thousand;
// an address still sending, being replayed or read to is never forgotten.
#include "board/address_limits.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <mutex>
#include <unordered_map>

#include "board/address_block.h"
#include "board/limits.h"

namespace {


using Clock = std::chrono::steady_clock;

struct Sender {
    double games = 0;
    Clock::time_point filled;
    int bodies = 0;
    int replays = 0;
    int reads = 0;
    std::list<std::string>::iterator seen;  // its place in the order of use
};

std::mutex guard;
std::unordered_map<std::string, Sender> senders;
std::list<std::string> byUse;  // the addresses, the one seen last first
int gamesPerMinute = defaultGamesPerMinute;
constexpr size_t sendersKept = 100'000;
// An address at the end of the order that is still busy is moved to the front at most this many
// times an insert, so that forgetting stays bounded however many are busy.
constexpr int busyPassed = 8;

// The address seen longest ago is forgotten; a busy one passed over is taken as seen now.
void forgetOldest() {
    for (int passed = 0; passed <= busyPassed && !byUse.empty(); ++passed) {
        const auto sender = senders.find(byUse.back());
        if (sender->second.bodies == 0 && sender->second.replays == 0 && sender->second.reads == 0) {
            byUse.pop_back();
            senders.erase(sender);
            return;
        }
        byUse.splice(byUse.begin(), byUse, sender->second.seen);
    }
}

Sender& senderOf(const std::string& address, Clock::time_point now) {
    const std::string key = addressLimitedAs(address);
    auto [sender, fresh] = senders.try_emplace(key);
    if (!fresh) {
        byUse.splice(byUse.begin(), byUse, sender->second.seen);
        return sender->second;
    }
    byUse.push_front(key);
    sender->second.seen = byUse.begin();
    sender->second.games = gamesPerMinute;
    sender->second.filled = now;
    if (senders.size() > sendersKept) forgetOldest();
    return sender->second;
}

// One more of what the address holds at once (its bodies, replays or reads), within most.
bool startOf(const std::string& address, int Sender::*held, int most) {
    const std::lock_guard<std::mutex> lock(guard);
    Sender& sender = senderOf(address, Clock::now());
    if (sender.*held >= most) return false;
    ++(sender.*held);
    return true;
}

void endOf(const std::string& address, int Sender::*held) {
    const std::lock_guard<std::mutex> lock(guard);
    if (auto sender = senders.find(addressLimitedAs(address)); sender != senders.end() && sender->second.*held > 0) --(sender->second.*held);
}

}  // namespace

void limitGamesPerMinute(int games) {
    const std::lock_guard<std::mutex> lock(guard);
    gamesPerMinute = games;
    senders.clear();
    byUse.clear();
}

bool takeGameOf(const std::string& address) {
    const std::lock_guard<std::mutex> lock(guard);
    if (gamesPerMinute == 0) return true;
    const Clock::time_point now = Clock::now();
    Sender& sender = senderOf(address, now);
    const double minutes = std::chrono::duration<double>(now - sender.filled).count() / 60;
    // At 6 games a minute, an empty bucket left for 20 seconds gains 2; the cap stops a long
    // silence from saving up more than 6.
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
    if (auto sender = senders.find(addressLimitedAs(address)); sender != senders.end())
        sender->second.games = std::min<double>(gamesPerMinute, sender->second.games + 1);
}

bool startBodyOf(const std::string& address) { return startOf(address, &Sender::bodies, bodiesAtOnceFromOneAddress); }
void endBodyOf(const std::string& address) { endOf(address, &Sender::bodies); }
bool startReplayOf(const std::string& address, int most) { return startOf(address, &Sender::replays, most); }
void endReplayOf(const std::string& address) { endOf(address, &Sender::replays); }
bool startReadOf(const std::string& address) { return startOf(address, &Sender::reads, readsAtOnceFromOneAddress); }
void endReadOf(const std::string& address) { endOf(address, &Sender::reads); }
