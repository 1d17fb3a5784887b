// The live games as the database keeps them, so that every server on it shows one lobby and a
// game sent to one can be watched through another: each game's row, its pieces at their offsets
// and the watchers each server holds. Written once, over the store's named statements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/store.h"

struct LiveRecord {
    int64_t id = 0;
    std::string name;
    std::string keyHash;    // empty: played with no key
    std::string tokenHash;  // the SHA-256 of the token its pieces carry
    std::string address;
    std::string started;    // UTC
    int64_t lastPiece = 0;  // Unix seconds
    int64_t keys = 0;
    std::string day;        // of the daily dungeon it plays, once its seed and levels say so
    int64_t seed = -1;      // its dice seed, -1 until read
    std::string state = "open";  // open, taken, ended (never ranked) or left
    std::string ending;     // what its watchers are told at its end (JSON)
    int64_t closed = 0;     // Unix seconds
    int64_t watchers = 0;   // as the other servers last told, in the lobby
};

struct LiveCounts {
    int64_t all = 0;
    int64_t ofAddress = 0;
    int64_t ofKey = 0;
};

// The game's row and its first piece; the record is given its id.
bool startLive(Store& store, LiveRecord& record, const std::string& firstPiece);
// The piece at its offset; added false when the database has one there already (another server
// took it first).
bool addLivePiece(Store& store, int64_t id, int64_t at, const std::string& bytes, bool& added);
// Its last piece's time, keys, day and seed.
bool touchLive(Store& store, const LiveRecord& record);
// Its state, ending and closing time, if still open; closed false when it was not.
bool closeLive(Store& store, const LiveRecord& record, bool& closed);
bool readLive(Store& store, int64_t id, bool& found, LiveRecord& record);
// Its bytes from this offset on (one where a piece starts).
bool readLivePieces(Store& store, int64_t id, int64_t from, std::string& bytes);
// The open games, oldest first, with the watchers the other servers than this one told since then.
bool readOpenLive(Store& store, const std::string& server, int64_t since, std::vector<LiveRecord>& records);
bool readIdleLive(Store& store, int64_t before, std::vector<int64_t>& ids);
bool countOpenLive(Store& store, const std::string& address, const std::string& keyHash, LiveCounts& counts);
bool tellLiveWatchers(Store& store, const std::string& server, int64_t id, int64_t count, int64_t at);
// Games closed before then go, their pieces with them, and watchers not told since.
bool forgetLive(Store& store, int64_t before);
// Who holds a name: the hash of its key; found false when no one does.
bool readNameHolder(Store& store, const std::string& name, bool& found, std::string& keyHash);
