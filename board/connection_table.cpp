// The connections in two orders kept as they change, so that each step costs the same however
// many there are: each address's idle ones, and all the idle or waiting ones, each the one that
// has waited longest first. A connection closed to make room is forgotten at once, so that its
// place is free before its socket is.
#include "board/connection_table.h"

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "board/address_block.h"
#include "board/limits.h"

namespace {

// Descriptors kept for what is not a connection: the database, the workers' pipes, the log.
constexpr rlim_t reservedDescriptors = 64;
// When the system had none left anyway: how many fewer connections the server then holds.
constexpr int descriptorsFreedOnShortage = 16;

struct Held {
    std::string group;   // what its address is limited as; empty for a proxy's
    bool socket = true;  // counts in the total (a forwarded request holds no descriptor of its own)
    ConnectionState state = ConnectionState::waiting;
    std::function<void()> close;
    std::list<ConnectionId>::iterator amongIdle;     // in its address's idle ones, while idle
    std::list<ConnectionId>::iterator amongWaiting;  // in every idle or waiting one, while so
};

struct AddressHeld {
    int count = 0;
    std::list<ConnectionId> idle;
};

std::mutex guard;
std::unordered_map<ConnectionId, Held> held;
std::unordered_map<std::string, AddressHeld> addresses;
std::list<ConnectionId> waiting;  // idle or waiting for a head
int sockets = 0;
int most = INT_MAX;
ConnectionId lastId = 0;

bool inWaiting(const Held& connection) { return connection.socket && connection.state != ConnectionState::busy; }

void leaveState(Held& connection) {
    if (inWaiting(connection)) waiting.erase(connection.amongWaiting);
    if (connection.state == ConnectionState::idle && !connection.group.empty()) addresses[connection.group].idle.erase(connection.amongIdle);
}

void enterState(ConnectionId id, Held& connection, ConnectionState state) {
    connection.state = state;
    if (inWaiting(connection)) connection.amongWaiting = waiting.insert(waiting.end(), id);
    if (state == ConnectionState::idle && !connection.group.empty()) {
        std::list<ConnectionId>& idle = addresses[connection.group].idle;
        connection.amongIdle = idle.insert(idle.end(), id);
    }
}

// Forgets the connection, giving back how it is closed.
std::function<void()> forget(ConnectionId id) {
    const auto found = held.find(id);
    if (found == held.end()) return nullptr;
    Held& connection = found->second;
    leaveState(connection);
    if (!connection.group.empty()) {
        const auto address = addresses.find(connection.group);
        if (--address->second.count == 0) addresses.erase(address);
    }
    if (connection.socket) --sockets;
    std::function<void()> close = std::move(connection.close);
    held.erase(found);
    return close;
}

ConnectionId add(const std::string& group, bool socket, ConnectionState state, std::function<void()> close) {
    const ConnectionId id = ++lastId;
    Held& connection = held[id];
    connection.group = group;
    connection.socket = socket;
    connection.close = std::move(close);
    if (!group.empty()) ++addresses[group].count;
    if (socket) ++sockets;
    enterState(id, connection, state);
    return id;
}

void closeAll(std::vector<std::function<void()>>& closing) {
    for (const auto& close : closing)
        if (close) close();
}

}  // namespace

int connectionsTheSystemAllows() {
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur == RLIM_INFINITY) return INT_MAX;
    if (descriptors.rlim_cur <= 2 * reservedDescriptors) return static_cast<int>(descriptors.rlim_cur / 2);
    return static_cast<int>(std::min<rlim_t>(descriptors.rlim_cur - reservedDescriptors, INT_MAX));
}

void limitConnections(int total) {
    const std::lock_guard<std::mutex> lock(guard);
    most = total;
}

ConnectionId openConnection(const std::string& address, std::function<void()> close, std::string& refusal) {
    std::vector<std::function<void()>> closing;
    ConnectionId id = 0;
    {
        const std::lock_guard<std::mutex> lock(guard);
        const std::string group = address.empty() ? "" : addressLimitedAs(address);
        if (!group.empty()) {
            const auto found = addresses.find(group);
            if (found != addresses.end() && found->second.count >= connectionsFromOneAddress) {
                if (found->second.idle.empty()) {
                    refusal = "too many connections from this address";
                    return 0;
                }
                closing.push_back(forget(found->second.idle.front()));
            }
        }
        if (sockets >= most) {
            if (waiting.empty()) {
                refusal = "the server holds as many connections as it can";
            } else {
                closing.push_back(forget(waiting.front()));
            }
        }
        if (sockets < most) id = add(group, true, ConnectionState::waiting, std::move(close));
    }
    closeAll(closing);
    return id;
}

ConnectionId openForwarded(const std::string& address) {
    const std::lock_guard<std::mutex> lock(guard);
    const std::string group = addressLimitedAs(address);
    if (const auto found = addresses.find(group); found != addresses.end() && found->second.count >= connectionsFromOneAddress) return 0;
    return add(group, false, ConnectionState::busy, nullptr);
}

void setConnectionState(ConnectionId id, ConnectionState state) {
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = held.find(id);
    if (found == held.end() || found->second.state == state) return;
    leaveState(found->second);
    enterState(id, found->second, state);
}

void fitConnectionsToDescriptors() {
    std::vector<std::function<void()>> closing;
    {
        const std::lock_guard<std::mutex> lock(guard);
        most = std::max(1, sockets - descriptorsFreedOnShortage);
        while (sockets > most && !waiting.empty()) closing.push_back(forget(waiting.front()));
    }
    closeAll(closing);
}

void closeConnection(ConnectionId id) {
    const std::lock_guard<std::mutex> lock(guard);
    forget(id);
}
