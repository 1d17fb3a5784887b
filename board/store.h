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
    virtual bool answers() = 0;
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
// No row when the day holds a game of the same replay key already.
inline constexpr const char* addQuery =
    "INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording, replay_key) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT (day, replay_key) DO NOTHING RETURNING id";
inline constexpr const char* copiedQuery = "SELECT id, gold, lost, turns FROM games WHERE day = $1 AND replay_key = $2";
inline constexpr const char* claimQuery = "INSERT INTO names (name, key_hash) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING";
inline constexpr const char* claimantQuery = "SELECT key_hash FROM names WHERE name = $1";
inline constexpr const char* recordingQuery = "SELECT recording FROM games WHERE id = $1";
inline constexpr const char* boardIndex =
    "CREATE INDEX IF NOT EXISTS games_by_rank ON games (day, gold DESC, lost, turns, id)";
// Games kept before replay keys were have none (NULL, which repeats freely): a key is known only by
// replaying, and a board only takes the last two days, so within two days of the change every
// game a copy could be sent against has one.
inline constexpr const char* replayIndex = "CREATE UNIQUE INDEX IF NOT EXISTS games_by_replay ON games (day, replay_key)";
// Who holds each name claimed: the SHA-256 of the key, never the key.
inline constexpr const char* namesTable = "CREATE TABLE IF NOT EXISTS names (name TEXT PRIMARY KEY, key_hash TEXT NOT NULL)";

std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& problem);
std::unique_ptr<Store> openPostgresStore(const std::string& url, std::string& problem);
