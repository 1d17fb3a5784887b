// The board's databases: the hall of fame's order and the ranks a game is given, a day's page,
// names and recordings kept byte for byte. Each test runs on SQLite, and on PostgreSQL when
// VAULTRUN_TEST_POSTGRES names a server (CI starts one; without it those cases are skipped).
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/store.h"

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
    return StoredGame{day, name, gold, 1, turns, outcome, "2026-03-14T12:00:00Z", "recording of " + name};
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
        int64_t id = 0, rank = 0;
        ASSERT_TRUE(store->addGame(s.game, id, rank)) << s.game.name;
        EXPECT_EQ(rank, s.rankWhenSent) << s.game.name;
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
        int64_t id = 0, rank = 0;
        ASSERT_TRUE(store->addGame(sent, id, rank)) << name;
        bool found = false;
        std::string read;
        ASSERT_TRUE(store->readRecording(id, found, read));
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

INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& database) { return database.param; });

TEST(StoreUrl, RefusesWhatNamesNoDatabase) {
    for (const char* url : {"", "sqlite:", "mysql://x", "postgres", "file:board.sqlite"}) {
        std::string problem;
        EXPECT_EQ(openStore(url, problem), nullptr) << url;
        EXPECT_FALSE(problem.empty()) << url;
    }
}

}  // namespace
