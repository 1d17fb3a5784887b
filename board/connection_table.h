// Every connection the server holds, counted by its address and in all, so that no one address,
// and no crowd of them, can take the descriptors the server needs. A connection is idle (kept
// alive between requests), waiting (for its head) or busy (its request being read whole, answered,
// or a stream it keeps open). To make room, the table closes connections that cost nothing to
// close: an address's ninth takes the place of its oldest idle one, and past the total the one
// that has waited longest, idle or for its head, anywhere, is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class ConnectionState { idle, waiting, busy };

using ConnectionId = uint64_t;  // 0: none

// The total of connections: the soft limit of open descriptors the server runs with, less a
// reserve for the database, the workers' pipes and the log.
int connectionsTheSystemAllows();
void limitConnections(int total);

// Counts a socket from the address (empty for a trusted proxy's, counted in the total only),
// waiting for its first head; 0, counting nothing, with the refusal's words, when no room can be
// made. close closes it (from any thread) when the table needs its place; the table forgets it
// then, so its closeConnection does nothing.
ConnectionId openConnection(const std::string& address, std::function<void()> close, std::string& refusal);
// Counts a request a trusted proxy forwards from the address, busy, against that address only;
// 0 when the address holds its share.
ConnectionId openForwarded(const std::string& address);
void setConnectionState(ConnectionId id, ConnectionState state);
// For when the system has no descriptor left though the total is not reached (something else
// holds them): the total is lowered to a little under the sockets held, and the connections that
// have waited longest, idle or for their heads, are closed to fit it.
void fitConnectionsToDescriptors();
void closeConnection(ConnectionId id);
