// Where the board is kept: SQLite (a file) or PostgreSQL (a server several boards may share). The
// server keeps nothing else, so every server on one PostgreSQL shows one board. Every statement is
// prepared; each call answers false when the database did not, and the server then says 503.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct StoredGame {
    std::string day;  // YYYY-MM-DD
    std::string name;
    int32_t gold = 0;
    int fights = 0;
    int turns = 0;
    std::string outcome;
    std::string at;   // when the board took it, UTC
    std::string recording;
    std::string replayKey;  // what its replay read (verify.h); empty for none
    std::string keyHash;    // the SHA-256 of its player's key; empty when it was sent with none
};

// How the board took a game: kept; a copy of one already on its day's board (which the id and
// rank are then of), not kept; or under a name another key claimed, not kept.
enum class Added { taken, copy, nameTaken };

struct AddedGame {
    Added as = Added::taken;
    int64_t id = 0;
    int64_t rank = 0;
};

struct BoardEntry {
    int64_t rank = 0;
    int64_t id = 0;
    std::string name;
    int32_t gold = 0;
    int fights = 0;
    int turns = 0;
    std::string outcome;
    std::string at;
};

// A day as the list of days shows it: how many games and players, and its best game.
struct DayFigures {
    std::string day;
    int64_t games = 0;
    int64_t players = 0;
    BoardEntry best;
};

// One game of a player's, with its rank on its day's board as the board now stands.
struct PlayedGame {
    int64_t id = 0;
    std::string day;
    int32_t gold = 0;
    int fights = 0;
    int turns = 0;
    std::string outcome;
    int64_t rank = 0;
};

struct PlayerRecord {
    int64_t games = 0;
    std::vector<std::string> days;  // every day played, oldest first
    PlayedGame best;
    std::vector<PlayedGame> recent;  // newest first
};

class Store {
public:
    virtual ~Store() = default;
    // Keeps the game, with its id and its rank on its day's board as it now stands, unless it is a
    // copy or its name is another's. A game sent with a key claims its name for that key, if no key
    // has yet: the claim and the game are kept together or not at all.
    virtual bool addGame(const StoredGame& game, AddedGame& added) = 0;
    // A day's board from the entry of this rank on, best first.
    virtual bool readBoard(const std::string& day, int64_t fromRank, int count, std::vector<BoardEntry>& entries) = 0;
    // The recording as it was sent; found false when there is no such game.
    virtual bool readRecording(int64_t id, bool& found, std::string& recording) = 0;
    // Whether the database can keep a game now, by a small write; false with the reason (a file
    // deleted or read-only, a disk full, a server that does not answer).
    virtual bool writable(std::string& problem) = 0;
    // A closed day's figures and its games' ranks never change, so they are kept once in tables
    // of their own: this keeps those of every day before this one that are not kept yet.
    virtual bool keepClosedDays(const std::string& before) = 0;
    // The kept days before this one, newest first.
    virtual bool readKeptDays(const std::string& before, int count, std::vector<DayFigures>& days) = 0;
    // A day's figures counted afresh; found false when it has no game.
    virtual bool readDay(const std::string& day, bool& found, DayFigures& figures) = 0;
    // What the board holds of a name, with its most recent games; found false when none.
    virtual bool readPlayer(const std::string& name, int recentCount, bool& found, PlayerRecord& record) = 0;
};

// sqlite:PATH (the file made if missing) or postgresql://...; null, with the reason, when the URL
// names neither or the database cannot be readied. A PostgreSQL server that is down is waited for:
// the store connects again at each call.
std::unique_ptr<Store> openStore(const std::string& url, std::string& problem);

// --- shared by both databases: the statements, written once ---

// The hall of fame's order (rankedBefore in shell/hall_of_fame.h), of the games' columns under
// this prefix ("" or "g."): most gold first; then a hero alive at the end before one who lost a
// fight; then fewer turns; then the game the board took first. Every statement that ranks is made
// from it, but for the count below, which the store's tests hold to the same order.
inline std::string rankOrder(const std::string& prefix) {
    return prefix + "gold DESC, " + prefix + "lost ASC, " + prefix + "turns ASC, " + prefix + "id ASC";
}

inline const std::string boardQuery =
    "SELECT id, name, gold, fights, turns, outcome, at FROM games WHERE day = $1 ORDER BY " + rankOrder("") +
    " LIMIT $2 OFFSET $3";
// The same order as a count of the games before one: its rank less one.
inline constexpr const char* gamesBeforeQuery =
    "SELECT COUNT(*) FROM games WHERE day = $1 AND (gold > $2 OR (gold = $2 AND (lost < $3 OR (lost = $3 AND "
    "(turns < $4 OR (turns = $4 AND id < $5))))))";
// No row when the day holds a game of the same replay key already.
inline constexpr const char* addQuery =
    "INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording, replay_key) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT (day, replay_key) DO NOTHING RETURNING id";
inline constexpr const char* copiedQuery = "SELECT id, gold, lost, turns FROM games WHERE day = $1 AND replay_key = $2";
inline constexpr const char* claimQuery = "INSERT INTO names (name, key_hash) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING";
inline constexpr const char* claimantQuery = "SELECT key_hash FROM names WHERE name = $1";
inline constexpr const char* recordingQuery = "SELECT recording FROM games WHERE id = $1";
inline const std::string boardIndex = "CREATE INDEX IF NOT EXISTS games_by_rank ON games (day, " + rankOrder("") + ")";
// Made at every start if missing, so a board kept before them gains them as it opens: a player's
// games by day, and a day's names, read without the table.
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
    "SELECT g.id, g.day, g.gold, g.fights, g.turns, g.outcome, g.lost, r.rank FROM games g LEFT JOIN ranks r ON r.id = g.id "
    "WHERE g.name = $1 ORDER BY " + rankOrder("g.") + " LIMIT 1";
inline constexpr const char* playerRecentQuery =
    "SELECT g.id, g.day, g.gold, g.fights, g.turns, g.outcome, g.lost, r.rank FROM games g LEFT JOIN ranks r ON r.id = g.id "
    "WHERE g.name = $1 ORDER BY g.day DESC, g.id DESC LIMIT $2";
// Games kept before replay keys were have none (NULL, which repeats freely): a key is known only by
// replaying, and a board only takes the last two days, so within two days of the change every
// game a copy could be sent against has one.
inline constexpr const char* replayIndex = "CREATE UNIQUE INDEX IF NOT EXISTS games_by_replay ON games (day, replay_key)";
// Who holds each name claimed: the SHA-256 of the key, never the key.
inline constexpr const char* namesTable = "CREATE TABLE IF NOT EXISTS names (name TEXT PRIMARY KEY, key_hash TEXT NOT NULL)";

std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& problem);
std::unique_ptr<Store> openPostgresStore(const std::string& url, std::string& problem);
