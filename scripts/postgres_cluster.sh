#!/usr/bin/env bash
# A PostgreSQL cluster of our own for the board's tests, in a scratch folder, listening on a
# loopback port only, run as the postgres user (PostgreSQL will not run as root).
#   postgres_cluster.sh start DIR [PORT]   makes and starts it; prints its URL (also in DIR/url)
#   postgres_cluster.sh stop DIR           stops it
#   postgres_cluster.sh restart DIR        starts it again on the same port after a stop
# The URL's user owns the cluster and needs no password; the databases are made by the tests.
# It makes no Unix socket: one in DIR would fail in a folder at a long path, as a socket's address
# holds only 107 bytes. When the server does not start, the end of its log goes to stderr.
set -euo pipefail
action=${1:?usage: postgres_cluster.sh start|stop|restart DIR [PORT]}
dir=${2:?usage: postgres_cluster.sh start|stop|restart DIR [PORT]}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/pg_ctl" ] || { echo "postgres_cluster.sh: no PostgreSQL server (the postgresql package)" >&2; exit 3; }

# As the postgres user when we are root; as ourselves otherwise.
as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pg() { as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 30 "$@" >/dev/null; }

# Starts the server with the options kept in DIR, or says why it did not start.
serve() {
    pg -o "$(cat "$dir/options")" start && return
    echo "postgres_cluster.sh: PostgreSQL did not start in $dir; the end of its log:" >&2
    tail -n 20 "$dir/log" >&2 || true
    exit 1
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start() {
    local port=${1:-$(free_port)}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [ "$(id -u)" = 0 ] && chown postgres: "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U vaultrun -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    echo "$port" >"$dir/port"
    echo "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories='' -c fsync=on -c max_connections=200" >"$dir/options"
    serve
    echo "postgresql://vaultrun@127.0.0.1:$port/postgres" | tee "$dir/url"
}

case "$action" in
start) start "${3:-}" ;;
stop) pg -m fast stop ;;
restart) serve ;;
*) echo "usage: postgres_cluster.sh start|stop|restart DIR [PORT]" >&2; exit 2 ;;
esac
