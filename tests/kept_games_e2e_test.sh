#!/usr/bin/env bash
# Games kept by the real binary in tmux: the line after a game below its last screen, the kept
# recording replayed to that screen and listed by --scores; twenty games ended at once all kept;
# games killed with SIGKILL while they write, and a listing killed while it rebuilds the index,
# lose nothing; a data folder that cannot be made or written (a file in its place, a full file
# system, a read-only one) changes nothing of the game but one warning line after it.
# Usage: kept_games_e2e_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene
set -u

usage="usage: kept_games_e2e_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene"
binary=${1:?$usage}
renderer_check=${2:?$usage}
scripted_scene=${3:?$usage}
for program in "$binary" "$renderer_check" "$scripted_scene"; do
    [ -x "$program" ] || { echo "kept_games_e2e_test: no program at $program" >&2; exit 1; }
done
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=e2e/tmux_helpers.sh
. "$here/e2e/tmux_helpers.sh"

room="$here/e2e/room_level"
# The small file systems mounted under $work go before it does.
trap 'on_tmux kill-server >/dev/null 2>&1; awk -v w="$work/" '"'"'index($2, w) == 1 { print $2 }'"'"' /proc/mounts | xargs -r -n 1 umount; rm -rf "$work"' EXIT

# Plays the room in a session of its own with this data folder, past the opening screens.
start_kept() {  # name data-folder [more arguments]
    local name=$1 data=$2
    shift 2
    start_in_session "$name" 80 25 "VAULTRUN_DATA=$data VAULTRUN_LEVELS=$room" "$binary" "$@"
    into_play "$name"
}

# Files of their own for each listing: the scenarios run side by side, and one's listing written
# over another's between its checks would hand it another game.
scores() {  # data-folder [filter...]: --scores without a terminal, into $scores_out and $scores_err
    local data=$1
    shift
    scores_out=$(mktemp "$work/scores.XXXXXX")
    scores_err="$scores_out.err"
    VAULTRUN_DATA=$data "$binary" --scores "$@" < /dev/null > "$scores_out" 2> "$scores_err"
}

ranked_lines() { grep -cE '^ *[0-9]+ +-?[0-9]+ ' "$scores_out"; }

# A row as the game wrote it, a line longer than the terminal joined again.
line_of() { on_tmux capture-pane -p -J -t "$1" | sed -n "$2p" | sed 's/ *$//'; }

# --- scenarios ---

# The line comes on the row below the last screen, the shell's cursor below it; the kept
# recording is listed with its path, replays to that screen, and is the very file --record wrote.
kept_line() {
    local data="$work/data-line"
    start_kept line "$data" --record "$work/line.vrr" || return
    on_tmux send-keys -t line 6
    sleep 0.5
    on_tmux send-keys -t line q
    wait_for_exit line 0 && expect_terminal_given_back line || return
    [ "$(row_of line 23)" = "Kept: 100 gold, 0 fights won in own $(own_hash): your first game there." ] ||
        fail "row 23 is \"$(row_of line 23)\""
    expect_cursor_at_row line 24
    scores "$data" || fail "--scores ended with $?"
    [ "$(ranked_lines)" = 1 ] || fail "--scores lists: $(cat "$scores_out")"
    [ -s "$scores_err" ] && fail "--scores warned: $(cat "$scores_err")"
    local kept
    kept=$(awk 'NR == 2 { print $NF }' "$scores_out")
    [ -f "$kept" ] || { fail "no kept recording at \"$kept\""; return; }
    cmp -s "$kept" "$work/line.vrr" ||
        fail "the kept recording is not the one --record wrote: $(diff "$kept" "$work/line.vrr" | cut -c 1-100 | head -n 8)"
    start_in_session line-replay 80 25 "VAULTRUN_DATA=$work/data-replay" "$binary" --replay "$kept" --speed 8
    wait_for_exit line-replay 0 || return
    [ "$(screen_of line-replay | head -n 22)" = "$(screen_of line | head -n 22)" ] ||
        fail "the replay of the kept game ends on another screen"
    [ -e "$work/data-replay" ] && fail "a replay was kept"
    # The break in play is kept too, and ranks first: as much gold, the hero alive, fewer turns. Its
    # line is longer than the terminal is wide, and wraps.
    start_kept line-break "$data" || return
    on_tmux send-keys -t line-break C-c
    wait_for_exit line-break 255 && expect_terminal_given_back line-break || return
    [ "$(line_of line-break 23)" = "Kept: broke off, 100 gold, 0 fights won in own $(own_hash): your best of 2 games there." ] ||
        { fail "row 23 after the break is \"$(line_of line-break 23)\""; screen_of line-break >&2; }
    expect_cursor_at_row line-break 25
}

# The hash of the room's level files, as the game names a dungeon of one's own.
own_hash() {
    VAULTRUN_DATA="$work/data-line" "$binary" --scores < /dev/null 2>/dev/null | awk 'NR == 2 { print $9 }'
}

# Twenty games in play, quit within a moment of each other: twenty kept, none left playing.
twenty_together() {
    local data="$work/data-20" n
    for n in $(seq 20); do start_kept "t$n" "$data" & done
    wait
    scenario=twenty
    for n in $(seq 20); do on_tmux send-keys -t "t$n" q; done
    for n in $(seq 20); do wait_for_exit "t$n" 0; done
    scores "$data"
    [ "$(ranked_lines)" = 20 ] || fail "twenty games ended together, $(ranked_lines) listed: $(cat "$scores_out")"
    [ -s "$scores_err" ] && fail "--scores warned: $(cat "$scores_err")"
    [ "$(find "$data" -name 'playing-*' | wc -l)" = 0 ] || fail "games left as being played: $(ls "$data")"
    for n in $(seq 20); do
        line_of "t$n" 23 | grep -qE '^Kept: 100 gold, 0 fights won in own [0-9a-f]{6}: .* there\.$' ||
            fail "game $n said no line: $(line_of "t$n" 23)"
    done
}

# A game is listed as being played while it plays; killed with SIGKILL as it writes, or hung up,
# it is cut off and every game kept before it is whole. A listing killed while it writes the index leaves it whole
# or as it was, and the next one lists every game.
killed() {
    local data="$work/data-killed"
    start_kept first "$data" || return
    on_tmux send-keys -t first q
    wait_for_exit first 0 || return
    start_kept victim "$data" || return
    on_tmux send-keys -t victim 6 2 4
    scores "$data"
    grep -q "being played now" "$scores_out" || fail "the game under way is not listed as played: $(cat "$scores_out")"
    on_tmux send-keys -t victim 8 8 6
    kill -KILL "$(cat "$work/victim.pid")"
    scores "$data"
    [ "$(ranked_lines)" = 1 ] || fail "after SIGKILL the kept game is not listed: $(cat "$scores_out")"
    grep -q "^ *cut off .*playing-" "$scores_out" || fail "the killed game is not listed as cut off: $(cat "$scores_out")"
    [ -s "$scores_err" ] && fail "--scores warned: $(cat "$scores_err")"
    # A closed terminal (its hangup) cuts a game off the same way, and gives the terminal back.
    start_kept hangup "$data" || return
    on_tmux send-keys -t hangup 6
    kill -HUP "$(cat "$work/hangup.pid")"
    wait_for_exit hangup 129 || return
    scores "$data"
    [ "$(grep -c "^ *cut off .*playing-" "$scores_out")" = 2 ] || fail "the hung-up game is not listed as cut off: $(cat "$scores_out")"
    local kept n
    kept=$(awk 'NR == 2 { print $NF }' "$scores_out")
    # A thousand copies to replay, which takes a listing a second or so.
    for n in $(seq 1000); do cp "$kept" "$data/20261224-120000-$(printf '%08x' "$n").vrr"; done
    rm -f "$data/index.txt"
    # The replay it is killed in leaves its scratch folder of levels behind: in this test's own.
    mkdir -p "$work/tmp"
    TMPDIR="$work/tmp" VAULTRUN_DATA=$data "$binary" --scores > /dev/null 2>&1 < /dev/null &
    local lister=$!
    sleep 0.3
    kill -KILL "$lister" 2>/dev/null
    wait "$lister" 2>/dev/null
    [ -e "$data/index.txt" ] && echo "kept_games_e2e_test: the listing had written the index, in part or whole, before it was killed"
    scores "$data"
    [ "$(ranked_lines)" = 1001 ] || fail "after a listing was killed $(ranked_lines) games are listed, not 1001"
    [ -s "$scores_err" ] && fail "--scores warned: $(cat "$scores_err")"
}

# The game plays to the last screen and exit code it has with nothing kept, and one warning line
# (however long) comes after it.
unkept() {  # name data-folder pattern-of-the-warning
    local name=$1
    start_kept "$name" "$2" || return
    on_tmux send-keys -t "$name" 6 q
    wait_for_exit "$name" 0 && expect_terminal_given_back "$name" || return
    # shellcheck disable=SC2053
    [[ "$(line_of "$name" 23)" == "vaultrun: this game is not kept: "$3 ]] || fail "row 23 is \"$(line_of "$name" 23)\", not the warning"
    [ -z "$(line_of "$name" 24)" ] || fail "more than one line after the game: \"$(line_of "$name" 24)\""
    [ "$(screen_of "$name" | head -n 22)" = "$(cat "$work/baseline.screen")" ] || fail "the game's last screen is not the usual one"
}

unwritable() {
    start_kept baseline "" || return
    on_tmux send-keys -t baseline 6 q
    wait_for_exit baseline 0 || return
    screen_of baseline | head -n 22 > "$work/baseline.screen"
    [ -z "$(line_of baseline 23)" ] || fail "a game with VAULTRUN_DATA empty says \"$(line_of baseline 23)\""
    echo "a file" > "$work/a-file"
    unkept in_place "$work/a-file" "cannot make $work/a-file: Not a directory"
    unkept below_a_file "$work/a-file/vaultrun" "cannot make $work/a-file/vaultrun: Not a directory"
    local tiny="$work/tiny" readonly="$work/readonly"
    mkdir -p "$tiny" "$readonly"
    if ! mount -t tmpfs -o size=12k tmpfs "$tiny" 2>/dev/null || ! mount -t tmpfs -o size=64k tmpfs "$readonly" 2>/dev/null; then
        echo "kept_games_e2e_test: cannot mount a small file system here; the full and the read-only one are not tried"
        return
    fi
    mkdir -p "$tiny/vaultrun" "$readonly/vaultrun"
    # Full but for a few bytes: the recording starts and its level files find no room.
    dd if=/dev/zero of="$tiny/filler" bs=1k 2>/dev/null
    unkept full "$tiny/vaultrun" "cannot write $tiny/vaultrun/playing-*.vrr whole (is the disk full?)"
    mount -o remount,ro "$readonly"
    unkept readonly "$readonly/vaultrun" "cannot write $readonly/vaultrun/playing-*.vrr: Read-only file system"
    [ -z "$(ls "$tiny/vaultrun")" ] || fail "the full file system keeps a part of a game: $(ls "$tiny/vaultrun")"
}

run_scenarios ${VAULTRUN_KEPT_SCENARIOS:-kept_line twenty_together killed unwritable}
