// The check a level link carries: the recordings' FNV-1a over walls1.dat's bytes and then
// pieces1.dat's, so the page can tell a link whose files were changed from the one that was made.
#include <gtest/gtest.h>

#include <string>

#include "level_maker/level_link.h"

// The hash's published values: of nothing, of "a", of "foobar"; and the files taken as one run of
// bytes, walls first, wherever the boundary falls.
TEST(LevelLink, CheckIsTheFnv1aOfBothFilesInTurn) {
    struct Case { std::string walls, pieces, check; };
    const Case cases[] = {
        {"", "", "811c9dc5"},
        {"a", "", "e40c292c"},
        {"", "a", "e40c292c"},
        {"foobar", "", "bf9cf968"},
        {"foo", "bar", "bf9cf968"},
    };
    for (const Case& c : cases) EXPECT_EQ(levelCheck(c.walls, c.pieces), c.check) << c.walls << "|" << c.pieces;
    EXPECT_NE(levelCheck("1 2", "3"), levelCheck("1 3", "3"));
}

TEST(LevelLink, LinkEndsInItsCheck) {
    const std::string link = levelLink("index.html", "1 2 3\r\n", "1 99 1\r\n");
    EXPECT_EQ(link.substr(0, 17), "index.html#level=");
    EXPECT_EQ(link.substr(link.size() - 9), "." + levelCheck("1 2 3\r\n", "1 99 1\r\n"));
    EXPECT_EQ(std::count(link.begin(), link.end(), '.'), 3);  // index.html's, and the two between the parts
}
