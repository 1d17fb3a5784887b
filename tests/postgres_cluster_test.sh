#!/usr/bin/env bash
# scripts/postgres_cluster.sh in a scratch folder at a path over 110 characters, longer than a Unix
# socket's address can hold: started, it answers on its port; stopped and started again, it answers
# on the same port with what it held; a second one on the port already taken fails and shows the
# end of PostgreSQL's log. Skipped without the postgresql package, except under CI.
# Usage: postgres_cluster_test.sh path/to/postgres_cluster.sh SCRATCH
set -u
cluster_script=${1:?usage: postgres_cluster_test.sh path/to/postgres_cluster.sh SCRATCH}
scratch=${2:?usage: postgres_cluster_test.sh path/to/postgres_cluster.sh SCRATCH}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ ! -x "$bin/pg_isready" ] || [ ! -x "$bin/psql" ]; then
    echo "skipped: no PostgreSQL server (the postgresql package)"
    exit "$([ -n "${CI:-}" ] && echo 1 || echo 77)"
fi
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# A folder name of 100 characters puts the clusters past 110 wherever the build tree is.
long="$scratch/$(printf 'a-folder-at-a-long-path-%.0s' 1 2 3 4)0123"
cluster="$long/cluster"
taken="$long/taken"
rm -rf "$scratch"
mkdir -p "$long"
trap '"$cluster_script" stop "$cluster" >/dev/null 2>&1; "$cluster_script" stop "$taken" >/dev/null 2>&1; rm -rf "$scratch"' EXIT
[ "${#cluster}" -gt 110 ] || fail "the cluster's path is ${#cluster} characters, not over 110"

query() { "$bin/psql" "$url" -X -q -At -v ON_ERROR_STOP=1 -c "$1" 2>&1; }

if ! url=$("$cluster_script" start "$cluster" 2>"$long/err"); then
    fail "start failed: $(cat "$long/err")"
    exit 1
fi
port=$(cat "$cluster/port")
[ "$url" = "postgresql://vaultrun@127.0.0.1:$port/postgres" ] || fail "start printed \"$url\""
[ "$url" = "$(cat "$cluster/url")" ] || fail "start wrote \"$(cat "$cluster/url")\" in url, printed \"$url\""
"$bin/pg_isready" -q -h 127.0.0.1 -p "$port" -t 10 || fail "started: no answer on port $port"
[ "$(query 'CREATE TABLE kept (n integer); INSERT INTO kept VALUES (7); SELECT n FROM kept')" = 7 ] ||
    fail "started: the query gave \"$(query 'SELECT n FROM kept')\""

# The port taken by the first: this one fails, and says why.
"$cluster_script" start "$taken" "$port" >"$long/out" 2>"$long/err"
code=$?
[ "$code" != 0 ] || fail "a second cluster on port $port: exit code 0"
[ ! -s "$long/out" ] || fail "a second cluster on port $port printed \"$(cat "$long/out")\""
grep -q "did not start" "$long/err" && grep -q "could not create any TCP/IP sockets" "$long/err" ||
    fail "a second cluster on port $port: its log's end is not on stderr, which holds: $(cat "$long/err")"

"$cluster_script" stop "$cluster" || fail "stop: exit code $?"
! "$bin/pg_isready" -q -h 127.0.0.1 -p "$port" -t 2 || fail "stopped: port $port still answers"
"$cluster_script" restart "$cluster" || fail "restart: exit code $?"
[ "$(query 'SELECT n FROM kept')" = 7 ] || fail "started again: the query gave \"$(query 'SELECT n FROM kept')\""
"$cluster_script" stop "$cluster" || fail "stop after restart: exit code $?"

[ "$failed" = 0 ] && echo "postgres_cluster_test: all passed"
exit "$failed"
