#!/usr/bin/env bash
# The manual pages render without a warning from man and groff, hold the sections a player looks
# for, and list every exit code that the level files' guide's table gives.
# Usage: man_pages_test.sh path/to/docs/man path/to/docs/level-files.md
set -u
pages=${1:?usage: man_pages_test.sh path/to/docs/man path/to/docs/level-files.md}
guide=${2:?usage: man_pages_test.sh path/to/docs/man path/to/docs/level-files.md}
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
export MANWIDTH=80 LC_ALL=C.UTF-8

for page in vaultrun.6 vaultrun-level.6 vaultrun-server.6; do
    warnings=$(man --warnings -l "$pages/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
    text=$(man -l "$pages/$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT "EXIT STATUS" NOTES; do
        grep -qx "$section" <<< "$text" || fail "$page has no $section section"
    done
done

# The server's page describes every variable it reads, and the exit of a bad one.
server=$(man -l "$pages/vaultrun-server.6" 2>/dev/null)
for variable in VAULTRUN_LISTEN VAULTRUN_SITE VAULTRUN_DATABASE VAULTRUN_WORKERS VAULTRUN_RATE VAULTRUN_TRUST_PROXY VAULTRUN_BOARD_NAME \
                STATE_DIRECTORY NOTIFY_SOCKET VAULTRUN_TODAY; do
    grep -Eq "^       $variable( |\$)" <<< "$server" || fail "vaultrun-server.6 does not describe $variable"
done
sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<< "$server" | grep -Eq "^       64 " || fail "vaultrun-server.6 gives no exit 64"

game=$(man -l "$pages/vaultrun.6" 2>/dev/null)
grep -qx FILES <<< "$game" || fail "vaultrun.6 has no FILES section"
for variable in VAULTRUN_LEVELS VAULTRUN_DATA VAULTRUN_TODAY ESCDELAY COLORTERM VAULTRUN_COLOURS STY TERM; do
    grep -Eq "^       $variable( |\$)" <<< "$game" || fail "vaultrun.6 does not describe $variable"
done
# The exit codes as the guide's table under "| exit code | meaning |" gives them.
codes=$(awk '/^\| exit code \|/ { table = 1; next } table && !/^\|/ { exit } table { print $2 }' "$guide" | grep -E '^[0-9]+$')
[ -n "$codes" ] || fail "no exit code table in $guide"
exits=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<< "$game")
for code in $codes; do
    grep -q "^       $code " <<< "$exits" || fail "vaultrun.6 says nothing of exit status $code"
done
# Every option of the game's, and how a dungeon is chosen and where the dungeons lie.
for option in --version --dungeons --scores "--board-header url" "--dungeon name" "--levels dir" "--seed n" --daily "--record file" "--replay file" "--speed n"; do
    grep -Eq "^       $option\$" <<< "$game" || fail "vaultrun.6 does not describe $option"
done
grep -q "dungeons/name" <<< "$game" || fail "vaultrun.6 does not say where the other dungeons lie"
server=$(man -l "$pages/vaultrun-server.6" 2>/dev/null)
for option in "--listen addr:port" "--site dir" "--database url" "--workers n" "--rate n" "--board-name name" VAULTRUN_TODAY; do
    grep -Eiq "^       $option\$" <<< "$server" || fail "vaultrun-server.6 does not describe $option"
done
level=$(man -l "$pages/vaultrun-level.6" 2>/dev/null)
grep -qx "LEVEL FILES" <<< "$level" || fail "vaultrun-level.6 has no LEVEL FILES"
for command in check map odds generate; do
    grep -Eq "^       $command( |\$)" <<< "$level" || fail "vaultrun-level.6 does not describe $command"
done
grep -q "The chances are exact" <<< "$level" || fail "vaultrun-level.6 does not say that the odds are exact"

[ "$failed" = 0 ] && echo "manual pages: clean"
exit "$failed"
