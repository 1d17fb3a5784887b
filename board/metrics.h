// What the board counts for its host: requests, games taken and refused, verification times,
// connections, and gauges read when asked (workers, queue, the database). Given in Prometheus's
// text format on a listener of its own (--metrics-listen), never on the public port.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// A request answered: its route (routeOf) and its status.
void countRequest(std::string_view route, int status);
void countGameTaken();
void countGameRefused(int status);
void countVerification(double seconds);
// A connection opened (+1) or closed (-1), of a kind: http, or a long-lived kind of its own.
void countConnection(std::string_view kind, int change);
// A figure read at each scrape, such as the workers alive; registered once, at start.
void addGauge(std::string name, std::string help, std::function<double()> read);

// Everything counted, in Prometheus's text exposition format (version 0.0.4).
std::string metricsText();
