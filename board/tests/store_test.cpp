// The board's databases: the hall of fame's order and the ranks a game is given, a day's page,
// names and recordings kept byte for byte. Each test runs on SQLite, and on PostgreSQL when
// VAULTRUN_TEST_POSTGRES names a server (CI starts one; without it those cases are skipped).
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/live_store.h"
#include "board/store.h"
#include "shell/hall_of_fame.h"

namespace {

// A fresh database for one test: a scratch SQLite file, or a database made on the PostgreSQL server.
std::string freshDatabase(const std::string& kind, const std::string& name) {
    if (kind == "sqlite") {
        const std::string folder = std::string(VAULTRUN_TEST_SCRATCH) + "/store-" + name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return "sqlite:" + folder + "/board.sqlite";
    }
    const char* server = std::getenv("VAULTRUN_TEST_POSTGRES");
    if (server == nullptr || *server == '\0') return "";
    const std::string database = "store_" + name + "_" + std::to_string(getpid());
    PGconn* connection = PQconnectdb(server);
    for (const std::string& sql : {"DROP DATABASE IF EXISTS " + database, "CREATE DATABASE " + database})
        PQclear(PQexec(connection, sql.c_str()));
    PQfinish(connection);
    const std::string url = server;
    return url.substr(0, url.rfind('/') + 1) + database;
}

class StoreTest : public testing::TestWithParam<std::string> {
protected:
    std::unique_ptr<Store> open(const std::string& name) {
        const std::string url = freshDatabase(GetParam(), name);
        if (url.empty()) return nullptr;
        std::string problem;
        auto store = openStore(url, problem);
        EXPECT_NE(store, nullptr) << problem;
        return store;
    }
};

StoredGame game(const std::string& name, int32_t gold, const std::string& outcome, int turns, const std::string& day = "2026-03-14") {
    return StoredGame{day, name, gold, 1, turns, outcome, "2026-03-14T12:00:00Z", "recording of " + name, "", "", "127.0.0.1", 0};
}

// Skipped without a PostgreSQL server, except in CI, which starts one.
#define OPEN_OR_SKIP(store, name)                                                                 \
    auto store = open(name);                                                                      \
    if (store == nullptr && std::getenv("CI") != nullptr) FAIL() << "CI gave no VAULTRUN_TEST_POSTGRES"; \
    if (store == nullptr) GTEST_SKIP() << "no PostgreSQL server (VAULTRUN_TEST_POSTGRES)"

// Sent in this order, each gets the rank the board then gives it, and the board ends in the order
// of the hall of fame: gold, then alive before lost, then fewer turns, then the one sent first.
TEST_P(StoreTest, RanksByGoldThenAliveThenTurnsThenFirstSent) {
    OPEN_OR_SKIP(store, "order");
    struct Sent {
        StoredGame game;
        int64_t rankWhenSent;
    };
    const std::vector<Sent> sent = {
        {game("middling", 200, "quit", 50), 1},
        {game("rich but dead", 300, "lost", 80), 1},
        {game("rich alive", 300, "broke off", 90), 1},
        {game("rich alive and quick", 300, "quit", 40), 1},
        {game("same as quick, later", 300, "quit", 40), 2},
        {game("poor", 0, "quit", 1), 6},
        {game("middling, dead, quick", 200, "lost", 10), 6},
        {game("other day", 999, "quit", 1, "2026-03-13"), 1},
    };
    for (const Sent& s : sent) {
        AddedGame added;
        ASSERT_TRUE(store->addGame(s.game, added)) << s.game.name;
        EXPECT_EQ(added.as, Added::taken) << s.game.name;
        EXPECT_EQ(added.rank, s.rankWhenSent) << s.game.name;
    }
    std::vector<BoardEntry> board;
    ASSERT_TRUE(store->readBoard("2026-03-14", 1, 100, board));
    const std::vector<std::string> order = {"rich alive and quick", "same as quick, later", "rich alive", "rich but dead",
                                            "middling", "middling, dead, quick", "poor"};
    ASSERT_EQ(board.size(), order.size());
    for (size_t n = 0; n < order.size(); ++n) {
        EXPECT_EQ(board[n].name, order[n]) << "rank " << n + 1;
        EXPECT_EQ(board[n].rank, static_cast<int64_t>(n + 1));
    }
    EXPECT_EQ(board[3].outcome, "lost");
    EXPECT_EQ(board[3].gold, 300);
    EXPECT_EQ(board[3].turns, 80);
    EXPECT_EQ(board[3].at, "2026-03-14T12:00:00Z");

    std::vector<BoardEntry> page;
    ASSERT_TRUE(store->readBoard("2026-03-14", 6, 100, page));
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].rank, 6);
    EXPECT_EQ(page[0].name, "middling, dead, quick");
    ASSERT_TRUE(store->readBoard("2026-03-12", 1, 100, page));
    EXPECT_TRUE(page.empty());
}

// The board's order is the hall of fame's: on a table of games sent in this order (gold ties, alive
// against lost, turns ties, the same figures sent twice), each rank the board gives, its day's
// board, the day's best and the ranks kept when the day closes all follow rankGames, the game
// played first standing for the one the board took first.
TEST_P(StoreTest, RanksAsTheHallOfFame) {
    OPEN_OR_SKIP(store, "fame");
    const std::vector<KeptGame> sent = {
        {"", "", "", GameEnd::quit, 120, 0, 40, 0},     {"", "", "", GameEnd::lost, 120, 0, 10, 0},
        {"", "", "", GameEnd::brokeOff, 120, 0, 40, 0}, {"", "", "", GameEnd::quit, 120, 0, 30, 0},
        {"", "", "", GameEnd::lost, 300, 0, 99, 0},     {"", "", "", GameEnd::quit, 0, 0, 1, 0},
        {"", "", "", GameEnd::lost, 120, 0, 10, 0},     {"", "", "", GameEnd::brokeOff, 120, 0, 30, 0},
        {"", "", "", GameEnd::quit, 300, 0, 99, 0},     {"", "", "", GameEnd::lost, 0, 0, 1, 0},
    };
    std::vector<KeptGame> kept;
    for (size_t n = 0; n < sent.size(); ++n) {
        KeptGame game = sent[n];
        game.playedAt = std::to_string(100 + n);  // the order sent
        game.path = "game " + std::to_string(n);
        StoredGame stored{"2026-03-14", game.path, game.gold, 1, game.turns, std::string(outcomeWord(game.end)),
                          "2026-03-14T12:00:00Z", "recording", "", "", "127.0.0.1", 0};
        AddedGame added;
        ASSERT_TRUE(store->addGame(stored, added)) << game.path;
        kept.push_back(game);
        rankGames(kept);
        const auto at = std::find_if(kept.begin(), kept.end(), [&](const KeptGame& k) { return k.path == game.path; });
        EXPECT_EQ(added.rank, at - kept.begin() + 1) << game.path;
    }
    std::vector<BoardEntry> board;
    ASSERT_TRUE(store->readBoard("2026-03-14", 1, 100, board));
    ASSERT_EQ(board.size(), kept.size());
    for (size_t n = 0; n < kept.size(); ++n) EXPECT_EQ(board[n].name, kept[n].path) << "rank " << n + 1;

    ASSERT_TRUE(store->keepClosedDays("2026-03-15"));
    std::vector<DayFigures> days;
    ASSERT_TRUE(store->readKeptDays("2026-03-15", 1, days));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].best.name, kept.front().path);
    for (size_t n = 0; n < kept.size(); ++n) {
        bool found = false;
        PlayerRecord record;
        ASSERT_TRUE(store->readPlayer(kept[n].path, 1, found, record));
        EXPECT_EQ(record.best.rank, static_cast<int64_t>(n + 1)) << kept[n].path;
    }
}

// Statements are prepared: names that would end a statement or a string are kept as typed, and a
// recording comes back byte for byte, NULs and all.
TEST_P(StoreTest, KeepsNamesAndRecordingsAsSent) {
    OPEN_OR_SKIP(store, "kept");
    const std::vector<std::string> names = {"'); DROP TABLE games; --", "Robert\"); --", "50% \\_ off", "<b>bold</b>", "Zoë 北"};
    std::string bytes = "vaultrun-recording 1 #";
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    for (const std::string& name : names) {
        StoredGame sent = game(name, 10, "quit", 5);
        sent.recording = bytes + name;
        AddedGame added;
        ASSERT_TRUE(store->addGame(sent, added)) << name;
        bool found = false;
        std::string read;
        ASSERT_TRUE(store->readRecording(added.id, found, read));
        EXPECT_TRUE(found);
        EXPECT_EQ(read, sent.recording) << name;
    }
    std::vector<BoardEntry> board;
    ASSERT_TRUE(store->readBoard("2026-03-14", 1, 100, board));
    ASSERT_EQ(board.size(), names.size());
    for (size_t n = 0; n < names.size(); ++n) EXPECT_EQ(board[n].name, names[n]);
    bool found = true;
    std::string read;
    ASSERT_TRUE(store->readRecording(987654, found, read));
    EXPECT_FALSE(found);
    std::string problem;
    EXPECT_TRUE(store->writable(problem)) << problem;
}

// A closed day is counted once and then read from what was kept, even after more games of it
// (which the board no longer takes); a day counted afresh, and a player's games, ranked as the
// board stands.
TEST_P(StoreTest, KeepsClosedDaysAndReadsAPlayersGames) {
    OPEN_OR_SKIP(store, "history");
    const std::vector<StoredGame> sent = {
        game("Ann", 50, "quit", 9, "2026-03-10"),  game("Bob", 80, "quit", 9, "2026-03-10"),
        game("Ann", 20, "lost", 5, "2026-03-10"),  game("Ann", 90, "lost", 5, "2026-03-11"),
        game("Cy", 90, "quit", 7, "2026-03-11"),   game("Ann", 10, "quit", 3, "2026-03-13"),
    };
    for (const StoredGame& g : sent) {
        AddedGame kept;
        ASSERT_TRUE(store->addGame(g, kept));
    }
    ASSERT_TRUE(store->keepClosedDays("2026-03-12"));
    std::vector<DayFigures> days;
    ASSERT_TRUE(store->readKeptDays("2026-03-12", 30, days));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, "2026-03-11");
    EXPECT_EQ(days[0].best.name, "Cy");  // alive before lost at the same gold
    EXPECT_EQ(days[1].day, "2026-03-10");
    EXPECT_EQ(days[1].games, 3);
    EXPECT_EQ(days[1].players, 2);
    EXPECT_EQ(days[1].best.name, "Bob");
    EXPECT_EQ(days[1].best.gold, 80);
    AddedGame late;
    ASSERT_TRUE(store->addGame(game("Late", 999, "quit", 1, "2026-03-10"), late));
    ASSERT_TRUE(store->keepClosedDays("2026-03-14"));
    ASSERT_TRUE(store->readKeptDays("2026-03-11", 30, days));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].games, 3) << "a kept day is not counted again";
    ASSERT_TRUE(store->readKeptDays("2026-03-14", 1, days));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].day, "2026-03-13");

    bool found = false;
    DayFigures figures;
    ASSERT_TRUE(store->readDay("2026-03-10", found, figures));
    EXPECT_TRUE(found);
    EXPECT_EQ(figures.games, 4);
    EXPECT_EQ(figures.players, 3);
    EXPECT_EQ(figures.best.name, "Late");
    ASSERT_TRUE(store->readDay("2026-03-12", found, figures));
    EXPECT_FALSE(found);

    PlayerRecord record;
    ASSERT_TRUE(store->readPlayer("Ann", 2, found, record));
    ASSERT_TRUE(found);
    EXPECT_EQ(record.games, 4);
    EXPECT_EQ(record.days, (std::vector<std::string>{"2026-03-10", "2026-03-11", "2026-03-13"}));
    EXPECT_EQ(record.best.day, "2026-03-11");
    EXPECT_EQ(record.best.gold, 90);
    EXPECT_EQ(record.best.rank, 2);
    ASSERT_EQ(record.recent.size(), 2u);
    EXPECT_EQ(record.recent[0].day, "2026-03-13");
    EXPECT_EQ(record.recent[0].rank, 1);
    EXPECT_EQ(record.recent[1].day, "2026-03-11");
    ASSERT_TRUE(store->readPlayer("ann", 30, found, record));
    EXPECT_FALSE(found) << "names are kept exactly, case and all";
}

StoredGame played(const std::string& name, const std::string& replayKey, const std::string& keyHash = "",
                  int32_t gold = 10, const std::string& day = "2026-03-14") {
    StoredGame sent = game(name, gold, "quit", 5, day);
    sent.replayKey = replayKey;
    sent.keyHash = keyHash;
    return sent;
}

AddedGame added(Store& store, const StoredGame& sent) {
    AddedGame added;
    EXPECT_TRUE(store.addGame(sent, added)) << sent.name;
    return added;
}

size_t gamesOn(Store& store, const std::string& day) {
    std::vector<BoardEntry> board;
    EXPECT_TRUE(store.readBoard(day, 1, 100, board));
    return board.size();
}

// A copy is told the original's id and its rank as the board now stands; it is not kept, and its
// key claims nothing. The same replay on another day, and games of no replay key, are no copies.
TEST_P(StoreTest, ACopyIsToldTheGameAlreadyThere) {
    OPEN_OR_SKIP(store, "copies");
    const AddedGame first = added(*store, played("Ann", "aaaa", "", 10));
    const AddedGame better = added(*store, played("Bea", "bbbb", "", 20));
    ASSERT_EQ(first.as, Added::taken);
    ASSERT_EQ(better.as, Added::taken);
    const AddedGame copy = added(*store, played("Cid", "aaaa", "cid's key"));
    EXPECT_EQ(copy.as, Added::copy);
    EXPECT_EQ(copy.id, first.id);
    EXPECT_EQ(copy.rank, 2);
    EXPECT_EQ(gamesOn(*store, "2026-03-14"), 2u);
    EXPECT_EQ(added(*store, played("Cid", "cccc", "another key")).as, Added::taken) << "the copy claimed Cid";
    EXPECT_EQ(added(*store, played("Ann", "aaaa", "", 10, "2026-03-15")).as, Added::taken);
    EXPECT_EQ(added(*store, played("Dan", "")).as, Added::taken);
    EXPECT_EQ(added(*store, played("Dan", "")).as, Added::taken);
}

// A name is its first key's; a game with no key claims nothing, and a name never claimed is anyone's.
TEST_P(StoreTest, ANameBelongsToTheFirstKeySentWithIt) {
    OPEN_OR_SKIP(store, "claims");
    const struct {
        const char* name;
        const char* keyHash;
        Added as;
    } sent[] = {
        {"Ann", "", Added::taken},
        {"Ann", "", Added::taken},
        {"Ann", "hash of a", Added::taken},
        {"Ann", "hash of a", Added::taken},
        {"Ann", "hash of b", Added::nameTaken},
        {"Ann", "", Added::nameTaken},
        {"ann", "hash of b", Added::nameTaken},
        {"Bob", "hash of a", Added::taken},
    };
    int replay = 0;
    size_t kept = 0;
    for (const auto& s : sent) {
        EXPECT_EQ(added(*store, played(s.name, std::to_string(++replay), s.keyHash)).as, s.as)
            << s.name << " with " << s.keyHash;
        kept += s.as == Added::taken ? 1 : 0;
    }
    EXPECT_EQ(gamesOn(*store, "2026-03-14"), kept);
}

// A claim holds over the names that look like its own, under another key or none; names that look
// alike and were never claimed are anyone's, until the first key sent with one of them.
TEST_P(StoreTest, AClaimCoversTheNamesThatLookLikeIt) {
    OPEN_OR_SKIP(store, "looks");
    const struct {
        const char* name;
        const char* keyHash;
        Added as;
    } sent[] = {
        {"Ann", "hash of a", Added::taken},
        {"ann", "", Added::nameTaken},
        {"\u0410nn", "hash of b", Added::nameTaken},        // Cyrillic A
        {"\u0391nn", "", Added::nameTaken},                 // Greek Alpha
        {"\uFF21\uFF4E\uFF4E", "", Added::nameTaken},      // fullwidth
        {"ann", "hash of a", Added::taken},                 // the holder's own look-alike
        {"ann", "", Added::nameTaken},
        {"Anna", "hash of b", Added::taken},
        {"Bob", "", Added::taken},
        {"bob", "", Added::taken},
        {"B\u043Eb", "", Added::taken},                     // Cyrillic o
        {"bob", "hash of c", Added::taken},
        {"Bob", "", Added::nameTaken},
        {"B\u043Eb", "hash of d", Added::nameTaken},
    };
    int replay = 0;
    for (const auto& s : sent)
        EXPECT_EQ(added(*store, played(s.name, std::to_string(++replay), s.keyHash)).as, s.as) << s.name << " with " << s.keyHash;
    bool found = false;
    PlayerRecord record;
    ASSERT_TRUE(store->readPlayer("ann", 30, found, record));
    EXPECT_EQ(record.games, 1) << "a look-alike's games are its own";
}

// An address, and a name, keep at most so many games the day they are taken; a game past that is
// not kept, and neither it nor a copy nor a game under another's name counts. The next day starts
// again, and 0 is no bound.
TEST_P(StoreTest, AnAddressAndANameKeepAtMostTheirGamesADay) {
    OPEN_OR_SKIP(store, "quota");
    const struct {
        const char* name;
        const char* sender;
        const char* at;
        const char* replay;
        Added as;
    } sent[] = {
        {"Ann", "10.0.0.1", "2026-03-14T01:00:00Z", "1", Added::taken},
        {"Bea", "10.0.0.1", "2026-03-14T02:00:00Z", "2", Added::taken},
        {"Bea", "10.0.0.1", "2026-03-14T02:00:00Z", "2", Added::copy},
        {"Cid", "10.0.0.1", "2026-03-14T03:00:00Z", "3", Added::taken},
        {"Dan", "10.0.0.1", "2026-03-14T04:00:00Z", "4", Added::pastTheDay},
        {"Dan", "10.0.0.1", "2026-03-14T23:59:59Z", "5", Added::pastTheDay},
        {"Ann", "10.0.0.2", "2026-03-14T05:00:00Z", "6", Added::taken},
        {"Ann", "10.0.0.3", "2026-03-14T05:00:00Z", "7", Added::taken},
        {"Ann", "10.0.0.4", "2026-03-14T06:00:00Z", "8", Added::pastTheDay},
        {"Dan", "10.0.0.1", "2026-03-15T00:00:00Z", "9", Added::taken},
        {"Ann", "10.0.0.4", "2026-03-15T00:00:00Z", "10", Added::taken},
    };
    for (const auto& s : sent) {
        StoredGame game = played(s.name, s.replay, "");
        game.sender = s.sender;
        game.at = s.at;
        game.mostADay = 3;
        EXPECT_EQ(added(*store, game).as, s.as) << s.name << " from " << s.sender << " at " << s.at;
    }
    StoredGame unbounded = played("Ann", "11", "");
    unbounded.at = "2026-03-15T01:00:00Z";
    for (int more = 0; more < 4; ++more) {
        unbounded.replayKey += "+";
        EXPECT_EQ(added(*store, unbounded).as, Added::taken) << "no bound: game " << more;
    }
}

// Two first games under one name with different keys at once: exactly one is taken, and the
// other's key claims nothing.
TEST_P(StoreTest, TwoFirstClaimsAtOnceOneWins) {
    OPEN_OR_SKIP(store, "race");
    for (int round = 0; round < 20; ++round) {
        const std::string name = "racer " + std::to_string(round);
        AddedGame one, other;
        bool oneAnswered = false, otherAnswered = false;
        std::thread first([&] { oneAnswered = store->addGame(played(name, name + " 1", "key one"), one); });
        std::thread second([&] { otherAnswered = store->addGame(played(name, name + " 2", "key two"), other); });
        first.join();
        second.join();
        ASSERT_TRUE(oneAnswered && otherAnswered);
        EXPECT_EQ((one.as == Added::taken) + (other.as == Added::taken), 1) << name;
        EXPECT_EQ((one.as == Added::nameTaken) + (other.as == Added::nameTaken), 1) << name;
    }
    EXPECT_EQ(gamesOn(*store, "2026-03-14"), 20u);
}

// A board as an older server made it, by its own statements.
void madeBefore(const std::string& url, const std::string& statements) {
    if (url.starts_with("sqlite:")) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(url.substr(7).c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    } else {
        PGconn* connection = PQconnectdb(url.c_str());
        PGresult* result = PQexec(connection, statements.c_str());
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(connection);
        PQclear(result);
        PQfinish(connection);
    }
}

// A board made before names were composed and claims held their looks: a player's games under one
// name written two ways become one player's; two claims that look alike keep their names, and the
// earlier (`ann`'s, whose name was played first, though `Ann` sorts before it) holds the look. Opened again, the board is as it was left.
TEST_P(StoreTest, ABoardOfBeforeHasItsNamesComposed) {
    const std::string url = freshDatabase(GetParam(), "composed");
    if (url.empty() && std::getenv("CI") != nullptr) FAIL() << "CI gave no VAULTRUN_TEST_POSTGRES";
    if (url.empty()) GTEST_SKIP() << "no PostgreSQL server (VAULTRUN_TEST_POSTGRES)";
    const std::string decomposed = "Jose\u0301", composed = "Jos\u00E9";
    auto gameOf = [](const std::string& name, int replay) {
        return "('2026-03-14', '" + name + "', 10, 1, 5, 'quit', 0, '2026-03-14T08:00:00Z', 'r', 'replay " + std::to_string(replay) +
               "')";
    };
    madeBefore(url, "CREATE TABLE games (id " +
                        std::string(GetParam() == "sqlite" ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY") +
                        ", day TEXT NOT NULL, name TEXT NOT NULL, gold INTEGER NOT NULL, fights INTEGER NOT NULL,"
                        " turns INTEGER NOT NULL, outcome TEXT NOT NULL, lost INTEGER NOT NULL, at TEXT NOT NULL, recording " +
                        (GetParam() == "sqlite" ? "BLOB" : "BYTEA") +
                        " NOT NULL, replay_key TEXT);"
                        "CREATE TABLE names (name TEXT PRIMARY KEY, key_hash TEXT NOT NULL);"
                        "INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording, replay_key) VALUES " +
                        gameOf("ann", 1) + "," + gameOf("Ann", 2) + "," + gameOf(decomposed, 3) + "," + gameOf(composed, 4) + ";"
                        "INSERT INTO names (name, key_hash) VALUES ('Ann', 'hash of a'), ('ann', 'hash of b'), ('" +
                        decomposed + "', 'hash of j');");
    for (int opening = 0; opening < 2; ++opening) {
        std::string problem;
        auto store = openStore(url, problem);
        ASSERT_NE(store, nullptr) << problem;
        bool found = false;
        PlayerRecord record;
        ASSERT_TRUE(store->readPlayer(composed, 30, found, record));
        EXPECT_EQ(record.games, 2 + opening);
        ASSERT_TRUE(store->readPlayer(decomposed, 30, found, record));
        EXPECT_FALSE(found);
        const std::string round = std::to_string(opening);
        EXPECT_EQ(added(*store, played(composed, "j" + round, "hash of j")).as, Added::taken);
        EXPECT_EQ(added(*store, played(composed, "x" + round, "")).as, Added::nameTaken);
        EXPECT_EQ(added(*store, played("Ann", "a" + round, "hash of a")).as, Added::taken) << "the later claim keeps its name";
        EXPECT_EQ(added(*store, played("ann", "b" + round, "hash of b")).as, Added::taken);
        EXPECT_EQ(added(*store, played("ANN", "c" + round, "hash of a")).as, Added::nameTaken) << "the earlier claim holds the look";
        EXPECT_EQ(added(*store, played("ANN", "d" + round, "hash of b")).as, Added::taken);
    }
}

// A board made before replay keys and claims: opened, it keeps its games (with no key), and takes
// new ones with keys.
TEST_P(StoreTest, ABoardOfBeforeKeepsItsGames) {
    const std::string url = freshDatabase(GetParam(), "before");
    if (url.empty() && std::getenv("CI") != nullptr) FAIL() << "CI gave no VAULTRUN_TEST_POSTGRES";
    if (url.empty()) GTEST_SKIP() << "no PostgreSQL server (VAULTRUN_TEST_POSTGRES)";
    const std::string oldSchema =
        "CREATE TABLE games (id " + std::string(GetParam() == "sqlite" ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY") +
        ", day TEXT NOT NULL, name TEXT NOT NULL, gold INTEGER NOT NULL, fights INTEGER NOT NULL,"
        " turns INTEGER NOT NULL, outcome TEXT NOT NULL, lost INTEGER NOT NULL, at TEXT NOT NULL, recording " +
        (GetParam() == "sqlite" ? "BLOB" : "BYTEA") +
        " NOT NULL);"
        "INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording)"
        " VALUES ('2026-03-14', 'Old', 50, 2, 30, 'quit', 0, '2026-03-14T08:00:00Z', 'old recording'),"
        " ('2026-03-14', 'Older', 40, 2, 30, 'quit', 0, '2026-03-14T07:00:00Z', 'older recording');";
    madeBefore(url, oldSchema);
    for (int opening = 0; opening < 2; ++opening) {
        std::string problem;
        auto store = openStore(url, problem);
        ASSERT_NE(store, nullptr) << problem;
        EXPECT_EQ(added(*store, played("New " + std::to_string(opening), "new key " + std::to_string(opening), "hash", 60 + opening)).rank, 1);
        EXPECT_EQ(added(*store, played("Copy", "new key 0")).as, Added::copy);
        EXPECT_EQ(gamesOn(*store, "2026-03-14"), 3u + static_cast<size_t>(opening));
        bool found = false;
        std::string recording;
        ASSERT_TRUE(store->readRecording(1, found, recording));
        EXPECT_EQ(recording, "old recording");
    }
}

// What the host hides leaves every read at once: the day's board and its ranks, a closed day's
// figures and ranks (counted again), a player's page and the recording; shown again, it is back.
// Each act is kept with its reason, and one with nothing to do changes nothing.
TEST_P(StoreTest, WhatTheHostHidesLeavesEveryRead) {
    OPEN_OR_SKIP(store, "hidden");
    const AddedGame rude = added(*store, played("Rude", "r1", "hash of r", 500, "2026-03-10"));
    added(*store, played("Ann", "a1", "", 100, "2026-03-10"));
    added(*store, played("Bob", "b1", "", 50, "2026-03-10"));
    const AddedGame cheat = added(*store, played("Bob", "b2", "", 900, "2026-03-14"));
    added(*store, played("Rude", "r2", "hash of r", 10, "2026-03-14"));
    ASSERT_TRUE(store->keepClosedDays("2026-03-12"));
    const auto boardOf = [&](const std::string& day) {
        std::vector<BoardEntry> board;
        EXPECT_TRUE(store->readBoard(day, 1, 100, board));
        std::vector<std::string> names;
        for (const BoardEntry& entry : board) names.push_back(entry.name + " " + std::to_string(entry.rank));
        return names;
    };
    const auto closedBest = [&] {
        std::vector<DayFigures> days;
        EXPECT_TRUE(store->readKeptDays("2026-03-12", 30, days));
        return days.empty() ? std::string("none") : days[0].best.name + " of " + std::to_string(days[0].games);
    };
    ASSERT_EQ(closedBest(), "Rude of 3");

    bool done = false;
    ASSERT_TRUE(store->act(HostAct::hideName, "Rude", "", "an insult for a name", done));
    EXPECT_TRUE(done);
    EXPECT_EQ(boardOf("2026-03-10"), (std::vector<std::string>{"Ann 1", "Bob 2"}));
    EXPECT_EQ(boardOf("2026-03-14"), (std::vector<std::string>{"Bob 1"}));
    EXPECT_EQ(closedBest(), "Ann of 2") << "the closed day is counted again";
    bool found = true;
    PlayerRecord record;
    ASSERT_TRUE(store->readPlayer("Rude", 30, found, record));
    EXPECT_FALSE(found);
    std::string recording;
    ASSERT_TRUE(store->readRecording(rude.id, found, recording));
    EXPECT_FALSE(found);
    ASSERT_TRUE(store->readPlayer("Bob", 30, found, record));
    EXPECT_EQ(record.recent.back().rank, 2) << "the rank kept for the closed day is counted again";

    ASSERT_TRUE(store->act(HostAct::hideGame, std::to_string(cheat.id), "", "a forged game", done));
    EXPECT_TRUE(done);
    EXPECT_TRUE(boardOf("2026-03-14").empty());
    ASSERT_TRUE(store->act(HostAct::hideGame, std::to_string(cheat.id), "", "again", done));
    EXPECT_FALSE(done) << "hidden already";
    ASSERT_TRUE(store->act(HostAct::hideGame, "99999", "", "none such", done));
    EXPECT_FALSE(done);
    ASSERT_TRUE(store->act(HostAct::hideName, "Nobody", "", "none such", done));
    EXPECT_FALSE(done);

    std::vector<Standing> standing;
    ASSERT_TRUE(store->readStanding(standing));
    std::vector<std::string> listed;
    for (const Standing& one : standing) listed.push_back(one.kind + " " + one.what + ": " + one.reason);
    std::sort(listed.begin(), listed.end());  // both in the same second
    EXPECT_EQ(listed, (std::vector<std::string>{"game " + std::to_string(cheat.id) + ": a forged game",
                                                "name Rude: an insult for a name"}));

    ASSERT_TRUE(store->act(HostAct::showName, "Rude", "", "they apologised", done));
    ASSERT_TRUE(store->act(HostAct::showGame, std::to_string(cheat.id), "", "it was no forgery", done));
    EXPECT_EQ(boardOf("2026-03-10"), (std::vector<std::string>{"Rude 1", "Ann 2", "Bob 3"}));
    EXPECT_EQ(boardOf("2026-03-14"), (std::vector<std::string>{"Bob 1", "Rude 2"}));
    EXPECT_EQ(closedBest(), "Rude of 3");
    ASSERT_TRUE(store->readStanding(standing));
    EXPECT_TRUE(standing.empty());
}

// A name freed is anyone's to claim; one moved is its new key's. A barred key or address is barred
// until unbarred, and the bar is listed with its reason.
TEST_P(StoreTest, TheHostFreesMovesAndBars) {
    OPEN_OR_SKIP(store, "bars");
    added(*store, played("Ann", "a1", "lost key"));
    bool done = false;
    ASSERT_TRUE(store->act(HostAct::moveName, "Ann", "new key", "Ann lost her key", done));
    EXPECT_TRUE(done);
    EXPECT_EQ(added(*store, played("Ann", "a2", "lost key")).as, Added::nameTaken);
    EXPECT_EQ(added(*store, played("ANN", "a2b", "lost key")).as, Added::nameTaken) << "the look moved with the name";
    EXPECT_EQ(added(*store, played("Ann", "a3", "new key")).as, Added::taken);
    EXPECT_EQ(added(*store, played("ANN", "a3b", "new key")).as, Added::taken);
    ASSERT_TRUE(store->act(HostAct::freeName, "Ann", "", "she asked", done));
    EXPECT_TRUE(done);
    EXPECT_EQ(added(*store, played("ann", "a4", "someone else")).as, Added::taken) << "the look freed with the name";
    EXPECT_EQ(added(*store, played("Ann", "a5", "new key")).as, Added::nameTaken) << "the look is someone else's now";
    ASSERT_TRUE(store->act(HostAct::freeName, "Zed", "", "never claimed", done));
    EXPECT_FALSE(done);

    bool isBarred = true;
    ASSERT_TRUE(store->barred("hash of x", "192.0.2.7", isBarred));
    EXPECT_FALSE(isBarred);
    ASSERT_TRUE(store->act(HostAct::barKey, "Xan", "", "spam", done));
    EXPECT_FALSE(done) << "no key holds Xan yet";
    added(*store, played("Xan", "x1", "hash of x"));
    ASSERT_TRUE(store->act(HostAct::barKey, "Xan", "", "spam", done));
    EXPECT_TRUE(done);
    ASSERT_TRUE(store->act(HostAct::barAddress, "2001:db8::/64", "", "a flood", done));
    ASSERT_TRUE(store->barred("hash of x", "192.0.2.7", isBarred));
    EXPECT_TRUE(isBarred);
    ASSERT_TRUE(store->barred("", "2001:db8::/64", isBarred));
    EXPECT_TRUE(isBarred);
    ASSERT_TRUE(store->barred("", "192.0.2.7", isBarred));
    EXPECT_FALSE(isBarred);
    std::vector<Standing> standing;
    ASSERT_TRUE(store->readStanding(standing));
    EXPECT_EQ(standing.size(), 2u);
    ASSERT_TRUE(store->act(HostAct::unbarKey, "hash of x", "", "forgiven", done));
    EXPECT_TRUE(done);
    ASSERT_TRUE(store->barred("hash of x", "192.0.2.7", isBarred));
    EXPECT_FALSE(isBarred);
}

// A live game's pieces kept in order, one an offset (a second at one offset is another server's
// too late); its row told and closed once; the watchers other servers tell, by their age; and the
// games closed before a moment forgotten with their pieces, the open ones kept.
TEST_P(StoreTest, KeepsLiveGamesPieceByPieceAndForgetsThoseClosedLongAgo) {
    OPEN_OR_SKIP(store, "live");
    LiveRecord played;
    played.name = "Ann";
    played.keyHash = "k";
    played.tokenHash = "t";
    played.address = "127.0.0.9";
    played.started = "2026-03-14T12:00:00Z";
    played.lastPiece = 100;
    ASSERT_TRUE(startLive(*store, played, std::string("first\0", 6)));
    bool added = false;
    ASSERT_TRUE(addLivePiece(*store, played.id, 6, "-second", added));
    EXPECT_TRUE(added);
    ASSERT_TRUE(addLivePiece(*store, played.id, 6, "-other", added));
    EXPECT_FALSE(added);
    std::string bytes;
    ASSERT_TRUE(readLivePieces(*store, played.id, 0, bytes));
    EXPECT_EQ(bytes, std::string("first\0-second", 13));
    ASSERT_TRUE(readLivePieces(*store, played.id, 6, bytes));
    EXPECT_EQ(bytes, "-second");

    LiveRecord other = played;
    other.name = "Bo";
    other.address = "127.0.0.8";
    ASSERT_TRUE(startLive(*store, other, "x"));
    LiveCounts counts;
    ASSERT_TRUE(countOpenLive(*store, "127.0.0.9", "k", counts));
    EXPECT_EQ(counts.all, 2);
    EXPECT_EQ(counts.ofAddress, 1);
    EXPECT_EQ(counts.ofKey, 2);

    played.keys = 3;
    played.day = "2026-03-14";
    played.seed = 20260314;
    played.lastPiece = 200;
    ASSERT_TRUE(touchLive(*store, played));
    ASSERT_TRUE(tellLiveWatchers(*store, "b", played.id, 4, 2000));
    std::vector<LiveRecord> open;
    ASSERT_TRUE(readOpenLive(*store, "a", 1999, open));
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].keys, 3);
    EXPECT_EQ(open[0].day, "2026-03-14");
    EXPECT_EQ(open[0].seed, 20260314);
    EXPECT_EQ(open[0].watchers, 4);
    EXPECT_EQ(open[1].watchers, 0);
    ASSERT_TRUE(readOpenLive(*store, "b", 1999, open));
    EXPECT_EQ(open[0].watchers, 0) << "a server's own watchers are its own to count";
    ASSERT_TRUE(readOpenLive(*store, "a", 2001, open));
    EXPECT_EQ(open[0].watchers, 0) << "watchers told too long ago";
    std::vector<int64_t> idle;
    ASSERT_TRUE(readIdleLive(*store, 150, idle));
    EXPECT_EQ(idle, std::vector<int64_t>{other.id});

    played.state = "left";
    played.ending = "{\"state\":\"left\"}";
    played.closed = 1000;
    bool closed = false;
    ASSERT_TRUE(closeLive(*store, played, closed));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(closeLive(*store, played, closed));
    EXPECT_FALSE(closed) << "closed once";
    LiveRecord read;
    bool found = false;
    ASSERT_TRUE(readLive(*store, played.id, found, read));
    ASSERT_TRUE(found);
    EXPECT_EQ(read.state, "left");
    EXPECT_EQ(read.ending, played.ending);
    EXPECT_EQ(read.tokenHash, "t");

    ASSERT_TRUE(forgetLive(*store, 1000));
    ASSERT_TRUE(readLive(*store, played.id, found, read));
    EXPECT_TRUE(found) << "closed at the moment given, kept";
    ASSERT_TRUE(forgetLive(*store, 1001));
    ASSERT_TRUE(readLive(*store, played.id, found, read));
    EXPECT_FALSE(found);
    ASSERT_TRUE(readLivePieces(*store, played.id, 0, bytes));
    EXPECT_EQ(bytes, "");
    ASSERT_TRUE(readLive(*store, other.id, found, read));
    EXPECT_TRUE(found) << "an open game is never forgotten";

    std::string holder;
    ASSERT_TRUE(readNameHolder(*store, "Ann", found, holder));
    EXPECT_FALSE(found);
    StoredGame sent = game("Ann", 5, "quit", 9);
    sent.keyHash = "k";
    AddedGame taken;
    ASSERT_TRUE(store->addGame(sent, taken));
    ASSERT_TRUE(readNameHolder(*store, "Ann", found, holder));
    EXPECT_TRUE(found);
    EXPECT_EQ(holder, "k");
}

INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& database) { return database.param; });

TEST(StoreUrl, RefusesWhatNamesNoDatabase) {
    for (const char* url : {"", "sqlite:", "mysql://x", "postgres", "file:board.sqlite"}) {
        std::string problem;
        EXPECT_EQ(openStore(url, problem), nullptr) << url;
        EXPECT_FALSE(problem.empty()) << url;
    }
}

// A password in the database's URL is in no message: the URL shows it ***, and a message of the
// database's that quotes it has it *** too, on one line.
TEST(StoreUrl, ShowsNoPassword) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"postgresql://board:S3cretPass@127.0.0.1:1/vaultrun", "postgresql://board:***@127.0.0.1:1/vaultrun"},
        {"postgres://board:p@ss:w0rd@db.example/vaultrun", "postgres://board:***@db.example/vaultrun"},
        {"postgresql://board@127.0.0.1/vaultrun?sslmode=require&password=S3cret&x=1",
         "postgresql://board@127.0.0.1/vaultrun?sslmode=require&password=***&x=1"},
        {"postgresql://board@127.0.0.1/vaultrun", "postgresql://board@127.0.0.1/vaultrun"},
        {"postgresql://127.0.0.1/vault:run@x", "postgresql://127.0.0.1/vault:run@x"},
        {"sqlite:/var/lib/vaultrun/board.sqlite", "sqlite:/var/lib/vaultrun/board.sqlite"},
    };
    for (const auto& c : cases) EXPECT_EQ(databaseShown(c.url), c.shown) << c.url;
    EXPECT_EQ(databaseMessage("connection failed: Connection refused\n\tIs the server running?\n", "postgresql://a:b@c/d"),
              "connection failed: Connection refused Is the server running?");
    EXPECT_EQ(databaseMessage("bad URI \"postgresql://board:S3cret@h:x/d\"\n", "postgresql://board:S3cret@h:x/d"),
              "bad URI \"postgresql://board:***@h:x/d\"");
}

}  // namespace
