// The database a URL names, its password kept out of every message, and the changes to what a
// board keeps that are written once for both databases.
#include <algorithm>

#include "board/names.h"
#include "board/store_sql.h"

// Picks the store by the URL's prefix: sqlite:a.db opens a.db, while a PostgreSQL URL is passed on
// whole.
std::unique_ptr<Store> openStore(const std::string& url, std::string& problem) {
    if (url.rfind("sqlite:", 0) == 0 && url.size() > 7) return openSqliteStore(url.substr(7), problem);
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return openPostgresStore(url, problem);
    problem = "the database is named sqlite:PATH or postgresql://...";
    return nullptr;
}

namespace {

constexpr std::string_view hidden = "***";

// Where the URL's passwords stand: the one after the user's name, and each parameter password=.
std::vector<std::pair<size_t, size_t>> passwordsIn(const std::string& url) {
    std::vector<std::pair<size_t, size_t>> spans;
    const size_t start = url.find("://");
    if (start == std::string::npos) return spans;
    const size_t from = start + 3;
    const size_t end = std::min(url.find_first_of("/?#", from), url.size());
    const size_t at = url.rfind('@', end);
    if (at != std::string::npos && at >= from) {
        const size_t colon = url.find(':', from);
        if (colon < at) spans.emplace_back(colon + 1, at);
    }
    for (size_t field = url.find('?', from); field != std::string::npos && field < url.size(); field = url.find('&', field)) {
        ++field;
        if (url.compare(field, 9, "password=") == 0)
            spans.emplace_back(field + 9, std::min(url.find_first_of("&#", field), url.size()));
    }
    return spans;
}

constexpr const char* namesComposed = "names composed, claims over their looks";

// The claims in the order they were made, as well as the board can tell: by the first game kept
// under each name (a claim is kept with a game of its name).
constexpr const char* claimsInOrderQuery =
    "SELECT n.name, n.key_hash FROM names n ORDER BY "
    "COALESCE((SELECT MIN(g.id) FROM games g WHERE g.name = n.name), 9223372036854775807), n.name";

}  // namespace

bool migrateNames(const RunStatement& run) {
    std::vector<std::vector<std::string>> rows, claims, names, none;
    if (!run("SELECT step FROM migrations WHERE step = $1", {namesComposed}, rows)) return false;
    if (!rows.empty()) return true;
    if (!run(claimsInOrderQuery, {}, claims) || !run("SELECT DISTINCT name FROM games", {}, names)) return false;
    for (const auto& row : names) {
        const std::string name = composedForm(row[0]);
        if (name != row[0] && !run("UPDATE games SET name = $2 WHERE name = $1", {row[0], name}, none)) return false;
    }
    if (!run("DELETE FROM names", {}, none)) return false;
    for (const auto& claim : claims) {
        const std::string name = composedForm(claim[0]);
        if (!run(claimQuery, {name, claim[1]}, none) || !run(claimLookQuery, {skeletonOf(name), claim[1]}, none)) return false;
    }
    return run("INSERT INTO migrations (step) VALUES ($1)", {namesComposed}, none);
}

std::string databaseShown(const std::string& url) {
    std::string shown = url;
    const auto spans = passwordsIn(url);
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) shown.replace(span->first, span->second - span->first, hidden);
    return shown;
}

std::string databaseMessage(std::string_view message, const std::string& url) {
    std::string line;
    for (size_t at = 0; at < message.size(); ++at) {
        if (message[at] != '\n') {
            line += message[at];
            continue;
        }
        while (at + 1 < message.size() && (message[at + 1] == '\t' || message[at + 1] == ' ' || message[at + 1] == '\n')) ++at;
        if (at + 1 < message.size()) line += ' ';
    }
    for (const auto& [from, to] : passwordsIn(url)) {
        const std::string password = url.substr(from, to - from);
        if (password.empty()) continue;
        for (size_t at = line.find(password); at != std::string::npos; at = line.find(password, at)) line.replace(at, password.size(), hidden);
    }
    return line;
}
