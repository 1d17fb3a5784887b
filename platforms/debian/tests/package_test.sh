#!/usr/bin/env bash
# The Debian package as a player gets it: built by CPack from this build, its file list, lintian,
# unpacked into a scratch root, its programs' hardening, its metainfo and desktop entry as software
# centres read them, and the installed game started from there in tmux, finding its installed
# levels by its own search and reaching the play screen, and another dungeon by its name. Also the
# plain layout that `cmake --install` makes.
# Usage: package_test.sh path/to/build path/to/renderer_check path/to/scripted_scene version hardened|unhardened
set -u
usage="usage: package_test.sh path/to/build path/to/renderer_check path/to/scripted_scene version hardened|unhardened"
build=${1:?$usage}
renderer_check=${2:?$usage}
scripted_scene=${3:?$usage}
version=${4:?$usage}
hardening=${5:?$usage}
source="$(cd "$(dirname "$0")/../../.." && pwd)"
# shellcheck source=../../../tests/e2e/tmux_helpers.sh
. "$source/tests/e2e/tmux_helpers.sh"
data="$source/data"

scenario=package
cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
    { fail "cpack failed:"; cat "$work/cpack.log" >&2; exit 1; }
deb="$work/deb/vaultrun_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { fail "no package at $deb"; ls "$work/deb" >&2; exit 1; }

expected_files="./usr/games/vaultrun
./usr/games/vaultrun-level
./usr/share/applications/vaultrun.desktop
./usr/share/doc/vaultrun/changelog.gz
./usr/share/doc/vaultrun/copyright
./usr/share/games/vaultrun/about.txt
./usr/share/games/vaultrun/pieces1.dat
./usr/share/games/vaultrun/walls1.dat
./usr/share/icons/hicolor/scalable/apps/vaultrun.svg
./usr/share/man/man6/vaultrun-level.6.gz
./usr/share/man/man6/vaultrun.6.gz
./usr/share/metainfo/org.example.vaultrun.metainfo.xml"
# Every other dungeon's files too, each in its folder beside the default dungeon.
if [ -d "$data/dungeons" ]; then
    expected_files=$( (echo "$expected_files"; cd "$data" && find dungeons -type f | sed 's|^|./usr/share/games/vaultrun/|') | sort)
fi
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$files" = "$expected_files" ] || fail "the package holds:
$files"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' || fail "files not owned by root"
maintainer=$(sed -n 's/^VAULTRUN_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
    fail "the package's maintainer is \"$(dpkg-deb -f "$deb" Maintainer)\", not the build's setting \"$maintainer\""

# Only the builds players get are hardened (Release and RelWithDebInfo); a Debug build's package is
# checked for the rest.
[ "$hardening" = hardened ] || echo "package_test: a build without hardening; the hardening checks are left out" >&2

# A check whose tool is missing is left out with a word, but not under CI, which installs them all.
have() {  # command package
    command -v "$1" >/dev/null && return 0
    if [ -n "${CI:-}" ]; then fail "$1 ($2) is not installed"; else echo "package_test: $1 ($2) is not installed; its check is left out" >&2; fi
    return 1
}

if have lintian lintian; then
    # Errors and warnings fail, and so does any note on hardening among the informational ones.
    lintian --display-info --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
    [ "$hardening" = hardened ] && grep -F "hardening-" "$work/lintian.log" && fail "lintian finds the binaries not hardened"
fi

root="$work/root"
dpkg -x "$deb" "$root"
cmp -s "$data/walls1.dat" "$root/usr/share/games/vaultrun/walls1.dat" || fail "the installed walls1.dat is not the shipped one"
[ "$(zcat "$root/usr/share/doc/vaultrun/changelog.gz" | head -n 1)" = "vaultrun ($version) unstable; urgency=medium" ] ||
    fail "the changelog does not start with this version"
for page in vaultrun vaultrun-level; do
    warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/$page.6.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "installed $page.6.gz: $warnings"
done
# Every hardening the build flags give, but the control-flow marks: a program keeps them only when
# every part it is linked from has them, and Debian 12's C start files (Scrt1.o, crti.o, crtn.o,
# the only parts without them, as ld -z cet-report=warning shows) have neither the marks nor the
# endbr64 landings the marks promise, so forcing them with -z ibt would mark code that is not.
if [ "$hardening" = hardened ] && have hardening-check devscripts; then
    for binary in vaultrun vaultrun-level; do
        hardening-check --nocfprotection "$root/usr/games/$binary" > "$work/hardening.log" 2>&1 ||
            fail "hardening-check $binary: $(cat "$work/hardening.log")"
    done
fi
grep -qx "License: Expat" "$root/usr/share/doc/vaultrun/copyright" || fail "the copyright file names no MIT (Expat) licence"
# What software centres read: the metainfo, with the desktop entry and icon it names, and the entry.
if have appstreamcli appstream; then
    appstreamcli validate-tree --no-net --pedantic "$root" > "$work/appstream.log" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$work/appstream.log")"
fi
if have desktop-file-validate desktop-file-utils; then
    validation=$(desktop-file-validate "$root/usr/share/applications/vaultrun.desktop" 2>&1) && [ -z "$validation" ] ||
        fail "desktop-file-validate: $validation"
fi
grep -qx "Terminal=true" "$root/usr/share/applications/vaultrun.desktop" || fail "the desktop entry is not for a terminal"
[ "$("$root/usr/games/vaultrun" --version)" = "vaultrun $version" ] || fail "the installed game's --version"
check=$(env -u VAULTRUN_LEVELS "$root/usr/games/vaultrun-level" check "$root/usr/share/games/vaultrun")
[ "$check" = "ok: 7 monsters, 22 items, 269 reachable squares" ] || fail "the installed level's check: $check"

# The installed game in a terminal, with no VAULTRUN_LEVELS: it must find the installed levels
# beside itself, and shows the shipped dungeon's first play screen.
scenario=installed_game
game="$root/usr/games/vaultrun"
# The installed game in a session of this name, through the opening screens to the first play
# screen of the level folder given, as the scripted console shows it, then quit.
play_first_screen() {  # session level-folder what [argument...]
    local session=$1 folder=$2 what=$3
    shift 3
    "$scripted_scene" "$folder" x x n > "$work/$session.screen" || fail "no scripted screen of $what"
    start_in_session "$session" 80 25 "env -u VAULTRUN_LEVELS" "$game" "$@"
    on_tmux send-keys -t "$session" x x
    wait_for_text "$session" "Do you need instructions? [Y/N]" &&
        on_tmux send-keys -t "$session" n &&
        wait_for_screen "$session" "$work/$session.screen" "$what's play screen" &&
        on_tmux send-keys -t "$session" q &&
        wait_for_exit "$session" 0
}
play_first_screen installed "$data" "the shipped dungeon"

# Another dungeon, as the package lays it out: clean, and played by its name.
scenario=installed_dungeon
check=$("$root/usr/games/vaultrun-level" check "$root/usr/share/games/vaultrun/dungeons/crypt")
[ "$check" = "ok: 8 monsters, 16 items, 305 reachable squares" ] || fail "the installed crypt's check: $check"
"$root/usr/games/vaultrun" --dungeons | grep -q "^crypt " || fail "the installed game does not list the crypt"
odds=$("$root/usr/games/vaultrun-level" odds "$root/usr/share/games/vaultrun/dungeons/crypt")
[ "$(wc -l <<< "$odds")" = 8 ] && [ "$(tail -n 1 <<< "$odds")" = "8 fights: 15.4%" ] ||
    fail "the installed crypt's odds: $odds"
play_first_screen crypt "$data/dungeons/crypt" "the crypt" --dungeon crypt

# With a terminal too, --version only answers.
scenario=version_in_terminal
start_in_session version 80 25 "" "$game" --version
wait_for_text version "vaultrun $version" && wait_for_exit version 0

# The plain layout of `cmake --install`: bin/ and share/vaultrun/, which the game finds as well.
scenario=plain_install
cmake --install "$build" --prefix "$work/plain" > /dev/null || fail "cmake --install failed"
for file in bin/vaultrun bin/vaultrun-level share/vaultrun/walls1.dat share/vaultrun/pieces1.dat \
            share/vaultrun/about.txt share/vaultrun/dungeons/crypt/walls1.dat share/vaultrun/dungeons/crypt/about.txt \
            share/man/man6/vaultrun.6 share/man/man6/vaultrun-level.6; do
    [ -f "$work/plain/$file" ] || fail "cmake --install made no $file"
done
[ -e "$work/plain/games" ] && fail "cmake --install made the package's games/ folder"
start_in_session plain 80 25 "env -u VAULTRUN_LEVELS" "$work/plain/bin/vaultrun"
on_tmux send-keys -t plain x x
wait_for_text plain "Do you need instructions? [Y/N]" && on_tmux send-keys -t plain n &&
    wait_for_text plain "Hit Pts:" && on_tmux send-keys -t plain q && wait_for_exit plain 0

failed=$(sort -u "$failures" | wc -l)
[ "$failed" -eq 0 ] && echo "package: all checks pass"
[ "$failed" -eq 0 ]
