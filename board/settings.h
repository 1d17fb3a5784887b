// The server's settings: each from its flag, or from its environment variable when the flag is not
// given, as a service's settings file gives them. Pure: the arguments and a lookup of the environment.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "board/limits.h"
#include "board/live_api.h"

// The cores this process may run on, which a container or a CPU set makes fewer than the machine's.
int coresToUse();

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string site;
    std::string database = "sqlite:vaultrun-board.sqlite";
    int workers = coresToUse();
    int rate = defaultGamesPerMinute;
    int gamesADay = defaultGamesADay;
    std::string trustProxy;  // the address of a proxy whose forwarded addresses count; empty: none
    std::string boardName;   // the board's name in its feed's ids; empty: the host it listens on
    std::string metricsHost;  // where the host's metrics are given; empty: nowhere
    int metricsPort = 0;
    LiveBounds live;
    std::string boardOrigin; // the one origin players reach the board by, as a browser writes it; empty: none named
};

// What the settings came to: exit 0 with the options filled in, or the exit status and the one
// line that refuses them (2: an argument not understood; 64: a variable's bad value).
struct Settings {
    Options options;
    int refusedWith = 0;
    std::string refusal;
};

// The value of an environment variable, or null where it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

Settings settingsOf(int argc, const char* const* argv, const EnvironmentLookup& environment);
