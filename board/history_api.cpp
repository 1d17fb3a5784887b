// The days, players, feed and export of the board. A day is closed once the board takes no more
// games of it: the board takes today's and yesterday's, so every day before yesterday is. The
// figures of the days before the day before yesterday are kept in the database once (they no
// longer change, and counting them afresh at every look would not stay quick on a board of a
// year); the three newest days are counted as they stand.
#include "board/history_api.h"

#include <algorithm>

#include "board/json.h"
#include "board/names.h"
#include "board/utf8.h"

namespace {

// A request may ask for the days before the last one it was given, so this bounds one answer and
// not how far back a client can read.
constexpr int daysPage = 30;
constexpr int recentGames = 30;
constexpr int feedEntries = 30;
constexpr int feedTop = 10;
constexpr int64_t exportPage = 1000;

// The fields not listed keep their defaults, so no refusal made here, not even the 503 of
// databaseAway, carries a time to send again.
Answer refusal(int status, std::string_view error) { return Answer{status, "application/json", jsonError(error)}; }

Answer databaseAway() { return refusal(503, "the board's database does not answer"); }

// The instant a day ends, as Atom writes time.
std::string endOf(const Day& day) { return dayText(dayAfter(day)) + "T00:00:00Z"; }

// The days before this one have their figures kept; the day before yesterday, closed since
// midnight, is counted as it stands one day more, for a game of it still being judged then.
std::string keptBefore(const Day& now) { return dayText(dayBefore(dayBefore(now))); }

// The days that have games, newest first, before the day given (none: all), at most count; only
// the closed ones when asked.
bool daysBefore(Store& store, const Day& now, const std::string& before, bool closedOnly, int count, std::vector<DayFigures>& days) {
    // With now at 2024-03-10, the days counted afresh are 03-10, 03-09 and 03-08, and kept is
    // 03-08, the bound below which figures come from the database. The two ranges meet there, so
    // no day is listed twice or falls between them; changing one means changing the other.
    const Day yesterday = dayBefore(now);
    const Day lastClosed = dayBefore(yesterday);
    const std::string kept = keptBefore(now);
    // This has to come before the kept days are read: after a midnight one more day has passed
    // below the bound, and it would be missing from the list until its figures were stored.
    if (!store.keepClosedDays(kept)) return false;
    days.clear();
    std::vector<Day> live = {lastClosed};
    if (!closedOnly) live = {now, yesterday, lastClosed};
    for (const Day& day : live) {
        const std::string text = dayText(day);
        bool found = false;
        DayFigures figures;
        // Days are compared as text, which orders them by date because they are written
        // YYYY-MM-DD. The bound itself is left out, so a client that passes the last day it
        // received goes on without a repeat.
        if (!before.empty() && text >= before) continue;
        if (!store.readDay(text, found, figures)) return false;
        if (found) days.push_back(std::move(figures));
    }
    std::vector<DayFigures> older;
    // The earlier bound wins: before 03-09 with kept at 03-08 reads from 03-08 down, while before
    // 01-05 reads from 01-05 down. The live days already found use up part of count, so 3 of them
    // leave 27 of 30. They are not trimmed themselves, so count must be at least the number of
    // live days.
    if (!store.readKeptDays(before.empty() ? kept : std::min(before, kept), count - static_cast<int>(days.size()), older)) return false;
    days.insert(days.end(), older.begin(), older.end());
    return true;
}

std::string number(int64_t value) { return std::to_string(value); }

std::string dayJson(const DayFigures& figures) {
    const BoardEntry& best = figures.best;
    return "{\"day\":" + jsonText(figures.day) + ",\"games\":" + number(figures.games) + ",\"players\":" + number(figures.players) +
           ",\"best\":{\"id\":" + number(best.id) + ",\"name\":" + jsonText(best.name) + ",\"gold\":" + number(best.gold) +
           ",\"fights\":" + number(best.fights) + ",\"turns\":" + number(best.turns) + ",\"outcome\":" + jsonText(best.outcome) + "}}";
}

// No comma is written between the rank and liveMark, so whatever liveMark adds has to begin with
// its own.
std::string playedJson(const PlayedGame& game) {
    return "{\"id\":" + number(game.id) + ",\"day\":" + jsonText(game.day) + ",\"gold\":" + number(game.gold) +
           ",\"fights\":" + number(game.fights) + ",\"turns\":" + number(game.turns) + ",\"outcome\":" + jsonText(game.outcome) +
           ",\"rank\":" + number(game.rank) + liveMark(game.live) + "}";
}

// The days played are sent only as their number; the list itself serves streaksOf. The name is the
// one asked for, written again inside best so that best has the same fields as a day's best entry.
std::string playerJson(std::string_view name, const PlayerRecord& record, const Streaks& streaks) {
    const PlayedGame& best = record.best;
    std::string json = "{\"name\":" + jsonText(name) + ",\"games\":" + number(record.games) +
                       ",\"days\":" + number(static_cast<int64_t>(record.days.size())) + ",\"streak\":" + number(streaks.current) +
                       ",\"longest_streak\":" + number(streaks.longest) + ",\"best\":{\"id\":" + number(best.id) +
                       ",\"name\":" + jsonText(name) + ",\"gold\":" + number(best.gold) + ",\"fights\":" + number(best.fights) +
                       ",\"turns\":" + number(best.turns) + ",\"outcome\":" + jsonText(best.outcome) +
                       ",\"day\":" + jsonText(best.day) + ",\"rank\":" + number(best.rank) + liveMark(best.live) + "},\"recent\":[";
    for (size_t n = 0; n < record.recent.size(); ++n) json += (n > 0 ? "," : "") + playedJson(record.recent[n]);
    return json + "]}";
}

// Text for XML content or an attribute: the five characters of markup escaped, and any character
// XML may not hold (a name may carry U+FFFE) or bytes that are no UTF-8 written as U+FFFD.
std::string xmlText(std::string_view text) {
    std::string written;
    // The step is the length utf8CharacterAt sets, so the loop ends only if that is at least 1 for
    // broken bytes too.
    for (size_t at = 0, length = 0; at < text.size(); at += length) {
        const char32_t c = utf8CharacterAt(text, at, length);
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
                             (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed) written += "\xEF\xBF\xBD";
        else if (c == '&') written += "&amp;";
        else if (c == '<') written += "&lt;";
        else if (c == '>') written += "&gt;";
        else if (c == '"') written += "&quot;";
        else if (c == '\'') written += "&apos;";
        else written += text.substr(at, length);
    }
    return written;
}

// As the page writes an entry of the board.
std::string entryLine(const BoardEntry& entry) {
    // The line is left unescaped because feedEntry escapes the whole content at once; doing it
    // here as well would turn an & in a name into &amp;amp;.
    const std::string fights = entry.fights == 1 ? "1 fight won" : number(entry.fights) + " fights won";
    return number(entry.rank) + ". " + entry.name + ": " + number(entry.gold) + " gold, " + fights + ", " + number(entry.turns) +
           " turns, " + entry.outcome;
}

std::string counted(int64_t count, std::string_view one, std::string_view many) {
    return number(count) + " " + std::string(count == 1 ? one : many);
}

// The id is made of the board's name and the day alone, so it stays the same at every fetch, and a
// feed reader knows an entry it has already shown. The entry of 2024-03-08 is stamped
// 2024-03-09T00:00:00Z. boardName comes in raw and is escaped here.
std::string feedEntry(std::string_view boardName, const DayFigures& figures, const std::vector<BoardEntry>& top) {
    Day day;
    dayOfText(figures.day, day);
    std::string content;
    for (const BoardEntry& entry : top) content += entryLine(entry) + "\n";
    return "<entry>\n<id>tag:" + xmlText(boardName) + "," + figures.day + ":board</id>\n<title>The board of " + figures.day + ": " +
           counted(figures.games, "game", "games") + " by " + counted(figures.players, "player", "players") +
           "</title>\n<updated>" + endOf(day) + "</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"../index.html#board=" +
           figures.day + "\"/>\n<content type=\"text\">" + xmlText(content) + "</content>\n</entry>\n";
}

std::string exportLine(const std::string& day, const BoardEntry& entry) {
    return "{\"id\":" + number(entry.id) + ",\"day\":" + jsonText(day) + ",\"name\":" + jsonText(entry.name) +
           ",\"gold\":" + number(entry.gold) + ",\"fights\":" + number(entry.fights) + ",\"turns\":" + number(entry.turns) +
           ",\"outcome\":" + jsonText(entry.outcome) + ",\"at\":" + jsonText(entry.at) + ",\"rank\":" + number(entry.rank) + liveMark(entry.live) + "}\n";
}

// The day is written afresh from what was parsed, so later text comparisons and lookups see one
// form only. On false, day is left as it was.
bool dayBoundOf(std::string_view text, std::string& day) {
    Day parsed;
    if (!dayOfText(text, parsed)) return false;
    day = dayText(parsed);
    return true;
}

}  // namespace

Answer listDays(Store& store, std::string_view before) {
    std::string bound, problem;
    // An empty before skips the check and leaves bound empty, which daysBefore takes as no bound.
    if (!before.empty() && !dayBoundOf(before, bound)) return refusal(400, "before is a day written YYYY-MM-DD");
    Day now;
    if (!today(now, problem)) return refusal(500, problem);
    std::vector<DayFigures> days;
    if (!daysBefore(store, now, bound, false, daysPage, days)) return databaseAway();
    std::string json = "[";
    for (size_t n = 0; n < days.size(); ++n) json += (n > 0 ? "," : "") + dayJson(days[n]);
    return Answer{200, "application/json", json + "]"};
}

Answer showPlayer(Store& store, std::string_view name) {
    if (!isPlayerName(name)) return refusal(400, nameRefusal());
    Day now;
    std::string problem;
    if (!today(now, problem)) return refusal(500, problem);
    bool found = false;
    PlayerRecord record;
    if (!store.readPlayer(std::string(name), recentGames, found, record)) return databaseAway();
    if (!found) return refusal(404, "no games under that name");
    // The streaks are worked out at each request, since the current one depends on today and can
    // end without a new game.
    return Answer{200, "application/json", playerJson(name, record, streaksOf(record.days, now))};
}

Answer showFeed(Store& store, std::string_view boardName) {
    Day now;
    std::string problem;
    if (!today(now, problem)) return refusal(500, problem);
    std::vector<DayFigures> days;
    if (!daysBefore(store, now, "", true, feedEntries, days)) return databaseAway();
    const std::string name = xmlText(boardName);
    // The feed's updated time is the end of the newest closed day, whether or not it had games: on
    // 2024-03-10 it is 2024-03-09T00:00:00Z.
    std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<id>tag:" + name +
                       ",2026:daily-board</id>\n<title>Vault Run: the daily board of " + name + "</title>\n<updated>" +
                       endOf(dayBefore(dayBefore(now))) + "</updated>\n<author><name>The daily board of " + name +
                       "</name></author>\n<link rel=\"self\" type=\"application/atom+xml\" href=\"feed.atom\"/>\n"
                       "<link rel=\"alternate\" type=\"text/html\" href=\"../index.html#board\"/>\n";
    for (const DayFigures& figures : days) {
        std::vector<BoardEntry> top;
        // One read for each day listed, so at most feedEntries of them; if one fails, the feed
        // built so far is dropped and not sent in part.
        if (!store.readBoard(figures.day, 1, feedTop, top)) return databaseAway();
        feed += feedEntry(boardName, figures, top);
    }
    return Answer{200, "application/atom+xml", feed + "</feed>\n"};
}

Answer listGamesOfDay(Store& store, std::string_view day) {
    std::string text;
    if (!dayBoundOf(day, text)) return refusal(400, "day is a day written YYYY-MM-DD");
    std::string lines;
    std::vector<BoardEntry> entries;
    // Places count from 1, so the pages start at 1, 1001, 2001. A page that is not full ends the
    // loop; a day of exactly 2000 games takes a third, empty read to end. The vector is reused, so
    // readBoard must leave only the new page in it. A day without games gives an empty body with
    // status 200.
    for (int64_t from = 1;; from += exportPage) {
        if (!store.readBoard(text, from, static_cast<int>(exportPage), entries)) return databaseAway();
        for (const BoardEntry& entry : entries) lines += exportLine(text, entry);
        if (static_cast<int64_t>(entries.size()) < exportPage) break;
    }
    return Answer{200, "application/x-ndjson", lines};
}

bool keepClosedDays(Store& store) {
    Day now;
    std::string problem;
    // The bound is the same one daysBefore uses. False also comes back when today's date cannot be
    // told, and then the database is not asked.
    return today(now, problem) && store.keepClosedDays(keptBefore(now));
}

Streaks streaksOf(const std::vector<std::string>& days, const Day& today) {
    Streaks streaks;
    const std::string todayText = dayText(today), yesterdayText = dayText(dayBefore(today));
    int run = 0;
    std::string last;
    for (const std::string& text : days) {
        Day day;
        if (text > todayText || !dayOfText(text, day)) continue;
        // A run grows only when the day before this one was the last counted, so the days must
        // come in order and once each: a repeated day would start again at 1. Played on 03-05,
        // 03-06, 03-08 and 03-09, the runs go 1, 2, 1, 2 and the longest is 2.
        run = !last.empty() && dayText(dayBefore(day)) == last ? run + 1 : 1;
        streaks.longest = std::max(streaks.longest, run);
        last = text;
    }
    // A run ending yesterday still counts, as today's game may yet be played. With no days
    // counted, last is empty and matches neither, giving 0.
    streaks.current = last == todayText || last == yesterdayText ? run : 0;
    return streaks;
}

bool isBoardName(std::string_view name) {
    if (name.empty() || name.size() > 253 || name.front() == '.' || name.back() == '.' || name.front() == '-') return false;
    size_t ats = 0;
    for (const char c : name) {
        // The ranges are spelled out so that the answer does not depend on the locale; a byte
        // outside ASCII falls in none of them and is refused.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == '@') ++ats;
        else if (!letter && c != '-' && c != '.') return false;
    }
    return ats <= 1 && name.find("..") == std::string_view::npos && name.find("@.") == std::string_view::npos &&
           name.front() != '@' && name.back() != '@';
}
