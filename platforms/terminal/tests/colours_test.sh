#!/usr/bin/env bash
# The colours in GNU screen and the player's choice of them, in tmux: screen shows 24-bit colour
# codes in its default colours, so inside it the game draws in the sixteen even where COLORTERM,
# passed on from the terminal around it, says truecolor; VAULTRUN_COLOURS chooses either way.
# Usage: colours_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene
set -u

usage="usage: colours_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene"
binary=${1:?$usage}
renderer_check=${2:?$usage}
scripted_scene=${3:?$usage}
root="$(cd "$(dirname "$0")/../../.." && pwd)"
if ! command -v screen >/dev/null 2>&1; then
    echo "colours_test: GNU screen is not installed (Debian package screen)" >&2
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi
# shellcheck source=../../../tests/e2e/tmux_helpers.sh
. "$root/tests/e2e/tmux_helpers.sh"

room="$root/tests/e2e/room_level"
prompt="Do you need instructions? [Y/N]"

scene() {  # file key...
    local file="$work/$1.screen"
    shift
    "$scripted_scene" "$room" "$@" > "$file" || fail "no scripted screen for: $*"
    echo "$file"
}

# The game in GNU screen in tmux, COLORTERM=truecolor as GNOME Terminal, Konsole and VS Code set
# it: every cell in its colour, on the banner and in play. screen does not hand the exit code on,
# so the shell inside it keeps it.
in_gnu_screen() {
    scenario=screen
    printf 'startup_message off\n' > "$work/screenrc"
    on_tmux new-session -d -s screen -x 80 -y 25 -e TERM=xterm-256color \
        "env -u STY -u VAULTRUN_COLOURS COLORTERM=truecolor screen -c $work/screenrc -S vaultrun-colours-$$ \
         sh -c 'VAULTRUN_LEVELS=$room $binary; echo EXIT=\$? > $work/screen.exit'; exec sleep 300"
    on_tmux set-option -t screen window-size manual >/dev/null
    wait_for_screen screen "$(scene banner)" "the banner in its colours" || return
    on_tmux send-keys -t screen x x
    wait_for_text screen "$prompt" || return
    on_tmux send-keys -t screen n
    wait_for_screen screen "$(scene play x x n)" "the play screen in its colours" || return
    on_tmux send-keys -t screen q
    wait_for_exit screen 0
}

# Whether the pane holds any 24-bit colour, once the banner is drawn.
expect_truecolour() {  # name yes|no
    wait_for_text "$1" "█" || return
    sleep 0.3
    local found=no
    cells_of "$1" | grep -q $'\e\\[38;2;' && found=yes
    [ "$found" = "$2" ] || fail "24-bit colours in the pane: $found, not $2"
    on_tmux send-keys -t "$1" C-c
    wait_for_exit "$1" 255
}

chosen_sixteen() {
    start_in_session sixteen 80 25 "env -u STY COLORTERM=truecolor VAULTRUN_COLOURS=16 VAULTRUN_LEVELS=$room" "$binary"
    expect_truecolour sixteen no
}

chosen_truecolour() {
    start_in_session truecolour 80 25 "env -u STY -u COLORTERM VAULTRUN_COLOURS=truecolor VAULTRUN_LEVELS=$room" "$binary"
    expect_truecolour truecolour yes
}

colourterm_alone() {
    start_in_session colourterm 80 25 "env -u STY -u VAULTRUN_COLOURS COLORTERM=truecolor VAULTRUN_LEVELS=$room" "$binary"
    expect_truecolour colourterm yes
}

run_scenarios in_gnu_screen chosen_sixteen chosen_truecolour colourterm_alone
