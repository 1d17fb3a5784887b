// What the board says of live games, read: the events a watcher is sent, the lobby's list and the
// few fields the game shows. Pure, so that its tests need no board.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A stream of Server-Sent Events read as it comes: each event's id (the offset after its bytes),
// its name ("" for bytes, "end" at the game's end) and its data.
struct LiveEvent {
    std::string id;
    std::string name;
    std::string data;
};
struct EventReader {
    std::string unread;  // what came after the last whole event
};
std::vector<LiveEvent> eventsIn(EventReader& reader, std::string_view bytes);
// The bytes of an event's data, which the board sends in base64; false when it is not.
bool base64Bytes(std::string_view text, std::string& bytes);

// The value of a field of a JSON object, as written: a text without its quotes and with its
// escapes read, a number or an object as it stands; empty when it is not there. Only the top
// level of the object is looked at.
std::string jsonField(std::string_view json, std::string_view name);
// The objects of a JSON list, each as written.
std::vector<std::string> jsonObjects(std::string_view json);

// A live game of the lobby.
struct LobbyGame {
    std::string id;
    std::string name;
    std::string dungeon;  // "day 2027-01-04", "seed 42" or "another dungeon"
    std::string day;      // the day of a daily game, else empty
    std::string keys;
    std::string watchers;
    int64_t idleSeconds = 0;
};
std::vector<LobbyGame> lobbyGames(std::string_view json);
