#!/usr/bin/env bash
# The game in tmux at the far end of a slow link (tests/e2e/slow_link.py), as over a long SSH
# connection: each opening screen stands until its key, though the terminal's answers to the
# start-up probe come a round trip late, and the game is played and quits with exit code 0. Where
# the answers come later than the probe waits, they are swallowed: none passes a screen as a key.
# Usage: slow_link_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene
set -u

usage="usage: slow_link_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene"
binary=${1:?$usage}
renderer_check=${2:?$usage}
scripted_scene=${3:?$usage}
for program in "$binary" "$renderer_check" "$scripted_scene"; do
    [ -x "$program" ] || { echo "slow_link_test: no program at $program" >&2; exit 1; }
done
root="$(cd "$(dirname "$0")/../../.." && pwd)"
# shellcheck source=../../../tests/e2e/tmux_helpers.sh
. "$root/tests/e2e/tmux_helpers.sh"

room="$root/tests/e2e/room_level"

start_over_link() {  # name delay-ms
    start_in_session "$1" 80 25 "VAULTRUN_LEVELS=$room" python3 "$root/tests/e2e/slow_link.py" "$2" "$binary"
}

scene() {  # file key...
    local file="$work/$1.screen"
    shift
    "$scripted_scene" "$room" "$@" > "$file" || fail "no scripted screen for: $*"
    echo "$file"
}

# A screen shown, and still shown once whatever was on its way has had a round trip more to come.
stands() {  # name screen-file what round-trip-seconds
    wait_for_screen "$1" "$2" "$3" || return
    sleep "$4"
    wait_for_screen "$1" "$2" "$3, still, a round trip later" && expect_still_running "$1"
}

# 300 ms each way: the whole opening, a move and q, every screen as the scripted console draws it.
played_over_the_link() {
    start_over_link slow 300
    stands slow "$(scene banner)" "the banner" 0.6 && on_tmux send-keys -t slow x || return
    stands slow "$(scene credits x)" "the credits" 0.6 && on_tmux send-keys -t slow x || return
    stands slow "$(scene prompt x x)" "the prompt" 0.6 && on_tmux send-keys -t slow n || return
    wait_for_screen slow "$(scene play x x n)" "the play screen" && on_tmux send-keys -t slow 6 || return
    wait_for_screen slow "$(scene moved x x n 6)" "the hero one square east" && on_tmux send-keys -t slow q || return
    wait_for_exit slow 0 && expect_terminal_given_back slow
    wait_for_screen slow "$(scene quit x x n 6 q)" "the last screen after q"
}

# 1.5 s each way: the probe has given up before any answer is in, and the answers, which reach the
# game while the banner stands, pass neither it nor the credits.
answers_after_the_wait() {
    start_over_link late 1500
    stands late "$(scene late_banner)" "the banner" 3 && on_tmux send-keys -t late x || return
    stands late "$(scene late_credits x)" "the credits" 3 && on_tmux send-keys -t late C-c || return
    wait_for_exit late 255 && expect_terminal_given_back late
}

run_scenarios played_over_the_link answers_after_the_wait
