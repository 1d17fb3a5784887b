// The board on a PostgreSQL server: a few connections, each with the statements prepared on it.
// A connection that broke (the server stopped, the network gone) is opened again at its next use,
// so the board answers 503 while the database is away and recovers by itself when it is back.
#include <libpq-fe.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "board/names.h"
#include "board/server_log.h"
#include "board/store_sql.h"

namespace {

// The most calls that can use the database at once; a fifth waits in Lease until a connection
// comes back. The listener of hearLive has one of its own beyond these.
constexpr int connectionCount = 4;
// Text, because libpq takes its connection parameters as strings. It bounds how long a call can
// hang on a server that does not answer.
constexpr const char* connectSeconds = "3";
// The statement liveAnnounce, prepared in connect, spells this channel out again in its SQL, so
// the two must change together.
constexpr const char* liveChannel = "vaultrun_live";
constexpr unsigned byteaType = 17;  // the type of a column of bytes, whose text is its escaped form

// Sent as one string, whose result is that of its last statement: the SELECT, which is why open
// expects rows from it. The lock belongs to the transaction and is let go when that ends.
constexpr const char* schemaStart =
    "SET client_min_messages = warning;"  // no notice of a table already there
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(7702515);";  // two servers starting at once make the schema once

// Owns one libpq result and clears it at the end of its scope; a null is allowed. Pass it by
// reference, as playedGames takes it, since a copy would clear the same result twice.
struct Result {
    PGresult* result = nullptr;
    ~Result() { PQclear(result); }
    bool is(ExecStatusType status) const { return result != nullptr && PQresultStatus(result) == status; }
    // A null column reads as an empty string here and as 0 in number, so a caller that must tell
    // null apart asks PQgetisnull. The text also ends at the first zero byte, so raw bytes are not
    // read this way.
    std::string text(int row, int column) const { return PQgetvalue(result, row, column); }
    int64_t number(int row, int column) const { return std::strtoll(PQgetvalue(result, row, column), nullptr, 10); }
};

// A statement that returns rows succeeds with PGRES_TUPLES_OK, so even a SELECT whose rows do not
// matter must be given that as wanted.
bool ran(PGconn* connection, const char* sql, ExecStatusType wanted = PGRES_COMMAND_OK) {
    Result result{PQexec(connection, sql)};
    return result.is(wanted);
}

// Each call takes a Lease on one pooled connection, runs the statements prepared on it by name,
// and gives it back when the Lease ends. For the calls that return bool, false means that the
// database failed; an answer such as no such game or name taken comes back as true, with the
// details in the reference parameters. The work of addGame, keepClosedDays and act is a
// transaction each, which must be ended before the Lease is.
class PostgresStore final : public Store {
public:
    // The flag is set before the join, because the listener's loops end only on it. Only the
    // connections lying in free are closed, so no call may still be running.
    ~PostgresStore() override {
        stopping = true;
        if (listener.joinable()) listener.join();
        for (PGconn* connection : free) PQfinish(connection);
    }

    // Makes the whole schema in one transaction on a connection used for nothing else, so a
    // failure halfway leaves no half-made tables. It must come before any other call, since it
    // fills the pool that Lease waits on.
    bool open(const std::string& url, std::string& problem) {
        address = url;
        PGconn* first = connectOnly(problem);
        if (first == nullptr) return false;
        // A games table that is already there may lack these two columns; with IF NOT EXISTS the
        // step does nothing once they are in place.
        const std::string addReplayKey = std::string("ALTER TABLE games ADD COLUMN IF NOT EXISTS ") + replayKeyColumn;
        const std::string addLive = std::string("ALTER TABLE games ADD COLUMN IF NOT EXISTS ") + liveColumn;
        bool made = ran(first, schemaStart, PGRES_TUPLES_OK) && ran(first, gamesTable(postgresWords).c_str()) &&
                    ran(first, addReplayKey.c_str()) && ran(first, addLive.c_str());
        for (const std::string& statement : schemaAfterGames) made = made && ran(first, statement.c_str());
        made = made && ran(first, actsTable(postgresWords).c_str());
        // The callback ties migrateNames to this same connection, so what it changes is committed
        // or lost together with the tables.
        made = made && migrateNames([first](const std::string& sql, const std::vector<std::string>& values,
                                            std::vector<std::vector<std::string>>& rows) { return rowsOf(first, sql, values, rows); });
        for (const std::string& statement : {liveTables(postgresWords), livePiecesTable(postgresWords), std::string(liveWatchersTable),
                                             std::string(liveOpenIndex)})
            made = made && ran(first, statement.c_str());
        made = made && ran(first, "COMMIT");
        // The message must be taken before PQfinish frees the connection. After a failure no
        // COMMIT is sent, and closing the connection drops the transaction and its lock.
        if (!made) problem = databaseMessage(PQerrorMessage(first), address);
        PQfinish(first);
        if (!made) return false;
        // The pool starts with empty places. Each is opened by the first Lease that draws it, when
        // the tables its prepared statements name already exist.
        for (int n = 0; n < connectionCount; ++n) free.push_back(nullptr);
        return true;
    }

    // Two first games under one name with different keys at once: the second claim waits for the
    // first transaction, then does nothing, and the holder it reads is the first's. A copy's insert
    // waits the same way for the game it copies, and then finds it.
    bool addGame(const StoredGame& game, AddedGame& added) override {
        Lease lease(*this);
        if (lease.connection == nullptr || !ran(lease.connection, "BEGIN")) return lease.broke();
        // From here true means that the board has an answer, whichever value as holds, and false
        // that the game could not be dealt with.
        added = AddedGame{};
        const std::string look = skeletonOf(game.name);
        if (!game.keyHash.empty()) {
            const char* claimValues[] = {look.c_str(), game.keyHash.c_str()};
            Result claim{PQexecPrepared(lease.connection, "claimLook", 2, claimValues, nullptr, nullptr, 0)};
            if (!claim.is(PGRES_COMMAND_OK)) return lease.rollBack();
        }
        // Read after the attempt to claim, so it shows whoever holds the name now. No row means
        // that nobody does. A game without a key has an empty hash, which does not match a
        // holder's, so it is refused under a claimed name.
        const char* nameValues[] = {game.name.c_str(), look.c_str()};
        Result claimant{PQexecPrepared(lease.connection, "claimant", 2, nameValues, nullptr, nullptr, 0)};
        if (!claimant.is(PGRES_TUPLES_OK)) return lease.rollBack();
        if (PQntuples(claimant.result) == 1 && claimant.text(0, 0) != game.keyHash) {
            added.as = Added::nameTaken;
            // Also takes back the claim on the look made above. Its own result is not looked at,
            // as the answer is settled.
            ran(lease.connection, "ROLLBACK");
            return true;
        }
        if (!game.keyHash.empty()) {
            // Only now is the name itself claimed, when the holder is known to be this key.
            const char* claimValues[] = {game.name.c_str(), game.keyHash.c_str()};
            Result claim{PQexecPrepared(lease.connection, "claim", 2, claimValues, nullptr, nullptr, 0)};
            if (!claim.is(PGRES_COMMAND_OK)) return lease.rollBack();
        }
        // Past the day's most for its address or its name, the game is not kept, and the rollback
        // takes its counts back.
        const std::string day = sentDay(game);
        // With mostADay at 20, a returned count of 20 still passes and 21 does not; 0 or less sets
        // no limit. The loop need not stop at the first sender past it, since the rollback undoes
        // all the counts together.
        for (const std::string& sender : sendersOf(game)) {
            const char* countValues[] = {day.c_str(), sender.c_str()};
            Result count{PQexecPrepared(lease.connection, "countSent", 2, countValues, nullptr, nullptr, 0)};
            if (!count.is(PGRES_TUPLES_OK) || PQntuples(count.result) != 1) return lease.rollBack();
            if (game.mostADay > 0 && count.number(0, 0) > game.mostADay) added.as = Added::pastTheDay;
        }
        if (added.as == Added::pastTheDay) {
            ran(lease.connection, "ROLLBACK");
            return true;
        }
        const std::string gold = std::to_string(game.gold), fights = std::to_string(game.fights),
                          turns = std::to_string(game.turns), lost = game.outcome == "lost" ? "1" : "0";
        // An empty replayKey is sent as a null, not as an empty string. The order here is that of
        // the parameters of add, and the two arrays below follow it place by place.
        const char* values[] = {game.day.c_str(), game.name.c_str(), gold.c_str(), fights.c_str(), turns.c_str(),
                                game.outcome.c_str(), lost.c_str(), game.at.c_str(), game.recording.data(),
                                game.replayKey.empty() ? nullptr : game.replayKey.c_str(), game.live ? "1" : "0"};
        // Only the recording, ninth in the list, goes as binary, because it may hold zero bytes;
        // libpq needs a length for it and ignores the lengths of the text values.
        const int lengths[] = {0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(game.recording.size()), 0, 0};
        const int formats[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
        Result inserted{PQexecPrepared(lease.connection, "add", 11, values, lengths, formats, 0)};
        if (!inserted.is(PGRES_TUPLES_OK)) return lease.rollBack();
        // A returned row is the new game's id. The rank is read before the COMMIT, within the
        // transaction that inserted the game. When ranked fails it has already rolled back, so
        // nothing more is done here.
        if (PQntuples(inserted.result) == 1) return ranked(lease, game.day, gold, lost, turns, inserted.number(0, 0), added) &&
                                                    (ran(lease.connection, "COMMIT") || lease.broke());
        // No row came back from the insert, so the game is taken as a copy, and the one it repeats
        // is looked up by day and replayKey.
        const char* copyValues[] = {game.day.c_str(), game.replayKey.c_str()};
        Result copied{PQexecPrepared(lease.connection, "copied", 2, copyValues, nullptr, nullptr, 0)};
        if (!copied.is(PGRES_TUPLES_OK) || PQntuples(copied.result) != 1) return lease.rollBack();
        added.as = Added::copy;
        // Ranked by the figures stored with the first game, not by those just sent, so that the id
        // and the rank belong together.
        if (!ranked(lease, game.day, copied.text(0, 1), copied.text(0, 2), copied.text(0, 3), copied.number(0, 0), added))
            return false;
        // A copy leaves nothing behind: the claims and the day's counts made above are undone, so
        // sending a game again does not use up the sender's day.
        ran(lease.connection, "ROLLBACK");
        return true;
    }

    // Ranks are not read but follow from the position: fromRank 21 with count 20 skips 20 rows and
    // numbers the next from 21 to 40. fromRank must be at least 1, as PostgreSQL refuses a
    // negative offset.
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
            entry.live = rows.number(row, 7) != 0;
            entries.push_back(std::move(entry));
        }
        return true;
    }

    bool readRecording(int64_t id, bool& found, std::string& bytes) override {
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        const std::string idText = std::to_string(id);
        const char* values[] = {idText.c_str()};
        // The last argument asks for the result in binary, so the bytes arrive as stored and need
        // no unescaping, unlike in runNamed.
        Result row{PQexecPrepared(lease.connection, "recording", 1, values, nullptr, nullptr, 1)};
        if (!row.is(PGRES_TUPLES_OK)) return lease.broke();
        found = PQntuples(row.result) == 1;
        // Takes the length from libpq, because a recording may hold zero bytes at which text would
        // stop.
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

    // The ranks, the days' figures and the forgetting of the sent counts share one transaction, so
    // a failure in a later step leaves none of the earlier ones behind.
    bool keepClosedDays(const std::string& day) override {
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        if (!ran(lease.connection, "BEGIN")) return lease.broke();
        const char* values[] = {day.c_str()};
        Result ranks{PQexecPrepared(lease.connection, "keepRanks", 1, values, nullptr, nullptr, 0)};
        if (!ranks.is(PGRES_COMMAND_OK)) return lease.rollBack();
        Result kept{PQexecPrepared(lease.connection, "keepDays", 1, values, nullptr, nullptr, 0)};
        if (!kept.is(PGRES_COMMAND_OK)) return lease.rollBack();
        Result forgotten{PQexecPrepared(lease.connection, "forgetSent", 1, values, nullptr, nullptr, 0)};
        if (!forgotten.is(PGRES_COMMAND_OK)) return lease.rollBack();
        return ran(lease.connection, "COMMIT") || lease.broke();
    }

    // The query gives no rank, time or live mark for the best game: the rank is 1 by definition,
    // and at and live keep the defaults of BoardEntry.
    bool readKeptDays(const std::string& day, int count, std::vector<DayFigures>& days) override {
        days.clear();
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        const std::string limit = std::to_string(count);
        const char* values[] = {day.c_str(), limit.c_str()};
        Result rows{PQexecPrepared(lease.connection, "keptDays", 2, values, nullptr, nullptr, 0)};
        if (!rows.is(PGRES_TUPLES_OK)) return lease.broke();
        for (int row = 0; row < PQntuples(rows.result); ++row) {
            DayFigures figures;
            figures.day = rows.text(row, 0);
            figures.games = rows.number(row, 1);
            figures.players = rows.number(row, 2);
            figures.best.rank = 1;
            figures.best.id = rows.number(row, 3);
            figures.best.name = rows.text(row, 4);
            figures.best.gold = static_cast<int32_t>(rows.number(row, 5));
            figures.best.fights = static_cast<int>(rows.number(row, 6));
            figures.best.turns = static_cast<int>(rows.number(row, 7));
            figures.best.outcome = rows.text(row, 8);
            days.push_back(std::move(figures));
        }
        return true;
    }

    // readBoard takes and returns its own Lease before this one is drawn. Holding one while asking
    // for another could block for good: four callers doing so would each wait for a connection
    // that none gives back. The two reads are separate, so a game that arrives between them can be
    // in the counts and yet not be considered for best.
    bool readDay(const std::string& day, bool& found, DayFigures& figures) override {
        std::vector<BoardEntry> best;
        if (!readBoard(day, 1, 1, best)) return false;
        found = !best.empty();
        if (!found) return true;
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        const char* values[] = {day.c_str()};
        Result counted{PQexecPrepared(lease.connection, "dayCount", 1, values, nullptr, nullptr, 0)};
        if (!counted.is(PGRES_TUPLES_OK) || PQntuples(counted.result) != 1) return lease.broke();
        figures.day = day;
        figures.best = best.front();
        figures.games = counted.number(0, 0);
        figures.players = counted.number(0, 1);
        return true;
    }

    // The count comes first and settles whether the player exists; a name without games ends there
    // with found false, which is an answer and not a failure.
    bool readPlayer(const std::string& name, int recentCount, bool& found, PlayerRecord& record) override {
        record = PlayerRecord{};
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        const char* values[] = {name.c_str()};
        Result counted{PQexecPrepared(lease.connection, "playerCount", 1, values, nullptr, nullptr, 0)};
        if (!counted.is(PGRES_TUPLES_OK) || PQntuples(counted.result) != 1) return lease.broke();
        record.games = counted.number(0, 0);
        found = record.games > 0;
        if (!found) return true;
        Result days{PQexecPrepared(lease.connection, "playerDays", 1, values, nullptr, nullptr, 0)};
        if (!days.is(PGRES_TUPLES_OK)) return lease.broke();
        for (int row = 0; row < PQntuples(days.result); ++row) record.days.push_back(days.text(row, 0));
        const std::string limit = std::to_string(recentCount);
        const char* recentValues[] = {name.c_str(), limit.c_str()};
        Result best{PQexecPrepared(lease.connection, "playerBest", 1, values, nullptr, nullptr, 0)};
        Result recent{PQexecPrepared(lease.connection, "playerRecent", 2, recentValues, nullptr, nullptr, 0)};
        // The count above was not zero, so exactly one best game is expected, and any other number
        // is treated as a failed read.
        std::vector<PlayedGame> bestGames;
        if (!playedGames(lease.connection, best, bestGames) || bestGames.size() != 1 ||
            !playedGames(lease.connection, recent, record.recent))
            return lease.broke();
        record.best = bestGames.front();
        return true;
    }

    // Runs the planned statements in order in one transaction. done is true only when the act
    // changed something, while the return value says whether the database did its part.
    bool act(HostAct act, const std::string& target, const std::string& holder, const std::string& reason,
             bool& done) override {
        done = false;
        Lease lease(*this);
        if (lease.connection == nullptr || !ran(lease.connection, "BEGIN")) return lease.broke();
        Result newest{textQuery(lease.connection, newestKeptQuery, {})};
        if (!newest.is(PGRES_TUPLES_OK) || PQntuples(newest.result) != 1) return lease.rollBack();
        // Each planned statement is given all six values, so $1 to $6 mean the same in each:
        // target, reason, time, newest kept day, holder and look. A change of order here must be
        // made in those statements too.
        const std::vector<std::string> values = {target, reason, nowUtc(), newest.text(0, 0), holder, skeletonOf(target)};
        const ActStatements planned = actStatements(act);
        for (size_t which = 0; which < planned.statements.size(); ++which) {
            Result result{textQuery(lease.connection, planned.statements[which], values)};
            if (!result.is(PGRES_COMMAND_OK)) return lease.rollBack();
            // planned.counted is the index of the statement whose row count decides. If it touched
            // no row, the act had no target, and the statements already run are rolled back with
            // it.
            if (which == planned.counted && std::strtoll(PQcmdTuples(result.result), nullptr, 10) == 0) {
                ran(lease.connection, "ROLLBACK");
                return true;
            }
        }
        // Set before the COMMIT, so done may be relied on only when the call returns true.
        done = true;
        return ran(lease.connection, "COMMIT") || lease.broke();
    }

    bool readStanding(std::vector<Standing>& standing) override {
        standing.clear();
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        std::vector<std::vector<std::string>> rows;
        if (!rowsOf(lease.connection, standingQuery, {}, rows)) return lease.broke();
        // Takes four columns by position, so standingQuery must keep giving at least that many, in
        // this order.
        for (auto& row : rows) standing.push_back({row[0], row[1], row[2], row[3]});
        return true;
    }

    bool barred(const std::string& keyHash, const std::string& sender, bool& isBarred) override {
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        std::vector<std::vector<std::string>> rows;
        if (!rowsOf(lease.connection, barredQuery, {keyHash, sender}, rows)) return lease.broke();
        isBarred = !rows.empty();
        return true;
    }

    // PostgreSQL's own tool makes its copies while it serves.
    bool backUp(const std::string&, std::string& problem) override {
        problem = "a board on PostgreSQL is backed up with pg_dump (see vaultrun-server(6))";
        return false;
    }

    // The name must be one that connect prepared. The result is asked for as text, and byte
    // columns are turned back into bytes below, so a caller finds both kinds in the same
    // StoredRow.
    bool runNamed(std::string_view name, const std::vector<StoredValue>& values, std::vector<StoredRow>& rows) override {
        rows.clear();
        Lease lease(*this);
        if (lease.connection == nullptr) return lease.broke();
        std::vector<const char*> texts;
        std::vector<int> lengths, formats;
        for (const StoredValue& value : values) {
            // Only pointers are kept, into the strings of values, which must stay unchanged until
            // the statement has run. The length counts only for a value sent as bytes.
            texts.push_back(value.text.c_str());
            lengths.push_back(static_cast<int>(value.text.size()));
            formats.push_back(value.bytes ? 1 : 0);
        }
        const std::string statement(name);
        Result result{PQexecPrepared(lease.connection, statement.c_str(), static_cast<int>(values.size()), texts.data(), lengths.data(),
                                     formats.data(), 0)};
        if (!result.is(PGRES_TUPLES_OK) && !result.is(PGRES_COMMAND_OK)) return lease.broke();
        for (int row = 0; row < PQntuples(result.result); ++row) {
            StoredRow columns;
            for (int column = 0; column < PQnfields(result.result); ++column) {
                if (PQftype(result.result, column) != byteaType) {
                    columns.push_back(result.text(row, column));
                    continue;
                }
                // The text form of a byte column is an escaped one. libpq decodes it into memory
                // of its own, which goes back through PQfreemem, and gives the length separately
                // because the bytes may include zeros.
                size_t length = 0;
                const auto* escaped = reinterpret_cast<const unsigned char*>(PQgetvalue(result.result, row, column));
                unsigned char* bytes = PQunescapeBytea(escaped, &length);
                // Happens when memory runs out. Rows already read stay in the caller's vector, so
                // it must not be used after false.
                if (bytes == nullptr) return false;
                columns.emplace_back(reinterpret_cast<const char*>(bytes), length);
                PQfreemem(bytes);
            }
            rows.push_back(std::move(columns));
        }
        return true;
    }

    // A failure is logged but not told to the caller, so an announcement can be lost; the empty
    // message that hearLive gives on connecting is the listener's sign to look again.
    void announceLive(const std::string& message) override {
        Lease lease(*this);
        if (lease.connection == nullptr) return;
        const char* values[] = {message.c_str()};
        Result result{PQexecPrepared(lease.connection, "liveAnnounce", 1, values, nullptr, nullptr, 0)};
        if (!result.is(PGRES_TUPLES_OK)) lease.broke();
    }

    // On a connection of its own, which listens; an empty message each time it connects, since
    // what was said while it was away is not heard.
    void hearLive(std::function<void(const std::string& message)> heard) override {
        // heard runs on this thread, so what it touches must allow for that, and it must not
        // outlive what it captures. Call this at most once: giving a new thread to one that is
        // still running ends the process.
        listener = std::thread([this, heard = std::move(heard)] {
            while (!stopping) {
                std::string problem;
                PGconn* connection = connectOnly(problem);
                if (connection != nullptr && ran(connection, (std::string("LISTEN ") + liveChannel).c_str())) {
                    heard("");
                    hearOn(connection, heard);
                }
                if (connection != nullptr) PQfinish(connection);
                // Waits a second before connecting again, in steps of 100 ms so that the
                // destructor is not held up for the whole of it.
                for (int wait = 0; wait < 10 && !stopping; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }

private:
    // A statement of text values ($1...), each given the type text so that one a statement does
    // not use is no matter.
    static PGresult* textQuery(PGconn* connection, const std::string& sql, const std::vector<std::string>& values) {
        // Pointers into values, which libpq reads during the call below. The result belongs to the
        // caller, who puts it into a Result at once.
        std::vector<const char*> texts;
        for (const std::string& value : values) texts.push_back(value.c_str());
        const std::vector<Oid> types(values.size(), 25);  // text
        return PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), types.data(), texts.data(), nullptr,
                            nullptr, 0);
    }

    // The rows of such a statement, each column as text; false when the server did not run it.
    static bool rowsOf(PGconn* connection, const std::string& sql, const std::vector<std::string>& values,
                       std::vector<std::vector<std::string>>& rows) {
        rows.clear();
        Result result{textQuery(connection, sql, values)};
        // Both outcomes are accepted because migrateNames runs its statements through here too; a
        // command that returns no rows just leaves rows empty.
        if (!result.is(PGRES_TUPLES_OK) && !result.is(PGRES_COMMAND_OK)) return false;
        for (int row = 0; row < PQntuples(result.result); ++row) {
            std::vector<std::string>& columns = rows.emplace_back();
            for (int column = 0; column < PQnfields(result.result); ++column) columns.push_back(result.text(row, column));
        }
        return true;
    }

    // Returns when the store is stopping or the connection is lost, and hearLive then closes it
    // and, unless stopping, connects again.
    void hearOn(PGconn* connection, const std::function<void(const std::string&)>& heard) {
        while (!stopping && PQstatus(connection) == CONNECTION_OK) {
            pollfd waiting{PQsocket(connection), POLLIN, 0};
            // The 200 ms limit is what lets the loop notice stopping when nothing is said. The
            // result of poll is not needed, since PQconsumeInput does not block and reports a
            // broken connection itself.
            poll(&waiting, 1, 200);
            if (PQconsumeInput(connection) == 0) return;
            // One read can bring several notifications, so all are taken before waiting again.
            // Each is libpq's memory and is freed after heard has had its text.
            while (PGnotify* told = PQnotifies(connection)) {
                heard(told->extra);
                PQfreemem(told);
            }
        }
    }

    // The rank the board gives a game of these figures on its day.
    static bool rankOf(PGconn* connection, const std::string& day, const std::string& gold, const std::string& lost,
                       const std::string& turns, int64_t id, int64_t& rank) {
        const std::string idText = std::to_string(id);
        const char* place[] = {day.c_str(), gold.c_str(), lost.c_str(), turns.c_str(), idText.c_str()};
        Result before{PQexecPrepared(connection, "before", 5, place, nullptr, nullptr, 0)};
        if (!before.is(PGRES_TUPLES_OK) || PQntuples(before.result) != 1) return false;
        // The statement counts the games placed ahead, so with none ahead the rank is 1.
        rank = before.number(0, 0) + 1;
        return true;
    }

    struct Lease;

    // The rank of the game of this id and these figures on its day's board; the transaction is
    // rolled back when it cannot be read.
    static bool ranked(Lease& lease, const std::string& day, const std::string& gold, const std::string& lost,
                       const std::string& turns, int64_t id, AddedGame& added) {
        added.id = id;
        // When this is false the transaction is already over and the failure dealt with, so
        // addGame returns without another rollback.
        return rankOf(lease.connection, day, gold, lost, turns, id, added.rank) || lease.rollBack();
    }

    // The rows of a player's games (id, day, gold, fights, turns, outcome, lost, kept rank, live), each
    // ranked: by the rank kept, or as the board stands.
    static bool playedGames(PGconn* connection, const Result& rows, std::vector<PlayedGame>& games) {
        if (!rows.is(PGRES_TUPLES_OK)) return false;
        for (int row = 0; row < PQntuples(rows.result); ++row) {
            PlayedGame game;
            game.id = rows.number(row, 0);
            game.day = rows.text(row, 1);
            game.gold = static_cast<int32_t>(rows.number(row, 2));
            game.fights = static_cast<int>(rows.number(row, 3));
            game.turns = static_cast<int>(rows.number(row, 4));
            game.outcome = rows.text(row, 5);
            game.live = rows.number(row, 8) != 0;
            // A rank once kept is used as it is; a null means that none is, and the rank is then
            // worked out from the day's games. That runs a further statement on the same
            // connection, which is allowed while rows is being read because libpq has already
            // fetched it whole.
            if (PQgetisnull(rows.result, row, 7) == 0) game.rank = rows.number(row, 7);
            else if (!rankOf(connection, game.day, rows.text(row, 2), rows.text(row, 6), rows.text(row, 4), game.id, game.rank))
                return false;
            games.push_back(std::move(game));
        }
        return true;
    }

    // One connection for one call, opened (and its statements prepared) if it is not open; one
    // that failed on the way is dropped, to be opened again next time.
    struct Lease {
        // Draws a place from the pool, waiting while all are in use. A caller must test connection
        // before using it, since it stays null when the server cannot be reached.
        explicit Lease(PostgresStore& owner) : store(owner) {
            std::unique_lock<std::mutex> lock(store.guard);
            store.connectionFree.wait(lock, [this] { return !store.free.empty(); });
            connection = store.free.back();
            store.free.pop_back();
            // Let go before connecting, which can take seconds; with the lock held, no other call
            // could take or return a connection meanwhile.
            lock.unlock();
            // PQstatus asks nothing of the server, it only tells what the last use showed. A
            // connection that broke while idle is therefore found out by the statement that next
            // fails on it.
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
                // The place goes back even when it is empty. Were a null left out, the pool would
                // shrink with each failure until every call waited for good.
                store.free.push_back(connection);
            }
            store.connectionFree.notify_one();
        }
        // The transaction must be ended before the connection returns to the pool, or the next
        // call would find itself inside it, and in a failed one PostgreSQL refuses every statement
        // until the rollback.
        bool rollBack() {
            ran(connection, "ROLLBACK");
            return broke();
        }
        // Every failure is logged, in the words of the connection that had it.
        bool broke() {
            // With no connection there is nothing to log here, as the constructor has already
            // logged why it could not open one.
            if (connection != nullptr) logDatabaseError(databaseMessage(PQerrorMessage(connection), store.address));
            return drop();
        }
        bool drop() {
            // A refused statement leaves a working connection, which is kept along with its
            // prepared statements; only a broken one is closed. The result is always false, so
            // that callers can return it directly.
            if (connection != nullptr && PQstatus(connection) != CONNECTION_OK) {
                PQfinish(connection);
                connection = nullptr;
            }
            return false;
        }
        PostgresStore& store;
        PGconn* connection = nullptr;
    };

    // Opens a connection without preparing anything, which is what open needs before the tables
    // exist and what the listener needs, as it runs no prepared statement.
    PGconn* connectOnly(std::string& problem) {
        const char* keys[] = {"dbname", "connect_timeout", nullptr};
        const char* values[] = {address.c_str(), connectSeconds, nullptr};
        // The final 1 tells libpq to expand dbname, so the address may be a whole connection URL
        // and not only a database name.
        PGconn* connection = PQconnectdbParams(keys, values, 1);
        if (PQstatus(connection) == CONNECTION_OK) return connection;
        return dropped(connection, problem);
    }

    // Prepared statements live in the server's session and are lost with it, so every connection
    // for the pool comes through here. A statement run by name elsewhere in the class must be
    // added to this list or to liveStatements.
    PGconn* connect(std::string& problem) {
        PGconn* connection = connectOnly(problem);
        if (connection == nullptr) return nullptr;
        // The chain stops at the first failure, so the message that dropped reads is the one of
        // the statement that failed.
        const bool ready = prepared(connection, "add", addQuery) && prepared(connection, "before", gamesBeforeQuery.c_str()) &&
                           prepared(connection, "board", boardQuery.c_str()) && prepared(connection, "recording", recordingQuery.c_str()) &&
                           prepared(connection, "copied", copiedQuery) && prepared(connection, "claim", claimQuery) &&
                           prepared(connection, "claimLook", claimLookQuery) &&
                           prepared(connection, "countSent", countSentQuery) && prepared(connection, "forgetSent", forgetSentQuery) &&
                           prepared(connection, "claimant", claimantQuery) && prepared(connection, "keepRanks", keepRanksQuery.c_str()) &&
                           prepared(connection, "keepDays", keepDaysQuery.c_str()) && prepared(connection, "keptDays", keptDaysQuery) &&
                           prepared(connection, "dayCount", dayCountQuery.c_str()) && prepared(connection, "playerCount", playerCountQuery.c_str()) &&
                           prepared(connection, "playerDays", playerDaysQuery.c_str()) && prepared(connection, "playerBest", playerBestQuery.c_str()) &&
                           prepared(connection, "playerRecent", playerRecentQuery.c_str()) &&
                           prepared(connection, "liveAnnounce", "SELECT pg_notify('vaultrun_live', $1)");
        // Does nothing when the chain above failed; the last line then closes the connection.
        for (const NamedStatement& statement : liveStatements)
            if (ready && !prepared(connection, statement.name, statement.sql.c_str())) return dropped(connection, problem);
        return ready ? connection : dropped(connection, problem);
    }

    // Copies the message before PQfinish frees it, and returns null so that callers can return the
    // result directly.
    PGconn* dropped(PGconn* connection, std::string& problem) const {
        problem = databaseMessage(PQerrorMessage(connection), address);
        PQfinish(connection);
        return nullptr;
    }

    static bool prepared(PGconn* connection, const char* name, const char* sql) {
        // No parameter types are given, so the server works them out from the statement's own
        // text.
        Result result{PQprepare(connection, name, sql, 0, nullptr)};
        return result.is(PGRES_COMMAND_OK);
    }

    // Set by open before any other thread can use the store and only read afterwards, so it needs
    // no lock.
    std::string address;
    // Atomic because the destructor sets it while the listener's thread reads it.
    std::atomic<bool> stopping{false};
    std::thread listener;
    // The places not on lease, a null standing for one to be opened. Together with the leases out
    // they are always connectionCount; guard protects this vector, and connectionFree tells when a
    // place returns to it.
    std::vector<PGconn*> free;
    std::mutex guard;
    std::condition_variable connectionFree;
};

}  // namespace

// Null means that the schema could not be made or the server not reached, with the reason in
// problem; a store that is returned is ready for calls.
std::unique_ptr<Store> openPostgresStore(const std::string& url, std::string& problem) {
    auto store = std::make_unique<PostgresStore>();
    if (!store->open(url, problem)) return nullptr;
    return store;
}
