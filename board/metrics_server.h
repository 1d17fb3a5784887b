// The listener of the host's metrics: GET /metrics on an address of the host's choosing, apart
// from the board's public port, on a thread of its own.
#pragma once

#include <memory>
#include <string>

struct MetricsServer;

// Listens on host:port (port 0 takes a free one); null, with the reason, when it cannot.
std::unique_ptr<MetricsServer, void (*)(MetricsServer*)> listenMetrics(const std::string& host, int port, std::string& problem);
int portOf(const MetricsServer& server);
