#!/usr/bin/env bash
# Live games between real binaries in tmux and a board on loopback: today's dungeon played with
# --board, watched at once with --watch --id and, late, through the lobby (after the question
# that guards today's dungeon); every watcher's pane the player's, cell for cell and colour for
# colour, whenever the player's screen has settled; the link of both sides broken and resumed;
# the end ranked, said below every last screen, and marked live on the board.
# Usage: live_e2e_test.sh path/to/vaultrun path/to/renderer_check path/to/vaultrun-server
set -u

usage="usage: live_e2e_test.sh path/to/vaultrun path/to/renderer_check path/to/vaultrun-server"
binary=${1:?$usage}
renderer_check=${2:?$usage}
server=${3:?$usage}
for program in "$binary" "$renderer_check" "$server"; do
    [ -x "$program" ] || { echo "live_e2e_test: no program at $program" >&2; exit 1; }
done
command -v curl >/dev/null 2>&1 || { echo "live_e2e_test: curl is needed to ask the board" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=e2e/tmux_helpers.sh
. "$here/e2e/tmux_helpers.sh"

# The board, and in front of it a relay that can be stopped and started again on its port: the
# link every client has to the board, broken and mended.
"$server" --listen 127.0.0.1:0 --database "sqlite:$work/board.sqlite" --workers 2 > "$work/server.log" 2>&1 &
server_pid=$!
relay_pid=
trap 'kill $server_pid $relay_pid 2>/dev/null; on_tmux kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT
for _ in $(seq "$polls"); do
    grep -q 'listening on' "$work/server.log" && break
    sleep 0.05
done
board_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
[ -n "$board_port" ] || { echo "FAIL: the board did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

start_relay() {  # port (0: a free one, written to $work/relay.port)
    python3 - "$1" "$board_port" "$work/relay.port" <<'EOF' &
import socket, sys, threading
listen, board, port_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", listen))
server.listen(64)
open(port_file, "w").write(str(server.getsockname()[1]))
def pipe(a, b):
    try:
        while data := a.recv(65536):
            b.sendall(data)
    except OSError:
        pass
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
while True:
    client, _ = server.accept()
    upstream = socket.create_connection(("127.0.0.1", board))
    for a, b in ((client, upstream), (upstream, client)):
        threading.Thread(target=pipe, args=(a, b), daemon=True).start()
EOF
    relay_pid=$!
}
start_relay 0
wait_for_file "$work/relay.port"
sleep 0.2
relay_port=$(cat "$work/relay.port")
board="http://127.0.0.1:$relay_port"
today=$(date -u +%Y-%m-%d)

# The watcher's pane is the player's, every glyph and colour (a blank shows none, so its colour is
# the terminal's business): polled, since the watcher follows.
same_as_player() {  # watcher what
    for _ in $(seq "$polls"); do
        cells_of play > "$work/play.cells"
        cells_of "$1" > "$work/$1.cells"
        "$renderer_check" compare-panes "$work/play.cells" "$work/$1.cells" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "$1 does not show the player's screen $2:"
    "$renderer_check" compare-panes "$work/play.cells" "$work/$1.cells"
    return 1
}

# A key in play, then the screen it leaves, once the player's terminal is quiet: a screen with no
# monster in sight changes no more until the next key.
move() {  # key
    send_when play "Hit Pts:" "$1"
    sleep 0.6
}

scenario=player
start_in_session play 80 25 "VAULTRUN_DATA=$work/ann" "$binary" --board "$board" --name Ann --daily
wait_for_text play "$banner_text"
id=$(curl -s "http://127.0.0.1:$board_port/api/live" | sed -n 's/.*"id":\([0-9]*\).*/\1/p')
[ -n "$id" ] || fail "the game is not in the lobby as it starts"

scenario=watcher
start_in_session watch 80 25 "VAULTRUN_DATA=$work/bob" "$binary" --watch "$board" --id "$id"
same_as_player watch "at the banner"
past_title play
same_as_player watch "at the question"
on_tmux send-keys -t play n
for key in 6 6 2; do
    move "$key"
    same_as_player watch "after the key $key"
done

# A watcher who comes late picks the game in the lobby, is asked first, and sees the present.
scenario=late
start_in_session late 80 25 "VAULTRUN_DATA=$work/cy" "$binary" --watch "$board"
send_when late "Ann" a
send_when late "Watching shows today's dungeon. Play yours first? [Y/N]" n
same_as_player late "once caught up"

# The link broken: the player plays on, and every side takes up where the board has the game.
scenario=broken
kill "$relay_pid"
wait "$relay_pid" 2>/dev/null
for key in 4 8; do move "$key"; done
sleep 1
start_relay "$relay_port"
for key in 8 6; do move "$key"; done
same_as_player watch "after the link came back"
same_as_player late "after the link came back"

scenario=end
send_when play "Hit Pts:" q
for name in play watch late; do
    wait_for_text "$name" "Ranked 1 on the board of $today."
    wait_for_exit "$name" 0
done
curl -s "http://127.0.0.1:$board_port/api/board/$today" | grep -q '"name":"Ann".*"live":true' ||
    fail "the game is not on the board marked live: $(curl -s "http://127.0.0.1:$board_port/api/board/$today")"

if [ -s "$failures" ]; then
    echo "live_e2e_test: failed: $(sort -u "$failures" | tr '\n' ' ')" >&2
    exit 1
fi
echo "live_e2e_test: every scenario passed"
