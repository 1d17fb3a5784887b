// The board in an SQLite file: one connection, one call at a time, the log written ahead (WAL) and
// synced at every game taken, so that a game answered 201 outlives a crash of the server.
#include <sqlite3.h>

#include <mutex>

#include "board/store.h"

namespace {

constexpr const char* schema =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = FULL;"
    "CREATE TABLE IF NOT EXISTS games ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  day TEXT NOT NULL, name TEXT NOT NULL, gold INTEGER NOT NULL, fights INTEGER NOT NULL,"
    "  turns INTEGER NOT NULL, outcome TEXT NOT NULL, lost INTEGER NOT NULL, at TEXT NOT NULL,"
    "  recording BLOB NOT NULL, replay_key TEXT);";

// A board made before games had replay keys gets the column, its games keeping none.
constexpr const char* hasReplayKey = "SELECT COUNT(*) FROM pragma_table_info('games') WHERE name = 'replay_key'";
constexpr const char* addReplayKey = "ALTER TABLE games ADD COLUMN replay_key TEXT";

std::string textOf(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? "" : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Binds by the name the shared statements give ($1, $2, ...).
int at(sqlite3_stmt* statement, int number) {
    return sqlite3_bind_parameter_index(statement, ("$" + std::to_string(number)).c_str());
}

void bindText(sqlite3_stmt* statement, int number, const std::string& text) {
    sqlite3_bind_text(statement, at(statement, number), text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Empty is none (NULL).
void bindTextOrNull(sqlite3_stmt* statement, int number, const std::string& text) {
    if (text.empty()) sqlite3_bind_null(statement, at(statement, number));
    else bindText(statement, number, text);
}

class SqliteStore final : public Store {
public:
    ~SqliteStore() override {
        for (sqlite3_stmt* statement : {add, before, board, recording, copied, claim, claimant, begin, commit, rollback, ping})
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    bool open(const std::string& path, std::string& problem) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
            SQLITE_OK)
            return failed(problem);
        sqlite3_busy_timeout(db, 5000);
        if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK || !migrated() ||
            sqlite3_exec(db, boardIndex, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, replayIndex, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, namesTable, nullptr, nullptr, nullptr) != SQLITE_OK)
            return failed(problem);
        return prepare(addQuery, add) && prepare(gamesBeforeQuery, before) && prepare(boardQuery, board) &&
                       prepare(recordingQuery, recording) && prepare(copiedQuery, copied) && prepare(claimQuery, claim) &&
                       prepare(claimantQuery, claimant) && prepare("BEGIN IMMEDIATE", begin) && prepare("COMMIT", commit) &&
                       prepare("ROLLBACK", rollback) && prepare("SELECT 1", ping)
                   ? true
                   : failed(problem);
    }

    bool addGame(const StoredGame& game, AddedGame& added) override {
        const std::lock_guard<std::mutex> lock(guard);
        if (!step(begin)) return false;
        added = AddedGame{};
        bool good = claimed(game, added);
        if (good && added.as == Added::taken) good = inserted(game, added);
        if (good && added.as == Added::taken) good = ranked(game.day, game.gold, game.outcome == "lost", game.turns, added);
        const bool kept = good && added.as == Added::taken;
        if (kept && step(commit)) return true;
        step(rollback);
        return good && !kept;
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
        return result == SQLITE_DONE;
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
        return result == SQLITE_ROW || result == SQLITE_DONE;
    }

    bool answers() override {
        const std::lock_guard<std::mutex> lock(guard);
        return step(ping);
    }

private:
    bool migrated() {
        sqlite3_stmt* count = nullptr;
        if (!prepare(hasReplayKey, count)) return false;
        const bool read = sqlite3_step(count) == SQLITE_ROW;
        const bool has = read && sqlite3_column_int(count, 0) > 0;
        sqlite3_finalize(count);
        return read && (has || sqlite3_exec(db, addReplayKey, nullptr, nullptr, nullptr) == SQLITE_OK);
    }

    // The game's key claims its name if no key holds it; the name is then the game's if its key
    // (or its lack of one) is the holder's.
    bool claimed(const StoredGame& game, AddedGame& added) {
        if (!game.keyHash.empty()) {
            bindText(claim, 1, game.name);
            bindText(claim, 2, game.keyHash);
            if (!step(claim)) return false;
        }
        bindText(claimant, 1, game.name);
        const int result = sqlite3_step(claimant);
        if (result == SQLITE_ROW && textOf(claimant, 0) != game.keyHash) added.as = Added::nameTaken;
        sqlite3_reset(claimant);
        return result == SQLITE_ROW || result == SQLITE_DONE;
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
        int result = sqlite3_step(add);
        const bool kept = result == SQLITE_ROW;
        if (kept) {
            added.id = sqlite3_column_int64(add, 0);
            result = sqlite3_step(add);
        }
        sqlite3_reset(add);
        if (result != SQLITE_DONE) return false;
        if (kept) return true;
        bindText(copied, 1, game.day);
        bindText(copied, 2, game.replayKey);
        const bool found = sqlite3_step(copied) == SQLITE_ROW;
        if (found) {
            added.as = Added::copy;
            added.id = sqlite3_column_int64(copied, 0);
        }
        const int32_t gold = sqlite3_column_int(copied, 1);
        const bool lost = sqlite3_column_int(copied, 2) != 0;
        const int turns = sqlite3_column_int(copied, 3);
        sqlite3_reset(copied);
        return found && ranked(game.day, gold, lost, turns, added);
    }

    bool ranked(const std::string& day, int32_t gold, bool lost, int turns, AddedGame& added) {
        bindText(before, 1, day);
        sqlite3_bind_int(before, at(before, 2), gold);
        sqlite3_bind_int(before, at(before, 3), lost ? 1 : 0);
        sqlite3_bind_int(before, at(before, 4), turns);
        sqlite3_bind_int64(before, at(before, 5), added.id);
        const bool read = sqlite3_step(before) == SQLITE_ROW;
        added.rank = sqlite3_column_int64(before, 0) + 1;
        sqlite3_reset(before);
        return read;
    }

    bool failed(std::string& problem) {
        problem = db == nullptr ? "out of memory" : sqlite3_errmsg(db);
        return false;
    }

    bool prepare(const char* sql, sqlite3_stmt*& statement) {
        return sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    }

    // Runs a statement of no rows, or of one row that is not wanted.
    static bool step(sqlite3_stmt* statement) {
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        return result == SQLITE_DONE || result == SQLITE_ROW;
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* before = nullptr;
    sqlite3_stmt* board = nullptr;
    sqlite3_stmt* recording = nullptr;
    sqlite3_stmt* copied = nullptr;
    sqlite3_stmt* claim = nullptr;
    sqlite3_stmt* claimant = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* ping = nullptr;
    std::mutex guard;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& problem) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->open(path, problem)) return nullptr;
    return store;
}
