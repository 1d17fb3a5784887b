#!/usr/bin/env bash
# The game's command line without a terminal (standard input and output are files here): --help
# and --version answer on standard output with exit code 0, anything else is refused in one line
# on standard error with exit code 64, and none of them starts the game.
# Usage: command_line_test.sh path/to/vaultrun version
set -u
binary=${1:?usage: command_line_test.sh path/to/vaultrun version}
version=${2:?usage: command_line_test.sh path/to/vaultrun version}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Runs the game with these arguments; leaves its output in $work/out and $work/err, its code in $code.
run() {
    "$binary" "$@" < /dev/null > "$work/out" 2> "$work/err"
    code=$?
}

expect() {  # what expected-code expected-stdout expected-stderr
    [ "$code" = "$2" ] || fail "$1: exit code $code, not $2"
    [ "$(cat "$work/out")" = "$3" ] || fail "$1: standard output is \"$(cat "$work/out")\", not \"$3\""
    [ "$(cat "$work/err")" = "$4" ] || fail "$1: standard error is \"$(cat "$work/err")\", not \"$4\""
}

run --version
expect "--version" 0 "vaultrun $version" ""

run --help
[ "$code" = 0 ] || fail "--help: exit code $code, not 0"
[ -s "$work/err" ] && fail "--help wrote on standard error: $(cat "$work/err")"
[ "$(head -n 1 "$work/out")" = "Usage: vaultrun [--help | --version]" ] || fail "--help starts with \"$(head -n 1 "$work/out")\""
for part in "walk west" "q or Escape" "Ctrl-C" VAULTRUN_LEVELS ESCDELAY COLORTERM VAULTRUN_COLOURS "16, 256 or truecolor" /usr/share/games/vaultrun "vaultrun(6)"; do
    grep -qF -- "$part" "$work/out" || fail "--help says nothing of $part"
done
grep -qF VAULTRUN_CONSOLE "$work/out" && fail "--help names VAULTRUN_CONSOLE, which only the Windows console reads"
awk 'length > 80 { exit 1 }' "$work/out" || fail "--help has lines wider than 80 columns"
# As the start of a pipe (vaultrun --help | less), the usage comes whole.
[ "$("$binary" --help | wc -l)" = "$(wc -l < "$work/out")" ] || fail "--help into a pipe is not the whole usage"

# Anything else: the argument named, the way to --help, nothing on standard output.
refused() {  # shown-argument arguments...
    local shown=$1
    shift
    run "$@"
    expect "$*" 64 "" "vaultrun: unexpected argument '$shown' (see vaultrun --help)"
}
refused --foo --foo
refused -h -h
refused play play
refused "" ""
refused --version --help --version
refused extra --version extra
refused "a?b" "$(printf 'a\033b')"

refused --speed --replay game.vrr --speed 0
refused --speed --replay game.vrr --speed 101
refused --speed --replay game.vrr --speed 2x
refused --speed --record game.vrr --speed 2
refused --replay --record game.vrr --replay game.vrr
refused --record --record a.vrr --record b.vrr
refused --record --record
refused --speed --speed 2

# A recording that cannot be replayed is named with what is wrong with it, before any terminal is
# needed, and nothing is played; one that cannot be written likewise.
printf 'vaultrun-recording 9 #00000000\n' > "$work/future.vrr"
printf 'a game\n' > "$work/other.vrr"
run --replay "$work/missing.vrr"
expect "--replay missing" 65 "" "vaultrun: $work/missing.vrr: no such file"
run --replay "$work"
expect "--replay folder" 65 "" "vaultrun: $work: not a regular file"
run --replay "$work/other.vrr"
expect "--replay other" 65 "" "vaultrun: $work/other.vrr: not a Vault Run recording"
run --replay "$work/future.vrr" --speed 3
expect "--replay future" 65 "" "vaultrun: $work/future.vrr: line 1: recording format 9; this game reads format 1"
run --record "$work/no-folder/game.vrr"
expect "--record into no folder" 73 "" "vaultrun: cannot write $work/no-folder/game.vrr: No such file or directory"

[ "$failed" = 0 ] && echo "command line: all cases pass"
exit "$failed"
