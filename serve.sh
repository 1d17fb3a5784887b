#!/usr/bin/env bash
# Serves the game's page with its daily board on http://127.0.0.1:8080/ (PORT to change it): builds
# the page (./web.sh) and vaultrun-server, a line a stage (their own lines in build/serve.log), then
# runs the server on SQLite in the player's state folder, apart from the kept games
# (VAULTRUN_DATABASE for another database). Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/build_stages.sh
port=${PORT:-8080}
[[ $port =~ ^[0-9]{1,5}$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
    { echo "serve.sh: PORT must be a number from 1 to 65535" >&2; exit 1; }

# What the two builds need and is not here yet is installed first with apt-get, as ./web.sh does
# for its own.
installed() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qx installed; }
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v c++ >/dev/null || missing+=(g++)
command -v pkg-config >/dev/null || missing+=(pkg-config)
if command -v dpkg-query >/dev/null; then
    for package in libboost-dev libsqlite3-dev libpq-dev libssl-dev libsystemd-dev libicu-dev; do
        installed "$package" || missing+=("$package")
    done
fi
command -v emcc >/dev/null && command -v emcmake >/dev/null || missing+=(emscripten)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    if ! command -v apt-get >/dev/null; then
        echo "serve.sh: ${missing[*]} needed, and there is no apt-get here to install them; install them and run again" >&2
        exit 1
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "serve.sh: ${missing[*]} needed; run this as root to install them, or first: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "serve.sh: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# A port already taken is said before the builds, not after them; the server says it too, should
# another program take it meanwhile.
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
if port_taken; then
    echo "serve.sh: port $port is taken; PORT=N ./serve.sh serves on another" >&2
    exit 1
fi

start_build_log build/serve.log
build_stage "building the page" ./web.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# A build made before the server's libraries were here knows no server yet: it looks for them again.
[ -f build/CMakeCache.txt ] && [ -d build/board/CMakeFiles/vaultrun-server.dir ] ||
    build_stage "configuring the server's build" cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAULTRUN_TESTS=OFF
build_stage "building the server" cmake --build build --target vaultrun-server -j "$(nproc)"

# The board is the server's state, kept apart from the player's games (whose folder holds games
# alone): in XDG_STATE_HOME's folder or the home's. A board an earlier ./serve.sh kept in the
# data folder (VAULTRUN_DATA, else XDG_DATA_HOME's or the home's) moves here, with its journal.
home_folder() {  # XDG variable, the home's folder under it
    local chosen=${!1:-}
    if [[ $chosen == /* ]]; then echo "$chosen/vaultrun"
    elif [ -n "${HOME:-}" ]; then echo "$HOME/$2/vaultrun"
    else echo "serve.sh: no HOME, so no folder for the board; set VAULTRUN_DATABASE" >&2; exit 1
    fi
}
if [ -z "${VAULTRUN_DATABASE:-}" ]; then
    folder=$(home_folder XDG_STATE_HOME .local/state)
    kept=${VAULTRUN_DATA:-$(home_folder XDG_DATA_HOME .local/share)}
    mkdir -p -m 700 "$folder"
    if [ -e "$kept/board.sqlite" ] && [ "$kept" != "$folder" ]; then
        if [ -e "$folder/board.sqlite" ]; then
            echo "serve.sh: $kept/board.sqlite left as it is: the board is $folder/board.sqlite"
        else
            for part in board.sqlite board.sqlite-wal board.sqlite-shm; do
                [ ! -e "$kept/$part" ] || mv "$kept/$part" "$folder/$part"
            done
            echo "serve.sh: moved the board from $kept/board.sqlite to $folder/board.sqlite, apart from the kept games"
        fi
    fi
    export VAULTRUN_DATABASE="sqlite:$folder/board.sqlite"
    where="its games in $folder/board.sqlite"
else
    where="its games in the database VAULTRUN_DATABASE names"
fi
echo "serve.sh: the page and its board on http://127.0.0.1:$port/, $where; Ctrl-C stops it"
exec build/bin/vaultrun-server --listen "127.0.0.1:$port" --site "$PWD/build-web/site"
