#!/usr/bin/env bash
# ./test.sh setting up what the suite needs, on machines of stand-in tools: it asks apt-get for
# exactly the packages of scripts/packages.txt that are not installed; without root, without
# apt-get, with apt-get failing or without npm it names what is missing in one line and stops
# before any build; a PostgreSQL that does not start is told with its log's last lines. Each
# machine is a copy of test.sh and its setup beside stand-ins, whose PATH is the stand-ins' folder
# alone; the stand-in cmake notes that the build started.
# Usage: test_setup_test.sh path/to/source
set -u
source=${1:?usage: test_setup_test.sh path/to/source}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL [$scenario]: $*" >&2; failed=1; }

# Every package of the list, and all but the named ones.
all=$(sed -e 's/#.*//' "$source/scripts/packages.txt" | xargs)
all_but() { local left=" $all "; for gone in "$@"; do left=${left/ $gone / }; done; echo $left; }

# A machine: the user id, whether apt-get is there and how it answers an install (yes or no),
# whether npm is, the packages dpkg knows as installed, and how the cluster starts (yes or no).
machine() {  # user-id apt-get npm installed cluster
    local here="$work/$scenario" real
    mkdir -p "$here/bin" "$here/src/scripts"
    cp "$source/test.sh" "$here/src/"
    cp "$source/scripts/test_setup.sh" "$source/scripts/packages.txt" "$here/src/scripts/"
    for real in dirname sed grep tr tail rm mktemp cat; do ln -s "$(command -v "$real")" "$here/bin/$real"; done
    printf '#!%s\necho %s\n' "$BASH" "$1" > "$here/bin/id"
    printf '%s\n' $4 > "$here/installed"
    printf '#!%s\n[ "$1" = -W ] && grep -qxF -- "$3" %q && echo -n "install ok installed"\n' "$BASH" "$here/installed" > "$here/bin/dpkg-query"
    [ "$2" = none ] || printf '#!%s\necho "$*" >> %q\n[ "$1" != install ] || [ %s = yes ] || { echo "E: Unable to locate package x"; exit 100; }\n' \
        "$BASH" "$here/apt-get.calls" "$2" > "$here/bin/apt-get"
    [ "$3" = yes ] && printf '#!%s\nexit 0\n' "$BASH" > "$here/bin/npm"
    printf '#!%s\necho started >> %q\nexit 1\n' "$BASH" "$here/build" > "$here/bin/cmake"
    if [ "$5" = yes ]; then
        printf '#!%s\necho postgresql://vaultrun@127.0.0.1:5/postgres\n' "$BASH" > "$here/src/scripts/postgres_cluster.sh"
    else
        printf '#!%s\n[ "$1" = start ] || exit 0\nprintf "LOG:  starting\\nFATAL:  could not bind: in use\\n" > "$2/log"\nexit 1\n' \
            "$BASH" > "$here/src/scripts/postgres_cluster.sh"
    fi
    chmod +x "$here/bin"/* "$here/src/scripts/postgres_cluster.sh"
}

# Runs test.sh on the machine; leaves what it said in $said, its exit code in $code, what apt-get
# was asked in $asked and whether the build started in $built.
run_on() {
    local here="$work/$scenario"
    said=$(cd "$here/src" && env -i PATH="$here/bin" "$BASH" test.sh 2>&1)
    code=$?
    asked=$(cat "$here/apt-get.calls" 2>/dev/null)
    built=$(cat "$here/build" 2>/dev/null)
}

# A run that stops before any build, saying this in one line (after what it set out to install).
expect_stop() {  # words
    [ "$code" != 0 ] || fail "it ended with 0"
    [ -z "$built" ] || fail "the build started"
    [ "$(grep -vc '^test.sh: installing ' <<< "$said")" = 1 ] || fail "it said more than one line: $said"
    grep -qF -- "$1" <<< "$said" || fail "it said: $said, not $1"
}

scenario="root, three packages missing"
machine 0 yes yes "$(all_but postgresql tmux chromium)" yes
run_on
[ "$asked" = "update -qq
install -y -qq -o DPkg::Lock::Timeout=600 tmux chromium postgresql" ] || fail "apt-get was asked: \"$asked\""
[ -n "$built" ] || fail "the build did not start: $said"

scenario="everything there"
machine 1000 none yes "$all" yes
run_on
[ -n "$built" ] || fail "the build did not start: $said"

scenario="not root"
machine 1000 yes yes "$(all_but libpq-dev stress-ng)" yes
run_on
[ -z "$asked" ] || fail "apt-get was asked: $asked"
expect_stop "missing packages: libpq-dev stress-ng; install them as root"

scenario="no apt-get"
machine 0 none yes "$(all_but googletest)" yes
run_on
expect_stop "missing packages: googletest;"

scenario="apt-get cannot install"
machine 0 no yes "$(all_but xterm)" yes
run_on
expect_stop "apt-get could not install xterm: E: Unable to locate package x"

scenario="no npm"
machine 0 yes no "$(all_but screen)" yes
run_on
[ -z "$asked" ] || fail "apt-get was asked: $asked"
expect_stop "missing: npm (node 20 or later with its npm, not Debian's) and the packages screen"

scenario="PostgreSQL does not start"
machine 0 none yes "$all" no
run_on
expect_stop "PostgreSQL did not start for the board's tests: LOG:  starting FATAL:  could not bind: in use"

[ "$failed" = 0 ] && echo "test setup: all cases pass"
exit "$failed"
