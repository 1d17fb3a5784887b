// Live games. The database holds each game (live_store.h); a server holds in memory those it
// takes pieces of or has watchers of: every byte, the reading of its recording so far, and the
// watchers. A piece is taken only if the bytes so far still read as a recording; the watchers are
// sent the whole entries, once each, as one buffer shared by all. What another server on the same
// database takes is heard of (PostgreSQL's LISTEN) and read from the database. A game ends at its
// end line (a daily game of the days taken is then judged and kept as a sent game is, marked
// live), or when it is refused halfway or goes quiet: then it is left, never ranked.
#include "board/live_api.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "board/address_block.h"
#include "board/address_limits.h"
#include "board/daily.h"
#include "board/json.h"
#include "board/limits.h"
#include "board/live_store.h"
#include "board/metrics.h"
#include "board/names.h"
#include "board/player_keys.h"
#include "board/server_log.h"
#include "board/sha256.h"
#include "shell/console/outside_text.h"
#include "shell/console/recording.h"

namespace {

using Clock = std::chrono::steady_clock;

struct LiveGame {
    std::mutex guard;
    LiveRecord record;
    std::string bytes;  // every byte taken
    RecordingReading reading;
    Clock::time_point lastSecond;  // the second its pieces are counted in, on this server
    int piecesThisSecond = 0;
    LiveRecord told;  // the last piece's time, keys, day and seed as the database last heard them
    bool taking = false;  // this server takes its pieces (another's may, too, behind a balancer)
    std::vector<std::shared_ptr<AnswerSink>> watchers;
    std::atomic<int64_t> watchersTold{-1};  // as this server last told the database
    Clock::time_point held;     // since when this server holds it closed
};

struct Live {
    Store* store = nullptr;
    LiveBounds bounds;
    std::string server;  // this server's tag among those on the database
    std::mutex guard;
    std::map<int64_t, std::shared_ptr<LiveGame>> games;
    std::atomic<int> watchers{0};
    std::thread keeper;
    std::mutex keeperGuard;
    std::condition_variable keeperWakes;
    bool stopping = false;
};

Live live;

int64_t unixNow() { return static_cast<int64_t>(std::time(nullptr)); }

std::string randomHex(int words) {
    std::random_device entropy;
    std::string hex;
    static constexpr char digits[] = "0123456789abcdef";
    for (int n = 0; n < words; ++n) {
        const uint32_t word = entropy();
        for (int shift = 0; shift < 32; shift += 4) hex += digits[(word >> shift) & 0xF];
    }
    return hex;
}

Answer json(int status, std::string body, int retryAfterSeconds = 0) {
    Answer answer{status, "application/json", std::move(body)};
    answer.retryAfterSeconds = retryAfterSeconds;
    return answer;
}

Answer refused(int status, const std::string& error, int retryAfterSeconds = 0) {
    return json(status, jsonError(error), retryAfterSeconds);
}

Answer databaseGone() { return refused(503, "the board's database does not answer", 1); }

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

std::shared_ptr<const std::string> endEvent(const std::string& ending) {
    return std::make_shared<const std::string>("event: end\ndata: " + ending + "\n\n");
}

// Sends to each watcher; one who cannot take it is let go (it may come back with Last-Event-ID).
void sendToWatchers(LiveGame& game, const std::shared_ptr<const std::string>& event) {
    std::erase_if(game.watchers, [&event](const std::shared_ptr<AnswerSink>& watcher) {
        if (watcher->send(event)) return false;
        live.watchers.fetch_sub(1);
        return true;
    });
}

// The game as closed: its watchers are told how, and their answers end.
void endWatching(LiveGame& game) {
    sendToWatchers(game, endEvent(game.record.ending));
    for (const auto& watcher : game.watchers) watcher->finish();
    live.watchers.fetch_sub(static_cast<int>(game.watchers.size()));
    game.watchers.clear();
    game.held = Clock::now();
}

void announce(const LiveGame& game) { live.store->announceLive(std::to_string(game.record.id) + " " + live.server); }

// Closes the game if the database has it open still (another server may have closed it first).
void closeGame(LiveGame& game, const std::string& state, const std::string& ending) {
    LiveRecord closing = game.record;
    closing.state = state;
    closing.ending = ending;
    closing.closed = unixNow();
    bool closed = false;
    if (!closeLive(*live.store, closing, closed)) return;  // the keeper closes it once the database is back
    bool found = false;
    if (!closed && (!readLive(*live.store, closing.id, found, closing) || !found)) return;
    game.record = closing;
    announce(game);
    endWatching(game);
}

std::string leftJson(const std::string& why) { return "{\"state\":\"left\",\"error\":" + jsonText(why) + "}"; }

int64_t keysOf(const Recording& recording) {
    return std::count_if(recording.inputs.begin(), recording.inputs.end(), [](const RecordedInput& input) { return !input.isBreak; });
}

// What the lobby says of the game as its recording is read: its keys, its seed, and the day of
// the daily dungeon it plays, once its seed and both its levels are read.
void learnOf(LiveGame& game) {
    const Recording& recording = game.reading.recording;
    game.record.keys = keysOf(recording);
    if (recording.seeded) game.record.seed = recording.seed;
    if (!game.record.day.empty() || !recording.seeded || recording.levels.size() < 2) return;
    Day today, played;
    std::string problem;
    if (::today(today, problem) && dailyDungeonOf(recording, today, played, problem)) game.record.day = dayText(played);
}

// The database hears of the game's last piece, keys, day and seed once a second at most, as the
// lobby and the idle games' count go by seconds; a new day or seed at once, and the keys of a
// game gone quiet when the keeper settles it.
bool touch(LiveGame& game, bool settle = false) {
    game.taking = true;
    const LiveRecord& was = game.told;
    if (game.record.lastPiece == was.lastPiece && game.record.day == was.day && game.record.seed == was.seed &&
        (!settle || game.record.keys == was.keys))
        return true;
    if (!touchLive(*live.store, game.record)) return false;
    game.told = game.record;
    return true;
}

// Bytes the database has beyond this server's, read on and sent to the watchers; and its state,
// should another server have closed it.
bool catchUp(LiveGame& game) {
    std::string more;
    LiveRecord record;
    bool found = false;
    if (!readLivePieces(*live.store, game.record.id, static_cast<int64_t>(game.bytes.size()), more) ||
        !readLive(*live.store, game.record.id, found, record) || !found)
        return false;
    const size_t wholeBefore = game.reading.whole;
    game.bytes += more;
    std::string problem;
    readOnRecording(game.bytes, game.reading, problem);  // what another server took, it read already
    if (game.reading.whole > wholeBefore)
        sendToWatchers(game, bytesEvent(std::string_view(game.bytes).substr(wholeBefore, game.reading.whole - wholeBefore),
                                        game.reading.whole));
    const bool wasOpen = game.record.state == "open";
    record.watchers = game.record.watchers;
    game.record = record;
    learnOf(game);
    if (wasOpen && record.state != "open") endWatching(game);
    return true;
}

// The game this server holds, or read from the database; null when there is none (or the
// database does not answer: unknown tells which).
std::shared_ptr<LiveGame> gameOf(std::string_view idText, bool& unknown) {
    unknown = false;
    int64_t id = 0;
    if (idText.empty() || idText.size() > 18 || !wholeNumberOf(idText, id)) return nullptr;
    const std::lock_guard<std::mutex> lock(live.guard);
    if (const auto found = live.games.find(id); found != live.games.end()) return found->second;
    auto game = std::make_shared<LiveGame>();
    bool found = false;
    if (!readLive(*live.store, id, found, game->record)) unknown = true;
    if (!found) return nullptr;
    if (!catchUp(*game)) {
        unknown = true;
        return nullptr;
    }
    game->held = Clock::now();
    live.games[id] = game;
    return game;
}

Answer noGame(bool unknown) { return unknown ? databaseGone() : refused(404, "no such live game"); }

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

// Refused before the first move: a name another key holds, as at the end it would be.
Answer startGame(const Asked& asked, const std::string& body, const std::string& given) {
    const std::optional<std::string> composed = playerNameOf(given);
    if (!composed) return refused(400, nameRefusal());
    const std::string& name = *composed;
    std::string keyHash;
    if (asked.authorizations > 1 || (asked.authorizations == 1 && !keyHashOfAuthorization(asked.authorization, keyHash)))
        return refused(400, keyRefusal());
    bool barred = false;
    if (!live.store->barred(keyHash, addressBlockOf(asked.address), barred)) return databaseGone();
    if (barred) return refused(403, "the board's host has barred this sender");
    if (body.size() > largestBody) return refused(413, "the recording is larger than " + kibibytes(largestBody));
    auto game = std::make_shared<LiveGame>();
    std::string problem;
    game->bytes = body;
    if (!readOnRecording(game->bytes, game->reading, problem)) return refused(400, problem);
    if (game->reading.recording.ended) return refused(422, "the game is over already: send it as a game");
    if (!takeGameOf(asked.address)) return refused(429, "too many games from this address; send again in a minute", 60);
    bool held = false;
    std::string holder;
    if (!readNameHolder(*live.store, name, held, holder)) return databaseGone();
    if (held && holder != keyHash) return refused(403, "this name is taken");
    LiveCounts counts;
    if (!countOpenLive(*live.store, asked.address, keyHash, counts)) return databaseGone();
    if (counts.all >= live.bounds.games) return refused(503, "the board holds as many live games as it can; try again later", 60);
    if (counts.ofAddress >= liveGamesAtOnce) return refused(429, "too many live games from this address at once", 30);
    if (counts.ofKey >= liveGamesAtOnce) return refused(429, "too many live games of this player's key at once", 30);
    const std::string token = randomHex(8);
    game->record.name = name;
    game->record.address = asked.address;
    game->record.keyHash = keyHash;
    game->record.tokenHash = sha256Hex(token);
    game->record.started = nowUtc();
    game->record.lastPiece = unixNow();
    if (!startLive(*live.store, game->record, body)) return databaseGone();
    learnOf(*game);
    touch(*game);
    {
        const std::lock_guard<std::mutex> lock(live.guard);
        live.games[game->record.id] = game;
    }
    announce(*game);
    logLine("live game " + std::to_string(game->record.id) + " from " + logText(asked.address) + ", name \"" + logText(name) + "\"");
    return json(201, "{\"id\":" + std::to_string(game->record.id) + ",\"token\":" + jsonText(token) + "}");
}

// --- later pieces ---

std::string offsetJson(const LiveGame& game) { return "{\"offset\":" + std::to_string(game.bytes.size()) + "}"; }
std::string endedJson(const LiveGame& game) {
    return "{\"offset\":" + std::to_string(game.bytes.size()) + ",\"end\":" + game.record.ending + "}";
}

Answer behind(const LiveGame& game, const std::string& why) {
    return json(409, "{\"error\":" + jsonText(why) + ",\"offset\":" + std::to_string(game.bytes.size()) + "}");
}

// A daily game of the days taken is judged and kept as a sent game is, marked live; a judge too
// busy is asked again, a bounded number of times. Its state: taken, or ended (not ranked).
std::string endingOf(LiveGame& game, std::string& state) {
    state = "ended";
    Day today, played;
    std::string problem;
    if (!::today(today, problem) || !dailyDungeonOf(game.reading.recording, today, played, problem)) return "{\"state\":\"ended\"}";
    Asked asked;
    asked.method = "POST";
    asked.path = "/api/games";
    asked.query = "name=" + percentEncoded(game.record.name);
    asked.address = game.record.address;
    asked.live = true;
    asked.liveKeyHash = game.record.keyHash;
    Answer answer;
    for (int attempt = 0; attempt < liveJudgeAttempts; ++attempt) {
        answer = answerOf(asked, game.bytes);
        if (answer.retryAfterSeconds == 0) break;
        std::this_thread::sleep_for(std::chrono::seconds(answer.retryAfterSeconds));
    }
    if (answer.status == 201) {
        state = "taken";
        return "{\"state\":\"taken\",\"game\":" + answer.body + "}";
    }
    return "{\"state\":\"refused\",\"status\":" + std::to_string(answer.status) + ",\"answer\":" + answer.body + "}";
}

// The game's end, judged and told; should the database not take its closing, the end line sent
// again closes it.
Answer ended(LiveGame& game) {
    std::string state;
    const std::string ending = endingOf(game, state);
    closeGame(game, state, ending);
    return game.record.state == "open" ? databaseGone() : json(200, endedJson(game));
}

// The new bytes, read on from the last whole entry and kept; the game is left when they do not
// go on to a recording. False when another server took a piece at this offset first.
bool takeBytes(LiveGame& game, std::string_view piece, Answer& answer) {
    const size_t wholeBefore = game.reading.whole;
    const size_t sizeBefore = game.bytes.size();
    const RecordingReading readingBefore = game.reading;
    std::string problem;
    int status = 400;
    if (sizeBefore + piece.size() > largestBody) {
        status = 413;
        problem = "the recording is larger than " + kibibytes(largestBody);
    } else {
        game.bytes.append(piece);
        if (readOnRecording(game.bytes, game.reading, problem) && game.reading.recording.inputs.size() > mostRecordedInputs) {
            status = 422;
            problem = "the game is longer than the board takes (" + std::to_string(mostRecordedInputs) + " keys)";
        }
    }
    if (!problem.empty()) {
        game.bytes.resize(sizeBefore);
        game.reading = readingBefore;
        logLine("live game " + std::to_string(game.record.id) + " refused a piece: " + logText(problem));
        closeGame(game, "left", leftJson(problem));
        answer = refused(status, problem);
        return true;
    }
    bool added = false;
    const bool kept = addLivePiece(*live.store, game.record.id, static_cast<int64_t>(sizeBefore), std::string(piece), added);
    if (!kept || !added) {
        game.bytes.resize(sizeBefore);
        game.reading = readingBefore;
        answer = databaseGone();
        return !(kept && catchUp(game));
    }
    game.record.lastPiece = unixNow();
    learnOf(game);
    touch(game);
    announce(game);
    if (game.reading.whole > wholeBefore)
        sendToWatchers(game, bytesEvent(std::string_view(game.bytes).substr(wholeBefore, game.reading.whole - wholeBefore),
                                        game.reading.whole));
    answer = game.reading.recording.ended ? ended(game) : json(200, offsetJson(game));
    return true;
}

// A piece is the bytes from its offset on. Bytes the board has already are compared, not taken
// again, so a piece sent twice is answered as taken; a gap before it is refused with the offset
// the board has.
Answer pieceOf(LiveGame& game, const std::string& body, size_t at, int attempts = 3) {
    if (at > game.bytes.size()) catchUp(game);  // another server may have taken what comes before
    if (at > game.bytes.size()) return behind(game, "the board has this game up to an earlier offset");
    const size_t known = std::min(body.size(), game.bytes.size() - at);
    if (game.bytes.compare(at, known, body, 0, known) != 0) return behind(game, "this piece differs from what the board has");
    if (game.record.state != "open") return known == body.size() ? json(200, endedJson(game)) : refused(409, "this live game is over");
    const auto now = Clock::now();
    if (now - game.lastSecond >= std::chrono::seconds(1)) {
        game.lastSecond = now;
        game.piecesThisSecond = 0;
    }
    if (++game.piecesThisSecond > livePiecesPerSecond) return refused(429, "too many pieces a second", 1);
    if (known < body.size()) {
        Answer answer;
        if (!takeBytes(game, std::string_view(body).substr(known), answer) && attempts > 1) return pieceOf(game, body, at, attempts - 1);
        return answer;
    }
    if (game.reading.recording.ended) return ended(game);
    // An empty piece says the player is still there.
    game.record.lastPiece = unixNow();
    if (!touch(game)) return databaseGone();
    return json(200, offsetJson(game));
}

Answer addPiece(const Asked& asked, const std::string& body, std::string_view idText) {
    bool unknown = false;
    const auto game = gameOf(idText, unknown);
    if (game == nullptr) return noGame(unknown);
    int64_t offset = 0;
    const auto given = queryValue(asked.query, "offset");
    if (!given || !wholeNumberOf(*given, offset) || offset < 0) return refused(400, "offset is a byte offset, a whole number from 0");
    const std::lock_guard<std::mutex> lock(game->guard);
    if (asked.liveToken.empty() || sha256Hex(asked.liveToken) != game->record.tokenHash)
        return refused(403, "this live game is not yours to add to");
    return pieceOf(*game, body, static_cast<size_t>(offset));
}

// --- watching ---

// The bytes from the offset the watcher has (Last-Event-ID), then each piece as it comes.
Answer watch(const Asked& asked, std::string_view idText) {
    bool unknown = false;
    const auto game = gameOf(idText, unknown);
    if (game == nullptr) return noGame(unknown);
    int64_t from = 0;
    if (!asked.lastEventId.empty() && (!wholeNumberOf(asked.lastEventId, from) || from < 0))
        return refused(400, "Last-Event-ID is a byte offset, a whole number from 0");
    {
        // A watcher coming back through a server that has not yet read as far as the one it left.
        const std::lock_guard<std::mutex> lock(game->guard);
        if (static_cast<size_t>(from) > game->reading.whole) catchUp(*game);
        if (static_cast<size_t>(from) > game->reading.whole) return refused(400, "Last-Event-ID is past what the board has of this game");
    }
    if (asked.method == "HEAD") return Answer{200, "text/event-stream", ""};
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
        if (taking && game->record.state != "open") {
            sink->send(endEvent(game->record.ending));
            sink->finish();
            taking = false;
        }
        if (taking) game->watchers.push_back(sink);
        else live.watchers.fetch_sub(1);
    };
    return answer;
}

// --- the lobby ---

// The watchers are this server's and those the others last told.
Answer lobby() {
    std::vector<LiveRecord> records;
    if (!readOpenLive(*live.store, live.server, unixNow() - liveWatchersToldSeconds * 3, records)) return databaseGone();
    std::string body = "[";
    const int64_t now = unixNow();
    for (const LiveRecord& record : records) {
        int64_t watchers = record.watchers;
        {
            const std::lock_guard<std::mutex> lock(live.guard);
            // A game being judged at its end has its watchers as last told.
            if (const auto held = live.games.find(record.id); held != live.games.end()) {
                std::unique_lock<std::mutex> gameLock(held->second->guard, std::try_to_lock);
                watchers += gameLock.owns_lock() ? static_cast<int64_t>(held->second->watchers.size())
                                                 : std::max<int64_t>(0, held->second->watchersTold);
            }
        }
        const std::string dungeon = !record.day.empty() ? "\"day\":" + jsonText(record.day)
                                    : record.seed >= 0  ? "\"seed\":" + std::to_string(record.seed)
                                                        : std::string("\"seed\":null");
        body += (body.size() > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(record.id) + ",\"name\":" + jsonText(record.name) +
                "," + dungeon + ",\"keys\":" + std::to_string(record.keys) + ",\"watchers\":" + std::to_string(watchers) +
                ",\"idle_seconds\":" + std::to_string(std::max<int64_t>(0, now - record.lastPiece)) +
                ",\"started\":" + jsonText(record.started) + "}";
    }
    return json(200, body + "]");
}

// --- the keeper ---

// What the keeper does to a game this server holds, once a second: watchers gone are dropped,
// the watchers it holds told to the database when they change (and every so often, so that the
// others know this server is there), a comment sent every so often so that no proxy between
// closes a quiet stream. A game closed a while is let go: the database still has it.
bool keepGame(LiveGame& game, bool ping, bool tell) {
    std::erase_if(game.watchers, [](const std::shared_ptr<AnswerSink>& watcher) {
        if (watcher->open()) return false;
        live.watchers.fetch_sub(1);
        return true;
    });
    if (game.taking && game.record.state == "open") touch(game, true);
    static const auto stillThere = std::make_shared<const std::string>(":\n\n");
    if (ping && game.record.state == "open") sendToWatchers(game, stillThere);
    const auto count = static_cast<int64_t>(game.watchers.size());
    if ((count != game.watchersTold || (tell && count > 0)) &&
        tellLiveWatchers(*live.store, live.server, game.record.id, count, unixNow()))
        game.watchersTold = count;
    return game.record.state != "open" && Clock::now() - game.held > std::chrono::seconds(liveHeldSeconds);
}

// Games quiet too long are closed as left, and those closed before yesterday forgotten.
void closeQuietGames(bool forget) {
    std::vector<int64_t> quiet;
    if (readIdleLive(*live.store, unixNow() - live.bounds.idleSeconds, quiet))
        for (const int64_t id : quiet) {
            bool unknown = false;
            const auto game = gameOf(std::to_string(id), unknown);
            if (game == nullptr) continue;
            const std::lock_guard<std::mutex> lock(game->guard);
            if (game->record.state != "open") continue;
            logLine("live game " + std::to_string(id) + " left: no piece for " + std::to_string(live.bounds.idleSeconds) + " s");
            closeGame(*game, "left", leftJson("no piece for " + std::to_string(live.bounds.idleSeconds) + " seconds"));
        }
    const int64_t now = unixNow();
    if (forget) forgetLive(*live.store, now - now % 86400 - 86400);
}

void keepGames() {
    int ticks = 0;
    std::unique_lock<std::mutex> sleeping(live.keeperGuard);
    while (!live.keeperWakes.wait_for(sleeping, std::chrono::seconds(1), [] { return live.stopping; })) {
        ++ticks;
        closeQuietGames(ticks % 60 == 1);
        const std::lock_guard<std::mutex> lock(live.guard);
        for (auto at = live.games.begin(); at != live.games.end();) {
            // A game being judged at its end is looked at the next time round.
            std::unique_lock<std::mutex> gameLock(at->second->guard, std::try_to_lock);
            const bool done =
                gameLock.owns_lock() && keepGame(*at->second, ticks % livePingSeconds == 0, ticks % liveWatchersToldSeconds == 0);
            if (gameLock.owns_lock()) gameLock.unlock();
            at = done ? live.games.erase(at) : std::next(at);
        }
    }
}

// Another server's word that a game changed: "ID TAG", or empty when every game may have.
void heard(const std::string& message) {
    const size_t space = message.find(' ');
    if (!message.empty() && message.substr(space == std::string::npos ? message.size() : space + 1) == live.server) return;
    int64_t id = 0;
    const bool all = message.empty() || !wholeNumberOf(message.substr(0, space), id);
    std::vector<std::shared_ptr<LiveGame>> games;
    {
        const std::lock_guard<std::mutex> lock(live.guard);
        for (const auto& [held, game] : live.games)
            if (all || held == id) games.push_back(game);
    }
    for (const auto& game : games) {
        const std::lock_guard<std::mutex> lock(game->guard);
        if (game->record.state == "open") catchUp(*game);
    }
}

}  // namespace

void startLiveGames(Store& store, const LiveBounds& bounds) {
    live.store = &store;
    live.bounds = bounds;
    live.server = randomHex(2);
    addGauge("vaultrun_live_games", "Live games open that this server takes or shows.", [] {
        const std::lock_guard<std::mutex> lock(live.guard);
        return static_cast<double>(std::count_if(live.games.begin(), live.games.end(),
                                                 [](const auto& game) { return game.second->record.state == "open"; }));
    });
    addGauge("vaultrun_live_watchers", "Watchers of live games on this server.", [] { return live.watchers.load(); });
    store.hearLive(heard);
    live.keeper = std::thread(keepGames);
}

void stopLiveGames() {
    {
        const std::lock_guard<std::mutex> lock(live.keeperGuard);
        live.stopping = true;
    }
    live.keeperWakes.notify_all();
    if (live.keeper.joinable()) live.keeper.join();
    // The watchers' connections go while the server they belong to is still there.
    const std::lock_guard<std::mutex> lock(live.guard);
    live.games.clear();
}

bool isLiveRoute(const Asked& asked) { return asked.path == "/api/live" || asked.path.rfind("/api/live/", 0) == 0; }

Answer answerLive(const Asked& asked, const std::string& body) {
    const std::string_view rest = std::string_view(asked.path).substr(std::min(asked.path.size(), std::string_view("/api/live/").size()));
    const bool get = asked.method == "GET" || asked.method == "HEAD";
    if (asked.path == "/api/live") {
        if (get) return lobby();
        if (asked.method == "POST") return startGame(asked, body, queryValue(asked.query, "name").value_or(""));
        return refused(405, "no such thing");
    }
    constexpr std::string_view events = "/events";
    if (get && rest.size() > events.size() && rest.substr(rest.size() - events.size()) == events)
        return watch(asked, rest.substr(0, rest.size() - events.size()));
    if (asked.method == "POST" && rest.find('/') == std::string_view::npos) return addPiece(asked, body, rest);
    return refused(get || asked.method == "POST" ? 404 : 405, "no such thing");
}
