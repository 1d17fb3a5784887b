// The database a URL names, and the changes to what a board keeps that are written once for both.
#include "board/names.h"
#include "board/store_sql.h"

std::unique_ptr<Store> openStore(const std::string& url, std::string& problem) {
    if (url.rfind("sqlite:", 0) == 0 && url.size() > 7) return openSqliteStore(url.substr(7), problem);
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return openPostgresStore(url, problem);
    problem = "the database is named sqlite:PATH or postgresql://...";
    return nullptr;
}

namespace {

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
    for (const auto& row : names)
        if (const std::string name = composedForm(row[0]); name != row[0] && !run("UPDATE games SET name = $2 WHERE name = $1", {row[0], name}, none))
            return false;
    if (!run("DELETE FROM names", {}, none)) return false;
    for (const auto& claim : claims) {
        const std::string name = composedForm(claim[0]);
        if (!run(claimQuery, {name, claim[1]}, none) || !run(claimLookQuery, {skeletonOf(name), claim[1]}, none)) return false;
    }
    return run("INSERT INTO migrations (step) VALUES ($1)", {namesComposed}, none);
}
