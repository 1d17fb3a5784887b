// The daily boards' keys in the data folder: the file a board's address names, made once with a
// fresh key only the player may read, the same key again for the same board, another for another.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "shell/console/board_keys.h"
#include "shell/console/game_folder.h"
#include "shell/kept_games.h"
#include "support/game_fixture.h"

namespace {

TEST(BoardKeys, AFileNamedByTheBoardsOriginAlone) {
    const struct {
        const char* url;
        const char* name;  // empty: refused
    } cases[] = {
        {"http://board.example", "http_nboard.example_80.header"},
        {"HTTP://Board.EXAMPLE:80/api/games?name=Ann#x", "http_nboard.example_80.header"},
        {"https://board.example", "https_nboard.example_443.header"},
        {"https://board.example:443/", "https_nboard.example_443.header"},
        {"https://board.example:0443", "https_nboard.example_443.header"},
        {"https://board.example:", "https_nboard.example_443.header"},
        {"http://board.example:8080", "http_nboard.example_8080.header"},
        {"http://127.0.0.1:5000/x", "http_n127.0.0.1_5000.header"},
        {"http://[::1]:5000", "http_6--1_5000.header"},
        {"http://[FE80::1]", "http_6fe80--1_80.header"},
        {"ftp://board.example", ""},
        {"board.example", ""},
        {"http://", ""},
        {"http:///x", ""},
        {"http://user@board.example", ""},
        {"http://a:b@board.example", ""},
        {"http://board.example:65536", ""},
        {"http://board.example:0", ""},
        {"http://board.example:8o", ""},
        {"http://board.example:80:80", ""},
        {"http://../", "http_n.._80.header"},  // a name, with no separator: no way out of the folder
        {"http://a/b\\..\\..\\c", "http_na_80.header"},
        {"http://a\\..\\b", ""},
        {"http://board%2eexample", ""},
        {"http://board_example", ""},
        {"http://[::1", ""},
        {"http://[]", ""},
        {"http://[::1]x", ""},
        {"http://[:/x]", ""},
        {"http://[::g]", ""},
    };
    for (const auto& c : cases) {
        std::string name;  // left empty when refused
        EXPECT_EQ(boardKeyFileName(c.url, name), c.name[0] != '\0') << c.url;
        EXPECT_EQ(name, c.name) << c.url;
    }
    std::string name;
    EXPECT_TRUE(boardKeyFileName("http://" + std::string(200, 'a'), name));
    EXPECT_FALSE(boardKeyFileName("http://" + std::string(201, 'a'), name));
}

std::string keyIn(const std::string& path) {
    const std::string text = readWhole(path);
    const std::string start = "Authorization: Bearer ";
    EXPECT_EQ(text.substr(0, start.size()), start) << path;
    EXPECT_EQ(text.size(), start.size() + 65) << text;
    EXPECT_EQ(text.back(), '\n');
    return text.substr(start.size(), 64);
}

TEST(BoardKeys, MadeOnceABoardAndOnlyThePlayersToRead) {
    const std::string data = scratchFolder("board-keys");
    setEnvironment("VAULTRUN_DATA", data.c_str());
    std::string path, problem;
    ASSERT_TRUE(boardHeaderFile("http://board.example:8080/", path, problem)) << problem;
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::path(data) / "board-keys" / "http_nboard.example_8080.header");
    const std::string key = keyIn(path);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
#ifndef _WIN32
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fs::path(data) / "board-keys").permissions() & fs::perms::all, fs::perms::owner_all);
#endif

    std::string again;
    ASSERT_TRUE(boardHeaderFile("HTTP://BOARD.example:8080/api/games", again, problem)) << problem;
    EXPECT_EQ(again, path);
    EXPECT_EQ(keyIn(again), key);
    std::string other;
    ASSERT_TRUE(boardHeaderFile("http://board.example:8081", other, problem)) << problem;
    EXPECT_NE(other, path);
    EXPECT_NE(keyIn(other), key);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(data) / "board-keys"), {}), 2)
        << "no draft left";

    // The folder is no game, nor anything the kept games' list passes over.
    KeptGames kept;
    ASSERT_TRUE(gatherKeptGames(data, kept, problem)) << problem;
    EXPECT_TRUE(kept.passedOver.empty());

    writeFile(other, "Authorization: Bearer damaged\n");
    EXPECT_FALSE(boardHeaderFile("http://board.example:8081", other, problem));
    EXPECT_NE(problem.find("holds no key"), std::string::npos) << problem;
    EXPECT_EQ(readWhole(other), "Authorization: Bearer damaged\n") << "a damaged key is left as it is";

    EXPECT_FALSE(boardHeaderFile("gopher://board.example", path, problem));
    setEnvironment("VAULTRUN_DATA", "");
#ifndef _WIN32  // where a variable set empty is one not set at all, and the host's own folder is used
    EXPECT_FALSE(boardHeaderFile("http://board.example:8080", path, problem));
#endif
}

// A key travels: printed where it was made, brought to another data folder (in capitals too) for
// the same board, it is the key there; one brought where another key is kept, or no key at all,
// is refused and the kept one left as it is.
TEST(BoardKeys, ABroughtKeyIsKeptUnlessAnotherIsThere) {
    setEnvironment("VAULTRUN_DATA", scratchFolder("made-here").c_str());
    std::string key, problem;
    ASSERT_TRUE(boardKey("https://board.example/", key, problem)) << problem;
    EXPECT_EQ(key.size(), 64u);
    const std::string elsewhere = scratchFolder("brought-there");
    setEnvironment("VAULTRUN_DATA", elsewhere.c_str());
    std::string upper;
    for (const char c : key) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(bringBoardKey("https://BOARD.example:443", upper, problem)) << problem;
    std::string path, kept;
    ASSERT_TRUE(boardHeaderFile("https://board.example", path, problem)) << problem;
    EXPECT_EQ(keyIn(path), key);
    EXPECT_TRUE(bringBoardKey("https://board.example", key, problem)) << "the same key again: " << problem;

    ASSERT_TRUE(boardKey("https://other.example", kept, problem)) << problem;
    EXPECT_FALSE(bringBoardKey("https://other.example", key, problem));
    EXPECT_NE(problem.find("holds another key"), std::string::npos) << problem;
    for (const std::string& bad : {std::string("not a key"), key.substr(0, 31), key + "g", std::string()}) {
        EXPECT_FALSE(bringBoardKey("https://third.example", bad, problem)) << bad;
        EXPECT_NE(problem.find("hexadecimal digits"), std::string::npos) << problem;
    }
    ASSERT_TRUE(boardKey("https://other.example", key, problem)) << problem;
    EXPECT_EQ(key, kept) << "the kept key was replaced";
    setEnvironment("VAULTRUN_DATA", nullptr);
}

}  // namespace
