// The routes. A game sent is bounded before its body is read (its size, its address's share, its
// name, how many bodies its address sends at once) and before it is replayed (how many games wait
// for the workers, and how many of its address's are being replayed); it is judged in a worker
// process, and kept only if taken.
#include "board/http_api.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

#include "board/address_limits.h"
#include "board/daily.h"
#include "board/history_api.h"
#include "board/json.h"
#include "board/limits.h"
#include "board/names.h"
#include "board/player_keys.h"
#include "board/server_log.h"
#include "board/verifier_pool.h"
#include "shell/console/outside_text.h"

namespace {

struct Board {
    Store* store = nullptr;
    int workers = 1;
    std::string siteFolder;  // its real path, or empty when no site is served
    std::string boardName;   // of which its feed's ids are made
};

Board board;
std::atomic<int> gamesInReplay{0};  // being replayed, or waiting for a worker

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

// The value of the query's first field of this key, decoded; nullopt when it has none.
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

std::string nameOf(const Asked& asked) { return queryValue(asked.query, "name").value_or(""); }

// A game refused, and the one line the log gives it with its reason.
Answer refusedGame(const Asked& asked, int status, const std::string& reason, int retryAfterSeconds = 0) {
    logLine("game refused from " + logText(asked.address) + ", name \"" + logText(nameOf(asked)) + "\": " + std::to_string(status) + " " +
            logText(reason));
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

// Judged in a worker, then kept, unless the database is known not to keep it: a file deleted would
// take the game and lose it at the next start. The store tells a copy of a game already on the
// board (by what its replay read) and a name another player's key holds.
Answer judgeAndKeep(const Asked& asked, const std::string& body) {
    const Verdict verdict = verifyInWorker(body);
    if (verdict.status != 201) return refusedGame(asked, verdict.status, verdict.error);
    if (const std::string problem = databaseProblem(); !problem.empty()) return refusedGame(asked, 503, problem);
    std::string keyHash;
    keyHashOf(asked, keyHash);  // its form was checked before the body was read
    const StoredGame game{verdict.day, nameOf(asked), verdict.gold,      verdict.fights, verdict.turns, verdict.outcome,
                          nowUtc(),    body,          verdict.replayKey, keyHash};
    AddedGame added;
    if (!board.store->addGame(game, added)) return refusedGame(asked, 503, "the board's database does not answer");
    if (added.as == Added::copy) {
        logLine("game refused from " + logText(asked.address) + ", name \"" + logText(nameOf(asked)) + "\": 409 a copy of game " +
                std::to_string(added.id));
        return json(409, copyJson(added));
    }
    if (added.as == Added::nameTaken) return refusedGame(asked, 403, "this name is taken");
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
           ",\"turns\":" + std::to_string(entry.turns) + ",\"outcome\":" + jsonText(entry.outcome) + ",\"at\":" + jsonText(entry.at) + "}";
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

Answer showHealth(const Asked&, std::string_view) {
    const std::string problem = databaseProblem();
    const std::string origin = namedOrigin.empty() ? "" : ",\"origin\":" + jsonText(namedOrigin);
    return problem.empty() ? json(200, "{\"status\":\"ok\"" + origin + "}") : refusal(503, problem);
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

std::string_view contentTypeOf(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html"},         {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},           {".wasm", "application/wasm"}, {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},                 {".svg", "image/svg+xml"},
        {".png", "image/png"},          {".ico", "image/x-icon"},      {".txt", "text/plain"},
        {".woff2", "font/woff2"},       {".xml", "application/xml"},
    };
    for (const auto& [extension, type] : types)
        if (path.size() > extension.size() && path.substr(path.size() - extension.size()) == extension) return type;
    return "application/octet-stream";
}

// A file of the site: only one whose real path, links followed, lies inside the site's folder, so a
// link out of it is not followed; a folder gives its index.html.
Answer siteFile(const Asked& asked) {
    const std::string path = decoded(asked.path, false);
    if (path.find('\0') != std::string::npos) return refusal(400, "no such file");
    if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos || path.find("\\") != std::string::npos ||
        (path.size() >= 3 && path.substr(path.size() - 3) == "/.."))
        return refusal(404, "no such file");
    std::string wanted = board.siteFolder + path;
    if (wanted.back() == '/') wanted += "index.html";
    char real[PATH_MAX];
    struct stat file {};
    if (realpath(wanted.c_str(), real) == nullptr || std::string_view(real).rfind(board.siteFolder + "/", 0) != 0 ||
        stat(real, &file) != 0 || !S_ISREG(file.st_mode))
        return refusal(404, "no such file");
    std::ifstream in(real, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return refusal(404, "no such file");
    return Answer{200, std::string(contentTypeOf(real)), bytes};
}

Answer answerGet(const Asked& asked) {
    for (const Route& route : getRoutes) {
        const bool folder = route.path.back() == '/';
        if (folder ? asked.path.rfind(route.path, 0) == 0 : asked.path == route.path)
            return route.answer(asked, std::string_view(asked.path).substr(route.path.size()));
    }
    if (asked.path.rfind("/api/", 0) == 0 || board.siteFolder.empty()) return refusal(404, "no such thing");
    return siteFile(asked);
}

}  // namespace

void nameOrigin(const std::string& origin) { namedOrigin = origin; }

bool openBoard(Store& store, int workers, const std::string& siteFolder, const std::string& boardName, std::string& problem) {
    board.store = &store;
    board.workers = workers;
    board.boardName = boardName;
    if (siteFolder.empty()) return true;
    char real[PATH_MAX];
    struct stat folder {};
    if (realpath(siteFolder.c_str(), real) == nullptr || stat(real, &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        problem = "no site folder " + siteFolder;
        return false;
    }
    board.siteFolder = real;
    return true;
}

Answer refusal(int status, const std::string& error) { return json(status, jsonError(error)); }

bool sendsGame(const Asked& asked) { return asked.method == "POST" && asked.path == "/api/games"; }

Answer refusalBeforeBody(const Asked& asked, std::optional<uint64_t> bodyBytes) {
    if (bodyBytes && *bodyBytes > largestBody) return refusedGame(asked, 413, "the recording is larger than " + kibibytes(largestBody));
    if (!takeGameOf(asked.address)) return refusedGame(asked, 429, "too many games from this address; send again in a minute");
    if (!isPlayerName(nameOf(asked))) return refusedGame(asked, 400, nameRefusal());
    if (std::string keyHash; !keyHashOf(asked, keyHash))
        return refusedGame(asked, 400, keyRefusal());
    if (asked.contentType.rfind("multipart/form-data", 0) == 0) return refusedGame(asked, 415, "send the recording itself as the body");
    if (!startBodyOf(asked.address)) return notYet(asked, 429, "too many games being sent from this address at once");
    return Answer{0, "", ""};
}

void bodyRead(const Asked& asked) { endBodyOf(asked.address); }

Answer answerOf(const Asked& asked, const std::string& body) {
    if (sendsGame(asked)) return replayedGame(asked, body);
    if (asked.method == "GET" || asked.method == "HEAD") return answerGet(asked);
    return refusal(asked.path.rfind("/api/", 0) == 0 ? 405 : 404, "no such thing");
}
