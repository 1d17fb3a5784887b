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
    bool live = false;      // its moves reached the board as they were played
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
    bool live = false;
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
    bool live = false;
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
