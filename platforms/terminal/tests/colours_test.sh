#!/usr/bin/env bash
# The colours in GNU screen and the player's choice of them, in tmux: screen shows 24-bit colour
# codes in its default colours, so inside it the game draws in the sixteen even where COLORTERM,
# passed on from the terminal around it, says truecolor, and in the 256-colour palette where
# screen's TERM names 256 colours; VAULTRUN_COLOURS chooses any of the three. tmux answers none of
# the colour questions, so there only COLORTERM and TERM tell.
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

scene() {  # file key...
    local file="$work/$1.screen"
    shift
    "$scripted_scene" "$room" "$@" > "$file" || fail "no scripted screen for: $*"
    echo "$file"
}

# The kinds of colour in the pane: "sixteen" (a foreground or background of the terminal's own),
# "256" (a foreground of the palette) and "24-bit" (a foreground in 24 bits).
colours_in() {  # name
    cells_of "$1" | grep -o $'\e\\[[0-9;]*m' | tr -d '\033[m' | awk -F';' '
        { for (at = 1; at <= NF; at++) {
            if ($at == 38 || $at == 48) {
                if ($at == 38) kinds[$(at + 1) == 5 ? "256:" $(at + 2) : "24-bit"] = 1
                at += $(at + 1) == 5 ? 2 : 4
            } else if (($at >= 30 && $at <= 37) || ($at >= 40 && $at <= 47) || ($at >= 90 && $at <= 97)) kinds["sixteen"] = 1
        } }
        END { for (kind in kinds) print kind }' | sed 's/^256:.*/256/' | sort -u | tr '\n' ' ' | sed 's/ $//'
}

# The palette's indices in the pane, each once.
palette_indices_in() {  # name
    cells_of "$1" | grep -o $'\e\\[[0-9;]*m' | grep -o '38;5;[0-9]*' | sort -u | sed 's/38;5;//' | sort -n | tr '\n' ' '
}

# The game in GNU screen in tmux, COLORTERM=truecolor as GNOME Terminal, Konsole and VS Code set
# it: every cell in its colour, on the banner and in play, in the colours of the kind expected.
# screen does not hand the exit code on, so the shell inside it keeps it.
in_gnu_screen() {  # name screen's TERM kind
    scenario=$1
    printf 'startup_message off\n' > "$work/$1.screenrc"
    on_tmux new-session -d -s "$1" -x 80 -y 25 -e TERM=xterm-256color \
        "env -u STY -u VAULTRUN_COLOURS COLORTERM=truecolor screen -T $2 -c $work/$1.screenrc -S vaultrun-colours-$1-$$ \
         sh -c 'VAULTRUN_LEVELS=$room $binary; echo EXIT=\$? > $work/$1.exit'; exec sleep 300"
    on_tmux set-option -t "$1" window-size manual >/dev/null
    wait_for_screen "$1" "$(scene banner)" "the banner in its colours" || return
    past_title "$1" || return
    on_tmux send-keys -t "$1" n
    wait_for_screen "$1" "$(scene play x x n)" "the play screen in its colours" || return
    [ "$(colours_in "$1")" = "$3" ] || fail "colours of the kinds \"$(colours_in "$1")\" in play, not \"$3\""
    on_tmux send-keys -t "$1" q
    wait_for_exit "$1" 0
}

screen_sixteen() { in_gnu_screen screen screen sixteen; }
screen_palette() { in_gnu_screen screen256 screen-256color 256; }

# The kind of colours on the banner, once it is drawn in full.
expect_colours() {  # name kind
    wait_for_screen "$1" "$(scene banner)" "the banner in its colours" || return
    [ "$(colours_in "$1")" = "$2" ] || fail "colours of the kinds \"$(colours_in "$1")\" in the pane, not \"$2\""
}

expect_break() {  # name
    on_tmux send-keys -t "$1" C-c
    wait_for_exit "$1" 255
}

chosen_sixteen() {
    start_in_session sixteen 80 25 "env -u STY COLORTERM=truecolor VAULTRUN_COLOURS=16 VAULTRUN_LEVELS=$room" "$binary"
    expect_colours sixteen sixteen && expect_break sixteen
}

# Chosen over COLORTERM and a TERM of the sixteen, the palette's colours nearest to the game's:
# the banner's and the play screen's, brown (130) and dark grey (240) among them.
chosen_palette() {
    start_in_session palette 80 25 "env -u STY COLORTERM=truecolor TERM=screen VAULTRUN_COLOURS=256 VAULTRUN_LEVELS=$room" "$binary"
    expect_colours palette 256 || return
    local banner
    banner=$(palette_indices_in palette)
    past_title palette || return
    on_tmux send-keys -t palette n
    wait_for_screen palette "$(scene play x x n)" "the play screen in its colours" || return
    [ "$(colours_in palette)" = 256 ] || fail "colours of the kinds \"$(colours_in palette)\" in play, not only 256"
    local index nearest=" 16 19 34 37 124 127 130 248 240 63 83 87 203 207 227 231 "
    for index in $banner $(palette_indices_in palette); do
        case "$nearest" in
            *" $index "*) ;;
            *) fail "palette index $index is none of the nearest to the game's colours" ;;
        esac
    done
    case " $(palette_indices_in palette)" in *" 130 "*" 240 "* | *" 240 "*" 130 "*) ;; *)
        fail "no brown (130) and dark grey (240) in play: $(palette_indices_in palette)" ;;
    esac
    expect_break palette
}

chosen_truecolour() {
    start_in_session truecolour 80 25 "env -u STY -u COLORTERM TERM=screen VAULTRUN_COLOURS=truecolor VAULTRUN_LEVELS=$room" "$binary"
    expect_colours truecolour 24-bit && expect_break truecolour
}

colourterm_alone() {
    start_in_session colourterm 80 25 "env -u STY -u VAULTRUN_COLOURS COLORTERM=truecolor TERM=screen VAULTRUN_LEVELS=$room" "$binary"
    expect_colours colourterm 24-bit && expect_break colourterm
}

# tmux's own TERM names 256 colours; tmux answers no colour question, so that is what tells.
tmux_alone() {
    start_in_session tmux 80 25 "env -u STY -u VAULTRUN_COLOURS -u COLORTERM VAULTRUN_LEVELS=$room" "$binary"
    expect_colours tmux 256 && expect_break tmux
}

run_scenarios screen_sixteen screen_palette chosen_sixteen chosen_palette chosen_truecolour colourterm_alone tmux_alone
