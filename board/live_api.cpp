// Live games. Each is held in memory while it is played: every byte taken, the reading of its
// recording so far, and its watchers. A piece is taken only if the bytes so far still read as a
// recording; the watchers are sent the whole entries, once each, as one buffer shared by all.
// A game ends at its end line (a daily game of the days taken is then judged and kept as a sent
// game is, marked live), or when it is refused halfway or goes quiet: then it is left, never ranked.
#include "board/live_api.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "board/daily.h"
#include "board/json.h"
#include "board/limits.h"
#include "board/names.h"
#include "board/player_keys.h"
#include "board/server_log.h"
#include "board/sha256.h"
#include "shell/console/outside_text.h"
#include "shell/console/recording.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class State { open, taken, ended, left };

struct LiveGame {
    std::mutex guard;
    int64_t id = 0;
    std::string name;
    std::string address;
    std::string authorization;  // as the first piece sent it, for the game kept at the end; never shown
    std::string keyHash;
    std::string tokenHash;
    std::string started;  // UTC
    std::string bytes;    // every byte taken
    RecordingReading reading;
    std::string day;      // of the daily dungeon it plays, once its seed and levels say so
    Clock::time_point lastPiece;
    Clock::time_point lastSecond;  // the second its pieces are counted in
    int piecesThisSecond = 0;
    State state = State::open;
    std::string endJson;  // what its watchers are told at its end
    std::chrono::system_clock::time_point closedAt;
    std::vector<std::shared_ptr<AnswerSink>> watchers;
};

struct Live {
    Store* store = nullptr;
    LiveBounds bounds;
    std::mutex guard;
    std::map<int64_t, std::shared_ptr<LiveGame>> games;
    int64_t lastId = 0;
    std::atomic<int> watchers{0};
    std::thread keeper;
    std::mutex keeperGuard;
    std::condition_variable keeperWakes;
    bool stopping = false;
};

Live live;

Answer json(int status, std::string body, int retryAfterSeconds = 0) {
    Answer answer{status, "application/json", std::move(body)};
    answer.retryAfterSeconds = retryAfterSeconds;
    return answer;
}

Answer refused(int status, const std::string& error, int retryAfterSeconds = 0) {
    return json(status, jsonError(error), retryAfterSeconds);
}

std::string base64Of(std::string_view bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(written));
    return text;
}

// An event of bytes of the recording: its id the offset after them, its data their base64, since
// a level's bytes need not be UTF-8 and an event's data must be.
std::shared_ptr<const std::string> bytesEvent(std::string_view bytes, size_t after) {
    return std::make_shared<const std::string>("id: " + std::to_string(after) + "\ndata: " + base64Of(bytes) + "\n\n");
}

std::shared_ptr<const std::string> endEvent(const std::string& endJson) {
    return std::make_shared<const std::string>("event: end\ndata: " + endJson + "\n\n");
}

// Sends to each watcher; one who cannot take it is let go (it may come back with Last-Event-ID).
void sendToWatchers(LiveGame& game, const std::shared_ptr<const std::string>& event) {
    std::erase_if(game.watchers, [&event](const std::shared_ptr<AnswerSink>& watcher) {
        if (watcher->send(event)) return false;
        live.watchers.fetch_sub(1);
        return true;
    });
}

// Closes the game: its watchers are told how, and their answers end.
void closeGame(LiveGame& game, State state, std::string endJson) {
    game.state = state;
    game.endJson = std::move(endJson);
    game.closedAt = std::chrono::system_clock::now();
    sendToWatchers(game, endEvent(game.endJson));
    for (const auto& watcher : game.watchers) watcher->finish();
    live.watchers.fetch_sub(static_cast<int>(game.watchers.size()));
    game.watchers.clear();
}

std::string leftJson(const std::string& why) { return "{\"state\":\"left\",\"error\":" + jsonText(why) + "}"; }

// A game's key count, its keys alone (not its breaks).
int64_t keysOf(const Recording& recording) {
    return std::count_if(recording.inputs.begin(), recording.inputs.end(), [](const RecordedInput& input) { return !input.isBreak; });
}

// The day of the daily dungeon the game plays, once its seed and both its levels are read.
void learnDay(LiveGame& game) {
    const Recording& recording = game.reading.recording;
    if (!game.day.empty() || !recording.seeded || recording.levels.size() < 2) return;
    Day today, played;
    std::string problem;
    if (::today(today, problem) && dailyDungeonOf(recording, today, played, problem)) game.day = dayText(played);
}

// --- the first piece ---

// The name in a query, for the game kept at its end as a sent one is.
std::string percentEncoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_')
            encoded += c;
        else
            encoded += std::string("%") + digits[byte >> 4] + digits[byte & 0xF];
    }
    return encoded;
}

std::string newToken() {
    std::random_device entropy;
    std::string token;
    static constexpr char digits[] = "0123456789abcdef";
    for (int n = 0; n < 8; ++n) {
        const uint32_t word = entropy();
        for (int shift = 0; shift < 32; shift += 4) token += digits[(word >> shift) & 0xF];
    }
    return token;
}

// How many open games an address and a key hold.
void openGamesOf(const std::string& address, const std::string& keyHash, int& ofAddress, int& ofKey, int& all) {
    ofAddress = ofKey = all = 0;
    for (const auto& [id, game] : live.games) {
        const std::lock_guard<std::mutex> lock(game->guard);
        if (game->state != State::open) continue;
        ++all;
        if (game->address == address) ++ofAddress;
        if (!keyHash.empty() && game->keyHash == keyHash) ++ofKey;
    }
}

Answer startGame(const Asked& asked, const std::string& body, const std::string& name) {
    if (!isPlayerName(name)) return refused(400, nameRefusal());
    std::string keyHash;
    if (asked.authorizations > 1 || (asked.authorizations == 1 && !keyHashOfAuthorization(asked.authorization, keyHash)))
        return refused(400, keyRefusal());
    if (body.size() > largestBody) return refused(413, "the recording is larger than " + kibibytes(largestBody));
    auto game = std::make_shared<LiveGame>();
    std::string problem;
    game->bytes = body;
    if (!readOnRecording(game->bytes, game->reading, problem)) return refused(400, problem);
    if (game->reading.recording.ended) return refused(422, "the game is over already: send it as a game");
    const std::string token = newToken();
    game->name = name;
    game->address = asked.address;
    game->authorization = asked.authorization;
    game->keyHash = keyHash;
    game->tokenHash = sha256Hex(token);
    game->started = nowUtc();
    game->lastPiece = Clock::now();
    learnDay(*game);
    const std::lock_guard<std::mutex> lock(live.guard);
    int ofAddress = 0, ofKey = 0, all = 0;
    openGamesOf(asked.address, keyHash, ofAddress, ofKey, all);
    if (all >= live.bounds.games) return refused(503, "the board holds as many live games as it can; try again later", 60);
    if (ofAddress >= liveGamesAtOnce) return refused(429, "too many live games from this address at once", 30);
    if (ofKey >= liveGamesAtOnce) return refused(429, "too many live games of this player's key at once", 30);
    game->id = ++live.lastId;
    live.games[game->id] = game;
    logLine("live game " + std::to_string(game->id) + " from " + logText(asked.address) + ", name \"" + logText(name) + "\"");
    return json(201, "{\"id\":" + std::to_string(game->id) + ",\"token\":" + jsonText(token) + "}");
}

// --- later pieces ---

std::shared_ptr<LiveGame> gameOf(std::string_view idText) {
    int64_t id = 0;
    if (idText.empty() || idText.size() > 18 || !wholeNumberOf(idText, id)) return nullptr;
    const std::lock_guard<std::mutex> lock(live.guard);
    const auto found = live.games.find(id);
    return found == live.games.end() ? nullptr : found->second;
}

std::string offsetJson(const LiveGame& game) { return "{\"offset\":" + std::to_string(game.bytes.size()) + "}"; }

Answer behind(const LiveGame& game, const std::string& why) {
    return json(409, "{\"error\":" + jsonText(why) + ",\"offset\":" + std::to_string(game.bytes.size()) + "}");
}

// A daily game of the days taken is judged and kept as a sent game is, marked live; the judge
// that is busy is asked again, a bounded number of times.
std::string endOf(LiveGame& game) {
    Day today, played;
    std::string problem;
    if (!::today(today, problem) || !dailyDungeonOf(game.reading.recording, today, played, problem))
        return "{\"state\":\"ended\"}";
    Asked asked;
    asked.method = "POST";
    asked.path = "/api/games";
    asked.query = "name=" + percentEncoded(game.name);
    asked.address = game.address;
    asked.authorization = game.authorization;
    asked.authorizations = game.authorization.empty() ? 0 : 1;
    asked.live = true;
    Answer answer;
    for (int attempt = 0; attempt < liveJudgeAttempts; ++attempt) {
        answer = answerOf(asked, game.bytes);
        if (answer.retryAfterSeconds == 0) break;
        std::this_thread::sleep_for(std::chrono::seconds(answer.retryAfterSeconds));
    }
    if (answer.status == 201) return "{\"state\":\"taken\",\"game\":" + answer.body + "}";
    return "{\"state\":\"refused\",\"status\":" + std::to_string(answer.status) + ",\"answer\":" + answer.body + "}";
}

// The new bytes read on from the last whole entry; the game is left when they cannot be.
Answer takeBytes(LiveGame& game, std::string_view piece) {
    const size_t wholeBefore = game.reading.whole;
    const size_t sizeBefore = game.bytes.size();
    std::string problem;
    int status = 400;
    if (sizeBefore + piece.size() > largestBody) {
        status = 413;
        problem = "the recording is larger than " + kibibytes(largestBody);
    } else {
        game.bytes.append(piece);
        if (!readOnRecording(game.bytes, game.reading, problem)) {
            game.bytes.resize(sizeBefore);
        } else if (game.reading.recording.inputs.size() > mostRecordedInputs) {
            status = 422;
            problem = "the game is longer than the board takes (" + std::to_string(mostRecordedInputs) + " keys)";
            game.bytes.resize(sizeBefore);
        }
    }
    if (!problem.empty()) {
        game.reading.whole = std::min(game.reading.whole, sizeBefore);
        logLine("live game " + std::to_string(game.id) + " refused a piece: " + logText(problem));
        closeGame(game, State::left, leftJson(problem));
        return refused(status, problem);
    }
    game.lastPiece = Clock::now();
    learnDay(game);
    if (game.reading.whole > wholeBefore)
        sendToWatchers(game, bytesEvent(std::string_view(game.bytes).substr(wholeBefore, game.reading.whole - wholeBefore),
                                        game.reading.whole));
    if (!game.reading.recording.ended) return json(200, offsetJson(game));
    std::string end = endOf(game);
    closeGame(game, end.find("\"taken\"") != std::string::npos ? State::taken : State::ended, end);
    return json(200, "{\"offset\":" + std::to_string(game.bytes.size()) + ",\"end\":" + game.endJson + "}");
}

// A piece is the bytes from its offset on. Bytes the board has already are compared, not taken
// again, so a piece sent twice is answered as taken; a gap before it is refused with the offset
// the board has.
Answer addPiece(const Asked& asked, const std::string& body, std::string_view idText) {
    const auto game = gameOf(idText);
    if (game == nullptr) return refused(404, "no such live game");
    int64_t offset = 0;
    const auto given = queryValueOf(asked.query, "offset");
    if (!given || !wholeNumberOf(*given, offset) || offset < 0) return refused(400, "offset is a byte offset, a whole number from 0");
    const std::lock_guard<std::mutex> lock(game->guard);
    if (asked.liveToken.empty() || sha256Hex(asked.liveToken) != game->tokenHash)
        return refused(403, "this live game is not yours to add to");
    const size_t at = static_cast<size_t>(offset);
    if (at > game->bytes.size()) return behind(*game, "the board has this game up to an earlier offset");
    const size_t known = std::min(body.size(), game->bytes.size() - at);
    if (game->bytes.compare(at, known, body, 0, known) != 0) return behind(*game, "this piece differs from what the board has");
    if (game->state != State::open) {
        if (known == body.size()) return json(200, "{\"offset\":" + std::to_string(game->bytes.size()) + ",\"end\":" + game->endJson + "}");
        return refused(409, "this live game is over");
    }
    const auto now = Clock::now();
    if (now - game->lastSecond >= std::chrono::seconds(1)) {
        game->lastSecond = now;
        game->piecesThisSecond = 0;
    }
    if (++game->piecesThisSecond > livePiecesPerSecond) return refused(429, "too many pieces a second", 1);
    if (known == body.size()) {
        game->lastPiece = now;  // an empty piece says the player is still there
        return json(200, offsetJson(*game));
    }
    return takeBytes(*game, std::string_view(body).substr(known));
}

// --- watching ---

// The bytes from the offset the watcher has (Last-Event-ID), then each piece as it comes.
Answer watch(const Asked& asked, std::string_view idText) {
    const auto game = gameOf(idText);
    if (game == nullptr) return refused(404, "no such live game");
    int64_t from = 0;
    if (!asked.lastEventId.empty() && (!wholeNumberOf(asked.lastEventId, from) || from < 0))
        return refused(400, "Last-Event-ID is a byte offset, a whole number from 0");
    {
        const std::lock_guard<std::mutex> lock(game->guard);
        if (static_cast<size_t>(from) > game->reading.whole) return refused(400, "Last-Event-ID is past what the board has of this game");
    }
    if (live.watchers.fetch_add(1) >= live.bounds.watchers) {
        live.watchers.fetch_sub(1);
        return refused(503, "the board has as many watchers as it can hold; try again in a moment", 5);
    }
    Answer answer{200, "text/event-stream", ""};
    answer.streamed = [game, from](const std::shared_ptr<AnswerSink>& sink) {
        const std::lock_guard<std::mutex> lock(game->guard);
        const size_t whole = game->reading.whole;
        const size_t start = static_cast<size_t>(from);
        bool taking = start >= whole || sink->send(bytesEvent(std::string_view(game->bytes).substr(start, whole - start), whole));
        if (taking && game->state != State::open) {
            sink->send(endEvent(game->endJson));
            sink->finish();
            taking = false;
        }
        if (taking) game->watchers.push_back(sink);
        else live.watchers.fetch_sub(1);
    };
    return answer;
}

// --- the lobby ---

Answer lobby() {
    std::vector<std::shared_ptr<LiveGame>> games;
    {
        const std::lock_guard<std::mutex> lock(live.guard);
        for (const auto& [id, game] : live.games) games.push_back(game);
    }
    std::string body = "[";
    const auto now = Clock::now();
    for (const auto& game : games) {
        const std::lock_guard<std::mutex> lock(game->guard);
        if (game->state != State::open) continue;
        const Recording& recording = game->reading.recording;
        const std::string dungeon = !game->day.empty() ? "\"day\":" + jsonText(game->day)
                                    : recording.seeded ? "\"seed\":" + std::to_string(recording.seed)
                                                       : std::string("\"seed\":null");
        body += (body.size() > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(game->id) + ",\"name\":" + jsonText(game->name) +
                "," + dungeon + ",\"keys\":" + std::to_string(keysOf(recording)) +
                ",\"watchers\":" + std::to_string(game->watchers.size()) + ",\"idle_seconds\":" +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - game->lastPiece).count()) +
                ",\"started\":" + jsonText(game->started) + "}";
    }
    return json(200, body + "]");
}

// --- the keeper ---

// Once a second: games quiet too long are left; watchers gone are dropped, and every so often sent
// a comment, so that a proxy between keeps their answers open; games closed before yesterday go.
void keepGames() {
    int ticks = 0;
    std::unique_lock<std::mutex> sleeping(live.keeperGuard);
    while (!live.keeperWakes.wait_for(sleeping, std::chrono::seconds(1), [] { return live.stopping; })) {
        const bool ping = ++ticks % livePingSeconds == 0;
        const auto stillThere = std::make_shared<const std::string>(":\n\n");
        const auto now = Clock::now();
        const auto oldest = std::chrono::system_clock::now() - std::chrono::hours(24 * 2);
        const std::lock_guard<std::mutex> lock(live.guard);
        for (auto at = live.games.begin(); at != live.games.end();) {
            LiveGame& game = *at->second;
            // A game being judged at its end is looked at the next time round.
            std::unique_lock<std::mutex> gameLock(game.guard, std::try_to_lock);
            if (!gameLock.owns_lock()) {
                ++at;
                continue;
            }
            if (game.state == State::open && now - game.lastPiece >= std::chrono::seconds(live.bounds.idleSeconds)) {
                logLine("live game " + std::to_string(game.id) + " left: no piece for " + std::to_string(live.bounds.idleSeconds) + " s");
                closeGame(game, State::left, leftJson("no piece for " + std::to_string(live.bounds.idleSeconds) + " seconds"));
            }
            std::erase_if(game.watchers, [](const std::shared_ptr<AnswerSink>& watcher) {
                if (watcher->open()) return false;
                live.watchers.fetch_sub(1);
                return true;
            });
            if (ping && game.state == State::open) sendToWatchers(game, stillThere);
            at = game.state != State::open && game.closedAt < oldest ? live.games.erase(at) : std::next(at);
        }
    }
}

}  // namespace

void startLiveGames(Store& store, const LiveBounds& bounds) {
    live.store = &store;
    live.bounds = bounds;
    live.keeper = std::thread(keepGames);
}

void stopLiveGames() {
    {
        const std::lock_guard<std::mutex> lock(live.keeperGuard);
        live.stopping = true;
    }
    live.keeperWakes.notify_all();
    if (live.keeper.joinable()) live.keeper.join();
}

bool isLiveRoute(const Asked& asked) { return asked.path == "/api/live" || asked.path.rfind("/api/live/", 0) == 0; }

Answer answerLive(const Asked& asked, const std::string& body) {
    const std::string_view rest = std::string_view(asked.path).substr(std::min(asked.path.size(), std::string_view("/api/live/").size()));
    const bool get = asked.method == "GET" || asked.method == "HEAD";
    if (asked.path == "/api/live") {
        if (get) return lobby();
        if (asked.method == "POST") return startGame(asked, body, queryValueOf(asked.query, "name").value_or(""));
        return refused(405, "no such thing");
    }
    constexpr std::string_view events = "/events";
    if (get && rest.size() > events.size() && rest.substr(rest.size() - events.size()) == events)
        return watch(asked, rest.substr(0, rest.size() - events.size()));
    if (asked.method == "POST" && rest.find('/') == std::string_view::npos) return addPiece(asked, body, rest);
    return refused(get || asked.method == "POST" ? 404 : 405, "no such thing");
}
