// What the board says of live games, read: events cut anywhere, base64, the JSON of the lobby and
// of a game's end.
#include <gtest/gtest.h>

#include "shell/live_text.h"

namespace {

// The events of a stream however it is cut on the way: comments skipped, data lines joined.
TEST(LiveText, EventsAreReadWholeHoweverTheStreamIsCut) {
    const std::string stream = ": hello\n\nid: 74\ndata: dmF1bHQ=\n\n:\n\nid: 98\ndata: a\ndata: b\n\nevent: end\ndata: {\"state\":\"ended\"}\n\n";
    // A cut of 0 or of the whole length hands the reader one empty piece, which must add no event.
    // Any other cut may split a field name or the blank line that ends an event, so the one reader
    // has to carry the unfinished part from the first call to the second.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        EventReader reader;
        std::vector<LiveEvent> events = eventsIn(reader, stream.substr(0, cut));
        for (LiveEvent& event : eventsIn(reader, stream.substr(cut))) events.push_back(event);
        // An assertion, since the indexed checks below would read past the end of a shorter list.
        ASSERT_EQ(events.size(), 3u) << cut;
        EXPECT_EQ(events[0].id, "74");
        EXPECT_EQ(events[0].data, "dmF1bHQ=");
        EXPECT_EQ(events[1].data, "a\nb");
        EXPECT_EQ(events[2].name, "end");
        EXPECT_EQ(events[2].data, "{\"state\":\"ended\"}");
    }
}

TEST(LiveText, Base64GivesTheBytesOrRefuses) {
    const struct {
        const char* text;
        bool good;
        // A string and not a C string: the fourth case's bytes begin with a zero, so its length of
        // 5 is given.
        std::string bytes;
    } cases[] = {
        {"", true, ""},
        {"dmF1bHQ=", true, "vault"},
        {"dmF1bHQgcnVu", true, "vault run"},
        {"AA0KAP8=", true, std::string("\0\r\n\0\xff", 5)},
        {"dmF1*HQ=", false, ""},
    };
    for (const auto& c : cases) {
        std::string bytes;
        EXPECT_EQ(base64Bytes(c.text, bytes), c.good) << c.text;
        // What a refused text leaves in bytes is not checked.
        if (c.good) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

TEST(LiveText, JsonFieldsAtTheTopLevelOnly) {
    const std::string end =
        R"({"state":"taken", "game": {"id":7,"day":"2027-01-04","rank":3, "name":"in \"quotes\""}, "note":"caf\u00e9 \ud83d\ude00", "rank":null})";
    EXPECT_EQ(jsonField(end, "state"), "taken");
    // The inner rank of 3 comes first in the text, so taking the first match would fail here. A
    // JSON null comes back as the word null, while an absent field gives an empty string.
    EXPECT_EQ(jsonField(end, "rank"), "null");
    EXPECT_EQ(jsonField(end, "note"), "café 😀");
    // An object comes back as its own JSON text, escapes kept, so it can be searched in turn.
    const std::string game = jsonField(end, "game");
    EXPECT_EQ(jsonField(game, "rank"), "3");
    EXPECT_EQ(jsonField(game, "name"), "in \"quotes\"");
    EXPECT_EQ(jsonField(end, "day"), "");
    EXPECT_EQ(jsonField("no json", "state"), "");
    EXPECT_EQ(jsonField(R"({"offset":3551,"end":{"state":"left","error":"no piece"}})", "offset"), "3551");
}

TEST(LiveText, TheLobbysGames) {
    const auto games = lobbyGames(
        R"([{"id":1,"name":"Ann","day":"2027-01-04","keys":12,"watchers":2,"idle_seconds":3,"started":"2027-01-04T21:38:40Z"},
            {"id":2,"name":"Bo, [x]","seed":42,"keys":0,"watchers":0,"idle_seconds":0,"started":"s"},
            {"id":3,"name":"Cy","seed":null,"keys":0,"watchers":0,"idle_seconds":61,"started":"s"}])");
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].dungeon, "day 2027-01-04");
    EXPECT_EQ(games[0].day, "2027-01-04");
    EXPECT_EQ(games[0].keys, "12");
    EXPECT_EQ(games[0].watchers, "2");
    // The comma and brackets inside the quoted name must not split the list.
    EXPECT_EQ(games[1].name, "Bo, [x]");
    EXPECT_EQ(games[1].dungeon, "seed 42");
    // A null seed counts as no seed.
    EXPECT_EQ(games[2].dungeon, "another dungeon");
    EXPECT_EQ(games[2].idleSeconds, 61);
    EXPECT_TRUE(lobbyGames("[]").empty());
    EXPECT_TRUE(lobbyGames(R"({"error":"no"})").empty());
}

}  // namespace
