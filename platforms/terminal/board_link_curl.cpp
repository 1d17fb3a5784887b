// The game's link to a daily board over HTTP, by libcurl: a live game's pieces posted at their
// offsets from a thread of their own, so that the game never waits for the network, and a watched
// game's events followed from another. Each thread's requests have deadlines, and a link that
// breaks is tried again, more slowly each time, for as long as the game lasts.
#include "shell/board_link.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "shell/live_text.h"

namespace {

using namespace std::chrono_literals;

// A piece is posted once the bytes of one look for keys have all come, so that keys that came
// together reach the board together.
constexpr auto pieceGathering = 20ms;
// An empty piece says the player is still there while a screen is being read.
constexpr auto stillThere = 30s;
// What the game waits at its end for its last piece and the board's word on it.
constexpr auto lastPieceWait = 10s;
constexpr long requestSeconds = 10;
constexpr long connectSeconds = 5;
constexpr auto longestRetry = 30s;

// --- HTTP ---

struct Reply {
    long status = 0;  // 0: no answer (the board could not be reached)
    std::string body;
    std::string problem;
};

size_t takeBody(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

void startCurl() {
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One request, whole, within its deadline. The headers are whole header lines.
Reply request(const std::string& url, const std::vector<std::string>& headers, const std::string* body) {
    startCurl();
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_slist* lines = nullptr;
    for (const std::string& header : headers) lines = curl_slist_append(lines, header.c_str());
    lines = curl_slist_append(lines, "Content-Type: application/octet-stream");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, requestSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (body != nullptr) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    const CURLcode done = curl_easy_perform(curl);
    if (done == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    else reply.problem = curl_easy_strerror(done);
    curl_slist_free_all(lines);
    curl_easy_cleanup(curl);
    return reply;
}

// The board's own words in a refusal, else its status.
std::string refusalOf(const Reply& reply) {
    if (reply.status == 0) return "the board cannot be reached: " + reply.problem;
    const std::string error = jsonField(reply.body, "error");
    return error.empty() ? "the board answered " + std::to_string(reply.status) : error;
}

std::chrono::seconds nextRetry(std::chrono::seconds wait) { return std::min<std::chrono::seconds>(wait * 2, longestRetry); }

// --- playing live ---

struct Stream {
    std::mutex guard;
    std::condition_variable wake;
    std::string bytes;     // the whole recording so far
    size_t taken = 0;      // what of it the board has
    bool started = false;
    bool finishing = false;
    bool over = false;     // the board's word on the end came, or the board will take no more
    std::string end;
    std::string url;       // the game's own: BOARD/api/live/ID
    std::string token;
    std::thread sender;
} stream;

// One piece, all the board does not have yet, at its offset; what the board answers tells where
// it stands, and a piece it has already is answered as taken.
void sendPiece(std::unique_lock<std::mutex>& lock, std::chrono::seconds& retry) {
    const size_t from = stream.taken;
    const std::string piece = stream.bytes.substr(from);
    const std::string url = stream.url + "?offset=" + std::to_string(from);
    lock.unlock();
    const Reply reply = request(url, {"Live-Token: " + stream.token}, &piece);
    lock.lock();
    const std::string offset = jsonField(reply.body, "offset");
    if ((reply.status == 200 || reply.status == 409) && !offset.empty())
        stream.taken = std::min(stream.bytes.size(), static_cast<size_t>(std::strtoull(offset.c_str(), nullptr, 10)));
    const std::string end = jsonField(reply.body, "end");
    if (!end.empty()) stream.end = end, stream.over = true;
    // The board refused the game or has it no more: it is simply not live from here.
    if (reply.status == 400 || reply.status == 403 || reply.status == 404 || reply.status == 413 ||
        (reply.status == 409 && offset.empty()))
        stream.over = true;
    const bool broken = reply.status == 0 || reply.status == 429 || reply.status >= 500;
    if (!broken) {
        retry = 1s;
        return;
    }
    stream.wake.wait_for(lock, retry, [] { return stream.over; });
    retry = nextRetry(retry);
}

void sendPieces() {
    std::unique_lock<std::mutex> lock(stream.guard);
    std::chrono::seconds retry = 1s;
    while (!stream.over) {
        bool woken = stream.wake.wait_for(lock, stillThere, [] { return stream.taken < stream.bytes.size() || stream.finishing; });
        if (stream.finishing && stream.taken == stream.bytes.size() && !stream.over) {
            // Everything is there and the end did not come with it: the game ended cut off.
            if (stream.bytes.find("\nend ") == std::string::npos) break;
            // Else the board is judging the game: ask again shortly for its word on it.
            stream.wake.wait_for(lock, 500ms, [] { return stream.over; });
            woken = false;
        }
        if (woken) {
            lock.unlock();
            std::this_thread::sleep_for(pieceGathering);
            lock.lock();
        }
        sendPiece(lock, retry);
    }
    stream.wake.notify_all();
}

}  // namespace

void liveBytesWritten(std::string_view bytes) {
    const std::lock_guard<std::mutex> lock(stream.guard);
    stream.bytes += bytes;
    if (stream.started) stream.wake.notify_all();
}

bool startLiveGame(const std::string& board, const std::string& name, const std::string& authorization, std::string& id,
                   std::string& problem) {
    startCurl();
    char* escaped = curl_easy_escape(nullptr, name.c_str(), static_cast<int>(name.size()));
    const std::string url = board + "/api/live?name=" + escaped;
    curl_free(escaped);
    std::string first;
    {
        const std::lock_guard<std::mutex> lock(stream.guard);
        first = stream.bytes;
    }
    const Reply reply = request(url, {authorization}, &first);
    id = jsonField(reply.body, "id");
    stream.token = jsonField(reply.body, "token");
    if (reply.status != 201 || id.empty() || stream.token.empty()) {
        problem = refusalOf(reply);
        return false;
    }
    const std::lock_guard<std::mutex> lock(stream.guard);
    stream.url = board + "/api/live/" + id;
    stream.taken = first.size();
    stream.started = true;
    stream.sender = std::thread(sendPieces);
    return true;
}

std::string finishLiveGame() {
    std::unique_lock<std::mutex> lock(stream.guard);
    if (!stream.started) return "";
    stream.finishing = true;
    stream.wake.notify_all();
    stream.wake.wait_for(lock, lastPieceWait, [] { return stream.over; });
    stream.over = true;
    stream.wake.notify_all();
    lock.unlock();
    stream.sender.join();
    return stream.end;
}

// --- watching ---

namespace {

struct Watch {
    std::mutex guard;
    std::string url;
    std::string received;   // bytes not yet handed to the replay
    std::string lastId;     // the offset after the last bytes had
    std::string end;
    bool over = false;
    bool stop = false;
    std::chrono::steady_clock::time_point lastHeard;  // the board's last byte, a comment included
    EventReader reader;
    std::thread follower;
} watch;

size_t takeEvents(char* data, size_t size, size_t count, void*) {
    const std::lock_guard<std::mutex> lock(watch.guard);
    watch.lastHeard = std::chrono::steady_clock::now();
    for (const LiveEvent& event : eventsIn(watch.reader, std::string_view(data, size * count))) {
        std::string bytes;
        if (event.name == "end") {
            watch.end = event.data;
            watch.over = true;
        } else if (event.name.empty() && base64Bytes(event.data, bytes)) {
            watch.received += bytes;
            watch.lastId = event.id;
        }
    }
    return size * count;
}

// The board says it is still there every 15 s; a link silent for longer than this is broken.
constexpr auto silentLink = 45s;

int stopAsked(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const std::lock_guard<std::mutex> lock(watch.guard);
    return watch.stop || watch.over || std::chrono::steady_clock::now() - watch.lastHeard > silentLink ? 1 : 0;
}

bool watchEnded() {
    const std::lock_guard<std::mutex> lock(watch.guard);
    return watch.stop || watch.over;
}

// The events until the end comes or the watcher leaves; a broken link resumes after the last bytes
// had, and a board gone for good ends the watch where it stands.
void follow() {
    std::chrono::seconds retry = 1s;
    for (int failures = 0; failures < 8;) {
        std::string resume;
        {
            const std::lock_guard<std::mutex> lock(watch.guard);
            if (watch.stop || watch.over) break;
            resume = watch.lastId;
            watch.reader = EventReader{};
            watch.lastHeard = std::chrono::steady_clock::now();
        }
        CURL* curl = curl_easy_init();
        curl_slist* lines = nullptr;
        if (!resume.empty()) lines = curl_slist_append(lines, ("Last-Event-ID: " + resume).c_str());
        lines = curl_slist_append(lines, "Accept: text/event-stream");
        curl_easy_setopt(curl, CURLOPT_URL, watch.url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeEvents);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopAsked);
        const CURLcode done = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(lines);
        curl_easy_cleanup(curl);
        if (status == 404) break;
        failures = done == CURLE_OK ? 0 : failures + 1;
        std::unique_lock<std::mutex> lock(watch.guard);
        if (watch.stop || watch.over) break;
        lock.unlock();
        for (auto waited = 0ms; waited < retry && !watchEnded(); waited += 100ms) std::this_thread::sleep_for(100ms);
        retry = nextRetry(retry);
    }
    const std::lock_guard<std::mutex> lock(watch.guard);
    watch.over = true;
}

}  // namespace

bool fetchLiveLobby(const std::string& board, std::string& json, std::string& problem) {
    const Reply reply = request(board + "/api/live", {}, nullptr);
    json = reply.body;
    if (reply.status == 200) return true;
    problem = refusalOf(reply);
    return false;
}

void startWatching(const std::string& board, const std::string& id) {
    startCurl();
    watch.url = board + "/api/live/" + id + "/events";
    watch.follower = std::thread(follow);
}

bool watchedBytes(std::string& bytes) {
    const std::lock_guard<std::mutex> lock(watch.guard);
    bytes = std::move(watch.received);
    watch.received.clear();
    return !watch.over;
}

std::string stopWatching() {
    {
        const std::lock_guard<std::mutex> lock(watch.guard);
        watch.stop = true;
    }
    if (watch.follower.joinable()) watch.follower.join();
    return watch.end;
}
