// Reading what the board says of live games: Server-Sent Events, base64 and the little of JSON
// that the lobby and a game's end hold.
#include "shell/live_text.h"

#include <cstdlib>

// Bytes may arrive cut anywhere, even between the two newlines that close an event, so they join
// what the reader still holds before the search. Whole events are taken off the front and an
// unfinished tail waits in `unread` for the next call. One stream therefore needs one reader, fed
// in order.
std::vector<LiveEvent> eventsIn(EventReader& reader, std::string_view bytes) {
    reader.unread += bytes;
    std::vector<LiveEvent> events;
    for (size_t end = reader.unread.find("\n\n"); end != std::string::npos; end = reader.unread.find("\n\n")) {
        LiveEvent event;
        bool hasData = false;
        // The block keeps the first of the two newlines, so every line in it has an end and
        // `lineEnd` is always found.
        const std::string_view block = std::string_view(reader.unread).substr(0, end + 1);
        for (size_t at = 0; at < block.size();) {
            const size_t lineEnd = block.find('\n', at);
            const std::string_view line = block.substr(at, lineEnd - at);
            at = lineEnd + 1;
            const size_t colon = line.find(':');
            if (colon == 0) continue;  // a comment: the board saying it is still there
            const std::string_view field = line.substr(0, colon);
            std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
            // Just one space after the colon belongs to the format; further ones are part of the
            // value.
            if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
            if (field == "id") event.id = value;
            if (field == "event") event.name = value;
            // Several data lines make one text joined by newlines. `hasData` rather than an empty
            // `data` marks the first, so an empty data line still counts.
            if (field == "data") event.data += (hasData ? "\n" : "") + std::string(value), hasData = true;
        }
        // `block` looks into `unread`, so the erase comes only once the event holds its own
        // copies.
        reader.unread.erase(0, end + 2);
        // A block without data, such as a lone comment, gives no event.
        if (hasData) events.push_back(std::move(event));
    }
    return events;
}

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

void skipSpace(std::string_view json, size_t& at) {
    while (at < json.size() && (json[at] == ' ' || json[at] == '\n' || json[at] == '\r' || json[at] == '\t')) ++at;
}

// A UTF-8 character of a \u escape; one of a surrogate pair is taken with its mate.
void putCodePoint(std::string& text, uint32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        // For example 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        text += static_cast<char>(0xC0 | (c >> 6)), text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12)), text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18)), text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

uint32_t hexAt(std::string_view json, size_t at) {
    // With fewer than four characters left, the Unicode replacement character stands in.
    if (at + 4 > json.size()) return 0xFFFD;
    return static_cast<uint32_t>(std::strtoul(std::string(json.substr(at, 4)).c_str(), nullptr, 16));
}

// A JSON text from its opening quote; `at` ends after its closing one.
std::string readText(std::string_view json, size_t& at) {
    std::string text;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
        if (json[at] != '\\' || at + 1 >= json.size()) {
            text += json[at];
            continue;
        }
        const char escaped = json[++at];
        if (escaped == 'u') {
            uint32_t c = hexAt(json, at + 1);
            // `at` now rests on the last hex digit, and the loop's own step moves past it.
            at += 4;
            if (c >= 0xD800 && c < 0xDC00 && json.substr(at + 1, 2) == "\\u") {
                // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (hexAt(json, at + 3) - 0xDC00);
                at += 6;
            }
            putCodePoint(text, c);
        } else {
            // Any other escaped character, such as a quote, a slash or a backslash, stands for
            // itself.
            text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped == 'b' ? '\b'
                    : escaped == 'f' ? '\f' : escaped;
        }
    }
    // When the text is never closed this leaves `at` beyond the end, which is why callers test `at
    // >= json.size()` before they look.
    ++at;
    return text;
}

// Any value from where it begins, as written; `at` ends after it.
std::string_view skipValue(std::string_view json, size_t& at) {
    const size_t start = at;
    if (at < json.size() && json[at] == '"') {
        readText(json, at);
        return json.substr(start, at - start);
    }
    int depth = 0;
    for (; at < json.size(); ++at) {
        const char c = json[at];
        // Texts are skipped whole, so that brackets and commas inside quotes don't count.
        if (c == '"') {
            readText(json, at);
            // `readText` ends after the closing quote; one step back lets the loop's step land
            // there again.
            --at;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // A closing bracket at depth 0 belongs to the enclosing object: in {"rank":5} the
            // value is 5 and `at` stays on the brace.
            if (depth == 0) break;
            if (--depth == 0) {
                ++at;
                break;
            }
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\n')) {
            break;
        }
    }
    return json.substr(start, at - start);
}

}  // namespace

bool base64Bytes(std::string_view text, std::string& bytes) {
    bytes.clear();
    uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=') break;
        const int value = base64Value(c);
        if (value < 0) return false;
        // Old bits run off the top harmlessly, as at most 12 are ever wanted. "TW" is 19 and 22:
        // 19 * 64 + 22 = 1238, and 1238 >> 4 = 77, the byte 'M'; four bits stay held for the next
        // character.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    // Bits left over that make no whole byte are dropped.
    return true;
}

// Walks the pairs in order and returns the first match; anything out of form ends the walk with an
// empty result. An object comes back as written, so calls can be nested to reach a field inside
// it.
std::string jsonField(std::string_view json, std::string_view name) {
    size_t at = json.find('{');
    if (at == std::string_view::npos) return "";
    for (++at;;) {
        skipSpace(json, at);
        if (at >= json.size() || json[at] != '"') return "";
        const std::string key = readText(json, at);
        skipSpace(json, at);
        if (at >= json.size() || json[at] != ':') return "";
        ++at;
        skipSpace(json, at);
        const bool isText = at < json.size() && json[at] == '"';
        // `skipValue` moves `at` on, so the start is kept for reading a matching text again with
        // its escapes turned into characters.
        size_t valueAt = at;
        const std::string_view value = skipValue(json, at);
        if (key == name) return isText ? readText(json, valueAt) : std::string(value);
        skipSpace(json, at);
        if (at >= json.size() || json[at] != ',') return "";
        ++at;
    }
}

std::vector<std::string> jsonObjects(std::string_view json) {
    std::vector<std::string> objects;
    // Whatever stands before the first bracket is passed over, so a list held in an object's field
    // is found too.
    size_t at = json.find('[');
    if (at == std::string_view::npos) return objects;
    for (++at;;) {
        skipSpace(json, at);
        // The first element that is no object ends the list; those gathered before it are still
        // returned.
        if (at >= json.size() || json[at] != '{') return objects;
        objects.emplace_back(skipValue(json, at));
        skipSpace(json, at);
        if (at >= json.size() || json[at] != ',') return objects;
        ++at;
    }
}

std::vector<LobbyGame> lobbyGames(std::string_view json) {
    std::vector<LobbyGame> games;
    for (const std::string& object : jsonObjects(json)) {
        LobbyGame game;
        game.id = jsonField(object, "id");
        game.name = jsonField(object, "name");
        game.day = jsonField(object, "day");
        const std::string seed = jsonField(object, "seed");
        // The day wins over the seed. A JSON null comes back from `jsonField` as the word "null",
        // hence that test.
        game.dungeon = !game.day.empty() ? "day " + game.day : !seed.empty() && seed != "null" ? "seed " + seed : "another dungeon";
        game.keys = jsonField(object, "keys");
        game.watchers = jsonField(object, "watchers");
        // A missing field is empty text, which gives 0.
        game.idleSeconds = std::atoll(jsonField(object, "idle_seconds").c_str());
        // A game without an id is dropped: the lobby hands back the id of the game picked, and an
        // empty one there means the watcher left.
        if (!game.id.empty()) games.push_back(std::move(game));
    }
    return games;
}
