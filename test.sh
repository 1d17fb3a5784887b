#!/usr/bin/env bash
# Builds Vault Run with its tests and runs the whole suite (warnings are errors under CI), having
# set up first what it needs (scripts/test_setup.sh): the packages it lacks, and a PostgreSQL
# cluster of its own for the board unless VAULTRUN_TEST_POSTGRES names one. No test is skipped.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/test_setup.sh
# How long each stage took, as docs/testing.md gives them.
started=$SECONDS
took() { echo "test.sh: $1 took $((SECONDS - started)) s"; started=$SECONDS; }
install_test_packages
[ -n "${VAULTRUN_TEST_POSTGRES:-}" ] || start_test_postgres
took "the set-up"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAULTRUN_TESTS=ON -DVAULTRUN_WERROR="$werror" >/dev/null
cmake --build build -j "$(nproc)"
took "the build"
log=build/test.log
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600 | tee "$log"
took "ctest"
# The game in a browser page: the site built by ./web.sh, its tests (platforms/web/tests/) against
# the native screens of the build above.
./web.sh
took "the page's build"
npm test --prefix platforms/web | tee -a "$log"
took "the page's tests"
# Everything the suite needs is here now, so a test that skipped itself missed something.
if grep -E '\*\*\*Skipped|^(ℹ|#) skipped [1-9]' "$log"; then
    echo "test.sh: tests were skipped (above)" >&2
    exit 1
fi
