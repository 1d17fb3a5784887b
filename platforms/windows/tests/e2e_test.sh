#!/usr/bin/env bash
# Plays the Windows build (vaultrun.exe) under wine in tmux, as a player would, and checks what the
# player sees: the opening screens and the play screen cell by cell against the screens the native
# build's scripted console draws for the same level and keys, moves by digit and arrow, the exit
# codes of q, Escape and Ctrl-C and the cursor left below the last screen by each, letters beyond
# ASCII at the line read, the run-time error report of a missing level file, the hold of
# too small a window, the refusal of what is no console, a dungeon chosen by name from the ones
# beside the bin folder, a game recorded here replayed by the native build, a few seeds'
# dungeons: vaultrun-level.exe writes the very bytes the native build's tool writes, and
# vaultrun.exe --seed plays them; and a game kept in %LOCALAPPDATA%\vaultrun and listed by --scores.
# Usage: e2e_test.sh vaultrun.exe console_state.exe wine-prefix renderer_check scripted_scene vaultrun
# (the first two of the Windows build, the last three of the native build)
set -u

usage="usage: e2e_test.sh vaultrun.exe console_state.exe wine-prefix renderer_check scripted_scene vaultrun"
exe=${1:?$usage}
console_state=${2:?$usage}
prefix=${3:?$usage}
renderer_check=${4:?$usage}
scripted_scene=${5:?$usage}
native_vaultrun=${6:?$usage}
for program in "$exe" "$console_state"; do
    [ -f "$program" ] || { echo "windows_e2e_test: no program at $program" >&2; exit 1; }
done
for program in "$renderer_check" "$scripted_scene" "$native_vaultrun"; do
    [ -x "$program" ] || { echo "windows_e2e_test: no program at $program" >&2; exit 1; }
done
root="$(cd "$(dirname "$0")/../../.." && pwd)"
wine_run="$root/platforms/windows/wine_run.sh"
# shellcheck source=../../../tests/e2e/tmux_helpers.sh
. "$root/tests/e2e/tmux_helpers.sh"
# wine takes a second or two to start a program.
polls=${VAULTRUN_E2E_POLLS:-400}

open_level="$root/tests/e2e/open_level"
room="$root/tests/e2e/room_level"

# The Windows form of a path here (wine's drive Z: is the root of this file system), with forward
# slashes, which Windows takes too and which pass through the shells unchanged.
windows_path() { echo "Z:$(realpath -m "$1")"; }

# The game runs under console_state, which notes the console's state before and after it, as the
# tmux helpers note the terminal's with stty, and ends with the game's exit code.
start_game() {  # name level [columns rows]
    start_in_session "$1" "${3:-80}" "${4:-25}" "VAULTRUN_LEVELS=$2" "$wine_run" "$prefix" "$console_state" \
        "$(windows_path "$work/$1.console-before")" "$(windows_path "$work/$1.console-after")" "$(windows_path "$exe")"
}

# What every way out must leave: the console's modes, code pages and cursor as they were, and
# (through wine) the terminal's modes too.
expect_console_given_back() {  # name
    wait_for_file "$work/$1.console-after" || return
    cmp -s "$work/$1.console-before" "$work/$1.console-after" ||
        fail "console before: $(cat "$work/$1.console-before") after: $(cat "$work/$1.console-after")"
    expect_terminal_given_back "$1"
}

# wine's console shows its default colours (light grey on black) as the terminal's own, and never
# names the black background: the pane is read with 39 as light grey and every colour on black,
# unless it names a background of its own, which then still counts against it.
cells_of() {
    on_tmux capture-pane -p -e -N -t "$1" | perl -pe '
        s/\e\[39m/\e[37m/g;
        s/\e\[([0-9;]*)m/my $p = $1; $p =~ m{(^|;)(4[0-9]|10[0-7])(;|$)} ? "\e[${p}m" : "\e[" . ($p eq "" ? "0" : $p) . ";40m"/ge;
        s/^/\e[40m/ if $. == 1'
}

start_in_play() {  # name level
    start_game "$1" "$2"
    into_play "$1"
}

scene() {  # file level key...
    local file="$work/$1.screen" level=$2
    shift 2
    "$scripted_scene" "$level" "$@" > "$file" || fail "no scripted screen for: $*"
    echo "$file"
}

# --- scenarios ---

opening_screens() {
    start_game opening "$room"
    wait_for_screen opening "$(scene banner "$room")" "the banner" || return
    on_tmux send-keys -t opening x
    wait_for_screen opening "$(scene credits "$room" x)" "the credits" || return
    on_tmux send-keys -t opening x
    wait_for_screen opening "$(scene prompt "$room" x x)" "the prompt" || return
    on_tmux send-keys -t opening n
    wait_for_screen opening "$(scene play "$room" x x n)" "the play screen after the first tick" || return
    on_tmux send-keys -t opening q
    wait_for_exit opening 0 && expect_console_given_back opening
    wait_for_screen opening "$(scene quit "$room" x x n q)" "the last screen after q"
    expect_cursor_at_row opening 23
}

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
    wait_for_exit moves 0 && expect_console_given_back moves
    wait_for_screen moves "$work/south.screen" "the last screen after Escape"
    expect_cursor_at_row moves 23
}

break_in_play() {
    start_in_play play_break "$room" || return
    on_tmux send-keys -t play_break C-c
    wait_for_exit play_break 255 && expect_console_given_back play_break
    wait_for_screen play_break "$(scene play_break "$room" x x n break@60000)" "^C on the play screen"
    expect_cursor_at_row play_break 23
}

# Letters beyond ASCII typed at the line read after the apology are echoed as themselves; the euro
# and an emoji, which code page 437 has not, leave no trace.
typed_letters() {
    start_game letters "$open_level"
    past_title letters || return
    on_tmux send-keys -t letters y
    wait_for_text letters "Sorry, I haven't done that yet" || return
    on_tmux send-keys -t letters -l "é€ü😀£xñ"
    wait_for_text letters "£xñ" || return
    [ "$(row_of letters 3)" = "éü£xñ" ] || fail "row 3 is \"$(row_of letters 3)\", not \"éü£xñ\""
    on_tmux send-keys -t letters Enter
    wait_for_text_gone letters "Sorry, I haven't done that yet" && on_tmux send-keys -t letters n &&
        send_when letters "Hit Pts:" q || return
    wait_for_exit letters 0 && expect_console_given_back letters
}

missing_level() {
    local nowhere="$work/no_level"
    mkdir -p "$nowhere"
    start_game missing "$nowhere"
    past_title missing || return
    on_tmux send-keys -t missing n
    wait_for_exit missing 2 && expect_console_given_back missing
    wait_for_screen missing "$(scene missing "$nowhere" x x n)" "the run-time error report"
    row_of missing 1 | grep -qE '^Do you need instructions\? \[Y/N\] Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$' ||
        fail "row 1 is \"$(row_of missing 1)\""
    expect_cursor_at_row missing 2
}

break_at_the_banner() {
    start_game break "$open_level"
    send_when break "$banner_text" C-c || return
    wait_for_exit break 255 && expect_console_given_back break
    screen_of break | grep -qF "^C" || fail "no ^C on the screen"
}

# With no level folder named, the game plays the shipped levels from share\vaultrun beside its bin folder.
shipped_levels() {
    start_in_play shipped "" || return
    wait_for_screen shipped "$(scene shipped "$root/data" x x n)" "the play screen of the shipped levels" || return
    on_tmux send-keys -t shipped q
    wait_for_exit shipped 0 && expect_console_given_back shipped
}

# The other dungeons lie in share\vaultrun\dungeons beside the bin folder: listed with their odds,
# and one of them played by its name.
chosen_dungeon() {
    scenario=dungeon_list
    "$wine_run" "$prefix" "$exe" --dungeons </dev/null >"$work/dungeons.out" 2>/dev/null || fail "--dungeons ended with $?"
    grep -q "^crypt  *A crypt" "$work/dungeons.out" || fail "--dungeons does not list the crypt: $(cat "$work/dungeons.out")"
    start_in_session dungeon 80 25 "VAULTRUN_LEVELS=" "$wine_run" "$prefix" "$exe" --dungeon crypt
    past_title dungeon || return
    on_tmux send-keys -t dungeon n
    wait_for_screen dungeon "$(scene crypt "$root/data/dungeons/crypt" x x n)" "the crypt's play screen" || return
    on_tmux send-keys -t dungeon q
    wait_for_exit dungeon 0
}

# Too small a window from the start holds the game with a message, and the break still ends it.
# (wine's console does not pass a resize of the terminal on to the program, so the game going on
# once the window is large enough is not tried here.)
held_while_too_small() {
    start_game small "$open_level" 70 20
    wait_for_text small "needs a terminal of at least 80 x 25" && wait_for_text small "This one is 70 x 20" || return
    on_tmux send-keys -t small x x n
    sleep 1
    wait_for_text small "This one is 70 x 20" || return
    expect_still_running small
    on_tmux send-keys -t small C-c
    wait_for_exit small 255 && expect_console_given_back small
}

not_a_console() {
    scenario=pipe
    local code=0
    "$wine_run" "$prefix" "$exe" </dev/null >"$work/pipe.out" 2>"$work/pipe.err" || code=$?
    [ "$code" -eq 1 ] || fail "exit code $code, not 1"
    grep -q "console" "$work/pipe.err" || fail "no word on standard error: $(cat "$work/pipe.err")"
}

# --help names the Windows console's own setting and none of the terminal's, and the level folders
# as Windows writes them, not as Linux does.
help_for_windows() {
    scenario=help
    "$wine_run" "$prefix" "$exe" --help </dev/null >"$work/help.out" 2>/dev/null || fail "--help ended with $?"
    grep -qF VAULTRUN_CONSOLE "$work/help.out" || fail "--help does not name VAULTRUN_CONSOLE"
    for setting in COLORTERM VAULTRUN_COLOURS ESCDELAY; do
        grep -qF "$setting" "$work/help.out" && fail "--help names $setting, which does nothing on Windows"
    done
    for place in '%VAULTRUN_LEVELS%' '..\share\vaultrun' 'vaultrun.exe' 'dungeons\'; do
        grep -qF "$place" "$work/help.out" || fail "--help does not name $place"
    done
    for place in '$VAULTRUN_LEVELS' '../share' '/usr/' 'vaultrun(6)'; do
        grep -qF "$place" "$work/help.out" && fail "--help names $place, a path of Linux"
    done
}

# A game recorded by vaultrun.exe replays in the native build to the same last screen and exit
# code: the recording holds its levels, and nothing in it depends on the host it was made on.
recorded_here_replayed_natively() {
    local recording="$work/windows.vrr"
    start_in_session recorded 80 25 "VAULTRUN_LEVELS=$room" "$wine_run" "$prefix" "$exe" --record "$(windows_path "$recording")"
    past_title recorded || return
    on_tmux send-keys -t recorded n && send_when recorded "Hit Pts:" 6 6 2 || return
    wait_for_screen recorded "$(scene recorded "$room" x x n 6 6 2)" "the hero moved twice east and once south" || return
    on_tmux send-keys -t recorded q
    wait_for_exit recorded 0 || return
    start_in_session replayed 80 25 "" "$native_vaultrun" --replay "$recording" --speed 8
    wait_for_exit replayed 0 && wait_for_screen replayed "$(scene recorded_quit "$room" x x n 6 6 2 q)" "the replay's last screen"
}

# With no VAULTRUN_DATA the game is kept in %LOCALAPPDATA%\vaultrun: the line after it below its
# last screen, and --scores lists it with the path of its recording there.
kept_in_local_app_data() {
    local kept="$prefix/drive_c/users/$(id -un)/AppData/Local/vaultrun"
    rm -rf "$kept"
    start_in_session kept 80 25 "env -u VAULTRUN_DATA VAULTRUN_LEVELS=$room" "$wine_run" "$prefix" "$exe"
    into_play kept || return
    on_tmux send-keys -t kept q
    wait_for_exit kept 0 || return
    row_of kept 23 | grep -qE '^Kept: 100 gold, 0 fights won in own [0-9a-f]{6}: your first game there\.' ||
        fail "row 23 is \"$(row_of kept 23)\", not the line of a kept game"
    expect_cursor_at_row kept 24
    env -u VAULTRUN_DATA "$wine_run" "$prefix" "$exe" --scores </dev/null >"$work/scores.out" 2>"$work/scores.err" ||
        fail "--scores ended with $?"
    [ "$(grep -c 'AppData\\Local\\vaultrun\\[0-9-]*[0-9a-f]*\.vrr' "$work/scores.out")" = 1 ] ||
        fail "--scores does not list the game in AppData\\Local\\vaultrun: $(cat "$work/scores.out" "$work/scores.err")"
    [ "$(find "$kept" -name '*.vrr' | wc -l)" = 1 ] || fail "not one recording in $kept: $(ls "$kept")"
}

# A seed is the same dungeon on Windows: the zip's vaultrun-level.exe writes the native tool's bytes
# for seeds from all over the range, and vaultrun.exe --seed shows that dungeon's first play screen.
seeded_dungeon() {
    scenario=seeds
    local native_tool windows_tool seed
    native_tool="$(dirname "$native_vaultrun")/vaultrun-level"
    windows_tool="$(dirname "$exe")/vaultrun-level.exe"
    for seed in 0 1 77 20261225 4294967295; do
        "$native_tool" generate --seed "$seed" "$work/native-$seed" >/dev/null || fail "no native dungeon of the seed $seed"
        "$wine_run" "$prefix" "$windows_tool" generate --seed "$seed" "$(windows_path "$work/windows-$seed")" \
            </dev/null >/dev/null 2>"$work/seed-$seed.err" || fail "vaultrun-level.exe generate --seed $seed: $(cat "$work/seed-$seed.err")"
        for file in walls1.dat pieces1.dat; do
            cmp -s "$work/native-$seed/$file" "$work/windows-$seed/$file" || fail "the seed $seed's $file differs on Windows"
        done
    done
    start_in_session seeded 80 25 "VAULTRUN_LEVELS=" "$wine_run" "$prefix" "$exe" --seed 20261225
    past_title seeded || return
    on_tmux send-keys -t seeded n
    wait_for_screen seeded "$(scene seeded "$work/native-20261225" x x n)" "the play screen of the seed 20261225" || return
    on_tmux send-keys -t seeded q
    wait_for_exit seeded 0
}

run_scenarios kept_in_local_app_data opening_screens moves break_in_play typed_letters missing_level shipped_levels break_at_the_banner \
    held_while_too_small not_a_console help_for_windows chosen_dungeon recorded_here_replayed_natively seeded_dungeon
