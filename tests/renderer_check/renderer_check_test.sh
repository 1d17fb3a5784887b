#!/usr/bin/env bash
# The terminal device's frames in a real terminal emulator: renderer_check draws random screens
# through it, frame after frame, and after each one the tmux pane must show, cell by cell, the
# screen it drew (glyph, colour, black background). Once in each of the colour modes: the sixteen
# (TERM names no more, and tmux answers no colour question), the 256-colour palette (tmux's own
# TERM, tmux-256color) and 24-bit colours (COLORTERM).
# Usage: renderer_check_test.sh path/to/renderer_check
set -u

renderer_check=${1:?usage: renderer_check_test.sh path/to/renderer_check}
[ -x "$renderer_check" ] || { echo "renderer_check_test: no program at $renderer_check" >&2; exit 1; }
# shellcheck source=../e2e/tmux_helpers.sh
. "$(cd "$(dirname "$0")" && pwd)/../e2e/tmux_helpers.sh"

frames=${VAULTRUN_RENDERER_FRAMES:-100}
seed=${VAULTRUN_RENDERER_SEED:-1}

# Each frame is checked before the key that asks for the next one is sent.
check_frames() {  # name environment seed
    local name=$1 frames_folder="$work/$1.frames"
    mkdir -p "$frames_folder"
    start_in_session "$name" 80 25 "$2" "$renderer_check" draw "$frames_folder" "$frames" "$3"
    for frame in $(seq "$frames"); do
        wait_for_file "$frames_folder/frame-$frame" || return
        wait_for_screen "$name" "$frames_folder/frame-$frame" "frame $frame" || return
        on_tmux send-keys -t "$name" x
    done
    wait_for_exit "$name" 0 && expect_terminal_given_back "$name"
}

sixteen_colours() { check_frames sixteen "env -u COLORTERM -u VAULTRUN_COLOURS TERM=screen" "$seed"; }
palette_colours() { check_frames palette "env -u COLORTERM -u VAULTRUN_COLOURS" "$((seed + 2))"; }
true_colour() { check_frames truecolour "env -u VAULTRUN_COLOURS COLORTERM=truecolor" "$((seed + 1))"; }

run_scenarios sixteen_colours palette_colours true_colour
