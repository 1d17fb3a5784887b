// The board's HTTP API on an httplib server: games sent and verified, the day's board, the
// recordings to watch, the days kept, players, the feed and the export, the health of the database, and the static site beside them.
#pragma once

#include <string>

#include "board/store.h"

namespace httplib {
class Server;
}

// Sets up the server's routes and bounds over this store; the site's folder is served at / when
// it is not empty. The board's name makes the ids of its feed.
bool serveBoard(httplib::Server& server, Store& store, const std::string& siteFolder, const std::string& boardName,
                std::string& problem);
