// The routes. A game sent is bounded before its body is read (its size, its address's share, its
// name, how many bodies its address sends at once) and before it is replayed (how many games wait
// for the workers, and how many of its address's are being replayed); it is judged in a worker
// process, and kept only if taken.
#include "board/http_api.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "board/address_block.h"
#include "board/address_limits.h"
#include "board/daily.h"
#include "board/history_api.h"
#include "board/json.h"
#include "board/limits.h"
#include "board/metrics.h"
#include "board/live_api.h"
#include "board/names.h"
#include "board/player_keys.h"
#include "board/server_log.h"
#include "board/site_files.h"
#include "board/verifier_pool.h"
#include "shell/console/outside_text.h"

namespace {

struct Board {
    Store* store = nullptr;
    int workers = 1;
    std::string boardName;   // of which its feed's ids are made
    int gamesADay = defaultGamesADay;
};

Board board;
std::atomic<int> gamesInReplay{0};  // being replayed, or waiting for a worker
std::atomic<int> readsAnswered{0};  // costly reads being answered, or waiting for a thread

Answer json(int status, std::string body) { return Answer{status, "application/json", std::move(body)}; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoded, and '+' as a space when it is a query's; a '%' not followed by two hexadecimal
// digits is kept as it is.
std::string decoded(std::string_view text, bool query) {
    std::string plain;
    for (size_t at = 0; at < text.size(); ++at) {
        const int high = at + 2 < text.size() && text[at] == '%' ? hexDigit(text[at + 1]) : -1;
        const int low = high >= 0 ? hexDigit(text[at + 2]) : -1;
        if (low >= 0) {
            plain += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            plain += query && text[at] == '+' ? ' ' : text[at];
        }
    }
    return plain;
}

}  // namespace

std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const size_t end = std::min(query.find('&'), query.size());
        const std::string_view field = query.substr(0, end);
        const size_t equals = std::min(field.find('='), field.size());
        if (decoded(field.substr(0, equals), true) == key)
            return decoded(equals < field.size() ? field.substr(equals + 1) : std::string_view{}, true);
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return std::nullopt;
}

namespace {

std::string nameOf(const Asked& asked) { return queryValue(asked.query, "name").value_or(""); }

// A game refused, and the one line the log gives it with its reason.
Answer refusedGame(const Asked& asked, int status, const std::string& reason, int retryAfterSeconds = 0) {
    logLine("game refused from " + logText(asked.address) + ", name \"" + logText(nameOf(asked)) + "\": " + std::to_string(status) + " " +
            logText(reason));
    countGameRefused(status);
    Answer answer = refusal(status, reason);
    answer.retryAfterSeconds = retryAfterSeconds;
    return answer;
}

std::string databaseProblem();

// The SHA-256 of the player's key the game was sent with, or empty when it came with none; false
// when the Authorization field is there but holds no key (or is there twice).
bool keyHashOf(const Asked& asked, std::string& keyHash) {
    keyHash.clear();
    if (asked.authorizations == 0) return true;
    return asked.authorizations == 1 && keyHashOfAuthorization(asked.authorization, keyHash);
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

// Until midnight, UTC, when the day's counts of games start again.
int secondsToTomorrow() {
    const auto now = std::chrono::system_clock::now();
    const auto tomorrow = std::chrono::floor<std::chrono::days>(now) + std::chrono::days(1);
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(tomorrow - now).count());
}

// Judged in a worker, then kept, unless the database is known not to keep it: a file deleted would
// take the game and lose it at the next start. The store tells a copy of a game already on the
// board (by what its replay read), a name another player's key holds and a game past its address's
// or its name's most for the day.
Answer notYet(const Asked& asked, int status, const std::string& reason);

Answer judgeAndKeep(const Asked& asked, const std::string& body) {
    std::string keyHash = asked.liveKeyHash;
    if (!asked.live) keyHashOf(asked, keyHash);  // its form, and the name's, were checked before the body was read
    // A sender the host barred (vaultrun-server admin) takes no worker's time.
    bool barred = false;
    if (!board.store->barred(keyHash, addressBlockOf(asked.address), barred))
        return refusedGame(asked, 503, "the board's database does not answer");
    if (barred) return refusedGame(asked, 403, "the board's host has barred this sender");
    const auto verifying = std::chrono::steady_clock::now();
    const Verdict verdict = verifyInWorker(body);
    countVerification(std::chrono::duration<double>(std::chrono::steady_clock::now() - verifying).count());
    if (verdict.status == 503) return notYet(asked, 503, verdict.error);
    if (verdict.status != 201) return refusedGame(asked, verdict.status, verdict.error);
    if (const std::string problem = databaseProblem(); !problem.empty()) return refusedGame(asked, 503, problem);
    const std::string name = playerNameOf(nameOf(asked)).value_or("");
    const StoredGame game{verdict.day, name,    verdict.gold,      verdict.fights, verdict.turns,
                          verdict.outcome, nowUtc(), body, verdict.replayKey, keyHash, addressLimitedAs(asked.address),
                          board.gamesADay, asked.live};
    AddedGame added;
    if (!board.store->addGame(game, added)) return refusedGame(asked, 503, "the board's database does not answer");
    if (added.as == Added::copy) {
        logLine("game refused from " + logText(asked.address) + ", name \"" + logText(nameOf(asked)) + "\": 409 a copy of game " +
                std::to_string(added.id));
        countGameRefused(409);
        return json(409, copyJson(added));
    }
    if (added.as == Added::nameTaken) return refusedGame(asked, 403, "this name is taken");
    if (added.as == Added::pastTheDay)
        return refusedGame(asked, 429, "this address, or this name, has had its " + std::to_string(board.gamesADay) +
                                           " games of the day kept; send again after midnight UTC", secondsToTomorrow());
    logLine("game " + std::to_string(added.id) + " taken from " + logText(asked.address) + ", name \"" + logText(name) +
            "\", day " + verdict.day + ", rank " + std::to_string(added.rank));
    countGameTaken();
    return json(201, takenJson(added.id, verdict, added.rank));
}

// A game the board cannot judge yet is asked again in a second, and does not count against its
// address's share of the minute.
Answer notYet(const Asked& asked, int status, const std::string& reason) {
    giveBackGameOf(asked.address);
    return refusedGame(asked, status, reason, 1);
}

// One worker is always left for the other addresses: one address has at most all but one of
// them, and at least one.
Answer replayedGame(const Asked& asked, const std::string& body) {
    if (!startReplayOf(asked.address, std::max(1, board.workers - 1)))
        return notYet(asked, 429, "too many games from this address are being verified; send again in a moment");
    const int most = board.workers * (1 + waitingGamesPerWorker);
    if (gamesInReplay.fetch_add(1) >= most) {
        gamesInReplay.fetch_sub(1);
        endReplayOf(asked.address);
        return notYet(asked, 503, "the board is verifying as many games as it can; send again in a moment");
    }
    Answer answer = judgeAndKeep(asked, body);
    gamesInReplay.fetch_sub(1);
    endReplayOf(asked.address);
    return answer;
}

std::string entryJson(const BoardEntry& entry) {
    return "{\"rank\":" + std::to_string(entry.rank) + ",\"id\":" + std::to_string(entry.id) + ",\"name\":" + jsonText(entry.name) +
           ",\"gold\":" + std::to_string(entry.gold) + ",\"fights\":" + std::to_string(entry.fights) +
           ",\"turns\":" + std::to_string(entry.turns) + ",\"outcome\":" + jsonText(entry.outcome) + ",\"at\":" + jsonText(entry.at) +
           liveMark(entry.live) + "}";
}

// /api/board/YYYY-MM-DD, and ?from=RANK for the page of entries from that rank on.
Answer showBoard(const Asked& asked, std::string_view dayGiven) {
    Day day;
    if (!dayOfText(std::string(dayGiven), day)) return refusal(400, "no such day");
    int64_t from = 1;
    if (const auto given = queryValue(asked.query, "from"); given && (!wholeNumberOf(*given, from) || from < 1 || from > 1'000'000'000))
        return refusal(400, "from is a rank, a whole number from 1");
    std::vector<BoardEntry> entries;
    if (!board.store->readBoard(dayText(day), from, boardPage, entries)) return refusal(503, "the board's database does not answer");
    std::string body = "[";
    for (const BoardEntry& entry : entries) body += (body.size() > 1 ? "," : "") + entryJson(entry);
    return json(200, body + "]");
}

// /api/games/ID.vrr
Answer sendRecording(const Asked&, std::string_view file) {
    int64_t id = 0;
    const size_t dot = file.size() >= 4 ? file.size() - 4 : 0;
    if (file.substr(dot) != ".vrr" || dot == 0 || dot > 18 || !wholeNumberOf(file.substr(0, dot), id) || id < 0)
        return refusal(404, "no such game");
    bool found = false;
    std::string recording;
    if (!board.store->readRecording(id, found, recording)) return refusal(503, "the board's database does not answer");
    if (!found) return refusal(404, "no such game");
    return Answer{200, "application/octet-stream", recording};
}

// The write probe is made at most once a healthProbeMs, and its verdict told in between, so that a
// client asking often costs the database nothing more. Empty when the database can keep games.
std::string databaseProblem() {
    static std::mutex guard;
    static std::chrono::steady_clock::time_point probed;
    static bool writable = false;
    static std::string problem;
    const std::lock_guard<std::mutex> lock(guard);
    const auto now = std::chrono::steady_clock::now();
    if (probed == std::chrono::steady_clock::time_point{} || now - probed >= std::chrono::milliseconds(healthProbeMs)) {
        problem.clear();
        writable = board.store->writable(problem);
        if (!writable) logDatabaseError(problem);
        probed = now;
    }
    return writable ? "" : "the board's database cannot keep games: " + problem;
}

std::string namedOrigin;  // the board's own origin, as --board-origin gives it

// Healthy when the board can take a game: its database keeps games and a replay worker is alive.
Answer showHealth(const Asked&, std::string_view) {
    if (const std::string problem = databaseProblem(); !problem.empty()) return refusal(503, problem);
    if (verifiersRunning() == 0) {
        Answer answer = refusal(503, "no replay worker is running");
        answer.retryAfterSeconds = 1;
        return answer;
    }
    const std::string origin = namedOrigin.empty() ? "" : ",\"origin\":" + jsonText(namedOrigin);
    return json(200, "{\"status\":\"ok\"" + origin + "}");
}

// The board's history, each route given its query's fields decoded (empty when not given).
Answer showDays(const Asked& asked, std::string_view) { return listDays(*board.store, queryValue(asked.query, "before").value_or("")); }
Answer showPlayerPage(const Asked& asked, std::string_view) { return showPlayer(*board.store, nameOf(asked)); }
Answer showBoardFeed(const Asked&, std::string_view) { return showFeed(*board.store, board.boardName); }
Answer showGamesOfDay(const Asked& asked, std::string_view) {
    return listGamesOfDay(*board.store, queryValue(asked.query, "day").value_or(""));
}

// A route is a path, or a folder of paths when it ends in '/', and the procedure that answers it,
// given what follows the folder.
struct Route {
    std::string_view path;
    Answer (*answer)(const Asked& asked, std::string_view rest);
};

constexpr Route getRoutes[] = {
    {"/api/board/", showBoard},
    {"/api/games/", sendRecording},
    {"/api/health", showHealth},
    {"/api/days", showDays},
    {"/api/players", showPlayerPage},
    {"/api/feed.atom", showBoardFeed},
    {"/api/games.jsonl", showGamesOfDay},
};

Answer answerGet(const Asked& asked) {
    for (const Route& route : getRoutes) {
        const bool folder = route.path.back() == '/';
        if (folder ? asked.path.rfind(route.path, 0) == 0 : asked.path == route.path)
            return route.answer(asked, std::string_view(asked.path).substr(route.path.size()));
    }
    if (asked.path.rfind("/api/", 0) == 0 || !servesSite()) return refusal(404, "no such thing");
    return siteFile(decoded(asked.path, false), asked.acceptEncoding, asked.ifNoneMatch);
}

}  // namespace

void nameOrigin(const std::string& origin) { namedOrigin = origin; }

bool openBoard(Store& store, int workers, const std::string& siteFolder, const std::string& boardName, std::string& problem) {
    board.store = &store;
    board.workers = workers;
    board.boardName = boardName;
    addGauge("vaultrun_games_in_verification", "Games waiting for a worker or being replayed.", [] { return gamesInReplay.load(); });
    addGauge("vaultrun_workers_alive", "Replay workers running.", [] { return verifiersRunning(); });
    addGauge("vaultrun_database_up", "1 while the database can keep games (the health probe), else 0.",
             [] { return databaseProblem().empty() ? 1.0 : 0.0; });
    return siteFolder.empty() || openSite(siteFolder, problem);
}

void keepGamesADay(int games) { board.gamesADay = games; }

Answer refusal(int status, const std::string& error) { return json(status, jsonError(error)); }

std::string_view routeOf(const Asked& asked) {
    if (sendsGame(asked)) return "POST /api/games";
    for (const Route& route : getRoutes) {
        const bool folder = route.path.back() == '/';
        if (folder ? asked.path.rfind(route.path, 0) == 0 : asked.path == route.path) return route.path;
    }
    return asked.path.rfind("/api/", 0) == 0 ? "/api/ (other)" : "site";
}

bool sendsGame(const Asked& asked) { return asked.method == "POST" && asked.path == "/api/games"; }

Answer refusalBeforeBody(const Asked& asked, std::optional<uint64_t> bodyBytes) {
    if (bodyBytes && *bodyBytes > largestBody) return refusedGame(asked, 413, "the recording is larger than " + kibibytes(largestBody));
    if (!takeGameOf(asked.address))
        return refusedGame(asked, 429, "too many games from this address; send again in a minute", secondsUntilAGame());
    if (!playerNameOf(nameOf(asked))) return refusedGame(asked, 400, nameRefusal());
    if (std::string keyHash; !keyHashOf(asked, keyHash))
        return refusedGame(asked, 400, keyRefusal());
    if (asked.contentType.rfind("multipart/form-data", 0) == 0) return refusedGame(asked, 415, "send the recording itself as the body");
    if (!startBodyOf(asked.address)) return notYet(asked, 429, "too many games being sent from this address at once");
    return Answer{0, "", ""};
}

void bodyRead(const Asked& asked) { endBodyOf(asked.address); }

bool isCostlyRead(const Asked& asked) {
    if (asked.method != "GET" && asked.method != "HEAD") return false;
    return asked.path == "/api/days" || asked.path == "/api/players" || asked.path == "/api/feed.atom" || asked.path == "/api/games.jsonl";
}

Answer refusalBeforeRead(const Asked& asked) {
    if (!startReadOf(asked.address)) {
        Answer refused = refusal(429, "too many reads from this address at once; ask again in a moment");
        refused.retryAfterSeconds = 1;
        return refused;
    }
    if (readsAnswered.fetch_add(1) >= readsAtOnce) {
        readsAnswered.fetch_sub(1);
        endReadOf(asked.address);
        Answer refused = refusal(503, "the board is answering as many reads as it can; ask again in a moment");
        refused.retryAfterSeconds = 1;
        return refused;
    }
    return Answer{0, "", ""};
}

void readDone(const Asked& asked) {
    readsAnswered.fetch_sub(1);
    endReadOf(asked.address);
}

// A method a path of the API does not take is 405, with the methods it does take.
Answer answerOf(const Asked& asked, const std::string& body) {
    if (sendsGame(asked)) return replayedGame(asked, body);
    if (isLiveRoute(asked)) return answerLive(asked, body);
    const bool api = asked.path.rfind("/api/", 0) == 0;
    const bool read = asked.method == "GET" || asked.method == "HEAD";
    if (read && asked.path != "/api/games") return answerGet(asked);
    if (!api) return refusal(404, "no such thing");
    Answer answer = refusal(405, "this path does not take that method");
    answer.allow = asked.path == "/api/games" ? "POST" : "GET, HEAD";
    return answer;
}
