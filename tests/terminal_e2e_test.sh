#!/usr/bin/env bash
# Plays the real binary in tmux, as a player would, and checks what the player and the shell see
# afterwards: the exit code, the terminal modes given back, the cursor shown, the screen left.
# Usage: terminal_e2e_test.sh path/to/vaultrun
set -u

binary=${1:?usage: terminal_e2e_test.sh path/to/vaultrun}
levels="$(cd "$(dirname "$0")" && pwd)/e2e/open_level"
prompt="Do you need instructions? [Y/N]"

if ! command -v tmux >/dev/null 2>&1; then
    echo "terminal_e2e_test: tmux is not installed; it is needed to run the game in a terminal" >&2
    exit 1
fi
[ -x "$binary" ] || { echo "terminal_e2e_test: no program at $binary" >&2; exit 1; }

work=$(mktemp -d)
socket="vaultrun-e2e-$$"
on_tmux() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'on_tmux kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

# The scenarios run side by side, each in its own tmux session; a failure is a line in this file.
failures="$work/failures"
touch "$failures"
scenario=setup
fail() {
    echo "FAIL [$scenario]: $*" >&2
    echo "$scenario" >> "$failures"
}

# Starts the game in its own session of this size. The shell around it keeps the terminal modes
# from before and after, the game's process id and its exit code, then keeps the pane open.
start_game() {  # name columns rows
    scenario=$1
    on_tmux new-session -d -s "$1" -x "$2" -y "$3" \
        "stty -g > $work/$1.before; VAULTRUN_LEVELS=$levels sh -c 'echo \$\$ > $work/$1.pid; exec \"\$0\"' $binary;
         echo EXIT=\$? > $work/$1.exit; stty -g > $work/$1.after; exec sleep 120"
    on_tmux set-option -t "$1" window-size manual >/dev/null
}

screen_of() { on_tmux capture-pane -p -t "$1"; }

# Polls the screen until it shows this text; the screens of a slow machine come in time too.
wait_for_text() {  # name text
    for _ in $(seq 100); do
        screen_of "$1" | grep -qF -- "$2" && return 0
        sleep 0.05
    done
    fail "the screen never showed \"$2\"; it shows:"
    screen_of "$1" >&2
    return 1
}

wait_for_text_gone() {  # name text
    for _ in $(seq 100); do
        screen_of "$1" | grep -qF -- "$2" || return 0
        sleep 0.05
    done
    fail "the screen still shows \"$2\""
    return 1
}

wait_for_exit() {  # name expected-code
    for _ in $(seq 100); do
        if [ -s "$work/$1.exit" ]; then
            [ "$(cat "$work/$1.exit")" = "EXIT=$2" ] || fail "ended with $(cat "$work/$1.exit"), not EXIT=$2"
            return 0
        fi
        sleep 0.05
    done
    fail "the game did not end"
    return 1
}

# What every way out must leave: the shell's terminal modes as they were, the cursor shown,
# autowrap on and the main screen (no alternate screen) with the game's last picture on it.
expect_terminal_given_back() {  # name
    cmp -s "$work/$1.before" "$work/$1.after" ||
        fail "stty -g before: $(cat "$work/$1.before") after: $(cat "$work/$1.after")"
    local flags
    flags=$(on_tmux display-message -p -t "$1" '#{cursor_flag} #{wrap_flag} #{alternate_on}')
    [ "$flags" = "1 1 0" ] || fail "cursor shown, autowrap, alternate screen: $flags, not 1 1 0"
}

expect_still_running() {  # name
    [ -s "$work/$1.exit" ] && fail "the game ended early with $(cat "$work/$1.exit")"
}

# The opening screens: any key at the banner, any key at the credits, N at the prompt.
pass_opening() {  # name
    on_tmux send-keys -t "$1" x x
    wait_for_text "$1" "$prompt" && on_tmux send-keys -t "$1" n
}

# --- scenarios ---

quit_with_q() {
    start_game quit 80 25
    pass_opening quit
    on_tmux send-keys -t quit q
    wait_for_exit quit 0 && expect_terminal_given_back quit
}

# An arrow at the banner gives two codes, so one press passes the credits too.
arrow_passes_two_screens() {
    start_game arrow 80 25
    on_tmux send-keys -t arrow Up
    wait_for_text arrow "$prompt"
    on_tmux send-keys -t arrow C-c
    wait_for_exit arrow 255 && expect_terminal_given_back arrow
}

# Keys sent as escape sequences must not leak: a stray Escape byte would end the game.
escape_sequences_do_not_leak() {
    start_game keys 80 25
    pass_opening keys
    on_tmux send-keys -t keys F12 F1
    sleep 1.2  # each key is two codes, each code a turn of at least one 250 ms tick
    expect_still_running keys
    on_tmux send-keys -t keys Escape
    wait_for_exit keys 0 && expect_terminal_given_back keys
}

break_at_the_banner() {
    start_game break 80 25
    on_tmux send-keys -t break C-c
    wait_for_exit break 255
    screen_of break | grep -qF "^C" || fail "no ^C on the screen"
    expect_terminal_given_back break
}

killed_by_sigterm() {
    start_game term 80 25
    wait_for_text term "█" || return
    kill -TERM "$(cat "$work/term.pid")"
    wait_for_exit term 143 && expect_terminal_given_back term
}

# Too small a terminal holds the game with a message; made large enough, the game goes on.
held_while_too_small() {
    start_game small 70 20
    wait_for_text small "needs a terminal of at least 80 x 25" && wait_for_text small "This one is 70 x 20"
    on_tmux resize-window -t small -x 80 -y 25
    wait_for_text small "█"
    pass_opening small
    on_tmux send-keys -t small q
    wait_for_exit small 0 && expect_terminal_given_back small
}

# Ctrl-Z gives the shell its terminal back as it was; after fg the game repaints and goes on.
# The shell here is an interactive one, as job control needs.
suspended_and_resumed() {
    scenario=suspend
    on_tmux new-session -d -s suspend -x 80 -y 25 "env PS1='$ ' bash --norc --noprofile -i"
    on_tmux set-option -t suspend window-size manual >/dev/null
    on_tmux send-keys -t suspend "stty -g > $work/suspend.before; \
VAULTRUN_LEVELS=$levels sh -c 'echo \$\$ > $work/suspend.pid; exec \"\$0\"' $binary" Enter
    on_tmux send-keys -t suspend x x
    wait_for_text suspend "$prompt" || return
    on_tmux send-keys -t suspend C-z
    wait_for_text suspend "Stopped" || return
    on_tmux send-keys -t suspend "stty -g > $work/suspend.stopped; fg" Enter
    # The prompt waits for a key and draws nothing more: only the repaint can wipe the shell's words.
    wait_for_text_gone suspend "Stopped"
    [ "$(screen_of suspend | head -1)" = "$prompt" ] || fail "the prompt is not back on row 1"
    cmp -s "$work/suspend.before" "$work/suspend.stopped" ||
        fail "the shell got other terminal modes while stopped"
    on_tmux send-keys -t suspend n q
    for _ in $(seq 100); do kill -0 "$(cat "$work/suspend.pid")" 2>/dev/null || break; sleep 0.05; done
    on_tmux send-keys -t suspend "echo EXIT=\$? > $work/suspend.exit; stty -g > $work/suspend.after" Enter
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

scenarios=(quit_with_q arrow_passes_two_screens escape_sequences_do_not_leak break_at_the_banner
           killed_by_sigterm held_while_too_small suspended_and_resumed not_a_terminal)
for each in "${scenarios[@]}"; do "$each" & done
wait

failed=$(sort -u "$failures" | wc -l)
echo "$((${#scenarios[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
