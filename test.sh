#!/usr/bin/env bash
# Builds Vault Run with its tests and runs the whole suite (warnings are errors under CI).
set -euo pipefail
cd "$(dirname "$0")"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAULTRUN_TESTS=ON -DVAULTRUN_WERROR="$werror" >/dev/null
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
# The game in a browser page, where emscripten, chromium and npm are there: the site built by
# ./web.sh, its tests (platforms/web/tests/) against the native screens of the build above.
if command -v emcc >/dev/null && command -v chromium >/dev/null && command -v npm >/dev/null; then
    ./web.sh
    npm test --prefix platforms/web
fi
