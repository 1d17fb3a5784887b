// The board on a PostgreSQL server: a few connections, each with the statements prepared on it.
// A connection that broke (the server stopped, the network gone) is opened again at its next use,
// so the board answers 503 while the database is away and recovers by itself when it is back.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "board/server_log.h"
#include "board/store.h"

namespace {

constexpr int connectionCount = 4;
constexpr const char* connectSeconds = "3";

constexpr const char* schema =
    "SET client_min_messages = warning;"  // no notice of a table already there
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(7702515);"  // two servers starting at once make the table once
    "CREATE TABLE IF NOT EXISTS games ("
    "  id BIGSERIAL PRIMARY KEY,"
    "  day TEXT NOT NULL, name TEXT NOT NULL, gold INTEGER NOT NULL, fights INTEGER NOT NULL,"
    "  turns INTEGER NOT NULL, outcome TEXT NOT NULL, lost INTEGER NOT NULL, at TEXT NOT NULL,"
    "  recording BYTEA NOT NULL);";

struct Result {
    PGresult* result = nullptr;
    ~Result() { PQclear(result); }
    bool is(ExecStatusType status) const { return result != nullptr && PQresultStatus(result) == status; }
    std::string text(int row, int column) const { return PQgetvalue(result, row, column); }
    int64_t number(int row, int column) const { return std::strtoll(PQgetvalue(result, row, column), nullptr, 10); }
};

bool ran(PGconn* connection, const char* sql, ExecStatusType wanted = PGRES_COMMAND_OK) {
    Result result{PQexec(connection, sql)};
    return result.is(wanted);
}

class PostgresStore final : public Store {
public:
    ~PostgresStore() override {
        for (PGconn* connection : free) PQfinish(connection);
    }

    bool open(const std::string& url, std::string& problem) {
        address = url;
        PGconn* first = connectOnly(problem);
        if (first == nullptr) return false;
        const bool made = ran(first, schema) && ran(first, boardIndex) && ran(first, "COMMIT");
        if (!made) problem = PQerrorMessage(first);
        PQfinish(first);
        if (!made) return false;
        for (int n = 0; n < connectionCount; ++n) free.push_back(nullptr);
        return true;
    }

    bool addGame(const StoredGame& game, int64_t& id, int64_t& rank) override {
        Lease lease(*this);
        if (lease.connection == nullptr || !ran(lease.connection, "BEGIN")) return lease.broke();
        const std::string gold = std::to_string(game.gold), fights = std::to_string(game.fights),
                          turns = std::to_string(game.turns), lost = game.outcome == "lost" ? "1" : "0";
        const char* values[] = {game.day.c_str(), game.name.c_str(), gold.c_str(), fights.c_str(), turns.c_str(),
                                game.outcome.c_str(), lost.c_str(), game.at.c_str(), game.recording.data()};
        const int lengths[] = {0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(game.recording.size())};
        const int formats[] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
        Result added{PQexecPrepared(lease.connection, "add", 9, values, lengths, formats, 0)};
        if (!added.is(PGRES_TUPLES_OK) || PQntuples(added.result) != 1) return lease.rollBack();
        id = added.number(0, 0);
        const std::string idText = std::to_string(id);
        const char* place[] = {game.day.c_str(), gold.c_str(), lost.c_str(), turns.c_str(), idText.c_str()};
        Result before{PQexecPrepared(lease.connection, "before", 5, place, nullptr, nullptr, 0)};
        if (!before.is(PGRES_TUPLES_OK)) return lease.rollBack();
        rank = before.number(0, 0) + 1;
        return ran(lease.connection, "COMMIT") || lease.broke();
    }

    bool readBoard(const std::string& day, int64_t fromRank, int count, std::vector<BoardEntry>& entries) override {
        entries.clear();
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        const std::string limit = std::to_string(count), offset = std::to_string(fromRank - 1);
        const char* values[] = {day.c_str(), limit.c_str(), offset.c_str()};
        Result rows{PQexecPrepared(lease.connection, "board", 3, values, nullptr, nullptr, 0)};
        if (!rows.is(PGRES_TUPLES_OK)) return lease.broke();
        for (int row = 0; row < PQntuples(rows.result); ++row) {
            BoardEntry entry;
            entry.rank = fromRank + row;
            entry.id = rows.number(row, 0);
            entry.name = rows.text(row, 1);
            entry.gold = static_cast<int32_t>(rows.number(row, 2));
            entry.fights = static_cast<int>(rows.number(row, 3));
            entry.turns = static_cast<int>(rows.number(row, 4));
            entry.outcome = rows.text(row, 5);
            entry.at = rows.text(row, 6);
            entries.push_back(std::move(entry));
        }
        return true;
    }

    bool readRecording(int64_t id, bool& found, std::string& bytes) override {
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        const std::string idText = std::to_string(id);
        const char* values[] = {idText.c_str()};
        Result row{PQexecPrepared(lease.connection, "recording", 1, values, nullptr, nullptr, 1)};
        if (!row.is(PGRES_TUPLES_OK)) return lease.broke();
        found = PQntuples(row.result) == 1;
        if (found) bytes.assign(PQgetvalue(row.result, 0, 0), static_cast<size_t>(PQgetlength(row.result, 0, 0)));
        return true;
    }

    // A transaction's id is given only to one that may write: a server that is down, read-only or
    // in recovery refuses it.
    bool writable(std::string& problem) override {
        Lease lease(*this);
        if (lease.connection != nullptr && ran(lease.connection, "SELECT txid_current()", PGRES_TUPLES_OK)) return true;
        // The server's own words go to the log, not to whoever asks for the board's health.
        const bool answering = lease.connection != nullptr && PQstatus(lease.connection) == CONNECTION_OK;
        problem = answering ? "the database server does not take a write" : "the database server does not answer";
        return lease.drop();
    }

private:
    // One connection for one call, opened (and its statements prepared) if it is not open; one
    // that failed on the way is dropped, to be opened again next time.
    struct Lease {
        explicit Lease(PostgresStore& owner) : store(owner) {
            std::unique_lock<std::mutex> lock(store.guard);
            store.connectionFree.wait(lock, [this] { return !store.free.empty(); });
            connection = store.free.back();
            store.free.pop_back();
            lock.unlock();
            if (connection != nullptr && PQstatus(connection) != CONNECTION_OK) {
                PQfinish(connection);
                connection = nullptr;
            }
            std::string problem;
            if (connection == nullptr) connection = store.connect(problem);
            if (connection == nullptr) logDatabaseError(problem);
        }
        ~Lease() {
            {
                const std::lock_guard<std::mutex> lock(store.guard);
                store.free.push_back(connection);
            }
            store.connectionFree.notify_one();
        }
        bool rollBack() {
            ran(connection, "ROLLBACK");
            return broke();
        }
        // Every failure is logged, in the words of the connection that had it.
        bool broke() {
            if (connection != nullptr) logDatabaseError(PQerrorMessage(connection));
            return drop();
        }
        bool drop() {
            if (connection != nullptr && PQstatus(connection) != CONNECTION_OK) {
                PQfinish(connection);
                connection = nullptr;
            }
            return false;
        }
        PostgresStore& store;
        PGconn* connection = nullptr;
    };

    PGconn* connectOnly(std::string& problem) {
        const char* keys[] = {"dbname", "connect_timeout", nullptr};
        const char* values[] = {address.c_str(), connectSeconds, nullptr};
        PGconn* connection = PQconnectdbParams(keys, values, 1);
        if (PQstatus(connection) == CONNECTION_OK) return connection;
        return dropped(connection, problem);
    }

    PGconn* connect(std::string& problem) {
        PGconn* connection = connectOnly(problem);
        if (connection == nullptr) return nullptr;
        const bool ready = prepared(connection, "add", addQuery) && prepared(connection, "before", gamesBeforeQuery) &&
                           prepared(connection, "board", boardQuery) && prepared(connection, "recording", recordingQuery);
        return ready ? connection : dropped(connection, problem);
    }

    static PGconn* dropped(PGconn* connection, std::string& problem) {
        problem = PQerrorMessage(connection);
        while (!problem.empty() && problem.back() == '\n') problem.pop_back();
        PQfinish(connection);
        return nullptr;
    }

    static bool prepared(PGconn* connection, const char* name, const char* sql) {
        Result result{PQprepare(connection, name, sql, 0, nullptr)};
        return result.is(PGRES_COMMAND_OK);
    }

    std::string address;
    std::vector<PGconn*> free;
    std::mutex guard;
    std::condition_variable connectionFree;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& url, std::string& problem) {
    auto store = std::make_unique<PostgresStore>();
    if (!store->open(url, problem)) return nullptr;
    return store;
}
