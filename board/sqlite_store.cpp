// The board in an SQLite file: one connection, one call at a time, the log written ahead (WAL) and
// synced at every game taken, so that a game answered 201 outlives a crash of the server.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "board/names.h"
#include "board/server_log.h"
#include "board/store_sql.h"

namespace {

// The file's own settings, and the table its write probe writes (PostgreSQL's needs none).
constexpr const char* fileSettings =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = FULL;"
    "CREATE TABLE IF NOT EXISTS probe (id INTEGER PRIMARY KEY, at INTEGER NOT NULL);";

// SQLite adds a column only where it is not: it is looked for first.
constexpr const char* hasColumn = "SELECT COUNT(*) FROM pragma_table_info('games') WHERE name = $1";

// Below this much free room on its disk, the board says it cannot keep games: the log written
// ahead reuses its pages, so a write probe alone can pass on a disk already full.
constexpr unsigned long long leastFreeBytes = 1024 * 1024;

// Gives a column as text, with NULL as the empty string. The length comes from SQLite and not from
// a closing zero, so text with a zero byte inside comes out whole.
std::string textOf(sqlite3_stmt* statement, int column) {
    // The text is asked for before its byte count: the first call may convert the value to UTF-8,
    // and the second then counts the converted bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? "" : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Binds by the name the shared statements give ($1, $2, ...).
int at(sqlite3_stmt* statement, int number) {
    // A number the statement has no parameter for gives index 0. Binding to 0 fails and changes
    // nothing, which is why rowsOf may be handed more values than its statement names.
    return sqlite3_bind_parameter_index(statement, ("$" + std::to_string(number)).c_str());
}

void bindText(sqlite3_stmt* statement, int number, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so the text may be a
    // temporary that is gone before the statement is stepped.
    sqlite3_bind_text(statement, at(statement, number), text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Empty is none (NULL).
void bindTextOrNull(sqlite3_stmt* statement, int number, const std::string& text) {
    // NULL is bound outright because a reset statement keeps its old bindings: leaving the
    // parameter alone would give this game the value bound for an earlier one.
    if (text.empty()) sqlite3_bind_null(statement, at(statement, number));
    else bindText(statement, number, text);
}

// Keeps one connection and its prepared statements for the life of the store. Public calls take
// the mutex, bind, step, copy the columns out and reset; the private helpers expect the mutex to
// be held already and must not take it. Calls that write several things run them between begin and
// commit, and roll back when any part fails.
class SqliteStore final : public Store {
public:
    // Statements must be finalized before the connection is closed, since sqlite3_close refuses
    // while one is left. Finalizing null does nothing, so this also cleans up after an open that
    // stopped halfway.
    ~SqliteStore() override {
        for (sqlite3_stmt* statement : {add, before, board, recording, copied, claim, claimLook, countSent, forgetSent, claimant,
                                        begin, commit, rollback, probe, keepRanks, keepDays, keptDays, dayCount, playerCount, playerDays, playerBest,
                                        playerRecent})
            sqlite3_finalize(statement);
        for (const auto& [name, statement] : named) sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    // Brings the file up to date and prepares the statements, in an order that matters: the games
    // table, then the columns an older file lacks, then the schema that follows the games table,
    // then the names' migration and the live tables. Preparing comes last, as SQLite compiles a
    // statement against the tables that exist at that moment.
    bool open(const std::string& path, std::string& problem) {
        file = path;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
            SQLITE_OK)
            return failed(problem);
        // A lock held by another connection to the file is waited for up to 5000 ms before a
        // statement fails as busy.
        sqlite3_busy_timeout(db, 5000);
        if (sqlite3_exec(db, fileSettings, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, gamesTable(sqliteWords).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK || !migrated())
            return failed(problem);
        for (const std::string& statement : schemaAfterGames)
            if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed(problem);
        if (sqlite3_exec(db, actsTable(sqliteWords).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed(problem);
        if (!namesMigrated()) return failed(problem);
        for (const std::string& statement : {liveTables(sqliteWords), livePiecesTable(sqliteWords), std::string(liveWatchersTable),
                                             std::string(liveOpenIndex)})
            if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed(problem);
        // The map makes a null entry under the name and prepare fills it in place, so an entry
        // whose SQL does not compile stays null for the destructor.
        for (const NamedStatement& statement : liveStatements)
            if (!prepare(statement.sql.c_str(), named[statement.name])) return failed(problem);
        // The chain stops at the first failure, so the message still on the connection is that
        // statement's. Its last link notes the file's identity, which writable compares with
        // later.
        return prepare(addQuery, add) && prepare(gamesBeforeQuery.c_str(), before) && prepare(boardQuery.c_str(), board) &&
                       prepare(recordingQuery.c_str(), recording) && prepare(copiedQuery, copied) && prepare(claimQuery, claim) &&
                       prepare(claimLookQuery, claimLook) && prepare(countSentQuery, countSent) &&
                       prepare(forgetSentQuery, forgetSent) && prepare(claimantQuery, claimant) &&
                       prepare("BEGIN IMMEDIATE", begin) && prepare("COMMIT", commit) &&
                       prepare("ROLLBACK", rollback) &&
                       prepare("INSERT OR REPLACE INTO probe (id, at) VALUES (1, strftime('%s','now'))", probe) &&
                       prepare(keepRanksQuery.c_str(), keepRanks) && prepare(keepDaysQuery.c_str(), keepDays) &&
                       prepare(keptDaysQuery, keptDays) && prepare(dayCountQuery.c_str(), dayCount) &&
                       prepare(playerCountQuery.c_str(), playerCount) && prepare(playerDaysQuery.c_str(), playerDays) &&
                       prepare(playerBestQuery.c_str(), playerBest) && prepare(playerRecentQuery.c_str(), playerRecent) &&
                       stat(path.c_str(), &opened) == 0
                   ? true
                   : failed(problem);
    }

    // Takes a game in one transaction: claim the name, count it for the day, insert it, rank it.
    // Each step runs only while the game still stands as taken. True with another verdict in
    // added.as (name taken, past the day, a copy) means the database worked but the game was not
    // kept; false means the database failed.
    bool addGame(const StoredGame& game, AddedGame& added) override {
        const std::lock_guard<std::mutex> lock(guard);
        if (!step(begin)) return false;
        // Starts the verdict afresh, as the steps below change it only to turn the game down.
        added = AddedGame{};
        bool good = claimed(game, added);
        if (good && added.as == Added::taken) good = counted(game, added);
        if (good && added.as == Added::taken) good = inserted(game, added);
        // Ranked before the commit, inside the same transaction, so the rank belongs to the board
        // exactly as this game joined it.
        if (good && added.as == Added::taken) good = rankOf(game.day, game.gold, game.outcome == "lost", game.turns, added.id, added.rank);
        const bool kept = good && added.as == Added::taken;
        if (kept && step(commit)) return true;
        // Logged before the rollback, because SQLite's message is that of the latest call on the
        // connection and the rollback would replace it.
        if (!good) logged();
        // Also reached by a game turned down without an error, so that the name claim and the
        // day's counts made for it are undone along with it.
        step(rollback);
        return good && !kept;
    }

    // Ranks are not read from the rows but counted on from fromRank, which starts at 1. Asked for
    // rank 21 and 10 games, it binds 20 and 10, and numbers the rows 21, 22 and so on to 30 at
    // most. A day with no games gives an empty list and true.
    bool readBoard(const std::string& day, int64_t fromRank, int count, std::vector<BoardEntry>& entries) override {
        const std::lock_guard<std::mutex> lock(guard);
        entries.clear();
        sqlite3_bind_text(board, at(board, 1), day.data(), static_cast<int>(day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(board, at(board, 2), count);
        sqlite3_bind_int64(board, at(board, 3), fromRank - 1);
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(board)) == SQLITE_ROW) {
            BoardEntry entry;
            entry.rank = fromRank + static_cast<int64_t>(entries.size());
            entry.id = sqlite3_column_int64(board, 0);
            entry.name = textOf(board, 1);
            entry.gold = sqlite3_column_int(board, 2);
            entry.fights = sqlite3_column_int(board, 3);
            entry.turns = sqlite3_column_int(board, 4);
            entry.outcome = textOf(board, 5);
            entry.at = textOf(board, 6);
            entry.live = sqlite3_column_int(board, 7) != 0;
            entries.push_back(std::move(entry));
        }
        sqlite3_reset(board);
        return result == SQLITE_DONE || logged();
    }

    // A missing id is no failure: the call gives true with found false and leaves bytes as they
    // were.
    bool readRecording(int64_t id, bool& found, std::string& bytes) override {
        const std::lock_guard<std::mutex> lock(guard);
        sqlite3_bind_int64(recording, at(recording, 1), id);
        const int result = sqlite3_step(recording);
        found = result == SQLITE_ROW;
        if (found) {
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(recording, 0));
            bytes.assign(blob == nullptr ? "" : blob, static_cast<size_t>(sqlite3_column_bytes(recording, 0)));
        }
        sqlite3_reset(recording);
        return result == SQLITE_ROW || result == SQLITE_DONE || logged();
    }

    // The file must still be the one opened (deleted, or another put in its place, it keeps games
    // that are lost at the next start), writable, on a disk with room, and take a write. Its caller
    // logs what it finds.
    bool writable(std::string& problem) override {
        // The problem must come in empty, since any text in it after the checks counts as a
        // refusal.
        const std::lock_guard<std::mutex> lock(guard);
        struct stat now {};
        // The free room is blocks times block size: 255 free blocks of 4096 bytes are 1,044,480,
        // under the 1,048,576 asked for, so the disk counts as full; 256 are enough. When statvfs
        // itself fails, the disk checks are passed over and the write below decides.
        struct statvfs disk {};
        if (stat(file.c_str(), &now) != 0 || now.st_ino != opened.st_ino || now.st_dev != opened.st_dev)
            problem = "its file was deleted or replaced";
        else if ((now.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) problem = "its file is read-only";
        else if (statvfs(file.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0) problem = "its disk is read-only";
        else if (statvfs(file.c_str(), &disk) == 0 && static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < leastFreeBytes)
            problem = "its disk is full";
        if (!problem.empty()) return false;
        // Uses ran and not step, so that a failure is not logged here as well as by the caller.
        // The probe replaces its one row each time, so its table does not grow.
        if (ran(begin) && ran(probe) && ran(commit)) return true;
        // Read before the rollback, which would put its own result in place of the message.
        problem = sqlite3_errmsg(db);
        ran(rollback);
        return false;
    }

    // The ranks, the days' figures and the sent counts change together or not at all, so no reader
    // finds a day with only part of this done. All three statements are bound to the same day.
    bool keepClosedDays(const std::string& day) override {
        const std::lock_guard<std::mutex> lock(guard);
        if (!step(begin)) return false;
        bindText(keepRanks, 1, day);
        bindText(keepDays, 1, day);
        bindText(forgetSent, 1, day);
        if (step(keepRanks) && step(keepDays) && step(forgetSent) && step(commit)) return true;
        step(rollback);
        return false;
    }

    // Lists days from the figures already kept, without counting their games again. The game in
    // each row is the day's best, so its rank is set to 1 and not read. A false return may leave
    // the days read before the error in the list.
    bool readKeptDays(const std::string& day, int count, std::vector<DayFigures>& days) override {
        const std::lock_guard<std::mutex> lock(guard);
        days.clear();
        bindText(keptDays, 1, day);
        sqlite3_bind_int(keptDays, at(keptDays, 2), count);
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(keptDays)) == SQLITE_ROW) {
            DayFigures figures;
            figures.day = textOf(keptDays, 0);
            figures.games = sqlite3_column_int64(keptDays, 1);
            figures.players = sqlite3_column_int64(keptDays, 2);
            figures.best.rank = 1;
            figures.best.id = sqlite3_column_int64(keptDays, 3);
            figures.best.name = textOf(keptDays, 4);
            figures.best.gold = sqlite3_column_int(keptDays, 5);
            figures.best.fights = sqlite3_column_int(keptDays, 6);
            figures.best.turns = sqlite3_column_int(keptDays, 7);
            figures.best.outcome = textOf(keptDays, 8);
            days.push_back(std::move(figures));
        }
        sqlite3_reset(keptDays);
        return result == SQLITE_DONE;
    }

    bool readDay(const std::string& day, bool& found, DayFigures& figures) override {
        std::vector<BoardEntry> best;
        // Called before the lock is taken, because readBoard takes the same mutex and a std::mutex
        // locked twice by one thread would hang.
        if (!readBoard(day, 1, 1, best)) return false;
        found = !best.empty();
        // A day without games is an answer and not an error; the figures are left as they came.
        if (!found) return true;
        const std::lock_guard<std::mutex> lock(guard);
        figures.day = day;
        figures.best = best.front();
        bindText(dayCount, 1, day);
        const bool good = sqlite3_step(dayCount) == SQLITE_ROW;
        figures.games = sqlite3_column_int64(dayCount, 0);
        figures.players = sqlite3_column_int64(dayCount, 1);
        sqlite3_reset(dayCount);
        return good;
    }

    // Counts the player's games first and stops there when there are none, giving true with found
    // false. Otherwise it gathers the days, the best game and the latest games, at most as many as
    // recentCount asks for if the query keeps to its bound.
    bool readPlayer(const std::string& name, int recentCount, bool& found, PlayerRecord& record) override {
        const std::lock_guard<std::mutex> lock(guard);
        record = PlayerRecord{};
        bindText(playerCount, 1, name);
        bool good = sqlite3_step(playerCount) == SQLITE_ROW;
        record.games = sqlite3_column_int64(playerCount, 0);
        sqlite3_reset(playerCount);
        found = record.games > 0;
        if (!good || !found) return good;
        bindText(playerDays, 1, name);
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(playerDays)) == SQLITE_ROW) record.days.push_back(textOf(playerDays, 0));
        sqlite3_reset(playerDays);
        std::vector<PlayedGame> best;
        bindText(playerRecent, 1, name);
        sqlite3_bind_int(playerRecent, at(playerRecent, 2), recentCount);
        bindText(playerBest, 1, name);
        // The count above was over zero, so exactly one best game must come back; any other number
        // fails the call. Both lists go through playedGames, which ranks the games with the shared
        // before statement.
        if (result != SQLITE_DONE || !playedGames(playerBest, best) || best.size() != 1 ||
            !playedGames(playerRecent, record.recent))
            return false;
        record.best = best.front();
        return true;
    }

    // Carries out one of the host's acts as a planned list of statements in a single transaction.
    // When the deciding statement changes no row, what ran is rolled back and the call gives true
    // with done false.
    bool act(HostAct act, const std::string& target, const std::string& holder, const std::string& reason,
             bool& done) override {
        const std::lock_guard<std::mutex> lock(guard);
        done = false;
        std::vector<std::vector<std::string>> newest;
        if (!step(begin)) return false;
        bool good = rowsOf(newestKeptQuery, {}, newest) && newest.size() == 1;
        // The order fixes the parameters the planned statements use: $1 target, $2 reason, $3 the
        // time now, $4 the newest kept, $5 holder, $6 the target's look. Adding a value is safe
        // only at the end.
        const std::vector<std::string> values = {target, reason, nowUtc(), good ? newest[0][0] : "", holder, skeletonOf(target)};
        const ActStatements planned = actStatements(act);
        std::vector<std::vector<std::string>> none;
        // Statements up to the counted one run regardless; those after it run only if it changed
        // something. With counted at 1, statements 0 and 1 run, and 2 onwards only when 1 changed
        // a row.
        for (size_t which = 0; good && which < planned.statements.size() && (which <= planned.counted || done); ++which) {
            good = rowsOf(planned.statements[which].c_str(), values, none);
            // Must be read straight after its statement, as SQLite keeps the number of changed
            // rows only for the latest insert, update or delete.
            if (which == planned.counted) done = sqlite3_changes(db) > 0;
        }
        if (good && done && step(commit)) return true;
        if (!good) logged();
        step(rollback);
        return good;
    }

    bool readStanding(std::vector<Standing>& standing) override {
        const std::lock_guard<std::mutex> lock(guard);
        std::vector<std::vector<std::string>> rows;
        standing.clear();
        if (!rowsOf(standingQuery, {}, rows)) return logged();
        // Relies on the query giving at least four columns, in the order of Standing's fields.
        for (auto& row : rows) standing.push_back({row[0], row[1], row[2], row[3]});
        return true;
    }

    // Any row at all means barred; what the row holds is not looked at. On an error isBarred is
    // left unset by this call, so the caller must check the result first.
    bool barred(const std::string& keyHash, const std::string& sender, bool& isBarred) override {
        const std::lock_guard<std::mutex> lock(guard);
        std::vector<std::vector<std::string>> rows;
        if (!rowsOf(barredQuery, {keyHash, sender}, rows)) return logged();
        isBarred = !rows.empty();
        return true;
    }

    // SQLite's online backup: the copy is read in one transaction, so it is the board at one
    // moment, while the server goes on writing its log ahead. It is made beside the file named and
    // renamed there, so a copy that failed halfway never stands in its place.
    bool backUp(const std::string& copyFile, std::string& problem) override {
        const std::lock_guard<std::mutex> lock(guard);
        const std::string partial = copyFile + ".partial";
        sqlite3* copy = nullptr;
        bool good = sqlite3_open_v2(partial.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
        if (good) {
            sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db, "main");
            // The -1 copies all remaining pages in one step. The mutex is held throughout, so
            // other calls on this store wait until the copy is done.
            good = backup != nullptr && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            // Finish stands first in the test so that it runs even after a failed step: it frees
            // the backup and releases its hold on both databases.
            good = sqlite3_backup_finish(backup) == SQLITE_OK && good;
        }
        // The backup's errors are set on the copy's connection and not on db, and must be read
        // before that connection is closed.
        if (!good) problem = copy == nullptr ? "out of memory" : sqlite3_errmsg(copy);
        sqlite3_close(copy);
        // Renamed only after the copy is closed. Both names are in one folder, so the rename
        // replaces an older copy in one move.
        if (good && std::rename(partial.c_str(), copyFile.c_str()) != 0) {
            problem = "it cannot be named " + copyFile;
            good = false;
        }
        if (!good) std::remove(partial.c_str());
        return good;
    }

    // Runs one of the live games' statements by name, its first value going to $1. A name not
    // prepared by open makes the map's at throw std::out_of_range.
    bool runNamed(std::string_view name, const std::vector<StoredValue>& values, std::vector<StoredRow>& rows) override {
        const std::lock_guard<std::mutex> lock(guard);
        rows.clear();
        sqlite3_stmt* statement = named.at(std::string(name));
        for (size_t n = 0; n < values.size(); ++n) {
            const std::string& text = values[n].text;
            const int number = at(statement, static_cast<int>(n + 1));
            if (values[n].bytes) sqlite3_bind_blob(statement, number, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            else sqlite3_bind_text(statement, number, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            StoredRow row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // Read as bytes whatever the column's type: text and blobs come as stored, and a
                // number comes as its decimal digits.
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, column));
                row.emplace_back(blob == nullptr ? "" : blob, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        // A reset alone keeps the bindings; clearing them stops a later call with fewer values
        // from running on these, and frees SQLite's copies.
        sqlite3_clear_bindings(statement);
        return result == SQLITE_DONE || logged();
    }

private:
    // The rows of a statement prepared for this call, each column as text, of these values ($1...;
    // a value the statement names no parameter for is no matter).
    bool rowsOf(const char* sql, const std::vector<std::string>& values, std::vector<std::vector<std::string>>& rows) {
        // Compiles, runs and frees the statement within the call, so it also serves SQL built on
        // the spot. It does not log: a caller that wants the error in the log must do so itself.
        rows.clear();
        sqlite3_stmt* statement = nullptr;
        if (!prepare(sql, statement)) return false;
        for (size_t number = 0; number < values.size(); ++number) bindText(statement, static_cast<int>(number + 1), values[number]);
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) row.push_back(textOf(statement, column));
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return result == SQLITE_DONE;
    }

    bool migrated() { return hasOrAdded("replay_key", replayKeyColumn) && hasOrAdded("live", liveColumn); }

    // The name is what is looked for, while column is the whole definition to add, so the two must
    // speak of the same column. On the next start the column is found and nothing is altered.
    bool hasOrAdded(const std::string& name, const char* column) {
        sqlite3_stmt* count = nullptr;
        if (!prepare(hasColumn, count)) return false;
        bindText(count, 1, name);
        const bool read = sqlite3_step(count) == SQLITE_ROW;
        const bool has = read && sqlite3_column_int(count, 0) > 0;
        sqlite3_finalize(count);
        const std::string added = std::string("ALTER TABLE games ADD COLUMN ") + column;
        return read && (has || sqlite3_exec(db, added.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK);
    }

    // The game's key claims its name's look if no key holds it; the name is then the game's if its
    // key (or its lack of one) is the holder's, and a key claims the name itself too.
    bool claimed(const StoredGame& game, AddedGame& added) {
        // The look is claimed before the holder is asked for, so a first game with a key finds its
        // own key there. A game without a key claims nothing: with no holder it passes, and with a
        // holder's key on the name its empty key differs and the name is taken.
        const std::string look = skeletonOf(game.name);
        if (!game.keyHash.empty()) {
            bindText(claimLook, 1, look);
            bindText(claimLook, 2, game.keyHash);
            if (!step(claimLook)) return false;
        }
        bindText(claimant, 1, game.name);
        bindText(claimant, 2, look);
        const int result = sqlite3_step(claimant);
        if (result == SQLITE_ROW && textOf(claimant, 0) != game.keyHash) added.as = Added::nameTaken;
        sqlite3_reset(claimant);
        if (result != SQLITE_ROW && result != SQLITE_DONE) return logged();
        // A taken name returns true, since the database did its work; the verdict travels in
        // added.as.
        if (added.as == Added::nameTaken || game.keyHash.empty()) return true;
        bindText(claim, 1, game.name);
        bindText(claim, 2, game.keyHash);
        return step(claim);
    }

    // The names' change, in a transaction of its own.
    bool namesMigrated() {
        const RunStatement run = [this](const std::string& sql, const std::vector<std::string>& values,
                                        std::vector<std::vector<std::string>>& rows) { return rowsOf(sql.c_str(), values, rows); };
        // Run directly and not by step(begin), because open calls this before those statements are
        // prepared.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        if (migrateNames(run) && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    // Counts the game against its address and its name for the day; past the most of either, it is
    // not kept, and the rollback takes the counts back.
    bool counted(const StoredGame& game, AddedGame& added) {
        // The statement gives back the count it has reached, and only a count over the limit
        // refuses: with mostADay at 50 the 50th game passes and the 51st does not. A mostADay of 0
        // or less sets no limit, though the game is still counted.
        for (const std::string& sender : sendersOf(game)) {
            bindText(countSent, 1, sentDay(game));
            bindText(countSent, 2, sender);
            const int result = sqlite3_step(countSent);
            const int64_t games = sqlite3_column_int64(countSent, 0);
            sqlite3_reset(countSent);
            if (result != SQLITE_ROW) return logged();
            if (game.mostADay > 0 && games > game.mostADay) added.as = Added::pastTheDay;
        }
        return true;
    }

    // The game's id; for a copy, the one already there's, and the figures it is ranked by.
    bool inserted(const StoredGame& game, AddedGame& added) {
        bindText(add, 1, game.day);
        bindText(add, 2, game.name);
        sqlite3_bind_int(add, at(add, 3), game.gold);
        sqlite3_bind_int(add, at(add, 4), game.fights);
        sqlite3_bind_int(add, at(add, 5), game.turns);
        bindText(add, 6, game.outcome);
        sqlite3_bind_int(add, at(add, 7), game.outcome == "lost" ? 1 : 0);
        bindText(add, 8, game.at);
        sqlite3_bind_blob(add, at(add, 9), game.recording.data(), static_cast<int>(game.recording.size()), SQLITE_TRANSIENT);
        bindTextOrNull(add, 10, game.replayKey);
        sqlite3_bind_int(add, at(add, 11), game.live ? 1 : 0);
        int result = sqlite3_step(add);
        const bool kept = result == SQLITE_ROW;
        if (kept) {
            added.id = sqlite3_column_int64(add, 0);
            // Stepped once more after the id, so that the insert is seen to run to its end;
            // anything but done fails the call.
            result = sqlite3_step(add);
        }
        sqlite3_reset(add);
        if (result != SQLITE_DONE) return false;
        if (kept) return true;
        // Done without a row means the insert was skipped, so the game already there with the same
        // day and replay key is looked up. If none is found the call fails.
        bindText(copied, 1, game.day);
        bindText(copied, 2, game.replayKey);
        const bool found = sqlite3_step(copied) == SQLITE_ROW;
        if (found) {
            added.as = Added::copy;
            added.id = sqlite3_column_int64(copied, 0);
        }
        // Read before the reset, which ends the row. The rank below is worked out from these
        // stored figures and not from those of the game just sent.
        const int32_t gold = sqlite3_column_int(copied, 1);
        const bool lost = sqlite3_column_int(copied, 2) != 0;
        const int turns = sqlite3_column_int(copied, 3);
        sqlite3_reset(copied);
        return found && rankOf(game.day, gold, lost, turns, added.id, added.rank);
    }

    // The rank the board gives a game of these figures on its day.
    bool rankOf(const std::string& day, int32_t gold, bool lost, int turns, int64_t id, int64_t& rank) {
        // The query counts the games ahead, and the rank is one more: none ahead gives 1, four
        // ahead give 5.
        bindText(before, 1, day);
        sqlite3_bind_int(before, at(before, 2), gold);
        sqlite3_bind_int(before, at(before, 3), lost ? 1 : 0);
        sqlite3_bind_int(before, at(before, 4), turns);
        sqlite3_bind_int64(before, at(before, 5), id);
        const bool good = sqlite3_step(before) == SQLITE_ROW;
        rank = sqlite3_column_int64(before, 0) + 1;
        sqlite3_reset(before);
        return good;
    }

    // The rows of a player's games (id, day, gold, fights, turns, outcome, lost, kept rank, live), each
    // ranked: by the rank kept, or as the board stands.
    bool playedGames(sqlite3_stmt* statement, std::vector<PlayedGame>& games) {
        // Carries the lost flag beside the game, as rankOf needs it once the row is gone.
        struct Row {
            PlayedGame game;
            bool lost;
        };
        std::vector<Row> rows;
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            PlayedGame game;
            game.id = sqlite3_column_int64(statement, 0);
            game.day = textOf(statement, 1);
            game.gold = sqlite3_column_int(statement, 2);
            game.fights = sqlite3_column_int(statement, 3);
            game.turns = sqlite3_column_int(statement, 4);
            game.outcome = textOf(statement, 5);
            // 0 stands for no kept rank and cannot be mistaken for one, because ranks start at 1.
            game.rank = sqlite3_column_type(statement, 7) == SQLITE_NULL ? 0 : sqlite3_column_int64(statement, 7);
            game.live = sqlite3_column_int(statement, 8) != 0;
            rows.push_back({std::move(game), sqlite3_column_int(statement, 6) != 0});
        }
        sqlite3_reset(statement);
        if (result != SQLITE_DONE) return false;
        // Ranked only after the rows are all read and the statement is reset. Games are added to
        // the end of the list, so the caller passes an empty one.
        for (Row& row : rows) {
            if (row.game.rank == 0 && !rankOf(row.game.day, row.game.gold, row.lost, row.game.turns, row.game.id, row.game.rank))
                return false;
            games.push_back(std::move(row.game));
        }
        return true;
    }

    bool failed(std::string& problem) {
        // SQLite leaves the handle null only when it has no memory for one; after other failures
        // to open, the handle is there and holds the message.
        problem = db == nullptr ? "out of memory" : sqlite3_errmsg(db);
        return false;
    }

    bool prepare(const char* sql, sqlite3_stmt*& statement) {
        // Only the first statement in the text is compiled, so each text passed here must hold
        // just one.
        return sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    }

    // Runs a statement of no rows, or of one row that is not wanted.
    bool step(sqlite3_stmt* statement) { return ran(statement) || logged(); }

    static bool ran(sqlite3_stmt* statement) {
        // The reset follows whatever the result, so the statement can run again and leaves no read
        // open. A row counts as success but is lost, so a caller that wants its columns must step
        // the statement itself.
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        return result == SQLITE_DONE || result == SQLITE_ROW;
    }

    // Every error of the database goes to the log; false, for the caller to give.
    bool logged() {
        logDatabaseError(sqlite3_errmsg(db));
        return false;
    }

    sqlite3* db = nullptr;
    // Null until open prepares them. A statement added here needs its place in open and in the
    // destructor's list too.
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* before = nullptr;
    sqlite3_stmt* board = nullptr;
    sqlite3_stmt* recording = nullptr;
    sqlite3_stmt* copied = nullptr;
    sqlite3_stmt* claim = nullptr;
    sqlite3_stmt* claimLook = nullptr;
    sqlite3_stmt* countSent = nullptr;
    sqlite3_stmt* forgetSent = nullptr;
    sqlite3_stmt* claimant = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* keepRanks = nullptr;
    sqlite3_stmt* keepDays = nullptr;
    sqlite3_stmt* keptDays = nullptr;
    sqlite3_stmt* dayCount = nullptr;
    sqlite3_stmt* playerCount = nullptr;
    sqlite3_stmt* playerDays = nullptr;
    sqlite3_stmt* playerBest = nullptr;
    sqlite3_stmt* playerRecent = nullptr;
    sqlite3_stmt* probe = nullptr;
    std::map<std::string, sqlite3_stmt*> named;  // the live games' statements
    std::string file;
    // The device and inode of the file at opening, against which writable tells a replaced file
    // from the same one.
    struct stat opened {};
    // Guards the connection, the shared statements and their bindings, since a bind, step and read
    // must not mix with another thread's. It is not recursive.
    std::mutex guard;
};

}  // namespace

// On failure the half-opened store is destroyed here, closing its connection; problem already
// holds its own copy of the reason.
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& problem) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->open(path, problem)) return nullptr;
    return store;
}
