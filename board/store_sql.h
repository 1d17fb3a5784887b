// The statements of the board's two databases, written once: only sqlite_store.cpp and
// postgres_store.cpp (and store.cpp, which opens one of them) include this. Every statement names
// its parameters $1, $2, ..., as both databases read them.
#pragma once

#include <memory>
#include <string>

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

inline const std::string boardQuery =
    "SELECT id, name, gold, fights, turns, outcome, at, live FROM games WHERE day = $1 ORDER BY " + rankOrder("") +
    " LIMIT $2 OFFSET $3";
// The same order as a count of the games before one: its rank less one.
inline constexpr const char* gamesBeforeQuery =
    "SELECT COUNT(*) FROM games WHERE day = $1 AND (gold > $2 OR (gold = $2 AND (lost < $3 OR (lost = $3 AND "
    "(turns < $4 OR (turns = $4 AND id < $5))))))";
// No row when the day holds a game of the same replay key already.
inline constexpr const char* addQuery =
    "INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording, replay_key, live) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) ON CONFLICT (day, replay_key) DO NOTHING RETURNING id";
inline constexpr const char* copiedQuery = "SELECT id, gold, lost, turns FROM games WHERE day = $1 AND replay_key = $2";
inline constexpr const char* claimQuery = "INSERT INTO names (name, key_hash) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING";
inline constexpr const char* claimantQuery = "SELECT key_hash FROM names WHERE name = $1";
inline constexpr const char* recordingQuery = "SELECT recording FROM games WHERE id = $1";
inline const std::string boardIndex = "CREATE INDEX IF NOT EXISTS games_by_rank ON games (day, " + rankOrder("") + ")";
// A player's games by day, and a day's names, read without the table.
inline constexpr const char* playerIndex = "CREATE INDEX IF NOT EXISTS games_by_player ON games (name, day, id)";
inline constexpr const char* dayNamesIndex = "CREATE INDEX IF NOT EXISTS games_by_day_name ON games (day, name)";
inline constexpr const char* daysTable =
    "CREATE TABLE IF NOT EXISTS days (day TEXT PRIMARY KEY, games BIGINT NOT NULL, players BIGINT NOT NULL, "
    "best BIGINT NOT NULL)";
// A game's rank on a closed day no longer changes either: it is kept beside the day's figures.
inline constexpr const char* ranksTable = "CREATE TABLE IF NOT EXISTS ranks (id BIGINT PRIMARY KEY, rank BIGINT NOT NULL)";
// The ranks of the games of the days keepDaysQuery is about to keep (so run before it).
inline const std::string keepRanksQuery =
    "INSERT INTO ranks (id, rank) SELECT id, ROW_NUMBER() OVER (PARTITION BY day ORDER BY " + rankOrder("") + ") FROM games "
    "WHERE day > COALESCE((SELECT MAX(day) FROM days), '') AND day < $1 ON CONFLICT (id) DO NOTHING";
// The days after the newest kept and before $1, each counted once. Another server on the same
// database may keep a day at the same moment: the first one kept stands.
inline const std::string keepDaysQuery =
    "INSERT INTO days (day, games, players, best) "
    "SELECT g.day, COUNT(*), COUNT(DISTINCT g.name), (SELECT b.id FROM games b WHERE b.day = g.day "
    "ORDER BY " + rankOrder("b.") + " LIMIT 1) FROM games g "
    "WHERE g.day > COALESCE((SELECT MAX(day) FROM days), '') AND g.day < $1 GROUP BY g.day "
    "ON CONFLICT (day) DO NOTHING";
inline constexpr const char* keptDaysQuery =
    "SELECT d.day, d.games, d.players, b.id, b.name, b.gold, b.fights, b.turns, b.outcome "
    "FROM days d JOIN games b ON b.id = d.best WHERE d.day < $1 ORDER BY d.day DESC LIMIT $2";
inline constexpr const char* dayCountQuery = "SELECT COUNT(*), COUNT(DISTINCT name) FROM games WHERE day = $1";
inline constexpr const char* playerCountQuery = "SELECT COUNT(*) FROM games WHERE name = $1";
inline constexpr const char* playerDaysQuery = "SELECT DISTINCT day FROM games WHERE name = $1 ORDER BY day";
// A player's games with their kept ranks, none for a game of a day not closed yet.
inline const std::string playerBestQuery =
    "SELECT g.id, g.day, g.gold, g.fights, g.turns, g.outcome, g.lost, r.rank, g.live FROM games g LEFT JOIN ranks r ON r.id = g.id "
    "WHERE g.name = $1 ORDER BY " + rankOrder("g.") + " LIMIT 1";
inline constexpr const char* playerRecentQuery =
    "SELECT g.id, g.day, g.gold, g.fights, g.turns, g.outcome, g.lost, r.rank, g.live FROM games g LEFT JOIN ranks r ON r.id = g.id "
    "WHERE g.name = $1 ORDER BY g.day DESC, g.id DESC LIMIT $2";
// Games kept before replay keys were have none (NULL, which repeats freely): a key is known only by
// replaying, and a board only takes the last two days, so within two days of the change every
// game a copy could be sent against has one.
inline constexpr const char* replayIndex = "CREATE UNIQUE INDEX IF NOT EXISTS games_by_replay ON games (day, replay_key)";
// Who holds each name claimed: the SHA-256 of the key, never the key.
inline constexpr const char* namesTable = "CREATE TABLE IF NOT EXISTS names (name TEXT PRIMARY KEY, key_hash TEXT NOT NULL)";

// What the games table is given once it has its replay keys, in this order; each is made if
// missing, so a board kept before any of them gains it as it opens.
inline const std::string schemaAfterGames[] = {boardIndex,    replayIndex, namesTable, playerIndex,
                                               dayNamesIndex, daysTable,   ranksTable};

// Each readies its database with the schema above; store.cpp chooses between them.
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& problem);
std::unique_ptr<Store> openPostgresStore(const std::string& url, std::string& problem);
