#!/usr/bin/env bash
# Plays the real binary in tmux, as a player would, and checks what the player and the shell see:
# every screen cell by cell against the screen the scripted console draws for the same level and
# keys, the exit code, the terminal modes given back, the cursor shown and the last screen kept.
# Usage: e2e_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene
set -u

usage="usage: e2e_test.sh path/to/vaultrun path/to/renderer_check path/to/scripted_scene"
binary=${1:?$usage}
renderer_check=${2:?$usage}
scripted_scene=${3:?$usage}
for program in "$binary" "$renderer_check" "$scripted_scene"; do
    [ -x "$program" ] || { echo "terminal_e2e_test: no program at $program" >&2; exit 1; }
done
root="$(cd "$(dirname "$0")/../../.." && pwd)"
# shellcheck source=../../../tests/e2e/tmux_helpers.sh
. "$root/tests/e2e/tmux_helpers.sh"

open_level="$root/tests/e2e/open_level"
room="$root/tests/e2e/room_level"        # walls, doors and furniture around the hero; no monster
watcher="$root/tests/e2e/watcher_level"  # the same room with a monster in sight, three squares east and two north

start_game() {  # name columns rows level
    start_in_session "$1" "$2" "$3" "VAULTRUN_LEVELS=$4" "$binary"
}

# Starts the game at 80 x 25 and takes it past the banner, the credits and the prompt into play.
start_in_play() {  # name level
    start_game "$1" 80 25 "$2"
    into_play "$1"
}

# The screen the scripted console leaves after these keys, into a file named after the scenario.
scene() {  # file level key...
    local file="$work/$1.screen" level=$2
    shift 2
    "$scripted_scene" "$level" "$@" > "$file" || fail "no scripted screen for: $*"
    echo "$file"
}

# --- scenarios ---

# The banner, the credits, the prompt and the play screen after the first tick, each as the
# scripted console draws it; q ends the game with the last screen left standing and the cursor on
# the row below the shade row.
opening_screens() {
    start_game opening 80 25 "$room"
    wait_for_screen opening "$(scene banner "$room")" "the banner" || return
    on_tmux send-keys -t opening x
    wait_for_screen opening "$(scene credits "$room" x)" "the credits" || return
    on_tmux send-keys -t opening x
    wait_for_screen opening "$(scene prompt "$room" x x)" "the prompt" || return
    [ "$(row_of opening 1)" = "$prompt" ] || fail "row 1 is \"$(row_of opening 1)\", not the prompt"
    on_tmux send-keys -t opening n
    wait_for_screen opening "$(scene play "$room" x x n)" "the play screen after the first tick" || return
    on_tmux send-keys -t opening q
    wait_for_exit opening 0 && expect_terminal_given_back opening
    wait_for_screen opening "$(scene quit "$room" x x n q)" "the last screen after q"
    expect_cursor_at_row opening 23
}

# A digit moves the hero one square, an arrow one more; an F-key, Home and End move nothing, and
# neither do their bytes leak as keys (a stray Escape would quit, an H or P would move): the move
# south after them lands where it would without them. A lone Escape quits.
moves() {
    start_in_play moves "$room" || return
    on_tmux send-keys -t moves 6
    wait_for_screen moves "$(scene digit "$room" x x n 6)" "the hero one square east" || return
    on_tmux send-keys -t moves Right
    wait_for_screen moves "$(scene arrow "$room" x x n 6 right)" "the hero two squares east" || return
    on_tmux send-keys -t moves F5 Home End 2
    wait_for_screen moves "$(scene south "$room" x x n 6 right 2)" "only the move south after F5, Home, End" || return
    expect_still_running moves
    on_tmux send-keys -t moves Escape
    wait_for_exit moves 0 && expect_terminal_given_back moves
    wait_for_screen moves "$work/south.screen" "the last screen after Escape"
}

# Ctrl-C in play: "^C" where the cursor was, exit code 255, the screen kept, the cursor below it.
break_in_play() {
    start_in_play play_break "$room" || return
    on_tmux send-keys -t play_break C-c
    wait_for_exit play_break 255 && expect_terminal_given_back play_break
    wait_for_screen play_break "$(scene play_break "$room" x x n break@60000)" "^C on the play screen"
    expect_cursor_at_row play_break 23
}

# A level file that is not there: the report follows the prompt on its row, exit code 2, and the
# cursor goes to the row after the report.
missing_level() {
    local nowhere="$work/no_level"
    mkdir -p "$nowhere"
    start_game missing 80 25 "$nowhere"
    past_title missing || return
    on_tmux send-keys -t missing n
    wait_for_exit missing 2 && expect_terminal_given_back missing
    wait_for_screen missing "$(scene missing "$nowhere" x x n)" "the run-time error report"
    row_of missing 1 | grep -qE '^Do you need instructions\? \[Y/N\] Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$' ||
        fail "row 1 is \"$(row_of missing 1)\""
    expect_cursor_at_row missing 2
}

# Letters beyond ASCII typed at the line read after the apology are echoed as themselves, and
# Backspace takes them back; the euro and an emoji, which code page 437 has not, leave no trace,
# not even a blank between the letters.
typed_letters() {
    start_game letters 80 25 "$open_level"
    past_title letters || return
    on_tmux send-keys -t letters y
    wait_for_text letters "Sorry, I haven't done that yet" || return
    on_tmux send-keys -t letters -l "é€ü😀£xñ"
    wait_for_text letters "£xñ" || return
    [ "$(row_of letters 3)" = "éü£xñ" ] || fail "row 3 is \"$(row_of letters 3)\", not \"éü£xñ\""
    on_tmux send-keys -t letters BSpace BSpace
    wait_for_text_gone letters "£x" || return
    [ "$(row_of letters 3)" = "éü£" ] || fail "row 3 is \"$(row_of letters 3)\" after two Backspaces, not \"éü£\""
    on_tmux send-keys -t letters Enter
    wait_for_text_gone letters "Sorry, I haven't done that yet" && on_tmux send-keys -t letters n &&
        send_when letters "Hit Pts:" q || return
    wait_for_exit letters 0 && expect_terminal_given_back letters
}

# Polls the pane until its cells differ from those captured in the file.
wait_for_change() {  # name captured-file what
    for _ in $(seq "$polls"); do
        cells_of "$1" > "$work/$1.now"
        "$renderer_check" compare-panes "$2" "$work/$1.now" 2>/dev/null || return 0
        sleep 0.05
    done
    fail "the pane never showed $3"
    return 1
}

# Polls the pane until it shows one of these screens.
wait_for_one_of() {  # name screen-file...
    local name=$1 pane="$work/$1.pane"
    shift
    for _ in $(seq "$polls"); do
        cells_of "$name" > "$pane"
        for screen in "$@"; do "$renderer_check" compare "$screen" "$pane" 2>/dev/null && return 0; done
        sleep 0.05
    done
    return 1
}

# Made too small in play, the terminal shows what size it needs and the game stands still. The
# monster steps first some eleven ticks into play and then every fifth tick, then fights. The
# window shrinks once the play screen shows and stays small for 32 ticks' time; made large again,
# it shows the last frame before the shrink. The steps are counted, not timed: held, the game goes
# on from there, and the first frame that differs is the monster's next step, however slowly the
# pane is read; had the ticks run on, it would be a fight.
resized_in_play() {
    local steps=()
    steps+=("$(scene resize "$watcher" x x n)")
    # z, a key of no use in play, lets the scripted clock run on to each step.
    for at in 3000 4250 5500 6750; do steps+=("$(scene "resize-$at" "$watcher" x x n "z@$at")"); done
    start_game resize 80 25 "$watcher"
    into_play resize || return
    on_tmux resize-window -t resize -x 70 -y 20
    wait_for_text resize "needs a terminal of at least 80 x 25" && wait_for_text resize "This one is 70 x 20" || return
    sleep 8
    on_tmux resize-window -t resize -x 80 -y 25
    wait_for_one_of resize "${steps[@]:0:3}" || { fail "the pane never showed the play screen again"; return; }
    cp "$work/resize.pane" "$work/resize.back"
    wait_for_change resize "$work/resize.back" "the next frame after the repaint" || return
    local step
    for step in "${steps[@]:1}"; do "$renderer_check" compare "$step" "$work/resize.now" 2>/dev/null && break; done ||
        { fail "the next frame is no step of the monster: the ticks ran on while the game was held; it shows:"; screen_of resize >&2; return; }
    on_tmux send-keys -t resize q
    wait_for_exit resize 0 && expect_terminal_given_back resize
}

# An arrow at the banner gives two codes, so one press passes the credits too.
arrow_passes_two_screens() {
    start_game arrow 80 25 "$open_level"
    send_when arrow "$banner_text" Up || return
    wait_for_text arrow "$prompt"
    on_tmux send-keys -t arrow C-c
    wait_for_exit arrow 255 && expect_terminal_given_back arrow
}

break_at_the_banner() {
    start_game break 80 25 "$open_level"
    send_when break "$banner_text" C-c || return
    wait_for_exit break 255
    screen_of break | grep -qF "^C" || fail "no ^C on the screen"
    expect_terminal_given_back break
}

# A signal from outside that ends the game gives the terminal back first and then ends it as the
# signal would (the shell sees 128 + its number); the last screen stays where it stood. For TERM
# the shell's one word comes on the row below the banner (its longer words for other signals may
# scroll the screen). An interrupt sent with kill is such a signal, unlike Ctrl-C typed.
killed_by() {  # signal exit-code [the shell's words]
    local name="killed-by-$1"
    start_game "$name" 80 25 "$open_level"
    wait_for_screen "$name" "$(scene "$name" "$open_level")" "the banner" || return
    kill "-$1" "$(cat "$work/$name.pid")"
    wait_for_exit "$name" "$2" && expect_terminal_given_back "$name"
    screen_of "$name" | grep -qF "█" || fail "the banner is gone from the screen"
    [ -n "${3:-}" ] || return 0
    row_of "$name" 22 | grep -qF "▀▀▀███▀▀▀" || fail "row 22 is \"$(row_of "$name" 22)\", not the banner's last row"
    row_of "$name" 23 | grep -qF "$3" || fail "row 23 is \"$(row_of "$name" 23)\", not \"$3\""
}

killed_by_signals() {
    killed_by TERM 143 Terminated && killed_by HUP 129 && killed_by INT 130 && killed_by USR1 138 &&
        killed_by USR2 140 && killed_by ALRM 142 && killed_by PIPE 141
}

# Too small a terminal from the start holds the game with a message; made large enough, it goes on.
held_while_too_small() {
    start_game small 70 20 "$open_level"
    wait_for_text small "needs a terminal of at least 80 x 25" && wait_for_text small "This one is 70 x 20"
    on_tmux resize-window -t small -x 80 -y 25
    past_title small && on_tmux send-keys -t small n && send_when small "Hit Pts:" q || return
    wait_for_exit small 0 && expect_terminal_given_back small
}

# Ctrl-Z gives the shell its terminal back as it was; after fg the game repaints and goes on.
# The shell here is an interactive one, as job control needs.
suspended_and_resumed() {
    scenario=suspend
    on_tmux new-session -d -s suspend -x 80 -y 25 "env PS1='$ ' bash --norc --noprofile -i"
    on_tmux set-option -t suspend window-size manual >/dev/null
    send_when suspend '$' "stty -g > $work/suspend.before; \
VAULTRUN_LEVELS=$open_level sh -c 'echo \$\$ > $work/suspend.pid; exec \"\$0\"' $binary" Enter || return
    past_title suspend || return
    on_tmux send-keys -t suspend C-z
    wait_for_text suspend "Stopped" || return
    on_tmux send-keys -t suspend "stty -g > $work/suspend.stopped; fg" Enter
    # The prompt waits for a key and draws nothing more: only the repaint can wipe the shell's words.
    wait_for_text_gone suspend "Stopped"
    [ "$(row_of suspend 1)" = "$prompt" ] || fail "the prompt is not back on row 1"
    cmp -s "$work/suspend.before" "$work/suspend.stopped" ||
        fail "the shell got other terminal modes while stopped"
    on_tmux send-keys -t suspend n && send_when suspend "Hit Pts:" q || return
    for _ in $(seq "$polls"); do kill -0 "$(cat "$work/suspend.pid")" 2>/dev/null || break; sleep 0.05; done
    on_tmux send-keys -t suspend "code=\$?; stty -g > $work/suspend.after; echo EXIT=\$code > $work/suspend.exit" Enter
    wait_for_exit suspend 0 && expect_terminal_given_back suspend
}

not_a_terminal() {
    scenario=pipe
    local code=0
    "$binary" </dev/null >"$work/pipe.out" 2>"$work/pipe.err" || code=$?
    [ "$code" -eq 1 ] || fail "exit code $code, not 1"
    grep -q "terminal" "$work/pipe.err" || fail "no word on standard error: $(cat "$work/pipe.err")"
    [ -s "$work/pipe.out" ] && fail "wrote to standard output: $(od -c "$work/pipe.out" | head -3)"
}

run_scenarios opening_screens moves break_in_play missing_level typed_letters resized_in_play arrow_passes_two_screens \
    break_at_the_banner killed_by_signals held_while_too_small suspended_and_resumed not_a_terminal
