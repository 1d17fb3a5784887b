#!/usr/bin/env bash
# Records games with the real binary in tmux and replays them there: each replay ends on the very
# screen the recorded game ended on, cell by cell, with its exit code, at speed 1 and at speed 8,
# and the faster one in much less time. The player's keys do not reach a replayed game; q stops it.
# A dungeon chosen by name, a level folder given on the command line, and the day's dungeon made
# from its seed are played and recorded whatever VAULTRUN_LEVELS names.
# Usage: recording_e2e_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene
set -u

usage="usage: recording_e2e_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene"
binary=${1:?$usage}
renderer_check=${2:?$usage}
scripted_scene=${3:?$usage}
# The level tool beside the game, which writes a seed's dungeon as the game plays it.
level_tool="$(dirname "$binary")/vaultrun-level"
for program in "$binary" "$renderer_check" "$scripted_scene" "$level_tool"; do
    [ -x "$program" ] || { echo "recording_e2e_test: no program at $program" >&2; exit 1; }
done
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=e2e/tmux_helpers.sh
. "$here/e2e/tmux_helpers.sh"

room="$here/e2e/room_level"        # walls, doors and furniture around the hero; no monster
watcher="$here/e2e/watcher_level"  # the same room with a monster in sight, three squares east and two north
# A shipped dungeon other than the default, as the build tree holds it beside the program.
dungeon=crypt
dungeon_folder="$here/../data/dungeons/$dungeon"
# A replay finds its levels in the recording: the folder given to it holds none.
no_levels="$work/no-levels"
mkdir -p "$no_levels"

now() { date +%s.%N; }
seconds_since() { awk -v from="$1" -v to="$(now)" 'BEGIN { printf "%.1f\n", to - from }'; }

record() {  # name level
    start_in_session "$1" 80 25 "VAULTRUN_LEVELS=$2" "$binary" --record "$work/$1.vrr"
    into_play "$1"
}

# Replays the recording of `recorded` in a session of its own and checks that it ends on the
# recorded game's last screen with its exit code; the seconds it took go into $work/<name>.seconds.
replay() {  # name recorded exit-code speed [key to send while it plays]
    local name=$1 recorded=$2 code=$3 speed=$4 started
    started=$(now)
    start_in_session "$name" 80 25 "VAULTRUN_LEVELS=$no_levels" "$binary" --replay "$work/$recorded.vrr" --speed "$speed"
    [ $# -lt 5 ] || { wait_for_text "$name" "Hit Pts:" && on_tmux send-keys -t "$name" "$5" "$5" "$5"; }
    polls=$((polls * 8)) wait_for_exit "$name" "$code" || return
    seconds_since "$started" > "$work/$name.seconds"
    expect_terminal_given_back "$name"
    cells_of "$name" > "$work/$name.last"
    "$renderer_check" compare-panes "$work/$recorded.last" "$work/$name.last" ||
        fail "the replay ended on another screen than the recorded game"
}

ended() {  # name exit-code
    wait_for_exit "$1" "$2" || return
    cells_of "$1" > "$work/$1.last"
    grep -q "^end $2 #" "$work/$1.vrr" || fail "the recording does not end with the exit code $2"
}

# --- scenarios ---

# A short walk and q, replayed at both speeds, once with the player pressing 6 all along.
walk() {
    record walk "$room" || return
    on_tmux send-keys -t walk 6
    sleep 1
    on_tmux send-keys -t walk 8 8
    sleep 1
    on_tmux send-keys -t walk q
    ended walk 0 || return
    replay walk-1 walk 0 1 && replay walk-8 walk 0 8 && replay walk-keys walk 0 4 6
}

# The monster comes and fights; Ctrl-C breaks off in the middle of the fight, between the dice.
fight() {
    record fight "$watcher" || return
    polls=$((polls * 4)) wait_for_text fight "You hit" || return
    on_tmux send-keys -t fight C-c
    ended fight 255 || return
    replay fight-1 fight 255 1 && replay fight-8 fight 255 8 || return
    local slow fast
    slow=$(cat "$work/fight-1.seconds")
    fast=$(cat "$work/fight-8.seconds")
    echo "fight replayed in ${slow} s at speed 1, ${fast} s at speed 8"
    awk -v fast="$fast" -v slow="$slow" 'BEGIN { exit !(fast * 3 < slow) }' || fail "speed 8 took $fast s, speed 1 $slow s"
}

# q stops a replay at once, with exit code 0 and the terminal given back.
stopped() {
    record stop-recorded "$watcher" || return
    polls=$((polls * 4)) wait_for_text stop-recorded "The monster approaches" || return
    on_tmux send-keys -t stop-recorded C-c
    ended stop-recorded 255 || return
    start_in_session stop 80 25 "VAULTRUN_LEVELS=$no_levels" "$binary" --replay "$work/stop-recorded.vrr"
    wait_for_text stop "Hit Pts:" || return
    on_tmux send-keys -t stop q
    wait_for_exit stop 0 && expect_terminal_given_back stop
    screen_of stop | grep -qF "The monster approaches" && fail "the replay went on after q"
}

# A dungeon chosen by name: its own first play screen, though VAULTRUN_LEVELS names a folder of no
# levels; the recording replays where there are none either.
chosen() {
    start_in_session chosen 80 25 "VAULTRUN_LEVELS=$no_levels" "$binary" --dungeon "$dungeon" --record "$work/chosen.vrr"
    past_title chosen && on_tmux send-keys -t chosen n || return
    "$scripted_scene" "$dungeon_folder" x x n > "$work/chosen.screen" || { fail "no scene of $dungeon"; return; }
    wait_for_screen chosen "$work/chosen.screen" "the first play screen of $dungeon" || return
    on_tmux send-keys -t chosen q
    ended chosen 0 && replay chosen-replay chosen 0 8
}

# A level folder of one's own given with --levels, over VAULTRUN_LEVELS.
levels() {
    start_in_session levels 80 25 "VAULTRUN_LEVELS=$no_levels" "$binary" --levels "$room"
    past_title levels && on_tmux send-keys -t levels n || return
    "$scripted_scene" "$room" x x n > "$work/levels.screen" || { fail "no scene of the room"; return; }
    wait_for_screen levels "$work/levels.screen" "the room's first play screen" || return
    on_tmux send-keys -t levels q
    wait_for_exit levels 0 && expect_terminal_given_back levels
}

# The day's dungeon (VAULTRUN_TODAY's date as the seed): the first play screen of the files
# vaultrun-level generate writes for that seed; its recording replays, and its scratch folder is
# gone after the game.
seeded() {
    "$level_tool" generate --seed 20261225 "$work/seeded-levels" > /dev/null || { fail "no dungeon of the seed"; return; }
    mkdir -p "$work/seeded-tmp"
    start_in_session seeded 80 25 "VAULTRUN_LEVELS=$no_levels VAULTRUN_TODAY=2026-12-25 TMPDIR=$work/seeded-tmp" \
        "$binary" --daily --record "$work/seeded.vrr"
    past_title seeded && on_tmux send-keys -t seeded n || return
    "$scripted_scene" "$work/seeded-levels" x x n > "$work/seeded.screen" || { fail "no scene of the seed"; return; }
    wait_for_screen seeded "$work/seeded.screen" "the first play screen of the day's dungeon" || return
    on_tmux send-keys -t seeded q
    ended seeded 0 || return
    [ -z "$(ls -A "$work/seeded-tmp")" ] || fail "the day's scratch folder was left: $(ls -A "$work/seeded-tmp")"
    grep -q "^seed 20261225 #" "$work/seeded.vrr" || fail "the day's game did not record the day's seed"
    replay seeded-replay seeded 0 8
}

run_scenarios walk fight stopped chosen levels seeded
