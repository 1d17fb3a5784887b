// One io_context on a few threads carries every connection; a connection waiting for its head or
// its body holds no thread, only its deadline. A connection reads one request at a time (head, then
// body), has it answered on the handlers' threads, writes the answer and only then reads the next,
// so pipelined requests are answered in order. A streamed answer holds its connection until its
// source ends it, the client goes or lags too far behind, or the server stops. A request refused
// before it was read whole is answered, then the connection is closed gently: its sending side
// shut, what the client still sends read and dropped for a short time, so that the client reads
// the answer and not a reset.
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
#include <cerrno>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "board/connection_table.h"
#include "board/http_api.h"
#include "board/limits.h"
#include "board/metrics.h"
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
    net::thread_pool reads{readThreads};  // the costly reads', apart, so that games and health never wait behind them
    std::string trustedProxy;
    std::atomic<bool> stopping{false};
    net::steady_timer acceptPause{io};
    bool acceptFailing = false;  // said once in the log until accepting works again
    std::mutex streamsGuard;
    std::vector<std::weak_ptr<Connection>> streams;  // the streamed answers, ended as the server stops
};

namespace {

// Room for a whole head and what may come after it in the same read; a chunk's size line that
// does not fit is refused too.
constexpr size_t bufferBytes = largestHead + 4096;

bool isHttpError(const beast::error_code& error) { return error.category() == http::make_error_code(http::error::bad_target).category(); }

// The moment as HTTP writes it in Date (IMF-fixdate), whatever the locale.
std::string httpDate() {
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", weekdays[utc.tm_wday], utc.tm_mday, months[utc.tm_mon],
                  utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// An absolute-form target (http://host/path?query, as a proxy sends) as the path and query it names.
std::string_view originForm(std::string_view target) {
    const size_t scheme = target.find("://");
    if (scheme == std::string_view::npos || target.find('/') < scheme) return target;
    const std::string_view rest = target.substr(scheme + 3);
    const size_t path = std::min(rest.find('/'), rest.find('?'));
    return path == std::string_view::npos ? std::string_view("/") : rest.substr(path);
}

// Whether each transfer coding named is chunked, the one the board reads.
bool onlyChunked(const http::request<http::string_body>& request) {
    for (const auto& field : boost::make_iterator_range(request.equal_range(http::field::transfer_encoding))) {
        for (const auto& coding : http::token_list(field.value()))
            if (!beast::iequals(coding, "chunked")) return false;
    }
    return true;
}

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
    Connection(tcp::socket socket, HttpServer& owner) : stream(std::move(socket)), server(owner), bodyTimer(stream.get_executor()) {
        countConnection("http", 1);
    }

    ~Connection() {
        closeConnection(held);
        closeConnection(forwarded);
        endRead();
        countConnection("http", -1);
        if (streaming) countConnection("events", -1);
    }

    // A connection for which the table can make no room is answered 503 and closed; a trusted
    // proxy's count in the total, and by the addresses it forwards instead of its own.
    void start() {
        beast::error_code error;
        peer = stream.socket().remote_endpoint(error).address().to_string();
        stream.socket().set_option(tcp::no_delay(true), error);  // else an answer in two writes waits for the client's ack
        began = connected = Clock::now();
        std::string refusal;
        held = openConnection(fromProxy() ? "" : peer, closer(), refusal);
        if (held == 0) return refuse(503, refusal);
        readHead();
    }

private:
    bool fromProxy() const { return !server.trustedProxy.empty() && peer == server.trustedProxy; }

    // How the table closes this connection to make room: on its own strand, if it is still there.
    std::function<void()> closer() {
        return [weak = weak_from_this(), executor = stream.get_executor()] {
            net::post(executor, [weak] {
                if (const auto self = weak.lock()) {
                    beast::error_code ignored;
                    self->stream.socket().close(ignored);
                }
            });
        };
    }

    // The first head is timed from the connection; a later one from its first byte, which an idle
    // connection has idleSeconds to send. An idle kept-alive connection counts against its address
    // (a browser's six fit its share), and is the first closed to make room. A request's time, as
    // the log gives it, runs from its first byte: a browser opens connections before it has
    // anything to ask.
    void readHead() {
        parser.emplace();
        parser->header_limit(largestHead);
        // A length past the bound is refused once the head is in, in the board's words.
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        parser->on_chunk_header(chunkLine);
        buffer.max_size(bufferBytes);
        asked = Asked{};
        closeConnection(forwarded);
        forwarded = 0;
        forwardedAddress.clear();
        if (buffer.size() > 0) {
            began = Clock::now();
            return readHeadNow();
        }
        setConnectionState(held, first ? ConnectionState::waiting : ConnectionState::idle);
        stream.expires_at(first ? headDeadline() : Clock::now() + std::chrono::seconds(idleSeconds));
        stream.async_read_some(buffer.prepare(4096), [self = shared_from_this()](beast::error_code error, size_t bytes) {
            self->buffer.commit(bytes);
            if (error) return;
            self->began = Clock::now();
            self->readHeadNow();
        });
    }

    Clock::time_point headDeadline() const { return (first ? connected : began) + std::chrono::seconds(headSeconds); }

    void readHeadNow() {
        setConnectionState(held, ConnectionState::waiting);
        stream.expires_at(headDeadline());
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
        setConnectionState(held, ConnectionState::busy);
        const auto& request = parser->get();
        readAsked();
        if (request.method_string().size() + request.target().size() + 10 > longestRequestLine)
            return refuse(414, "the request line is longer than " + kibibytes(longestRequestLine));
        if (!countForwarded()) return refuse(503, "too many connections from this address");
        const size_t hosts = request.count(http::field::host);
        if (hosts > 1 || (hosts == 0 && request.version() >= 11)) return refuse(400, "the request needs one Host field");
        checkFraming();
    }

    // What the board's procedures see of the request; the client is the proxy's word only on the
    // proxy's own connections.
    void readAsked() {
        const auto& request = parser->get();
        const std::string_view target = originForm(std::string_view(request.target().data(), request.target().size()));
        const size_t query = std::min(target.find('?'), target.size());
        asked.method = std::string(request.method_string());
        asked.path = std::string(target.substr(0, query));
        asked.query = std::string(target.substr(std::min(query + 1, target.size())));
        asked.address = fromProxy() && !lastForwarded(request).empty() ? lastForwarded(request) : peer;
        asked.contentType = std::string(request[http::field::content_type]);
        asked.authorization = std::string(request[http::field::authorization]);
        asked.authorizations = request.count(http::field::authorization);
        asked.acceptEncoding = std::string(request[http::field::accept_encoding]);
        asked.ifNoneMatch = std::string(request[http::field::if_none_match]);
        asked.liveToken = std::string(request["Live-Token"]);
        asked.lastEventId = std::string(request["Last-Event-ID"]);
    }

    // Behind a trusted proxy, the cap of connections counts the address each request comes from.
    bool countForwarded() {
        if (!fromProxy() || asked.address == forwardedAddress) return true;
        closeConnection(forwarded);
        forwardedAddress = asked.address;
        forwarded = openForwarded(asked.address);
        return forwarded != 0;
    }

    // A body is framed by its Content-Length or by chunks and nothing else, so that no proxy in
    // front reads it another way; a coding beside chunked is one the board does not implement.
    void checkFraming() {
        const auto& request = parser->get();
        if (!onlyChunked(request)) return refuse(501, "the body's transfer coding must be chunked");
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
    // threads, or the costly reads on theirs; the answer comes back to the connection's own strand.
    void handOver() {
        const bool costly = isCostlyRead(asked);
        if (costly) {
            Answer refused = refusalBeforeRead(asked);
            if (refused.status != 0) return write(std::move(refused), false);
            readCounted = true;
        }
        net::post(costly ? server.reads : server.handlers, [self = shared_from_this(), work = net::make_work_guard(stream.get_executor())]() {
            Answer answer = answerOf(self->asked, self->parser->get().body());
            net::post(self->stream.get_executor(), [self, answer = std::move(answer)]() mutable { self->write(std::move(answer), false); });
        });
    }

    void endRead() {
        if (readCounted) readDone(asked);
        readCounted = false;
    }

    void refuse(int status, const std::string& error) { refuse(refusal(status, error)); }
    void refuse(Answer answer) { write(std::move(answer), true); }

    template <class Body>
    void setFields(http::response<Body>& response, const Answer& answer, bool keepAlive) {
        if (!answer.type.empty()) response.set(http::field::content_type, answer.type);
        response.set("X-Content-Type-Options", "nosniff");
        response.set(http::field::date, httpDate());
        // Every 429 and 503 says when to send again: a refusal that names no time, a second.
        const bool refusedForNow = answer.status == 429 || answer.status == 503;
        const int retryAfter = answer.retryAfterSeconds == 0 && refusedForNow ? 1 : answer.retryAfterSeconds;
        if (retryAfter > 0) response.set(http::field::retry_after, std::to_string(retryAfter));
        if (!answer.allow.empty()) response.set(http::field::allow, answer.allow);
        for (const auto& [name, value] : answer.fields) response.set(name, value);
        response.keep_alive(keepAlive);
        // An HTTP/1.0 client keeps its connection only when told so.
        if (keepAlive && parser->get().version() < 11) response.set(http::field::connection, "keep-alive");
    }

    // A file is read as it is sent, a buffer at a time; a HEAD opens none.
    void write(Answer answer, bool close) {
        if (answer.streamed && asked.method != "HEAD" && !server.stopping) return streamAnswer(std::move(answer));
        const bool keepAlive = !close && parser && parser->is_header_done() && parser->get().keep_alive() && !server.stopping;
        if (answer.more) return writeInPieces(std::move(answer), keepAlive);
        if (!answer.file.empty() && asked.method != "HEAD") return writeFile(std::move(answer), keepAlive, close);
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status), 11);
        setFields(*response, answer, keepAlive);
        // A 304 has neither body nor length (a length would have to be the whole file's).
        if (answer.status == 304) return send(response, keepAlive);
        // HEAD is answered as GET is, with the length of the body it does not send.
        if (asked.method == "HEAD") {
            response->content_length(answer.file.empty() ? answer.body.size() : answer.fileBytes);
        } else {
            response->body() = std::move(answer.body);
            response->prepare_payload();
        }
        send(response, keepAlive);
    }

    void writeFile(Answer answer, bool keepAlive, bool close) {
        auto response = std::make_shared<http::response<http::file_body>>(static_cast<http::status>(answer.status), 11);
        beast::error_code error;
        response->body().open(answer.file.c_str(), beast::file_mode::scan, error);
        if (error) return write(refusal(404, "no such file"), close);
        setFields(*response, answer, keepAlive);
        response->prepare_payload();
        send(response, keepAlive);
    }

    template <typename Response>
    void send(const std::shared_ptr<Response>& response, bool keepAlive) {
        stream.expires_after(std::chrono::seconds(writeSeconds));
        http::async_write(stream, *response, [self = shared_from_this(), response, keepAlive](beast::error_code error, size_t bytes) {
            self->answered(response->result_int(), bytes, error, keepAlive);
        });
    }

    void answered(unsigned status, size_t bytes, beast::error_code error, bool keepAlive) {
        logRequest(status, bytes);
        endRead();
        if (error) return;
        if (!keepAlive) return closeGently();
        first = false;
        readHead();
    }

    // An answer sent in chunks, a piece at a time: each piece is made on the reads' threads once
    // the one before is written, so that a client that does not read holds no thread and no
    // database between pieces, and is cut off by the write deadline.
    struct Pieces {
        explicit Pieces(int status) : head(static_cast<http::status>(status), 11) {}
        http::response<http::empty_body> head;
        http::response_serializer<http::empty_body> serializer{head};
        std::function<bool(std::string&)> more;
        std::string piece;
        size_t bytes = 0;
        bool keepAlive = false;
        bool chunked = true;  // HTTP/1.0 knows no chunks: its answer ends where the connection does
    };

    void writeInPieces(Answer answer, bool keepAlive) {
        auto pieces = std::make_shared<Pieces>(answer.status);
        pieces->chunked = parser->get().version() >= 11;
        pieces->keepAlive = keepAlive && pieces->chunked;
        setFields(pieces->head, answer, pieces->keepAlive);
        pieces->head.chunked(pieces->chunked);
        pieces->more = std::move(answer.more);
        pieces->piece = std::move(answer.body);
        stream.expires_after(std::chrono::seconds(writeSeconds));
        http::async_write_header(stream, pieces->serializer, [self = shared_from_this(), pieces](beast::error_code error, size_t bytes) {
            pieces->bytes += bytes;
            if (error || self->asked.method == "HEAD") return self->answered(pieces->head.result_int(), pieces->bytes, error, pieces->keepAlive);
            self->sendPiece(pieces);
        });
    }

    void sendPiece(const std::shared_ptr<Pieces>& pieces) {
        stream.expires_after(std::chrono::seconds(writeSeconds));
        if (pieces->piece.empty() && !pieces->chunked) return answered(pieces->head.result_int(), pieces->bytes, {}, false);
        if (pieces->piece.empty()) {
            net::async_write(stream, http::make_chunk_last(), [self = shared_from_this(), pieces](beast::error_code error, size_t bytes) {
                pieces->bytes += bytes;
                self->answered(pieces->head.result_int(), pieces->bytes, error, pieces->keepAlive);
            });
            return;
        }
        auto written = [self = shared_from_this(), pieces](beast::error_code error, size_t bytes) {
            pieces->bytes += bytes;
            if (error) return self->answered(pieces->head.result_int(), pieces->bytes, error, false);
            net::post(self->server.reads, [self, pieces, work = net::make_work_guard(self->stream.get_executor())]() {
                const bool made = pieces->more(pieces->piece);
                net::post(self->stream.get_executor(), [self, pieces, made]() {
                    if (made) return self->sendPiece(pieces);
                    beast::error_code ignored;
                    self->stream.socket().close(ignored);
                    self->answered(pieces->head.result_int(), pieces->bytes, net::error::operation_aborted, false);
                });
            });
        };
        if (pieces->chunked) return net::async_write(stream, http::make_chunk(net::buffer(pieces->piece)), std::move(written));
        net::async_write(stream, net::buffer(pieces->piece), std::move(written));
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
        response->set(http::field::date, httpDate());
        response->keep_alive(false);
        countConnection("events", 1);
        streaming = true;
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*response);
        // The system's own buffer for a client that does not read is bounded too, so that a slow
        // one is cut off by the deadline of its write rather than held in the kernel's memory.
        beast::error_code ignored;
        stream.socket().set_option(net::socket_base::send_buffer_size(streamSendBufferBytes), ignored);
        {
            const std::lock_guard<std::mutex> lock(server.streamsGuard);
            std::erase_if(server.streams, [](const std::weak_ptr<Connection>& streamed) { return streamed.expired(); });
            server.streams.push_back(shared_from_this());
        }
        stream.expires_after(std::chrono::seconds(writeSeconds));
        http::async_write_header(stream, *serializer, [self = shared_from_this(), response, serializer,
                                                       source = std::move(answer.streamed)](beast::error_code error, size_t bytes) {
            self->streamedBytes += bytes;
            // The source is handed the sink even when the head did not go, so that it sees it closed.
            if (error) {
                self->cutOff();
            } else {
                self->stream.expires_never();
                self->watchClient();
            }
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
            if (error || self->queue.empty()) return self->cutOff();  // empty: cut off while it was written
            self->queuedBytes -= self->queue.front()->size();
            self->queue.pop_front();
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
        countRequest(routeOf(asked), static_cast<int>(status));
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
    ConnectionId held = 0;
    ConnectionId forwarded = 0;    // the request a trusted proxy forwards, counted for its address
    std::string forwardedAddress;
    bool bodyCounted = false;
    bool readCounted = false;  // holds one of the costly reads until its answer is sent
    bool first = true;
    bool streaming = false;  // a streamed answer's, counted among the events' connections
    Clock::time_point connected;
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

// Accepting fails for want of descriptors or memory while the connection still waits: trying
// again at once would only spin, so the server says so once, holds fewer connections from then
// on (closing those that waited longest), and waits before it tries again.
// The socket is made before it is accepted into: with Boost 1.74, the sanitizers caught the accept
// that makes the socket itself releasing the socket's strand wrongly when accepting failed for want
// of descriptors.
void acceptNext(HttpServer& server) {
    auto socket = std::make_shared<tcp::socket>(net::make_strand(server.io));
    server.acceptor.async_accept(*socket, [&server, socket](beast::error_code error) {
        if (error == net::error::operation_aborted || !server.acceptor.is_open()) return;
        const bool starved = error == net::error::no_descriptors || error == net::error::no_buffer_space || error == net::error::no_memory ||
                             error.value() == ENFILE;
        if (starved) {
            if (!server.acceptFailing) logLine("connections cannot be accepted for now: " + error.message() + "; trying again in a while");
            server.acceptFailing = true;
            fitConnectionsToDescriptors();
            server.acceptPause.expires_after(std::chrono::milliseconds(acceptPauseMs));
            server.acceptPause.async_wait([&server](beast::error_code waited) {
                if (!waited) acceptNext(server);
            });
            return;
        }
        if (!error) {
            if (server.acceptFailing) logLine("connections are accepted again");
            server.acceptFailing = false;
            std::make_shared<Connection>(std::move(*socket), server)->start();
        }
        acceptNext(server);
    });
}

void endServer(HttpServer* server) { delete server; }

}  // namespace

std::unique_ptr<HttpServer, void (*)(HttpServer*)> listenHttp(const std::string& host, int port, const std::string& trustedProxy,
                                                             int handlers, std::string& problem) {
    std::unique_ptr<HttpServer, void (*)(HttpServer*)> server(new HttpServer(handlers), endServer);
    server->trustedProxy = trustedProxy;
    limitConnections(connectionsTheSystemAllows());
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
    // SIGHUP, sent when a terminal or a session that started the server goes, stops it as SIGTERM does.
    net::signal_set signals(server.io, SIGTERM, SIGINT, SIGHUP);
    signals.async_wait([&server, whenStopping](beast::error_code error, int) {
        if (error) return;
        whenStopping();
        server.stopping = true;
        beast::error_code ignored;
        server.acceptor.close(ignored);
        server.acceptPause.cancel();
        const std::lock_guard<std::mutex> lock(server.streamsGuard);
        for (const std::weak_ptr<Connection>& streamed : server.streams)
            if (const auto connection = streamed.lock()) connection->finish();  // with what is queued
    });
    acceptNext(server);
    std::vector<std::thread> threads;
    for (int n = 1; n < networkThreads; ++n) threads.emplace_back([&server] { server.io.run(); });
    server.io.run();
    for (std::thread& thread : threads) thread.join();
    server.handlers.join();
    server.reads.join();
}
