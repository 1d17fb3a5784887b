#!/usr/bin/env bash
# The game's command line without a terminal (standard input and output are files here): --help,
# --version and --dungeons answer on standard output with exit code 0, anything else is refused in
# one line on standard error with exit code 64, and none of them starts the game (nor leaves a
# seed's scratch folder behind in the temporary folder).
# Usage: command_line_test.sh path/to/vaultrun version path/to/data
set -u
usage="usage: command_line_test.sh path/to/vaultrun version path/to/data"
binary=${1:?$usage}
version=${2:?$usage}
data=${3:?$usage}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A game the command line starts keeps nothing in the player's data folder (--scores says where).
export VAULTRUN_DATA=
mkdir "$work/tmp"
export TMPDIR="$work/tmp" VAULTRUN_TODAY=2026-12-25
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
for part in "walk west" "q or Escape" "Ctrl-C" "--dungeons" "--dungeon NAME" "--levels DIR" "--seed N" "--daily" "exact" "--scores" "--board URL --name NAME" "--watch URL" "--id ID" VAULTRUN_DATA "~/.local/share/vaultrun" LOCALAPPDATA VAULTRUN_LEVELS VAULTRUN_TODAY ESCDELAY COLORTERM VAULTRUN_COLOURS "16, 256 or truecolor" /usr/share/games/vaultrun "vaultrun(6)"; do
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

refused --speed --record game.vrr --speed 2
refused --replay --record game.vrr --replay game.vrr
refused --record --record a.vrr --record b.vrr
refused --record --record
refused --speed --speed 2

# One dungeon a run, chosen once, and none for a replay, whose levels are in the recording.
refused --dungeon --dungeon vault --dungeon vault
refused --levels --levels "$work" --levels "$work"
refused --levels --dungeon vault --levels "$work"
refused --dungeon --levels "$work" --dungeon vault
refused --dungeon --replay game.vrr --dungeon vault
refused --replay --dungeon vault --replay game.vrr
refused --dungeon --dungeon
refused --levels --levels ""
refused x --dungeons x
refused --dungeons --dungeon vault --dungeons
refused --seed --dungeon vault --seed 5
refused --dungeon --seed 5 --dungeon vault
refused --levels --daily --levels "$work"
refused --daily --seed 5 --daily
refused --seed --daily --seed 5
refused --daily --daily --daily
refused --seed --replay game.vrr --seed 5
refused --replay --seed 5 --replay game.vrr
refused --daily --replay game.vrr --daily
refused --seed --seed
refused --speed --seed 5 --speed 2

# Live games: --board and --name together, neither with --replay; --watch with its address, and
# --id after it; an address that is no board's, and a board that cannot be reached, refused before
# any screen.
together="vaultrun: --board URL and --name NAME go together (see vaultrun --help)"
run --board http://127.0.0.1:9 --daily
expect "--board without --name" 64 "" "$together"
run --name Ann --seed 5
expect "--name without --board" 64 "" "$together"
refused --board --replay game.vrr --board http://127.0.0.1:9 --name Ann
refused --board --board http://127.0.0.1:9 --board http://127.0.0.1:9 --name Ann
refused --watch --watch
refused x --watch http://127.0.0.1:9 x
refused --name --watch http://127.0.0.1:9 --name 7
run --watch ftp://board.example
expect "--watch ftp://" 64 "" "vaultrun: 'ftp://board.example' is not the address of a board (http:// or https://, a host, a port if any)"
VAULTRUN_DATA=$work/live run --board http://127.0.0.1:9 --name Ann --daily
[ "$code" = 69 ] || fail "--board to no board: exit code $code, not 69"
grep -q "^vaultrun: http://127.0.0.1:9: the board cannot be reached: " "$work/err" ||
    fail "--board to no board says: $(cat "$work/err")"
[ -s "$work/out" ] && fail "--board to no board wrote on standard output: $(cat "$work/out")"

# A speed is a whole number 1 to 100.
for speed in 0 101 200 2x ""; do
    run --replay game.vrr --speed "$speed"
    expect "--speed '$speed'" 64 "" "vaultrun: the speed '$speed' is not a whole number 1 to 100 (see vaultrun --help)"
done

# A seed is a whole number 0 to 4294967295, written in digits.
for seed in -1 +1 4294967296 99999999999 12x 0x10 " 7" ""; do
    run --seed "$seed" --record "$work/never.vrr"
    expect "--seed '$seed'" 64 "" "vaultrun: the seed '$seed' is not a whole number 0 to 4294967295 (see vaultrun --help)"
done
[ -e "$work/never.vrr" ] && fail "a refused seed still started a recording"

# The day of --daily and --dungeons is a real date written YYYY-MM-DD.
for day in 2026-02-29 2026-13-01 26-12-25 "2026-12-25 " today; do
    for option in --daily --dungeons; do
        VAULTRUN_TODAY=$day run "$option"
        expect "VAULTRUN_TODAY='$day' $option" 64 "" \
            "vaultrun: VAULTRUN_TODAY is '$day', not a real date written YYYY-MM-DD (see vaultrun --help)"
    done
done

# The dungeons as the program finds them beside it, the default one first: each its name and its
# line, then the odds of all its monsters; a name not among them is refused with the list.
names=vault
[ -d "$data/dungeons" ] &&
    names="$names$(find "$data/dungeons" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | LC_ALL=C sort | sed 's/^/, /' | tr -d '\n')"
run --dungeons
listing="$names, --daily"
[ "$code" = 0 ] || fail "--dungeons: exit code $code, not 0"
[ -s "$work/err" ] && fail "--dungeons wrote on standard error: $(cat "$work/err")"
[ "$(sed -n 1p "$work/out")" = "vault       $(cat "$data/about.txt")" ] || fail "--dungeons starts with \"$(sed -n 1p "$work/out")\""
[ "$(sed -n 2p "$work/out")" = "            7 monsters in reach; the hero survives all 7 in 27.7% of games" ] ||
    fail "--dungeons gives the vault's odds as \"$(sed -n 2p "$work/out")\""
listed=$(awk 'NR % 2 == 1 { printf "%s%s", (NR > 1 ? ", " : ""), $1 }' "$work/out")
[ "$listed" = "$listing" ] || fail "--dungeons lists \"$listed\", not \"$listing\""
[ "$(wc -l < "$work/out")" = $((2 * $(tr -cd , <<< "$listing" | wc -c) + 2)) ] || fail "--dungeons: not two lines a dungeon"
grep -q "cannot be played" "$work/out" && fail "--dungeons: a shipped dungeon cannot be played"
# The day's dungeon last, by the date VAULTRUN_TODAY names, with its odds.
[ "$(tail -n 2 "$work/out" | head -n 1)" = "--daily     Today's dungeon, 2026-12-25, made from the seed 20261225" ] ||
    fail "--dungeons names the day's dungeon as \"$(tail -n 2 "$work/out" | head -n 1)\""
tail -n 1 "$work/out" | grep -Eq '^            ([4-9]) monsters in reach; the hero survives all \1 in [0-9]+\.[0-9]% of games$' ||
    fail "--dungeons gives the day's odds as \"$(tail -n 1 "$work/out")\""
awk 'length > 80 { exit 1 }' "$work/out" || fail "--dungeons has lines wider than 80 columns"
run --dungeon nowhere
expect "--dungeon nowhere" 64 "" "vaultrun: no dungeon 'nowhere'; the dungeons are $names (see vaultrun --dungeons)"
run --dungeon "a$(printf '\033')b" --record "$work/never.vrr"
expect "--dungeon with a control character" 64 "" "vaultrun: no dungeon 'a?b'; the dungeons are $names (see vaultrun --dungeons)"
[ -e "$work/never.vrr" ] && fail "a refused dungeon still started a recording"

# A dungeon or a level folder chosen gets past the command line to the game, which then needs a
# terminal (the game played is the tests' and the terminal tests' part).
for choice in "--dungeon vault" "--levels $work" "--seed 5" "--daily" "--seed 4294967295 --record $work/seeded.vrr"; do
    # shellcheck disable=SC2086
    run $choice
    expect "$choice" 1 "" "vaultrun: standard input and output must be a terminal"
done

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

[ -z "$(ls -A "$work/tmp")" ] || fail "a seed's scratch folder was left behind: $(ls -A "$work/tmp")"

# A board's key printed where it is kept, and brought to another data folder from standard input
# (never from the command line), where the board's header then sends it.
key=$(VAULTRUN_DATA="$work/here" "$binary" --board-key https://board.example 2>&1)
[[ $key =~ ^[0-9a-f]{64}$ ]] || fail "--board-key printed \"$key\""
said=$(VAULTRUN_DATA="$work/there" "$binary" --board-key https://board.example - <<< "$key" 2>&1) ||
    fail "--board-key URL - refused the key: $said"
[ "$(cat "$(VAULTRUN_DATA="$work/there" "$binary" --board-header https://board.example)")" = "Authorization: Bearer $key" ] ||
    fail "the key brought is not the one its header sends"
VAULTRUN_DATA="$work/there" "$binary" --board-key https://board.example - <<< "$(printf "%064d" 0)" > "$work/out" 2> "$work/err"
code=$?
[ "$code" = 73 ] && grep -q "holds another key" "$work/err" || fail "another key for the board replaced the kept one: $code $(cat "$work/err")"
run --board-key https://board.example "$key"
expect "--board-key with the key on the command line" 64 "" "vaultrun: unexpected argument '$key' (see vaultrun --help)"

# --scores needs no terminal: where the games are kept, and that there are none yet; the filters,
# one at a time; a folder that cannot be listed named with why (no game of it is touched).
run_scores() {  # environment... -- arguments...
    local settings=()
    while [ "$1" != -- ]; do settings+=("$1"); shift; done
    shift
    env -u VAULTRUN_DATA -u XDG_DATA_HOME "${settings[@]}" "$binary" --scores "$@" < /dev/null > "$work/out" 2> "$work/err"
    code=$?
}
run_scores HOME="$work/home" --
expect "--scores, none kept" 0 "No games kept yet (they are kept in $work/home/.local/share/vaultrun)." ""
run_scores HOME="$work/home" XDG_DATA_HOME="$work/xdg" --
expect "--scores in XDG_DATA_HOME" 0 "No games kept yet (they are kept in $work/xdg/vaultrun)." ""
run_scores HOME="$work/home" XDG_DATA_HOME="relative" --
expect "--scores, XDG_DATA_HOME not absolute" 0 "No games kept yet (they are kept in $work/home/.local/share/vaultrun)." ""
run_scores HOME="$work/home" XDG_DATA_HOME="$work/xdg" VAULTRUN_DATA="$work/mine" -- --dungeon crypt
expect "--scores in VAULTRUN_DATA" 0 "No games kept yet in crypt (they are kept in $work/mine)." ""
[ -e "$work/mine" ] || [ -e "$work/xdg" ] || [ -e "$work/home" ] && fail "--scores made a folder"
run_scores VAULTRUN_DATA= --
expect "--scores, nothing kept" 0 "No games are kept: VAULTRUN_DATA is set and empty." ""
run_scores VAULTRUN_DATA="$work/mine" VAULTRUN_TODAY=2026-12-25 -- --daily
expect "--scores --daily" 0 "No games kept yet in daily 2026-12-25 (they are kept in $work/mine)." ""
run_scores VAULTRUN_DATA="$work/mine" -- --seed 42
expect "--scores --seed" 0 "No games kept yet in seed 42 (they are kept in $work/mine)." ""
printf 'not a folder\n' > "$work/a-file"
run_scores VAULTRUN_DATA="$work/a-file" --
expect "--scores of a file" 74 "" "vaultrun: cannot list the games kept in $work/a-file: Not a directory"
for refusal in "--seed|--seed x" "--seed|--seed" "--seed|--seed -1" "--dungeon|--dungeon" "x|--daily x" \
    "--daily|--seed 1 --daily" "--scores|--scores" "--levels|--levels $work"; do
    # shellcheck disable=SC2086
    run_scores VAULTRUN_DATA="$work/mine" -- ${refusal#*|}
    expect "--scores ${refusal#*|}" 64 "" "vaultrun: unexpected argument '${refusal%%|*}' (see vaultrun --help)"
done
run_scores VAULTRUN_DATA="$work/mine" -- --dungeon ""
expect "--scores --dungeon ''" 64 "" "vaultrun: unexpected argument '--dungeon' (see vaultrun --help)"

[ "$failed" = 0 ] && echo "command line: all cases pass"
exit "$failed"
