// The routes. A game sent is bounded before it is read (its address's share, its name, its size)
// and while it is read (its time, and how many bodies its address sends at once); it is judged in
// a worker process, and kept only if taken.
#include "board/http_api.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <ctime>

#include "board/address_limits.h"
#include "board/daily.h"
#include "board/history_api.h"
#include "board/json.h"
#include "board/limits.h"
#include "board/names.h"
#include "board/player_keys.h"
#include "board/verifier_pool.h"

namespace {

constexpr const char* jsonType = "application/json";

void answer(httplib::Response& response, int status, const std::string& json) {
    response.status = status;
    response.set_content(json, jsonType);
}

void give(httplib::Response& response, const Answer& given) {
    response.status = given.status;
    response.set_content(given.body, given.type);
}

void refuse(httplib::Response& response, int status, const std::string& error) { answer(response, status, jsonError(error)); }

// A game refused before its body was read: the connection is closed, so that what is left of the
// body is not read as the next request.
void refuseUnread(httplib::Response& response, int status, const std::string& error) {
    response.set_header("Connection", "close");
    refuse(response, status, error);
}

// Closing a socket with bytes of the body still unread makes the system reset the connection, and
// the client may then lose the answer before it reads it (seen with 200 clients on two cores). So a
// game refused for its address or its name is read and dropped first, within the size allowed and a
// short time, which a client that trickles its body does not get to stretch.
void refuseDrained(httplib::Response& response, const httplib::ContentReader& reader, int status, const std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(drainSeconds);
    size_t dropped = 0;
    reader([&](const char*, size_t size) {
        dropped += size;
        return dropped <= largestBody && std::chrono::steady_clock::now() <= deadline;
    });
    refuseUnread(response, status, error);
}

std::string nowUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The body as the client sends it, within the size and the time the board allows: 0 when it is
// read whole, else the status that refuses it.
int readBody(const httplib::ContentReader& reader, std::string& body) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(bodySeconds);
    int status = 0;
    const bool read = reader([&](const char* bytes, size_t size) {
        if (std::chrono::steady_clock::now() > deadline) status = 408;
        else if (body.size() + size > largestBody) status = 413;
        else body.append(bytes, size);
        return status == 0;
    });
    return status != 0 ? status : read ? 0 : 408;
}

std::string takenJson(int64_t id, const Verdict& verdict, int64_t rank) {
    return "{\"id\":" + std::to_string(id) + ",\"day\":" + jsonText(verdict.day) + ",\"gold\":" + std::to_string(verdict.gold) +
           ",\"fights\":" + std::to_string(verdict.fights) + ",\"turns\":" + std::to_string(verdict.turns) +
           ",\"outcome\":" + jsonText(verdict.outcome) + ",\"rank\":" + std::to_string(rank) + "}";
}

std::string copyJson(const AddedGame& original) {
    return "{\"error\":" + jsonText("this game is on the board already") + ",\"id\":" + std::to_string(original.id) +
           ",\"rank\":" + std::to_string(original.rank) + "}";
}

void keepGame(Store& store, const std::string& name, const std::string& keyHash, const std::string& body,
              httplib::Response& response) {
    const Verdict verdict = verifyInWorker(body);
    if (verdict.status != 201) return refuse(response, verdict.status, verdict.error);
    const StoredGame game{verdict.day, name,  verdict.gold,      verdict.fights, verdict.turns, verdict.outcome,
                          nowUtc(),    body,  verdict.replayKey, keyHash};
    AddedGame added;
    if (!store.addGame(game, added)) return refuse(response, 503, "the board's database does not answer");
    if (added.as == Added::copy) return answer(response, 409, copyJson(added));
    if (added.as == Added::nameTaken) return refuse(response, 403, "this name is taken");
    answer(response, 201, takenJson(added.id, verdict, added.rank));
}

bool tooLarge(const httplib::Request& request) {
    if (!request.has_header("Content-Length")) return false;
    const std::string length = request.get_header_value("Content-Length");
    size_t bytes = 0;
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
    return error != std::errc{} || end != length.data() + length.size() || bytes > largestBody;
}

void sendGame(Store& store, const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
    const std::string name = request.get_param_value("name");
    if (tooLarge(request)) return refuseUnread(response, 413, "the recording is larger than 256 KiB");
    if (!takeGameOf(request.remote_addr))
        return refuseDrained(response, reader, 429, "too many games from this address; send again in a minute");
    if (!isPlayerName(name)) return refuseDrained(response, reader, 400, "the name must be 1 to 24 printable characters");
    std::string keyHash;
    const size_t keys = request.get_header_value_count("Authorization");
    if (keys > 1 || (keys == 1 && !keyHashOfAuthorization(request.get_header_value("Authorization"), keyHash)))
        return refuseDrained(response, reader, 400, "a player's key is sent as Authorization: Bearer and 32 to 128 hexadecimal digits");
    if (request.is_multipart_form_data()) return refuseUnread(response, 415, "send the recording itself as the body");
    if (!startBodyOf(request.remote_addr))
        return refuseDrained(response, reader, 429, "too many games being sent from this address at once");
    std::string body;
    const int read = readBody(reader, body);
    endBodyOf(request.remote_addr);
    if (read == 413) return refuseUnread(response, 413, "the recording is larger than 256 KiB");
    if (read == 408) return refuseUnread(response, 408, "the recording did not arrive in time");
    keepGame(store, name, keyHash, body, response);
}

std::string entryJson(const BoardEntry& entry) {
    return "{\"rank\":" + std::to_string(entry.rank) + ",\"id\":" + std::to_string(entry.id) + ",\"name\":" + jsonText(entry.name) +
           ",\"gold\":" + std::to_string(entry.gold) + ",\"fights\":" + std::to_string(entry.fights) +
           ",\"turns\":" + std::to_string(entry.turns) + ",\"outcome\":" + jsonText(entry.outcome) + ",\"at\":" + jsonText(entry.at) + "}";
}

// ?from=RANK gives the page of entries from that rank on.
void showBoard(Store& store, const httplib::Request& request, httplib::Response& response) {
    Day day;
    if (!dayOfText(request.matches[1].str(), day)) return refuse(response, 400, "no such day");
    int64_t from = 1;
    if (request.has_param("from")) {
        const std::string given = request.get_param_value("from");
        const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), from);
        if (error != std::errc{} || end != given.data() + given.size() || from < 1 || from > 1'000'000'000)
            return refuse(response, 400, "from is a rank, a whole number from 1");
    }
    std::vector<BoardEntry> entries;
    if (!store.readBoard(dayText(day), from, boardPage, entries)) return refuse(response, 503, "the board's database does not answer");
    std::string json = "[";
    for (const BoardEntry& entry : entries) json += (json.size() > 1 ? "," : "") + entryJson(entry);
    answer(response, 200, json + "]");
}

void sendRecording(Store& store, const httplib::Request& request, httplib::Response& response) {
    const std::string digits = request.matches[1].str();
    int64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    bool found = false;
    std::string recording;
    if (error != std::errc{} || end != digits.data() + digits.size()) return refuse(response, 404, "no such game");
    if (!store.readRecording(id, found, recording)) return refuse(response, 503, "the board's database does not answer");
    if (!found) return refuse(response, 404, "no such game");
    response.status = 200;
    response.set_content(recording, "application/octet-stream");
}

}  // namespace

bool serveBoard(httplib::Server& server, Store& store, const std::string& siteFolder, const std::string& boardName,
                std::string& problem) {
    server.new_task_queue = [] { return new httplib::ThreadPool(httpThreads); };
    server.set_tcp_nodelay(true);  // an answer in two writes would otherwise wait for the client's delayed ack
    server.set_read_timeout(readSeconds);
    server.set_write_timeout(readSeconds);
    server.set_payload_max_length(largestBody);
    server.Post("/api/games", [&store](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) { sendGame(store, request, response, reader); });
    server.Get(R"(/api/board/([0-9]{4}-[0-9]{2}-[0-9]{2}))",
               [&store](const httplib::Request& request, httplib::Response& response) { showBoard(store, request, response); });
    server.Get(R"(/api/games/([0-9]{1,18})\.vrr)",
               [&store](const httplib::Request& request, httplib::Response& response) { sendRecording(store, request, response); });
    server.Get("/api/days", [&store](const httplib::Request& request, httplib::Response& response) {
        give(response, listDays(store, request.get_param_value("before")));
    });
    server.Get("/api/players", [&store](const httplib::Request& request, httplib::Response& response) {
        give(response, showPlayer(store, request.get_param_value("name")));
    });
    server.Get("/api/feed.atom", [&store, boardName](const httplib::Request&, httplib::Response& response) {
        give(response, showFeed(store, boardName));
    });
    server.Get("/api/games.jsonl", [&store](const httplib::Request& request, httplib::Response& response) {
        give(response, listGamesOfDay(store, request.get_param_value("day")));
    });
    server.Get("/api/health", [&store](const httplib::Request&, httplib::Response& response) {
        if (store.answers()) answer(response, 200, "{\"status\":\"ok\"}");
        else refuse(response, 503, "the board's database does not answer");
    });
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (request.path.rfind("/api/", 0) == 0 && response.body.empty())
            refuse(response, response.status, response.status == 404 ? "no such thing" : "not understood");
    });
    if (!siteFolder.empty() && !server.set_mount_point("/", siteFolder)) {
        problem = "no site folder " + siteFolder;
        return false;
    }
    return true;
}
