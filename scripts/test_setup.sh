# What the whole suite needs before it runs, sourced by test.sh and .ci/run from the source folder:
# the packages of scripts/packages.txt (and any the caller adds), the npm packages of the page's
# tests and of the other terminals, and a PostgreSQL cluster of its own for the board's tests.
# shellcheck shell=bash

setup_name=${0#./}

# Installs with apt-get the packages that are not installed, as root; without root or apt-get, or
# when apt-get cannot, names them in one line and stops. Node and npm must already be here.
install_test_packages() {  # extra-package...
    local package missing=()
    for package in $(sed -e 's/#.*//' scripts/packages.txt) "$@"; do
        [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] || missing+=("$package")
    done
    if ! command -v npm >/dev/null; then
        echo "$setup_name: missing: npm (node 20 or later with its npm, not Debian's)${missing[*]:+ and the packages ${missing[*]}}" >&2
        exit 1
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
            echo "$setup_name: missing packages: ${missing[*]}; install them as root (apt-get install ${missing[*]}) and run again" >&2
            exit 1
        fi
        echo "$setup_name: installing ${missing[*]}"
        local log
        log=$(mktemp)
        if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}"; } >"$log" 2>&1; then
            echo "$setup_name: apt-get could not install ${missing[*]}: $(grep -E '^E:' "$log" | tr '\n' ' ')" >&2
            rm -f "$log"
            exit 1
        fi
        rm -f "$log"
    fi
    # npm ci afresh only where the lock file changed since the last one: it empties node_modules.
    local folder
    for folder in platforms/web platforms/terminal/tests; do
        [ "$folder/node_modules/.package-lock.json" -nt "$folder/package-lock.json" ] && continue
        [ "$folder" = platforms/terminal/tests ] && give_node_headers
        npm ci --prefix "$folder" --no-audit --no-fund --loglevel=error || {
            echo "$setup_name: npm ci in $folder failed${node_headers_hint:+; $node_headers_hint}" >&2
            exit 1
        }
    done
}

# node-pty (the other terminals' tests) is built against node's headers, which its build would
# fetch from the internet unless npm's nodedir names a copy: Debian's nodejs keeps them in
# /usr/include/node, used when they are this node's own (its module version). Where there are
# none, what to install is said should the build fail.
give_node_headers() {
    node_headers_hint=""
    command -v node >/dev/null || return 0
    [ -n "${npm_config_nodedir:-}" ] || [ -n "$(npm config get nodedir 2>/dev/null | grep -v '^undefined$\|^null$')" ] && return
    local version=/usr/include/node/node_version.h
    if [ -f "$version" ] && grep -qx "#define NODE_MODULE_VERSION $(node -p process.versions.modules)" "$version"; then
        export npm_config_nodedir=/usr
    else
        node_headers_hint="node-pty needs the headers of node $(node -p process.version), which Debian's nodejs keeps in /usr/include/node (apt-get install nodejs, with a node of the same version), or npm_config_nodedir naming a folder with them in include/node"
    fi
}

# Starts a cluster in a scratch folder for the board's tests (VAULTRUN_TEST_POSTGRES), stopped
# and removed when the calling script exits, however it does; a cluster that does not start is
# told with the last lines of its log, and stops the caller.
start_test_postgres() {
    test_cluster=$(mktemp -d /tmp/vaultrun-postgres.XXXXXX)
    trap 'scripts/postgres_cluster.sh stop "$test_cluster" >/dev/null 2>&1; rm -rf "$test_cluster"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    if ! VAULTRUN_TEST_POSTGRES=$(scripts/postgres_cluster.sh start "$test_cluster" 2>"$test_cluster.err"); then
        local said
        said=$(tail -n 3 "$test_cluster/log" "$test_cluster.err" 2>/dev/null | grep -v '^==> \|^$' | tail -n 3 | tr '\n' ' ')
        rm -f "$test_cluster.err"
        echo "$setup_name: PostgreSQL did not start for the board's tests: $said" >&2
        exit 1
    fi
    rm -f "$test_cluster.err"
    export VAULTRUN_TEST_POSTGRES
}
