# The tmux side of the end-to-end tests, sourced by the platforms' e2e_test.sh and renderer_check_test.sh:
# a tmux server of the test's own, scenarios side by side each in its own session, and polling
# the panes until they show what is expected (so a slow machine passes too, only later).
# The sourcing script sets renderer_check to the path of that program first.
# shellcheck shell=bash
: "${renderer_check:?the path of renderer_check, set before these helpers are sourced}"

if ! command -v tmux >/dev/null 2>&1; then
    echo "$(basename "$0"): tmux is not installed; it is needed to run the game in a terminal" >&2
    exit 1
fi

# The games played here are kept only where a scenario names a data folder of its own: the line
# after a kept game would stand where these tests look for the shell's cursor.
export VAULTRUN_DATA=

work=$(mktemp -d)
socket="vaultrun-e2e-$$"
on_tmux() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'on_tmux kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

# How long a wait lasts before it counts as a failure: 200 polls of 50 ms, or more under load.
polls=${VAULTRUN_E2E_POLLS:-200}

# A failure is a line in this file, so scenarios running as background jobs can report.
failures="$work/failures"
touch "$failures"
scenario=setup
fail() {
    echo "FAIL [$scenario]: $*" >&2
    echo "$scenario" >> "$failures"
}

# Runs a command in a session of its own of this size. The shell around it keeps the terminal
# modes from before and after, the process id and the exit code (the last, so that a test that
# saw the exit code finds the modes after it written), then keeps the pane open.
start_in_session() {  # name columns rows environment command...
    local name=$1 columns=$2 rows=$3 environment=$4
    shift 4
    scenario=$name
    on_tmux new-session -d -s "$name" -x "$columns" -y "$rows" \
        "stty -g > $work/$name.before; $environment sh -c 'echo \$\$ > $work/$name.pid; exec \"\$0\" \"\$@\"' $*;
         code=\$?; stty -g > $work/$name.after; echo EXIT=\$code > $work/$name.exit; exec sleep 300"
    on_tmux set-option -t "$name" window-size manual >/dev/null
}

screen_of() { on_tmux capture-pane -p -t "$1"; }
# Glyphs and colours, every cell of every row.
cells_of() { on_tmux capture-pane -p -e -N -t "$1"; }
row_of() { screen_of "$1" | sed -n "$2p"; }  # name row

# Polls the screen until it shows this text.
wait_for_text() {  # name text
    for _ in $(seq "$polls"); do
        screen_of "$1" | grep -qF -- "$2" && return 0
        sleep 0.05
    done
    fail "the screen never showed \"$2\"; it shows:"
    screen_of "$1" >&2
    return 1
}

# Sends keys once the screen shows this text: a key sent before the screen it is meant for is up
# would go to the screen before, or to none, on a machine slower than the test.
send_when() {  # name text key...
    local name=$1 text=$2
    shift 2
    wait_for_text "$name" "$text" && on_tmux send-keys -t "$name" "$@"
}

# What tells the opening screens apart: the banner's last line, the credits' second line, the
# question (capture-pane drops the blank behind it).
banner_text="▀▀▀▀▀▀▀▀▀▀▀▀███▀▀▀▀▀▀▀▀▀▀▀▀"
credits_text="Dungeon game by the Vault Run team"
prompt="Do you need instructions? [Y/N]"

# Past the banner and the credits, each key once its screen is shown; the prompt stands.
past_title() {  # name
    send_when "$1" "$banner_text" x && send_when "$1" "$credits_text" x && wait_for_text "$1" "$prompt"
}

# Past the opening screens into play, N answering the prompt once it is shown.
into_play() {  # name
    past_title "$1" && on_tmux send-keys -t "$1" n && wait_for_text "$1" "Hit Pts:"
}

wait_for_text_gone() {  # name text
    for _ in $(seq "$polls"); do
        screen_of "$1" | grep -qF -- "$2" || return 0
        sleep 0.05
    done
    fail "the screen still shows \"$2\""
    return 1
}

# Polls the pane until every cell shows what the screen file says (see renderer_check compare).
wait_for_screen() {  # name screen-file what
    local pane="$work/$1.pane"
    for _ in $(seq "$polls"); do
        cells_of "$1" > "$pane"
        "$renderer_check" compare "$2" "$pane" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "the pane never showed $3:"
    "$renderer_check" compare "$2" "$pane"
    screen_of "$1" >&2
    return 1
}

wait_for_file() {  # path
    for _ in $(seq "$polls"); do
        [ -e "$1" ] && return 0
        sleep 0.05
    done
    fail "$1 never came"
    return 1
}

wait_for_exit() {  # name expected-code
    for _ in $(seq "$polls"); do
        if [ -s "$work/$1.exit" ]; then
            [ "$(cat "$work/$1.exit")" = "EXIT=$2" ] || fail "ended with $(cat "$work/$1.exit"), not EXIT=$2"
            return 0
        fi
        sleep 0.05
    done
    fail "the program did not end"
    return 1
}

# What every way out must leave: the shell's terminal modes as they were, the cursor shown,
# autowrap on, the main screen (no alternate screen) and no scrolling region.
expect_terminal_given_back() {  # name
    cmp -s "$work/$1.before" "$work/$1.after" ||
        fail "stty -g before: $(cat "$work/$1.before") after: $(cat "$work/$1.after")"
    local flags rows
    flags=$(on_tmux display-message -p -t "$1" '#{cursor_flag} #{wrap_flag} #{alternate_on}')
    [ "$flags" = "1 1 0" ] || fail "cursor shown, autowrap, alternate screen: $flags, not 1 1 0"
    rows=$(on_tmux display-message -p -t "$1" '#{pane_height}')
    flags=$(on_tmux display-message -p -t "$1" '#{scroll_region_upper} #{scroll_region_lower}')
    [ "$flags" = "0 $((rows - 1))" ] || fail "scrolling region rows $flags left, not the whole screen"
}

# After the game the shell's cursor stands at column 1 of this row (from 1): below the last screen.
expect_cursor_at_row() {  # name row
    local at
    at=$(on_tmux display-message -p -t "$1" '#{cursor_y} #{cursor_x}')
    [ "$at" = "$(($2 - 1)) 0" ] || fail "the cursor is left at row $((${at% *} + 1)), column $((${at#* } + 1)), not row $2, column 1"
}

expect_still_running() {  # name
    [ -s "$work/$1.exit" ] && fail "ended early with $(cat "$work/$1.exit")"
}

# Runs the scenarios as background jobs and reports; the exit status is the suite's.
run_scenarios() {  # scenario...
    for each in "$@"; do "$each" & done
    wait
    local failed
    failed=$(sort -u "$failures" | wc -l)
    echo "$(($# - failed)) passed, $failed failed"
    [ "$failed" -eq 0 ]
}
