// One io_context on a few threads carries every connection; a connection waiting for its head or
// its body holds no thread, only its deadline. A connection reads one request at a time (head, then
// body), has it answered on the handlers' threads, writes the answer and only then reads the next,
// so pipelined requests are answered in order. A streamed answer holds its connection until its
// source ends it, the client goes or lags too far behind, or the server stops. A request refused before it was read whole is
// answered, then the connection is closed gently: its sending side shut, what the client still
// sends read and dropped for a short time, so that the client reads the answer and not a reset.
#include "board/http_server.h"

#include <signal.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/range/iterator_range.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "board/address_limits.h"
#include "board/http_api.h"
#include "board/limits.h"
#include "board/server_log.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {
class Connection;
}

struct HttpServer {
    explicit HttpServer(int handlerThreads) : handlers(static_cast<size_t>(handlerThreads)) {}
    net::io_context io{networkThreads};
    tcp::acceptor acceptor{io};
    net::thread_pool handlers;
    std::string trustedProxy;
    std::atomic<bool> stopping{false};
    std::mutex streamsGuard;
    std::vector<std::weak_ptr<Connection>> streams;  // the streamed answers, ended as the server stops
};

namespace {

// Room for a whole head and what may come after it in the same read; a chunk's size line that
// does not fit is refused too.
constexpr size_t bufferBytes = largestHead + 4096;

bool isHttpError(const beast::error_code& error) { return error.category() == http::make_error_code(http::error::bad_target).category(); }

std::string lastForwarded(const http::request<http::string_body>& request) {
    std::string_view last;
    for (const auto& field : boost::make_iterator_range(request.equal_range("X-Forwarded-For")))
        last = std::string_view(field.value().data(), field.value().size());
    last = last.substr(last.rfind(',') == std::string_view::npos ? 0 : last.rfind(',') + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    return std::string(last);
}

class Connection : public std::enable_shared_from_this<Connection>, public AnswerSink {
public:
    Connection(tcp::socket socket, HttpServer& owner) : stream(std::move(socket)), server(owner), bodyTimer(stream.get_executor()) {}

    ~Connection() { uncount(); }

    // A connection past its address's share is answered 503 and closed; a trusted proxy's are
    // counted by the addresses it forwards instead.
    void start() {
        beast::error_code error;
        peer = stream.socket().remote_endpoint(error).address().to_string();
        stream.socket().set_option(tcp::no_delay(true), error);  // else an answer in two writes waits for the client's ack
        began = Clock::now();
        if (!fromProxy()) {
            counted = startConnectionOf(peer);
            if (!counted) return refuse(503, "too many connections from this address");
        }
        readHead();
    }

private:
    bool fromProxy() const { return !server.trustedProxy.empty() && peer == server.trustedProxy; }

    // The first head is timed from the connection; a later one from its first byte, which an idle
    // connection has idleSeconds to send. An idle kept-alive connection does not count against its
    // address (a browser keeps several open between pages); it counts again from that first byte.
    void readHead() {
        parser.emplace();
        parser->header_limit(largestHead);
        // A length past the bound is refused once the head is in, in the board's words.
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        parser->on_chunk_header(chunkLine);
        buffer.max_size(bufferBytes);
        asked = Asked{};
        if (first || buffer.size() > 0) return readHeadNow();
        uncount();
        stream.expires_after(std::chrono::seconds(idleSeconds));
        stream.async_read_some(buffer.prepare(4096), [self = shared_from_this()](beast::error_code error, size_t bytes) {
            self->buffer.commit(bytes);
            if (error) return;
            self->began = Clock::now();
            if (!self->fromProxy() && !(self->counted = startConnectionOf(self->peer)))
                return self->refuse(503, "too many connections from this address");
            self->readHeadNow();
        });
    }

    void uncount() {
        if (counted) endConnectionOf(peer);
        if (!forwarded.empty()) endConnectionOf(forwarded);
        counted = false;
        forwarded.clear();
    }

    void readHeadNow() {
        stream.expires_after(std::chrono::seconds(headSeconds));
        http::async_read_header(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, size_t) { self->onHead(error); });
    }

    // A head past its bound is 414 when its first line is not yet whole, else 431; one the parser
    // refuses (two Content-Lengths that differ, Content-Length with Transfer-Encoding) is 400; a
    // client that went quiet or away is let go.
    void onHead(beast::error_code error) {
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            // The parser gives the request its target once the whole first line is in.
            const bool lineWhole = !parser->get().target().empty();
            return lineWhole ? refuse(431, "the request's head is larger than " + kibibytes(largestHead))
                             : refuse(414, "the request line is longer than " + kibibytes(longestRequestLine));
        }
        if (error == http::error::end_of_stream) return;  // the client closed between requests
        if (error && isHttpError(error)) return refuse(400, "the request is not understood: " + error.message());
        if (error) return;
        const auto& request = parser->get();
        readAsked();
        if (request.method_string().size() + request.target().size() + 10 > longestRequestLine)
            return refuse(414, "the request line is longer than " + kibibytes(longestRequestLine));
        if (!countForwarded()) return refuse(503, "too many connections from this address");
        checkFraming();
    }

    // What the board's procedures see of the request; the client is the proxy's word only on the
    // proxy's own connections.
    void readAsked() {
        const auto& request = parser->get();
        const std::string_view target(request.target().data(), request.target().size());
        const size_t query = std::min(target.find('?'), target.size());
        asked.method = std::string(request.method_string());
        asked.path = std::string(target.substr(0, query));
        asked.query = std::string(target.substr(std::min(query + 1, target.size())));
        asked.address = fromProxy() && !lastForwarded(request).empty() ? lastForwarded(request) : peer;
        asked.contentType = std::string(request[http::field::content_type]);
        asked.authorization = std::string(request[http::field::authorization]);
        asked.authorizations = request.count(http::field::authorization);
        asked.liveToken = std::string(request["Live-Token"]);
        asked.lastEventId = std::string(request["Last-Event-ID"]);
    }

    // Behind a trusted proxy, the cap of connections counts the address each request comes from.
    bool countForwarded() {
        if (!fromProxy() || asked.address == forwarded) return true;
        if (!forwarded.empty()) endConnectionOf(forwarded);
        forwarded.clear();
        if (!startConnectionOf(asked.address)) return false;
        forwarded = asked.address;
        return true;
    }

    // A body is framed by its Content-Length or by chunks and nothing else, so that no proxy in
    // front reads it another way.
    void checkFraming() {
        const auto& request = parser->get();
        const bool transferCoded = request.count(http::field::transfer_encoding) > 0;
        if (transferCoded && !parser->chunked()) return refuse(400, "the body's transfer coding must be chunked");
        const bool mayHaveBody = request.method() == http::verb::post || request.method() == http::verb::put;
        if (mayHaveBody && !parser->content_length() && !parser->chunked())
            return refuse(411, "the body needs its Content-Length, or to be sent in chunks");
        const beast::string_view encoding = request[http::field::content_encoding];
        if (!encoding.empty() && !beast::iequals(encoding, "identity")) return refuse(415, "the body must be sent as it is, not encoded");
        const std::optional<uint64_t> length = parser->content_length() ? std::optional<uint64_t>(*parser->content_length()) : std::nullopt;
        if (length && *length > largestBody && !sendsGame(asked)) return refuse(413, "the body is larger than " + kibibytes(largestBody));
        if (sendsGame(asked)) {
            Answer refused = refusalBeforeBody(asked, length);
            if (refused.status != 0) return refuse(std::move(refused));
            bodyCounted = true;
        }
        if (beast::iequals(request[http::field::expect], "100-continue")) return sayContinue();
        readBody();
    }

    // A client that asks (curl does, for a body over 1 KiB) is told to send its body once its head
    // is taken, rather than waiting a second to send it anyway.
    void sayContinue() {
        auto going = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        stream.expires_after(std::chrono::seconds(writeSeconds));
        http::async_write(stream, *going, [self = shared_from_this(), going](beast::error_code error, size_t) {
            if (!error) self->readBody();
        });
    }

    // The whole body within bodySeconds of its head, however it trickles: then 408.
    void readBody() {
        parser->body_limit(largestBody);
        stream.expires_never();
        bodyTimer.expires_after(std::chrono::seconds(bodySeconds));
        bodyTimer.async_wait([self = shared_from_this()](beast::error_code error) {
            if (!error) self->stream.cancel();
        });
        http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, size_t) { self->onBody(error); });
    }

    void onBody(beast::error_code error) {
        bodyTimer.cancel();
        if (bodyCounted) bodyRead(asked);
        bodyCounted = false;
        if (error == net::error::operation_aborted) return refuse(408, "the request did not arrive in time");
        if (error == http::error::body_limit) return refuse(413, "the body is larger than " + kibibytes(largestBody));
        if (error == http::error::buffer_overflow) return refuse(400, "a chunk's size line is longer than " + kibibytes(longestChunkLine));
        if (error && isHttpError(error)) return refuse(400, "the body is not understood: " + error.message());
        if (error) return;
        handOver();
    }

    // The board's procedures may wait on a replay or the database, so they run on the handlers'
    // threads; the answer comes back to the connection's own strand.
    void handOver() {
        net::post(server.handlers, [self = shared_from_this(), work = net::make_work_guard(stream.get_executor())]() {
            Answer answer = answerOf(self->asked, self->parser->get().body());
            net::post(self->stream.get_executor(), [self, answer = std::move(answer)]() mutable { self->write(std::move(answer), false); });
        });
    }

    void refuse(int status, const std::string& error) { refuse(refusal(status, error)); }
    void refuse(Answer answer) { write(std::move(answer), true); }

    void write(Answer answer, bool close) {
        if (answer.streamed && asked.method != "HEAD" && !server.stopping) return streamAnswer(std::move(answer));
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status), 11);
        response->set(http::field::content_type, answer.type);
        response->set("X-Content-Type-Options", "nosniff");
        if (answer.retryAfterSeconds > 0) response->set(http::field::retry_after, std::to_string(answer.retryAfterSeconds));
        const bool keepAlive = !close && parser && parser->is_header_done() && parser->get().keep_alive() && !server.stopping;
        response->keep_alive(keepAlive);
        // HEAD is answered as GET is, with the length of the body it does not send.
        if (asked.method == "HEAD") {
            response->content_length(answer.body.size());
        } else {
            response->body() = std::move(answer.body);
            response->prepare_payload();
        }
        stream.expires_after(std::chrono::seconds(writeSeconds));
        http::async_write(stream, *response, [self = shared_from_this(), response, keepAlive](beast::error_code error, size_t bytes) {
            self->logRequest(response->result_int(), bytes);
            if (error) return;
            if (!keepAlive) return self->closeGently();
            self->first = false;
            self->readHead();
        });
    }

    // The head, with no length and the connection to close after; then the source is handed this
    // connection to send the body through. The client sends nothing more, but its reading side is
    // read so that its leaving is seen at once.
    void streamAnswer(Answer answer) {
        auto response = std::make_shared<http::response<http::empty_body>>(static_cast<http::status>(answer.status), 11);
        response->set(http::field::content_type, answer.type);
        response->set(http::field::cache_control, "no-store");
        response->set("X-Content-Type-Options", "nosniff");
        response->set("X-Accel-Buffering", "no");  // a proxy in front passes each piece on as it comes
        response->keep_alive(false);
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*response);
        {
            const std::lock_guard<std::mutex> lock(server.streamsGuard);
            std::erase_if(server.streams, [](const std::weak_ptr<Connection>& held) { return held.expired(); });
            server.streams.push_back(shared_from_this());
        }
        stream.expires_after(std::chrono::seconds(writeSeconds));
        http::async_write_header(stream, *serializer, [self = shared_from_this(), response, serializer,
                                                       source = std::move(answer.streamed)](beast::error_code error, size_t bytes) {
            self->streamedBytes += bytes;
            if (error) return self->cutOff();
            self->stream.expires_never();
            self->watchClient();
            source(self);
        });
    }

    void watchClient() {
        stream.socket().async_read_some(net::buffer(dropped), [self = shared_from_this()](beast::error_code error, size_t) {
            if (error) return self->cutOff();
            self->watchClient();
        });
    }

public:
    bool send(std::shared_ptr<const std::string> bytes) override {
        if (!streamOpen) return false;
        if (queuedBytes.fetch_add(bytes->size()) + bytes->size() > streamBacklogBytes) {
            net::post(stream.get_executor(), [self = shared_from_this()] { self->cutOff(); });
            streamOpen = false;
            return false;
        }
        net::post(stream.get_executor(), [self = shared_from_this(), bytes = std::move(bytes)]() mutable {
            self->queue.push_back(std::move(bytes));
            self->writeQueued();
        });
        return true;
    }

    void finish() override {
        net::post(stream.get_executor(), [self = shared_from_this()] {
            self->finishing = true;
            self->writeQueued();
        });
    }

    bool open() const override { return streamOpen; }

    // Told by the server as it stops: the answer ends with what is queued.
    void endStream() { finish(); }

private:
    // One write at a time, each of a buffer the source may be sending to many other clients too;
    // a client that takes none of it within writeSeconds is cut off.
    void writeQueued() {
        if (writing || !streamOpen) return;
        if (queue.empty()) {
            if (finishing) closeStream();
            return;
        }
        writing = true;
        stream.expires_after(std::chrono::seconds(writeSeconds));
        net::async_write(stream, net::buffer(*queue.front()), [self = shared_from_this()](beast::error_code error, size_t bytes) {
            self->writing = false;
            self->streamedBytes += bytes;
            self->queuedBytes -= self->queue.front()->size();
            self->queue.pop_front();
            if (error) return self->cutOff();
            self->stream.expires_never();
            self->writeQueued();
        });
    }

    void closeStream() {
        if (!streamOpen && logged) return;
        streamOpen = false;
        if (!logged) logRequest(200, streamedBytes);
        logged = true;
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.socket().close(ignored);
    }

    void cutOff() {
        streamOpen = false;
        queue.clear();
        queuedBytes = 0;
        if (!logged) logRequest(200, streamedBytes);
        logged = true;
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.socket().close(ignored);
    }

    // A path is logged up to loggedPath bytes, so that a long one does not make a long line.
    void logRequest(unsigned status, size_t bytes) {
        constexpr size_t loggedPath = 200;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
        const std::string path = asked.path.size() > loggedPath ? logText(asked.path.substr(0, loggedPath)) + "..." : logText(asked.path);
        logLine(logText(asked.address.empty() ? peer : asked.address) + " " + (asked.method.empty() ? "-" : logText(asked.method)) + " " +
                (path.empty() ? "-" : path) + " " + std::to_string(status) + " " + std::to_string(ms) + " ms " + std::to_string(bytes) +
                " bytes");
    }

    void closeGently() {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.expires_after(std::chrono::seconds(drainSeconds));
        dropRest();
    }

    void dropRest() {
        stream.async_read_some(net::buffer(dropped), [self = shared_from_this()](beast::error_code error, size_t) {
            if (!error) self->dropRest();
        });
    }

    beast::tcp_stream stream;
    HttpServer& server;
    net::steady_timer bodyTimer;
    beast::flat_buffer buffer{bufferBytes};
    std::optional<http::request_parser<http::string_body>> parser;
    // A chunk's size line with its extensions within longestChunkLine; the buffer bounds the rest.
    std::function<void(std::uint64_t, beast::string_view, beast::error_code&)> chunkLine = [](std::uint64_t, beast::string_view extensions,
                                                                                            beast::error_code& error) {
        if (extensions.size() > longestChunkLine) error = http::error::buffer_overflow;
    };
    Asked asked;
    std::string peer;
    std::string forwarded;  // the address a trusted proxy's connection is counted for
    bool counted = false;
    bool bodyCounted = false;
    bool first = true;
    Clock::time_point began;
    std::array<char, 4096> dropped{};
    // A streamed answer's state, on the connection's strand but for the two atomics, which the
    // source's threads read.
    std::atomic<bool> streamOpen{true};
    std::atomic<size_t> queuedBytes{0};
    std::deque<std::shared_ptr<const std::string>> queue;
    bool writing = false;
    bool finishing = false;
    bool logged = false;
    size_t streamedBytes = 0;
};

void acceptNext(HttpServer& server) {
    server.acceptor.async_accept(net::make_strand(server.io), [&server](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted || !server.acceptor.is_open()) return;
        if (!error) std::make_shared<Connection>(std::move(socket), server)->start();
        acceptNext(server);
    });
}

void endServer(HttpServer* server) { delete server; }

}  // namespace

std::unique_ptr<HttpServer, void (*)(HttpServer*)> listenHttp(const std::string& host, int port, const std::string& trustedProxy,
                                                             int handlers, std::string& problem) {
    std::unique_ptr<HttpServer, void (*)(HttpServer*)> server(new HttpServer(handlers), endServer);
    server->trustedProxy = trustedProxy;
    beast::error_code error;
    const auto address = net::ip::make_address(host, error);
    if (error) {
        problem = "cannot listen on " + host + ": not an address";
        return {nullptr, endServer};
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    // SO_REUSEADDR only lets a restarted server take its port at once; no second server may
    // listen on a port taken (there is no SO_REUSEPORT).
    server->acceptor.open(endpoint.protocol(), error);
    if (!error) server->acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) server->acceptor.bind(endpoint, error);
    if (!error) server->acceptor.listen(listenBacklog, error);
    if (error) {
        problem = "cannot listen on " + host + ":" + std::to_string(port) + ": " +
                  (error == net::error::address_in_use ? std::string("address in use") : error.message());
        return {nullptr, endServer};
    }
    return server;
}

int portOf(const HttpServer& server) { return server.acceptor.local_endpoint().port(); }

void serveHttp(HttpServer& server, void (*whenStopping)()) {
    net::signal_set signals(server.io, SIGTERM, SIGINT);
    signals.async_wait([&server, whenStopping](beast::error_code error, int) {
        if (error) return;
        whenStopping();
        server.stopping = true;
        beast::error_code ignored;
        server.acceptor.close(ignored);
        const std::lock_guard<std::mutex> lock(server.streamsGuard);
        for (const std::weak_ptr<Connection>& held : server.streams)
            if (const auto connection = held.lock()) connection->endStream();
    });
    acceptNext(server);
    std::vector<std::thread> threads;
    for (int n = 1; n < networkThreads; ++n) threads.emplace_back([&server] { server.io.run(); });
    server.io.run();
    for (std::thread& thread : threads) thread.join();
    server.handlers.join();
}
