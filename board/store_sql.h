// The statements of the board's two databases, written once: only sqlite_store.cpp and
// postgres_store.cpp (and store.cpp, which opens one of them) include this. Every statement names
// its parameters $1, $2, ..., as both databases read them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/store.h"

// The tables and indexes, written once for both databases: each says in its own words only how a
// game's id is made and how its recording's bytes are kept.
struct Dialect {
    const char* id;
    const char* bytes;
};
inline constexpr Dialect sqliteWords{"INTEGER PRIMARY KEY AUTOINCREMENT", "BLOB"};
inline constexpr Dialect postgresWords{"BIGSERIAL PRIMARY KEY", "BYTEA"};

// A board made before games had replay keys gets the column as it opens, its games keeping none;
// and one made before live games, the mark of a game played live, its games not marked.
inline constexpr const char* replayKeyColumn = "replay_key TEXT";
inline constexpr const char* liveColumn = "live INTEGER NOT NULL DEFAULT 0";

inline std::string gamesTable(const Dialect& words) {
    return std::string("CREATE TABLE IF NOT EXISTS games (id ") + words.id +
           ", day TEXT NOT NULL, name TEXT NOT NULL, gold INTEGER NOT NULL, fights INTEGER NOT NULL,"
           " turns INTEGER NOT NULL, outcome TEXT NOT NULL, lost INTEGER NOT NULL, at TEXT NOT NULL, recording " +
           words.bytes + " NOT NULL, " + replayKeyColumn + ", " + liveColumn + ")";
}

// The hall of fame's order (rankedBefore in shell/hall_of_fame.h), of the games' columns under
// this prefix ("" or "g."): most gold first; then a hero alive at the end before one who lost a
// fight; then fewer turns; then the game the board took first. Every statement that ranks is made
// from it, but for the count below, which the store's tests hold to the same order.
inline std::string rankOrder(const std::string& prefix) {
    return prefix + "gold DESC, " + prefix + "lost ASC, " + prefix + "turns ASC, " + prefix + "id ASC";
}

// What the host hid (vaultrun-server admin): a game by its id, and every game of a name. Every read
// of the board, its ranks and its closed days leave them out, of the games' columns under this prefix.
inline std::string visible(const std::string& prefix) {
    return prefix + "id NOT IN (SELECT id FROM hidden_games) AND " + prefix + "name NOT IN (SELECT name FROM hidden_names)";
}

inline const std::string boardQuery = "SELECT id, name, gold, fights, turns, outcome, at, live FROM games WHERE day = $1 AND " +
                                      visible("") + " ORDER BY " + rankOrder("") + " LIMIT $2 OFFSET $3";
// The same order as a count of the games before one: its rank less one.
inline const std::string gamesBeforeQuery =
    "SELECT COUNT(*) FROM games WHERE day = $1 AND " + visible("") +
    " AND (gold > $2 OR (gold = $2 AND (lost < $3 OR (lost = $3 AND (turns < $4 OR (turns = $4 AND id < $5))))))";
// No row when the day holds a game of the same replay key already.
inline constexpr const char* addQuery =
    "INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording, replay_key, live) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) ON CONFLICT (day, replay_key) DO NOTHING RETURNING id";
inline constexpr const char* copiedQuery = "SELECT id, gold, lost, turns FROM games WHERE day = $1 AND replay_key = $2";
// A key claims a name and its look (its skeleton, names.h) together. The name's own claim decides,
// and where it has none, the claim on its look: one row of the key that holds it, or none when the
// name is free.
inline constexpr const char* claimQuery = "INSERT INTO names (name, key_hash) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING";
inline constexpr const char* claimLookQuery =
    "INSERT INTO skeletons (skeleton, key_hash) VALUES ($1, $2) ON CONFLICT (skeleton) DO NOTHING";
inline constexpr const char* claimantQuery =
    "SELECT key_hash FROM names WHERE name = $1 UNION ALL "
    "SELECT key_hash FROM skeletons WHERE skeleton = $2 AND NOT EXISTS (SELECT 1 FROM names WHERE name = $1)";
inline const std::string recordingQuery = "SELECT recording FROM games WHERE id = $1 AND " + visible("");
inline const std::string boardIndex = "CREATE INDEX IF NOT EXISTS games_by_rank ON games (day, " + rankOrder("") + ")";
// A player's games by day, and a day's names, read without the table.
inline constexpr const char* playerIndex = "CREATE INDEX IF NOT EXISTS games_by_player ON games (name, day, id)";
inline constexpr const char* dayNamesIndex = "CREATE INDEX IF NOT EXISTS games_by_day_name ON games (day, name)";
inline constexpr const char* daysTable =
    "CREATE TABLE IF NOT EXISTS days (day TEXT PRIMARY KEY, games BIGINT NOT NULL, players BIGINT NOT NULL, "
    "best BIGINT NOT NULL)";
// A game's rank on a closed day no longer changes either: it is kept beside the day's figures.
inline constexpr const char* ranksTable = "CREATE TABLE IF NOT EXISTS ranks (id BIGINT PRIMARY KEY, rank BIGINT NOT NULL)";
// Keeps the ranks of the games of the days the condition picks (of the games' columns unprefixed).
inline std::string keepRanksOf(const std::string& days) {
    return "INSERT INTO ranks (id, rank) SELECT id, ROW_NUMBER() OVER (PARTITION BY day ORDER BY " + rankOrder("") +
           ") FROM games WHERE " + visible("") + " AND " + days + " ON CONFLICT (id) DO NOTHING";
}
// Keeps the figures of the days the condition picks (of the games' columns under g.), each once.
inline std::string keepDaysOf(const std::string& days) {
    return "INSERT INTO days (day, games, players, best) "
           "SELECT g.day, COUNT(*), COUNT(DISTINCT g.name), (SELECT b.id FROM games b WHERE b.day = g.day AND " + visible("b.") +
           " ORDER BY " + rankOrder("b.") + " LIMIT 1) FROM games g WHERE " + visible("g.") + " AND " + days +
           " GROUP BY g.day ON CONFLICT (day) DO NOTHING";
}
// The ranks of the games of the days keepDaysQuery is about to keep (so run before it).
inline const std::string keepRanksQuery = keepRanksOf("day > COALESCE((SELECT MAX(day) FROM days), '') AND day < $1");
// The days after the newest kept and before $1, each counted once. Another server on the same
// database may keep a day at the same moment: the first one kept stands.
inline const std::string keepDaysQuery = keepDaysOf("g.day > COALESCE((SELECT MAX(day) FROM days), '') AND g.day < $1");
inline constexpr const char* keptDaysQuery =
    "SELECT d.day, d.games, d.players, b.id, b.name, b.gold, b.fights, b.turns, b.outcome "
    "FROM days d JOIN games b ON b.id = d.best WHERE d.day < $1 ORDER BY d.day DESC LIMIT $2";
inline const std::string dayCountQuery = "SELECT COUNT(*), COUNT(DISTINCT name) FROM games WHERE day = $1 AND " + visible("");
inline const std::string playerCountQuery = "SELECT COUNT(*) FROM games WHERE name = $1 AND " + visible("");
inline const std::string playerDaysQuery = "SELECT DISTINCT day FROM games WHERE name = $1 AND " + visible("") + " ORDER BY day";
// A player's games with their kept ranks, none for a game of a day not closed yet.
inline const std::string playerBestQuery =
    "SELECT g.id, g.day, g.gold, g.fights, g.turns, g.outcome, g.lost, r.rank, g.live FROM games g LEFT JOIN ranks r ON r.id = g.id "
    "WHERE g.name = $1 AND " + visible("g.") + " ORDER BY " + rankOrder("g.") + " LIMIT 1";
inline const std::string playerRecentQuery =
    "SELECT g.id, g.day, g.gold, g.fights, g.turns, g.outcome, g.lost, r.rank, g.live FROM games g LEFT JOIN ranks r ON r.id = g.id "
    "WHERE g.name = $1 AND " + visible("g.") + " ORDER BY g.day DESC, g.id DESC LIMIT $2";
// Games kept before replay keys were have none (NULL, which repeats freely): a key is known only by
// replaying, and a board only takes the last two days, so within two days of the change every
// game a copy could be sent against has one.
inline constexpr const char* replayIndex = "CREATE UNIQUE INDEX IF NOT EXISTS games_by_replay ON games (day, replay_key)";
// Who holds each name claimed, and each look claimed: the SHA-256 of the key, never the key.
inline constexpr const char* namesTable = "CREATE TABLE IF NOT EXISTS names (name TEXT PRIMARY KEY, key_hash TEXT NOT NULL)";
inline constexpr const char* skeletonsTable =
    "CREATE TABLE IF NOT EXISTS skeletons (skeleton TEXT PRIMARY KEY, key_hash TEXT NOT NULL)";
// The changes made once to what a board keeps, by name, each when it was first opened by a
// server that makes it.
inline constexpr const char* migrationsTable = "CREATE TABLE IF NOT EXISTS migrations (step TEXT PRIMARY KEY)";

// The games kept each day (UTC, when taken) from each address and under each name, the sender
// being "address ..." or "name ...": counted as each game is kept, and a game past the day's most
// rolled back. The days before the last two are forgotten as closed days are kept.
inline constexpr const char* sentTable =
    "CREATE TABLE IF NOT EXISTS sent (day TEXT NOT NULL, sender TEXT NOT NULL, games BIGINT NOT NULL, PRIMARY KEY (day, sender))";
inline constexpr const char* countSentQuery =
    "INSERT INTO sent (day, sender, games) VALUES ($1, $2, 1) ON CONFLICT (day, sender) DO UPDATE SET games = sent.games + 1 "
    "RETURNING games";
inline constexpr const char* forgetSentQuery = "DELETE FROM sent WHERE day < $1";

// The host's hand on the board: what is hidden and barred, each with its reason and time, and every
// act done, undone ones included, in the order done.
inline constexpr const char* hiddenGamesTable =
    "CREATE TABLE IF NOT EXISTS hidden_games (id BIGINT PRIMARY KEY, reason TEXT NOT NULL, at TEXT NOT NULL)";
inline constexpr const char* hiddenNamesTable =
    "CREATE TABLE IF NOT EXISTS hidden_names (name TEXT PRIMARY KEY, reason TEXT NOT NULL, at TEXT NOT NULL)";
inline constexpr const char* barsTable =
    "CREATE TABLE IF NOT EXISTS bars (kind TEXT NOT NULL, what TEXT NOT NULL, reason TEXT NOT NULL, at TEXT NOT NULL, "
    "PRIMARY KEY (kind, what))";
inline std::string actsTable(const Dialect& words) {
    return std::string("CREATE TABLE IF NOT EXISTS acts (id ") + words.id +
           ", at TEXT NOT NULL, act TEXT NOT NULL, target TEXT NOT NULL, reason TEXT NOT NULL)";
}

// Live games (live_store.h): each game's row, its pieces at their offsets, and how many watchers
// each server holds of it, as that server last said.
inline std::string liveTables(const Dialect& words) {
    return std::string("CREATE TABLE IF NOT EXISTS live_games (id ") + words.id +
           ", name TEXT NOT NULL, key_hash TEXT NOT NULL, token_hash TEXT NOT NULL, address TEXT NOT NULL, started TEXT NOT NULL,"
           " last_piece BIGINT NOT NULL, keys BIGINT NOT NULL, day TEXT NOT NULL, seed BIGINT NOT NULL, state TEXT NOT NULL,"
           " ending TEXT NOT NULL, closed BIGINT NOT NULL)";
}
inline std::string livePiecesTable(const Dialect& words) {
    return std::string("CREATE TABLE IF NOT EXISTS live_pieces (game BIGINT NOT NULL, at BIGINT NOT NULL, bytes ") + words.bytes +
           " NOT NULL, PRIMARY KEY (game, at))";
}
inline constexpr const char* liveWatchersTable =
    "CREATE TABLE IF NOT EXISTS live_watchers (server TEXT NOT NULL, game BIGINT NOT NULL, count BIGINT NOT NULL,"
    " at BIGINT NOT NULL, PRIMARY KEY (server, game))";
inline constexpr const char* liveOpenIndex = "CREATE INDEX IF NOT EXISTS live_games_by_state ON live_games (state, last_piece)";

// The live games' statements, each by the name live_store.cpp runs it by.
struct NamedStatement {
    const char* name;
    std::string sql;
};
inline const std::string liveColumns =
    "id, name, key_hash, token_hash, address, started, last_piece, keys, day, seed, state, ending, closed";
inline const NamedStatement liveStatements[] = {
    {"liveStart", "INSERT INTO live_games (name, key_hash, token_hash, address, started, last_piece, keys, day, seed, state, ending,"
                  " closed) VALUES ($1, $2, $3, $4, $5, $6, 0, '', -1, 'open', '', 0) RETURNING id"},
    {"livePiece", "INSERT INTO live_pieces (game, at, bytes) VALUES ($1, $2, $3) ON CONFLICT (game, at) DO NOTHING RETURNING at"},
    {"liveTouch", "UPDATE live_games SET last_piece = $2, keys = $3, day = $4, seed = $5 WHERE id = $1"},
    {"liveClose", "UPDATE live_games SET state = $2, ending = $3, closed = $4 WHERE id = $1 AND state = 'open' RETURNING id"},
    {"liveRead", "SELECT " + liveColumns + " FROM live_games WHERE id = $1"},
    {"livePieces", "SELECT at, bytes FROM live_pieces WHERE game = $1 AND at >= $2 ORDER BY at"},
    {"liveOpen", "SELECT " + liveColumns + ", (SELECT COALESCE(SUM(w.count), 0) FROM live_watchers w WHERE w.game = g.id"
                 " AND w.at >= $1 AND w.server <> $2) FROM live_games g WHERE state = 'open' AND g.name NOT IN (SELECT name FROM hidden_names) ORDER BY id"},
    {"liveIdle", "SELECT id FROM live_games WHERE state = 'open' AND last_piece < $1"},
    {"liveCount", "SELECT COUNT(*), COALESCE(SUM(CASE WHEN address = $1 THEN 1 ELSE 0 END), 0),"
                  " COALESCE(SUM(CASE WHEN key_hash = $2 AND key_hash <> '' THEN 1 ELSE 0 END), 0) FROM live_games WHERE state = 'open'"},
    {"liveWatchers", "INSERT INTO live_watchers (server, game, count, at) VALUES ($1, $2, $3, $4) ON CONFLICT (server, game)"
                     " DO UPDATE SET count = excluded.count, at = excluded.at"},
    {"liveForgetPieces", "DELETE FROM live_pieces WHERE game IN (SELECT id FROM live_games WHERE state <> 'open' AND closed < $1)"},
    {"liveForgetWatchers", "DELETE FROM live_watchers WHERE at < $1"},
    {"liveForget", "DELETE FROM live_games WHERE state <> 'open' AND closed < $1"},
    {"nameHolder", claimantQuery},
};

// What the games table is given once it has its replay keys, in this order; each is made if
// missing, so a board kept before any of them gains it as it opens.
inline const std::string schemaAfterGames[] = {boardIndex,     replayIndex,      namesTable,       playerIndex,
                                               dayNamesIndex,  daysTable,        ranksTable,       skeletonsTable,
                                               migrationsTable, sentTable,       hiddenGamesTable, hiddenNamesTable,
                                               barsTable};

// A statement run with its parameters as text, its rows given back as text (NULL as empty): what
// each store lends the changes written once for both. False when the database did not run it.
using RunStatement =
    std::function<bool(const std::string& sql, const std::vector<std::string>& values, std::vector<std::vector<std::string>>& rows)>;
// Brings the names of a board kept before they were composed (NFC) to that form, in its games and
// its claims, and gives each claim's look to its key, the earlier claim where two look alike.
// Run once, in the transaction that readies the schema.
bool migrateNames(const RunStatement& run);

// The senders a game counts against on the day it is taken: its address and its name.
inline std::vector<std::string> sendersOf(const StoredGame& game) { return {"address " + game.sender, "name " + game.name}; }
// The day a game counts against: the date of when it was taken.
inline std::string sentDay(const StoredGame& game) { return game.at.substr(0, 10); }

// The newest closed day kept, read before an act: the closed days it touches are counted again up
// to it, and the days after it are left for keepClosedDays to count as they close.
inline constexpr const char* newestKeptQuery = "SELECT COALESCE(MAX(day), '') FROM days";

// An act's statements, run in one transaction with $1 what it is done to, $2 its reason, $3 its
// time, $4 the newest closed day kept, $5 the new holder of a name moved and $6 the look of the
// name acted on (skeletonOf). The rows the counted one changes say whether there was anything to
// do; the last keeps the act among the acts.
struct ActStatements {
    std::vector<std::string> statements;
    size_t counted = 0;
};

inline ActStatements actStatements(HostAct act) {
    // The closed days of the games the condition picks are counted again without what is hidden.
    const auto countedAgain = [](const std::string& games) {
        const std::string touched = "day IN (SELECT day FROM games WHERE " + games + ")";
        return std::vector<std::string>{"DELETE FROM ranks WHERE id IN (SELECT id FROM games WHERE " + touched + ")",
                                        "DELETE FROM days WHERE " + touched, keepRanksOf("day <= $4 AND " + touched),
                                        keepDaysOf("g.day <= $4 AND g." + touched)};
    };
    const std::string game = "id = CAST($1 AS BIGINT)", name = "name = $1";
    // The key that holds the name: its own claim, else its look's (as claimantQuery reads it).
    const std::string holder = "(SELECT key_hash FROM names WHERE name = $1 UNION ALL SELECT key_hash FROM skeletons WHERE "
                               "skeleton = $6 AND NOT EXISTS (SELECT 1 FROM names WHERE name = $1))";
    // The name's look, where the name's own key holds it.
    const std::string ownLook = "skeleton = $6 AND key_hash = (SELECT key_hash FROM names WHERE name = $1)";
    std::vector<std::string> statements;
    std::vector<std::string> recount;
    size_t counted = 0;
    switch (act) {
    case HostAct::hideGame:
        statements = {"INSERT INTO hidden_games (id, reason, at) SELECT id, $2, $3 FROM games WHERE " + game +
                      " ON CONFLICT (id) DO NOTHING"};
        recount = countedAgain(game);
        break;
    case HostAct::showGame:
        statements = {"DELETE FROM hidden_games WHERE " + game};
        recount = countedAgain(game);
        break;
    case HostAct::hideName:
        statements = {"INSERT INTO hidden_names (name, reason, at) SELECT $1, $2, $3 WHERE EXISTS (SELECT 1 FROM games WHERE " +
                      name + ") OR EXISTS (SELECT 1 FROM names WHERE " + name + ") ON CONFLICT (name) DO NOTHING"};
        recount = countedAgain(name);
        break;
    case HostAct::showName:
        statements = {"DELETE FROM hidden_names WHERE " + name};
        recount = countedAgain(name);
        break;
    case HostAct::freeName:  // and its look with it, where the name's claim holds that too
        statements = {"DELETE FROM skeletons WHERE " + ownLook, "DELETE FROM names WHERE " + name};
        counted = 1;
        break;
    case HostAct::moveName:
        statements = {"UPDATE skeletons SET key_hash = $5 WHERE " + ownLook,
                      "INSERT INTO names (name, key_hash) VALUES ($1, $5) ON CONFLICT (name) DO UPDATE SET key_hash = $5",
                      "INSERT INTO skeletons (skeleton, key_hash) VALUES ($6, $5) ON CONFLICT (skeleton) DO NOTHING"};
        counted = 1;
        break;
    case HostAct::barKey:  // the key that holds the name: the host knows names, and the board keeps no key
        statements = {"INSERT INTO bars (kind, what, reason, at) SELECT 'key', key_hash, $2, $3 FROM " + holder +
                      " AS holder WHERE key_hash IS NOT NULL ON CONFLICT (kind, what) DO NOTHING"};
        break;
    case HostAct::barAddress:
        statements = {"INSERT INTO bars (kind, what, reason, at) VALUES ('address', $1, $2, $3) ON CONFLICT (kind, what) DO NOTHING"};
        break;
    case HostAct::unbarKey:
    case HostAct::unbarAddress:
        statements = {std::string("DELETE FROM bars WHERE kind = '") + (act == HostAct::unbarKey ? "key" : "address") +
                      "' AND what = $1"};
        break;
    }
    statements.insert(statements.end(), recount.begin(), recount.end());
    statements.push_back("INSERT INTO acts (at, act, target, reason) VALUES ($3, '" +
                         std::string(hostActWords[static_cast<size_t>(act)]) + "', $1, $2)");
    return {statements, counted};
}

// What stands hidden and barred, as rows of kind, what, reason and time, oldest first.
inline constexpr const char* standingQuery =
    "SELECT 'game', CAST(id AS TEXT), reason, at FROM hidden_games UNION ALL SELECT 'name', name, reason, at FROM hidden_names "
    "UNION ALL SELECT kind, what, reason, at FROM bars ORDER BY 4, 1, 2";
// A row when the key's hash ($1) or the address ($2) is barred.
inline constexpr const char* barredQuery =
    "SELECT 1 FROM bars WHERE (kind = 'key' AND what = $1) OR (kind = 'address' AND what = $2)";

// Each readies its database with the schema above; store.cpp chooses between them.
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& problem);
std::unique_ptr<Store> openPostgresStore(const std::string& url, std::string& problem);
