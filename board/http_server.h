// The board's HTTP layer, on Boost.Beast over Asio: it reads each request with bounds on its head,
// its body and their times, keeps to strict framing, caps the connections of each address, and
// hands the request to the board's procedures (http_api.h) off the threads that carry the
// connections. It knows nothing of games, names or databases.
#pragma once

#include <memory>
#include <string>

struct HttpServer;

// Listens on the address (port 0: a free one); null, with the reason in one line, when it
// cannot, such as "address in use" when another server has the port. Requests whose connection
// comes from trustedProxy (when not empty) are taken to be from the last address its
// X-Forwarded-For names; handlers is the number of threads the board's procedures run on.
std::unique_ptr<HttpServer, void (*)(HttpServer*)> listenHttp(const std::string& host, int port, const std::string& trustedProxy,
                                                             int handlers, std::string& problem);
int portOf(const HttpServer& server);
// Answers requests until SIGTERM, SIGINT or SIGHUP, then stops taking connections (saying so through
// whenStopping) and returns once those in flight are answered.
void serveHttp(HttpServer& server, void (*whenStopping)());
