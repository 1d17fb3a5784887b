// The live games' procedures over the store's named statements (store_sql.h), for both databases.
#include "board/live_store.h"

#include <cstdlib>

#include "board/names.h"

namespace {

// Numbers go to the statements as decimal text, so a seed not yet read is bound as "-1"; numberOf
// turns such text back.
StoredValue number(int64_t value) { return StoredValue{std::to_string(value)}; }
StoredValue text(const std::string& value) { return StoredValue{value}; }
// A column that doesn't begin with a number, an empty one included, reads as 0 with no error
// raised.
int64_t numberOf(const std::string& column) { return std::strtoll(column.c_str(), nullptr, 10); }

// The columns of liveColumns, in its order.
LiveRecord recordOf(const StoredRow& row) {
    // Columns are taken by position, 0 to 12, so a change to their order in the statements must be
    // made here too. The watchers field isn't among them and stays 0 unless the caller fills it.
    LiveRecord record;
    record.id = numberOf(row[0]);
    record.name = row[1];
    record.keyHash = row[2];
    record.tokenHash = row[3];
    record.address = row[4];
    record.started = row[5];
    record.lastPiece = numberOf(row[6]);
    record.keys = numberOf(row[7]);
    record.day = row[8];
    record.seed = numberOf(row[9]);
    record.state = row[10];
    record.ending = row[11];
    record.closed = numberOf(row[12]);
    return record;
}

}  // namespace

// Keys, day and seed aren't sent here; they reach the row through touchLive. The id is set in the
// caller's record as soon as the row exists, before the first piece is stored.
bool startLive(Store& store, LiveRecord& record, const std::string& firstPiece) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("liveStart", {text(record.name), text(record.keyHash), text(record.tokenHash), text(record.address),
                                      text(record.started), number(record.lastPiece)},
                        rows) ||
        rows.size() != 1)
        return false;
    record.id = numberOf(rows[0][0]);
    bool added = false;
    // Both results are needed: addLivePiece also returns true when the statement ran but stored
    // nothing, and then added is false.
    return addLivePiece(store, record.id, 0, firstPiece, added) && added;
}

bool addLivePiece(Store& store, int64_t id, int64_t at, const std::string& bytes, bool& added) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("livePiece", {number(id), number(at), StoredValue{bytes, true}}, rows)) return false;
    // The return value says the statement ran, and added says a row came back from it, so callers
    // must look at both.
    added = rows.size() == 1;
    return true;
}

// True means only that the statement ran; the rows aren't looked at, so an id with no game isn't
// reported.
bool touchLive(Store& store, const LiveRecord& record) {
    std::vector<StoredRow> rows;
    return store.runNamed("liveTouch",
                          {number(record.id), number(record.lastPiece), number(record.keys), text(record.day), number(record.seed)}, rows);
}

bool closeLive(Store& store, const LiveRecord& record, bool& closed) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("liveClose", {number(record.id), text(record.state), text(record.ending), number(record.closed)}, rows))
        return false;
    // When two callers close the same game, closed tells the one whose call changed it from the
    // one that came late.
    closed = rows.size() == 1;
    return true;
}

bool readLive(Store& store, int64_t id, bool& found, LiveRecord& record) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("liveRead", {number(id)}, rows)) return false;
    found = rows.size() == 1;
    // When no game is found the caller's record is left as it was, so found must be checked before
    // it is used.
    if (found) record = recordOf(rows[0]);
    return true;
}

// Joins the pieces into one unbroken run. With from 100 and pieces at 100 (50 bytes), 150 (30
// bytes) and 200, the third is expected at 180, so reading stops with 80 bytes and still returns
// true. Empty bytes with true means no piece starts at from.
bool readLivePieces(Store& store, int64_t id, int64_t from, std::string& bytes) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("livePieces", {number(id), number(from)}, rows)) return false;
    bytes.clear();
    for (const StoredRow& row : rows) {
        // A piece that does not start where the last ended is no part of what was read.
        if (numberOf(row[0]) != from + static_cast<int64_t>(bytes.size())) break;
        bytes += row[1];
    }
    return true;
}

bool readOpenLive(Store& store, const std::string& server, int64_t since, std::vector<LiveRecord>& records) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("liveOpen", {number(since), text(server)}, rows)) return false;
    records.clear();
    for (const StoredRow& row : rows) {
        records.push_back(recordOf(row));
        // This statement's rows carry one column more than recordOf reads, the watcher count at
        // 13.
        records.back().watchers = numberOf(row[13]);
    }
    return true;
}

bool readIdleLive(Store& store, int64_t before, std::vector<int64_t>& ids) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("liveIdle", {number(before)}, rows)) return false;
    ids.clear();
    for (const StoredRow& row : rows) ids.push_back(numberOf(row[0]));
    return true;
}

bool countOpenLive(Store& store, const std::string& address, const std::string& keyHash, LiveCounts& counts) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("liveCount", {text(address), text(keyHash)}, rows) || rows.size() != 1) return false;
    // The columns fill LiveCounts in the order its fields are declared: all, ofAddress, ofKey.
    counts = LiveCounts{numberOf(rows[0][0]), numberOf(rows[0][1]), numberOf(rows[0][2])};
    return true;
}

bool tellLiveWatchers(Store& store, const std::string& server, int64_t id, int64_t count, int64_t at) {
    std::vector<StoredRow> rows;
    return store.runNamed("liveWatchers", {text(server), number(id), number(count), number(at)}, rows);
}

bool forgetLive(Store& store, int64_t before) {
    std::vector<StoredRow> rows;
    // The game rows go last, and a failure stops the chain, so a game's row isn't removed when
    // removing its pieces failed.
    return store.runNamed("liveForgetPieces", {number(before)}, rows) && store.runNamed("liveForgetWatchers", {number(before)}, rows) &&
           store.runNamed("liveForget", {number(before)}, rows);
}

// The name is looked up both as written and by its skeleton. When found is false, keyHash keeps
// whatever the caller had in it.
bool readNameHolder(Store& store, const std::string& name, bool& found, std::string& keyHash) {
    std::vector<StoredRow> rows;
    if (!store.runNamed("nameHolder", {text(name), text(skeletonOf(name))}, rows)) return false;
    found = rows.size() == 1;
    if (found) keyHash = rows[0][0];
    return true;
}
