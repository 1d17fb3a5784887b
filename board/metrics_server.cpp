// One connection at a time, each with a deadline: the metrics are for the host's own scraper, on an
// address only it reaches. Anything but GET /metrics is 404.
#include "board/metrics_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <thread>

#include "board/metrics.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Owned through endMetrics, which joins the thread before these members go. The acceptor is
// declared after io because it must be destroyed first.
struct MetricsServer {
    net::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
};

namespace {

constexpr auto answerDeadline = std::chrono::seconds(5);

// The handlers hold the shared pointers, which keep the stream and its buffers alive between
// steps; when the last handler is gone, the socket closes.
void answerOne(tcp::socket socket) {
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    auto buffer = std::make_shared<beast::flat_buffer>(8192);
    auto request = std::make_shared<http::request<http::empty_body>>();
    // Set once for both steps: a read that takes four seconds leaves one for the answer.
    stream->expires_after(answerDeadline);
    http::async_read(*stream, *buffer, *request, [stream, buffer, request](beast::error_code error, size_t) {
        if (error) return;
        // The target is compared whole, so /metrics with a query after it is a 404 too.
        const bool asked = request->method() == http::verb::get && request->target() == "/metrics";
        auto response = std::make_shared<http::response<http::string_body>>(asked ? http::status::ok : http::status::not_found, 11);
        response->set(http::field::content_type, asked ? "text/plain; version=0.0.4; charset=utf-8" : "text/plain; charset=utf-8");
        response->body() = asked ? metricsText() : "only /metrics is here\n";
        response->keep_alive(false);
        response->prepare_payload();
        http::async_write(*stream, *response, [stream, response](beast::error_code, size_t) {
            beast::error_code ignored;
            stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    });
}

// Each accept asks for the next, and a failed one does not end the chain; only a cancelled or
// closed acceptor does.
void acceptNext(MetricsServer& server) {
    server.acceptor.async_accept([&server](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted || !server.acceptor.is_open()) return;
        if (!error) answerOne(std::move(socket));
        acceptNext(server);
    });
}

// The order matters: stop makes run return, join waits for that, and only then may the object go.
// The thread is not joinable when listenMetrics failed before starting it.
void endMetrics(MetricsServer* server) {
    server->io.stop();
    if (server->thread.joinable()) server->thread.join();
    delete server;
}

}  // namespace

// Each step runs only if the ones before it succeeded, so error keeps the first failure.
std::unique_ptr<MetricsServer, void (*)(MetricsServer*)> listenMetrics(const std::string& host, int port, std::string& problem) {
    std::unique_ptr<MetricsServer, void (*)(MetricsServer*)> server(new MetricsServer, endMetrics);
    beast::error_code error;
    const auto address = net::ip::make_address(host, error);
    if (!error) {
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        server->acceptor.open(endpoint.protocol(), error);
        if (!error) server->acceptor.set_option(net::socket_base::reuse_address(true), error);
        if (!error) server->acceptor.bind(endpoint, error);
        if (!error) server->acceptor.listen(16, error);
    }
    if (error) {
        problem = "cannot give the metrics on " + host + ":" + std::to_string(port) + ": " + error.message();
        return {nullptr, endMetrics};
    }
    // The first accept must be waiting before the thread starts, since run returns at once when it
    // has no work.
    acceptNext(*server);
    server->thread = std::thread([raw = server.get()] { raw->io.run(); });
    return server;
}

// Asks the socket itself, so it gives the real port when 0 was asked for.
int portOf(const MetricsServer& server) { return server.acceptor.local_endpoint().port(); }
