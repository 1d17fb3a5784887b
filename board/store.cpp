// The database a URL names.
#include "board/store_sql.h"

std::unique_ptr<Store> openStore(const std::string& url, std::string& problem) {
    if (url.rfind("sqlite:", 0) == 0 && url.size() > 7) return openSqliteStore(url.substr(7), problem);
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return openPostgresStore(url, problem);
    problem = "the database is named sqlite:PATH or postgresql://...";
    return nullptr;
}
