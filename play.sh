#!/usr/bin/env bash
# Builds Vault Run (the first time, or when the sources changed) and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f build/CMakeCache.txt ] || cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAULTRUN_TESTS=OFF >/dev/null
cmake --build build --target vaultrun -j "$(nproc)" >/dev/null
exec build/bin/vaultrun "$@"
