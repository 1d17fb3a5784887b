#!/usr/bin/env bash
# vaultrun-level generate: the seed's two files written into the folder (made if missing), the same
# bytes on every run, the check's summary printed; files there kept without --force; a folder that
# cannot be written refused with exit 73 and bad arguments with exit 64, one line each, nothing
# written; odds and map read what it wrote.
# Usage: level_generate_test.sh path/to/vaultrun-level
set -u
tool=${1:?usage: level_generate_test.sh path/to/vaultrun-level}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

run() {
    "$tool" "$@" < /dev/null > "$work/out" 2> "$work/err"
    code=$?
}

expect() {  # what expected-code expected-stdout expected-stderr
    [ "$code" = "$2" ] || fail "$1: exit code $code, not $2"
    [ "$(cat "$work/out")" = "$3" ] || fail "$1: standard output is \"$(cat "$work/out")\", not \"$3\""
    [ "$(cat "$work/err")" = "$4" ] || fail "$1: standard error is \"$(cat "$work/err")\", not \"$4\""
}

# Written into a folder made on the way, with what check says of it; the same bytes a second time.
run generate --seed 20261225 "$work/a/b"
summary=$(cat "$work/out")
[ "$code" = 0 ] || fail "generate: exit code $code"
"$tool" check "$work/a/b" > "$work/check" || fail "generate wrote a level that check refuses: $(cat "$work/check")"
[ "$summary" = "$(cat "$work/check")" ] || fail "generate printed \"$summary\", check says \"$(cat "$work/check")\""
[[ "$summary" =~ ^ok:\ ([4-9])\ monsters,\ [0-9]+\ items,\ [0-9]+\ reachable\ squares$ ]] || fail "generate printed \"$summary\""
monsters=${BASH_REMATCH[1]:-0}
[ "$(ls "$work/a/b")" = "$(printf 'pieces1.dat\nwalls1.dat')" ] || fail "generate left $(ls "$work/a/b" | tr '\n' ' ')"
run --seed 20261225 generate "$work/c"
expect "generate with its arguments in another order" 64 "" \
    "vaultrun-level: unknown command '--seed' (see vaultrun-level --help)"
run generate "$work/c" --seed 20261225
expect "generate, the folder first" 0 "$summary" ""
cmp -s "$work/a/b/walls1.dat" "$work/c/walls1.dat" && cmp -s "$work/a/b/pieces1.dat" "$work/c/pieces1.dat" ||
    fail "one seed gave two dungeons"
run generate --seed 20261226 "$work/d"
cmp -s "$work/a/b/pieces1.dat" "$work/d/pieces1.dat" && fail "the next day's seed gave the same dungeon"
[ "$(head -c 2 "$work/a/b/walls1.dat")" = "4 " ] || fail "the wall file does not start with rock"
[ "$(wc -l < "$work/a/b/walls1.dat")" = 23 ] && [ "$(tr -cd '\r' < "$work/a/b/pieces1.dat" | wc -c)" = 23 ] ||
    fail "not 23 lines ended by CR LF"

# What is there is kept, unless --force.
printf 'mine\r\n' > "$work/c/pieces1.dat"
run generate --seed 1 "$work/c"
expect "generate over a dungeon" 73 "" "vaultrun-level: cannot write $work/c: walls1.dat is there already (--force writes over it)"
mkdir "$work/e" && printf 'mine\r\n' > "$work/e/pieces1.dat"
run generate --seed 1 "$work/e"
expect "generate over one file" 73 "" "vaultrun-level: cannot write $work/e: pieces1.dat is there already (--force writes over it)"
[ "$(ls "$work/e")" = pieces1.dat ] && [ "$(cat "$work/e/pieces1.dat")" = "$(printf 'mine\r')" ] ||
    fail "a refused generate changed the folder: $(ls "$work/e")"
run generate --seed 20261225 "$work/e" --force
expect "generate --force" 0 "$summary" ""
cmp -s "$work/a/b/pieces1.dat" "$work/e/pieces1.dat" || fail "--force did not write the seed's pieces"

# A folder that cannot be made or written.
printf 'a file\n' > "$work/file"
run generate --seed 1 "$work/file"
[ "$code" = 73 ] && [ "$(wc -l < "$work/err")" = 1 ] && grep -q "^vaultrun-level: cannot write $work/file: " "$work/err" ||
    fail "generate into a file: exit $code, $(cat "$work/err")"
run generate --seed 1 "$work/file/sub"
[ "$code" = 73 ] && [ "$(wc -l < "$work/err")" = 1 ] && grep -q "^vaultrun-level: cannot write $work/file/sub: " "$work/err" ||
    fail "generate under a file: exit $code, $(cat "$work/err")"
[ -s "$work/out" ] && fail "an unwritable folder printed $(cat "$work/out")"

# Arguments not understood, nothing written.
for seed in -1 4294967296 12x ""; do
    run generate --seed "$seed" "$work/never"
    expect "generate --seed '$seed'" 64 "" \
        "vaultrun-level: the seed '$seed' is not a whole number 0 to 4294967295 (see vaultrun-level --help)"
done
for arguments in "" "--seed 1" "$work/never" "--seed 1 --seed 2 $work/never" "--seed 1 $work/never $work/other" \
    "--seed 1 $work/never --force --force" "--seed 1 --level $work/never" "--seed"; do
    # shellcheck disable=SC2086
    run generate $arguments
    expect "generate $arguments" 64 "" "vaultrun-level: usage: generate --seed N DIR [--force] (see vaultrun-level --help)"
done
[ -e "$work/never" ] || [ -e "$work/other" ] && fail "a refused generate wrote a folder"

# The other commands read what it wrote: the odds of as many fights as it has monsters, its map.
run odds "$work/a/b"
[ "$code" = 0 ] && [ "$(wc -l < "$work/out")" = "$monsters" ] && tail -n 1 "$work/out" | grep -q "^$monsters fights: " ||
    fail "odds of a generated dungeon: exit $code, $(cat "$work/out")"
run map "$work/a/b" -o "$work/map.svg"
[ "$code" = 0 ] && grep -q "<svg" "$work/map.svg" || fail "map of a generated dungeon: exit $code, $(cat "$work/err")"

run --help
grep -qF "generate --seed N DIR [--force]" "$work/out" || fail "--help says nothing of generate"
awk 'length > 80 { exit 1 }' "$work/out" || fail "--help has lines wider than 80 columns"

[ "$failed" = 0 ] && echo "vaultrun-level generate: all cases pass"
exit "$failed"
