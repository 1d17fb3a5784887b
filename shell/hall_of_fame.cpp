// The hall of fame's order and words, and the index line of one game.
#include "shell/hall_of_fame.h"

#include <algorithm>
#include <cstdio>

#include "shell/console/outside_text.h"
#include "shell/console/plain_text.h"
#include "shell/console/recording.h"

namespace {

// The last " #" in an index line parts its body from its check, so a dungeon name that holds the
// same two characters does no harm.
constexpr std::string_view separator = " #";

// An alive hero ranks before a dead one.
int aliveRank(GameEnd end) { return end == GameEnd::lost ? 1 : 0; }

// The words of the listing's Ended column, apart from outcomeWord's, which the index stores.
// GameEnd::notPlayed would fall to the default too.
std::string_view endWords(GameEnd end) {
    switch (end) {
    case GameEnd::lost: return "lost a fight";
    case GameEnd::brokeOff: return "broke off";
    default: return "quit alive";
    }
}

// How the index writes the outcome: its word, with a hyphen for the space, as the index's fields
// are parted by spaces ("broke-off").
std::string endKey(GameEnd end) {
    std::string key(outcomeWord(end));
    std::replace(key.begin(), key.end(), ' ', '-');
    return key;
}

// Reads a key back by writing each outcome with endKey and comparing, so the two cannot drift
// apart. An unknown key leaves `end` untouched.
bool endOfKey(std::string_view key, GameEnd& end) {
    for (const GameEnd each : {GameEnd::quit, GameEnd::lost, GameEnd::brokeOff}) {
        if (endKey(each) != key) continue;
        end = each;
        return true;
    }
    return false;
}

// "20261225-162830" as "2026-12-25 16:28".
std::string shownTime(const std::string& playedAt) {
    // Fifteen characters are eight digits, a hyphen and six digits; text of another length is
    // shown as it is, which also keeps the substr calls in range. The seconds are dropped.
    if (playedAt.size() != 15) return playedAt;
    return playedAt.substr(0, 4) + "-" + playedAt.substr(4, 2) + "-" + playedAt.substr(6, 2) + " " + playedAt.substr(9, 2) +
           ":" + playedAt.substr(11, 2);
}

std::string minutesOf(uint64_t milliseconds) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f", static_cast<double>(milliseconds) / 60000.0);
    return shown;
}

std::string padded(std::string text, size_t width, bool right) {
    // Text too long for its column is kept whole and pushes the rest of the line right. "daily
    // 2026-12-25" has 16 characters, so a width of 17 leaves one blank after it.
    if (text.size() >= width) return text;
    const std::string blanks(width - text.size(), ' ');
    return right ? blanks + text : text + blanks;
}

std::string rankedLine(size_t rank, const KeptGame& game) {
    return padded(std::to_string(rank), 4, true) + padded(std::to_string(game.gold), 6, true) +
           padded(std::to_string(game.fightsWon), 7, true) + padded(std::to_string(game.turns), 6, true) +
           padded(minutesOf(game.playedMs), 8, true) + "  " + padded(std::string(endWords(game.end)), 14, false) +
           padded(game.dungeon, 17, false) + shownTime(game.playedAt) + "  " + game.path;
}

std::string unfinishedLine(const KeptGame& game, bool playing) {
    return padded(playing ? "being played now" : "cut off", 49, true) + "  " + padded("", 14, false) +
           padded(game.dungeon, 17, false) + shownTime(game.playedAt) + "  " + game.path;
}

std::string ordinal(size_t n) {
    // 11, 12 and 13 take "th" whatever their last digit, in every hundred: 21 gives "21st", but
    // 112 gives "112th".
    const size_t lastTwo = n % 100;
    const char* suffix = lastTwo >= 11 && lastTwo <= 13 ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

std::string counted(int64_t count, const std::string& one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// Splits at single spaces into at most `most` words, the last keeping whatever spaces remain: "a b
// c d" with 3 gives "a", "b" and "c d". The words are views and live no longer than the text.
std::vector<std::string_view> wordsOf(std::string_view text, size_t most) {
    std::vector<std::string_view> words;
    while (words.size() + 1 < most) {
        const size_t space = text.find(' ');
        if (space == std::string_view::npos) break;
        words.push_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    words.push_back(text);
    return words;
}

}  // namespace

// The index stores these words through endKey, so changing one makes older index lines with that
// outcome unreadable, and their games need a replay again.
std::string_view outcomeWord(GameEnd end) {
    switch (end) {
    case GameEnd::lost: return "lost";
    case GameEnd::brokeOff: return "broke off";
    default: return "quit";
    }
}

std::string seedDungeonName(uint32_t seed) { return "seed " + std::to_string(seed); }

std::string dailyDungeonName(const Day& day) { return "daily " + dayText(day); }

// The path settles the last tie, so games with different paths never rank equal and the sort's
// result does not depend on the order they came in.
bool rankedBefore(const KeptGame& a, const KeptGame& b) {
    if (a.gold != b.gold) return a.gold > b.gold;
    if (aliveRank(a.end) != aliveRank(b.end)) return aliveRank(a.end) < aliveRank(b.end);
    if (a.turns != b.turns) return a.turns < b.turns;
    // Times written year first at a fixed width compare as text in order of time.
    if (a.playedAt != b.playedAt) return a.playedAt < b.playedAt;
    return a.path < b.path;
}

void rankGames(std::vector<KeptGame>& games) { std::sort(games.begin(), games.end(), rankedBefore); }

bool playedIn(const KeptGame& game, std::string_view dungeon) {
    // The character after the prefix must be a space, so "seed" takes "seed 42" but not
    // "seedling".
    return game.dungeon == dungeon || (game.dungeon.starts_with(dungeon) && game.dungeon[dungeon.size()] == ' ');
}

// The rank is the place in `ranked`, so the caller sorts, and leaves out other dungeons,
// beforehand. `stillPlaying` must hold one entry for each unfinished game, in the same order.
std::vector<std::string> scoreLines(const std::vector<KeptGame>& ranked, const std::vector<KeptGame>& unfinished,
                                    const std::vector<bool>& stillPlaying) {
    std::vector<std::string> lines;
    if (!ranked.empty()) {
        lines.push_back("Rank  Gold Fights Turns Minutes  Ended         Dungeon          Played            Recording");
        for (size_t n = 0; n < ranked.size(); ++n) lines.push_back(rankedLine(n + 1, ranked[n]));
    }
    if (unfinished.empty()) return lines;
    if (!lines.empty()) lines.push_back("");
    lines.push_back("Not ranked, as they did not end:");
    for (size_t n = 0; n < unfinished.size(); ++n) lines.push_back(unfinishedLine(unfinished[n], stillPlaying[n]));
    return lines;
}

std::string keptLine(const KeptGame& game, const std::vector<KeptGame>& games) {
    size_t count = 0;
    size_t rank = 1;
    for (const KeptGame& other : games) {
        if (other.dungeon != game.dungeon) continue;
        ++count;
        // The rank is one more than the number of better games, so `games` may come in any order,
        // and the game itself, never before itself, adds nothing. With 200, 146 and 90 gold, the
        // game of 146 is "2nd of your 3 games there".
        if (rankedBefore(other, game)) ++rank;
    }
    const std::string how = game.end == GameEnd::lost || game.end == GameEnd::brokeOff ? std::string(endWords(game.end)) + ", " : "";
    const std::string stands = count <= 1 ? "your first game there"
                               : rank == 1 ? "your best of " + std::to_string(count) + " games there"
                                           : ordinal(rank) + " of your " + std::to_string(count) + " games there";
    return "Kept: " + how + std::to_string(game.gold) + " gold, " + counted(game.fightsWon, "fight") + " won in " +
           game.dungeon + ": " + stands + ".";
}

std::string indexLine(const std::string& name, const std::string& recordingCheck, const KeptGame& game) {
    // The dungeon comes last because its name may hold spaces, as "seed 42" does; a space in an
    // earlier field would shift the ones after it. The path and start time are not stored.
    const std::string body = name + " " + recordingCheck + " " + endKey(game.end) + " " + std::to_string(game.gold) +
                             " " + std::to_string(game.fightsWon) + " " + std::to_string(game.turns) + " " +
                             std::to_string(game.playedMs) + " " + game.dungeon;
    return body + std::string(separator) + hexOf(recordingCheckOf(body));
}

std::optional<KeptGame> gameOfIndexLine(std::string_view line, std::string& name, std::string& recordingCheck) {
    const size_t mark = line.rfind(separator);
    if (mark == std::string_view::npos || line.substr(mark + separator.size()) != hexOf(recordingCheckOf(line.substr(0, mark))))
        return std::nullopt;
    // Eight is the number of fields indexLine writes; a new field must be added in both places.
    const auto words = wordsOf(line.substr(0, mark), 8);
    KeptGame game;
    if (words.size() != 8 || !endOfKey(words[2], game.end) || !wholeNumberOf(words[3], game.gold) ||
        !wholeNumberOf(words[4], game.fightsWon) || !wholeNumberOf(words[5], game.turns) || !wholeNumberOf(words[6], game.playedMs))
        return std::nullopt;
    // The caller's strings are set only once every field has been accepted, so a refused line
    // leaves them as they were.
    name = words[0];
    recordingCheck = words[1];
    game.dungeon = words[7];
    return game;
}
