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

class Store {
public:
    virtual ~Store() = default;
    // Keeps the game; its id and its rank on its day's board as it now stands.
    virtual bool addGame(const StoredGame& game, int64_t& id, int64_t& rank) = 0;
    // A day's board from the entry of this rank on, best first.
    virtual bool readBoard(const std::string& day, int64_t fromRank, int count, std::vector<BoardEntry>& entries) = 0;
    // The recording as it was sent; found false when there is no such game.
    virtual bool readRecording(int64_t id, bool& found, std::string& recording) = 0;
    // Whether the database can keep a game now, by a small write; false with the reason (a file
    // deleted or read-only, a disk full, a server that does not answer).
    virtual bool writable(std::string& problem) = 0;
};

// sqlite:PATH (the file made if missing) or postgresql://...; null, with the reason, when the URL
// names neither or the database cannot be readied. A PostgreSQL server that is down is waited for:
// the store connects again at each call.
std::unique_ptr<Store> openStore(const std::string& url, std::string& problem);

// --- shared by both databases: the statements, written once ---

// The hall of fame's order: most gold first; then a hero alive at the end before one who lost a
// fight; then fewer turns; then the game the board took first.
inline constexpr const char* boardQuery =
    "SELECT id, name, gold, fights, turns, outcome, at FROM games WHERE day = $1 "
    "ORDER BY gold DESC, lost ASC, turns ASC, id ASC LIMIT $2 OFFSET $3";
// The same order as a count of the games before one: its rank less one.
inline constexpr const char* gamesBeforeQuery =
    "SELECT COUNT(*) FROM games WHERE day = $1 AND (gold > $2 OR (gold = $2 AND (lost < $3 OR (lost = $3 AND "
    "(turns < $4 OR (turns = $4 AND id < $5))))))";
inline constexpr const char* addQuery =
    "INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id";
inline constexpr const char* recordingQuery = "SELECT recording FROM games WHERE id = $1";
inline constexpr const char* boardIndex =
    "CREATE INDEX IF NOT EXISTS games_by_rank ON games (day, gold DESC, lost, turns, id)";

std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& problem);
std::unique_ptr<Store> openPostgresStore(const std::string& url, std::string& problem);
