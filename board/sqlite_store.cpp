// The board in an SQLite file: one connection, one call at a time, the log written ahead (WAL) and
// synced at every game taken, so that a game answered 201 outlives a crash of the server.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <mutex>

#include "board/server_log.h"
#include "board/store.h"

namespace {

constexpr const char* schema =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = FULL;"
    "CREATE TABLE IF NOT EXISTS games ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  day TEXT NOT NULL, name TEXT NOT NULL, gold INTEGER NOT NULL, fights INTEGER NOT NULL,"
    "  turns INTEGER NOT NULL, outcome TEXT NOT NULL, lost INTEGER NOT NULL, at TEXT NOT NULL,"
    "  recording BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS probe (id INTEGER PRIMARY KEY, at INTEGER NOT NULL);";

// Below this much free room on its disk, the board says it cannot keep games: the log written
// ahead reuses its pages, so a write probe alone can pass on a disk already full.
constexpr unsigned long long leastFreeBytes = 1024 * 1024;

std::string textOf(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? "" : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Binds by the name the shared statements give ($1, $2, ...).
int at(sqlite3_stmt* statement, int number) {
    return sqlite3_bind_parameter_index(statement, ("$" + std::to_string(number)).c_str());
}

class SqliteStore final : public Store {
public:
    ~SqliteStore() override {
        for (sqlite3_stmt* statement : {add, before, board, recording, begin, commit, rollback, probe})
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    bool open(const std::string& path, std::string& problem) {
        file = path;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
            SQLITE_OK)
            return failed(problem);
        sqlite3_busy_timeout(db, 5000);
        if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, boardIndex, nullptr, nullptr, nullptr) != SQLITE_OK)
            return failed(problem);
        return prepare(addQuery, add) && prepare(gamesBeforeQuery, before) && prepare(boardQuery, board) &&
                       prepare(recordingQuery, recording) && prepare("BEGIN IMMEDIATE", begin) && prepare("COMMIT", commit) &&
                       prepare("ROLLBACK", rollback) &&
                       prepare("INSERT OR REPLACE INTO probe (id, at) VALUES (1, strftime('%s','now'))", probe) &&
                       stat(path.c_str(), &opened) == 0
                   ? true
                   : failed(problem);
    }

    bool addGame(const StoredGame& game, int64_t& id, int64_t& rank) override {
        const std::lock_guard<std::mutex> lock(guard);
        if (!step(begin)) return false;
        const bool lost = game.outcome == "lost";
        sqlite3_bind_text(add, at(add, 1), game.day.data(), static_cast<int>(game.day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(add, at(add, 2), game.name.data(), static_cast<int>(game.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(add, at(add, 3), game.gold);
        sqlite3_bind_int(add, at(add, 4), game.fights);
        sqlite3_bind_int(add, at(add, 5), game.turns);
        sqlite3_bind_text(add, at(add, 6), game.outcome.data(), static_cast<int>(game.outcome.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(add, at(add, 7), lost ? 1 : 0);
        sqlite3_bind_text(add, at(add, 8), game.at.data(), static_cast<int>(game.at.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(add, at(add, 9), game.recording.data(), static_cast<int>(game.recording.size()), SQLITE_TRANSIENT);
        bool good = sqlite3_step(add) == SQLITE_ROW;
        id = sqlite3_column_int64(add, 0);
        good = sqlite3_step(add) == SQLITE_DONE && good;
        sqlite3_reset(add);
        if (good) {
            sqlite3_bind_text(before, at(before, 1), game.day.data(), static_cast<int>(game.day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(before, at(before, 2), game.gold);
            sqlite3_bind_int(before, at(before, 3), lost ? 1 : 0);
            sqlite3_bind_int(before, at(before, 4), game.turns);
            sqlite3_bind_int64(before, at(before, 5), id);
            good = sqlite3_step(before) == SQLITE_ROW;
            rank = sqlite3_column_int64(before, 0) + 1;
            sqlite3_reset(before);
        }
        if (good && step(commit)) return true;
        if (!good) logged();
        step(rollback);
        return false;
    }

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
            entries.push_back(std::move(entry));
        }
        sqlite3_reset(board);
        return result == SQLITE_DONE || logged();
    }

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
        const std::lock_guard<std::mutex> lock(guard);
        struct stat now {};
        struct statvfs disk {};
        if (stat(file.c_str(), &now) != 0 || now.st_ino != opened.st_ino || now.st_dev != opened.st_dev)
            problem = "its file was deleted or replaced";
        else if ((now.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) problem = "its file is read-only";
        else if (statvfs(file.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0) problem = "its disk is read-only";
        else if (statvfs(file.c_str(), &disk) == 0 && static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < leastFreeBytes)
            problem = "its disk is full";
        if (!problem.empty()) return false;
        if (ran(begin) && ran(probe) && ran(commit)) return true;
        problem = sqlite3_errmsg(db);
        ran(rollback);
        return false;
    }

private:
    bool failed(std::string& problem) {
        problem = db == nullptr ? "out of memory" : sqlite3_errmsg(db);
        return false;
    }

    bool prepare(const char* sql, sqlite3_stmt*& statement) {
        return sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    }

    // Runs a statement of no rows, or of one row that is not wanted.
    bool step(sqlite3_stmt* statement) { return ran(statement) || logged(); }

    static bool ran(sqlite3_stmt* statement) {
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
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* before = nullptr;
    sqlite3_stmt* board = nullptr;
    sqlite3_stmt* recording = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* probe = nullptr;
    std::string file;
    struct stat opened {};
    std::mutex guard;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& problem) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->open(path, problem)) return nullptr;
    return store;
}
