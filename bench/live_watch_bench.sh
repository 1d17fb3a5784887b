#!/usr/bin/env bash
# A late watcher of a long live game: a daily game of about ten minutes (daily_games) sent live to
# a board on loopback, all but its end line, then watched from its start in tmux with
# `vaultrun --watch URL --id ID`. The game's last key is its quit, so the watcher's game ends once
# it has caught up with the present: the time from the watcher's answer to the question before
# today's dungeon to its exit is the time a late watcher takes to see the present.
# Usage: bench/live_watch_bench.sh build [RUNS]
set -u
build=${1:?usage: live_watch_bench.sh build [RUNS]}
runs=${2:-5}
work=$(mktemp -d)
socket="vaultrun-live-bench-$$"
server_pid=
trap 'kill $server_pid 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

"$build/bin/daily_games" "$(date -u +%F)" 3 "$work" 600 > /dev/null
# The longest game that ends with the quit key.
game=$(awk -F'\t' '$5 == "quit" { print $4 "\t" $1 }' "$work/games.tsv" | sort -n | tail -n 1 | cut -f 2)
"$build/bin/vaultrun-server" --listen 127.0.0.1:0 --database "sqlite:$work/board.sqlite" --workers 2 > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 200); do
    grep -q 'listening on' "$work/server.log" && break
    sleep 0.05
done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")

# One live game for each run: all of it but its end line (open), then that line (end), so that the
# runs never hold more live games at once than one address may.
live_game() {  # open | end ID TOKEN
    python3 -c '
import http.client, json, sys
port, path, step = int(sys.argv[1]), sys.argv[2], sys.argv[3]
body = open(path, "rb").read()
first = b"\n".join(body.split(b"\n")[:2]) + b"\n"
end = body.rindex(b"end ")
connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
if step == "open":
    connection.request("POST", "/api/live?name=Bench", first)
    answer = json.loads(connection.getresponse().read())
    game, token = answer["id"], answer["token"]
    connection.request("POST", f"/api/live/{game}?offset={len(first)}", body[len(first):end], {"Live-Token": token})
    connection.getresponse().read()
    print(game, token)
else:
    connection.request("POST", f"/api/live/{sys.argv[4]}?offset={end}", body[end:], {"Live-Token": sys.argv[5]})
    connection.getresponse().read()
' "$port" "$work/$game" "$@"
}

# Polls the watcher's pane, 30 s at most, until it shows the text.
wait_for() {  # session text
    for _ in $(seq 3000); do
        tmux -L "$socket" capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2" && return 0
        sleep 0.01
    done
    echo "the watcher never showed \"$2\"" >&2
    exit 1
}

echo "game: $game, $(grep -c '^key ' "$work/$game") keys, $(awk -F'\t' -v g="$game" '$1 == g { print $4 }' "$work/games.tsv") turns"
for run in $(seq "$runs"); do
    read -r id token < <(live_game open)
    tmux -L "$socket" -f /dev/null new-session -d -s "w$run" -x 80 -y 25 \
        "VAULTRUN_DATA= $build/bin/vaultrun --watch http://127.0.0.1:$port --id $id; echo EXIT=\$?; sleep 30"
    wait_for "w$run" "Play yours first"
    started=$(date +%s.%N)
    tmux -L "$socket" send-keys -t "w$run" n
    wait_for "w$run" "EXIT="
    echo "run $run: the present in $(echo "$(date +%s.%N) - $started" | bc | cut -c 1-5) s"
    live_game end "$id" "$token"
done
