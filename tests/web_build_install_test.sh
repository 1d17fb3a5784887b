#!/usr/bin/env bash
# The page's build (platforms/web/build.sh, which ./web.sh runs) on a machine that lacks some of
# its tools: it asks apt-get for exactly the packages of the missing ones, and for nothing already
# here; without root or without apt-get it says what to install and stops. The tools are stand-ins
# in a folder of their own, which is the whole PATH; the stand-in apt-get notes each call and
# refuses the install, so the build stops right after asking.
# Usage: web_build_install_test.sh path/to/source
set -u
source=${1:?usage: web_build_install_test.sh path/to/source}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL [$scenario]: $*" >&2; failed=1; }

# A folder of stand-ins: dirname for the script's own start, id answering this user id, and each
# tool named as present; apt-get when asked for.
machine() {  # user-id with-apt-get tool...
    local bin="$work/$scenario/bin" uid=$1 apt=$2
    shift 2
    mkdir -p "$bin"
    ln -s "$(command -v dirname)" "$bin/dirname"
    printf '#!%s\necho %s\n' "$BASH" "$uid" > "$bin/id"
    for tool in "$@"; do printf '#!%s\nexit 0\n' "$BASH" > "$bin/$tool"; done
    if [ "$apt" = yes ]; then
        printf '#!%s\necho "$*" >> %q\n[ "$1" != install ]\n' "$BASH" "$work/$scenario/apt-get.calls" > "$bin/apt-get"
    fi
    chmod +x "$bin"/*
    echo "$bin"
}

# Runs the build on that machine; leaves what it said in $said and what apt-get was asked in $asked.
build_on() {  # bin
    said=$(env -i PATH="$1" "$BASH" "$source/platforms/web/build.sh" 2>&1)
    asked=$(cat "$work/$scenario/apt-get.calls" 2>/dev/null)
}

check_install() {  # name expected-packages tool...
    scenario=$1
    local expected=$2
    shift 2
    build_on "$(machine 0 yes "$@")"
    [ "$asked" = "update -qq
install -y -qq $expected" ] || fail "apt-get was asked: \"$asked\", not for $expected"
    grep -qF "installing $expected" <<< "$said" || fail "it did not say what it installs: $said"
}

check_install "no emscripten" emscripten node npm
check_install "no emscripten, node or npm" "emscripten nodejs npm"
check_install "no npm" "emscripten npm" node
check_install "emcmake without emcc" emscripten emcmake node npm

scenario="not root"
build_on "$(machine 1000 yes node npm)"
[ -z "$asked" ] || fail "apt-get was asked: $asked"
grep -qF "emscripten needed; run this as root to install them, or first: sudo apt-get install emscripten" <<< "$said" ||
    fail "it said: $said"

scenario="no apt-get"
build_on "$(machine 0 no node)"
grep -qF "emscripten npm needed, and there is no apt-get here" <<< "$said" || fail "it said: $said"

[ "$failed" = 0 ] && echo "web build install: all cases pass"
exit "$failed"
