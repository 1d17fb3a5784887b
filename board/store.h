// Where the board is kept: SQLite (a file) or PostgreSQL (a server several boards may share). The
// server keeps nothing else, so every server on one PostgreSQL shows one board. Every statement is
// prepared; each call answers false when the database did not, and the server then says 503.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
    std::string sender;     // the address it came from
    int mostADay = 0;       // games its address, and its name, may have kept the day it is taken (at); 0: any number
    bool live = false;      // its moves reached the board as they were played
};

// How the board took a game: kept; a copy of one already on its day's board (which the id and
// rank are then of), not kept; under a name another key claimed, not kept; or one past what its
// address or its name may keep that day, not kept.
enum class Added { taken, copy, nameTaken, pastTheDay };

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

// A value given to a statement (bytes: kept as bytes, not text), and a row of its answer, each
// column as its bytes.
struct StoredValue {
    std::string text;
    bool bytes = false;
};
using StoredRow = std::vector<std::string>;

struct PlayerRecord {
    int64_t games = 0;
    std::vector<std::string> days;  // every day played, oldest first
    PlayedGame best;
    std::vector<PlayedGame> recent;  // newest first
};

// What the host may do to the board from its own machine (vaultrun-server admin), each undone by
// the one after it but for the two of a name's claim.
enum class HostAct { hideGame, showGame, hideName, showName, freeName, moveName, barKey, unbarKey, barAddress, unbarAddress };
// Each act's word, as the host types it and the board keeps it.
inline constexpr std::string_view hostActWords[] = {"hide-game", "show-game", "hide-name", "show-name", "free-name",
                                                    "move-name", "bar-key",   "unbar-key", "bar-address", "unbar-address"};

// What stands hidden or barred: a game (by its id), a name, a key (by its hash) or an address.
struct Standing {
    std::string kind;  // game, name, key or address
    std::string what;
    std::string reason;
    std::string at;
};

class Store {
public:
    virtual ~Store() = default;
    // Keeps the game, with its id and its rank on its day's board as it now stands, unless it is a
    // copy, its name (or one it looks like) is another's, or its address or name has kept its most
    // for the day. A game sent with a key claims its name and its look for that key, if no key has
    // yet: the claims and the game are kept together or not at all.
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
    // Does the host's act on its target (a game's id; a name, whose holder's key bar-key bars; a
    // key's hash to unbar; an address's block), kept with
    // its reason and time among the acts, and the closed days it touches counted again; done false,
    // with nothing changed, when there is nothing to do (no such game or name, or already so).
    // holder: the key's hash a name is moved to.
    virtual bool act(HostAct act, const std::string& target, const std::string& holder, const std::string& reason,
                     bool& done) = 0;
    // What stands hidden and barred, oldest first.
    virtual bool readStanding(std::vector<Standing>& standing) = 0;
    // Whether games from this key's hash (empty: none) or this address are barred.
    virtual bool barred(const std::string& keyHash, const std::string& address, bool& isBarred) = 0;
    // A consistent copy of the whole board in this file, made while the board serves; false with
    // the reason, and no file, when it cannot be made.
    virtual bool backUp(const std::string& file, std::string& problem) = 0;
    // Runs one of the live games' statements (liveStatements in store_sql.h, by its name); the
    // live games' procedures (live_store.h) are written once over it.
    virtual bool runNamed(std::string_view name, const std::vector<StoredValue>& values, std::vector<StoredRow>& rows) = 0;
    // Tells the other servers on the database that a live game changed (its id and this server's
    // tag), and hands those they tell to heard until the store goes; a database only one server
    // uses (SQLite) has no one to tell.
    virtual void announceLive(const std::string& message) { (void)message; }
    virtual void hearLive(std::function<void(const std::string& message)> heard) { (void)heard; }
};

// sqlite:PATH (the file made if missing) or postgresql://...; null, with the reason, when the URL
// names neither or the database cannot be readied. A PostgreSQL server that is down is waited for:
// the store connects again at each call.
std::unique_ptr<Store> openStore(const std::string& url, std::string& problem);
// The URL as a message or the log shows it: a password in it (after the user's name, or as the
// parameter password=) written ***.
std::string databaseShown(const std::string& url);
// A message of the database's as one line, with the URL's password, should it quote it, written ***.
std::string databaseMessage(std::string_view message, const std::string& url);
