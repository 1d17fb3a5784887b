#!/usr/bin/env bash
# Builds Vault Run (the first time, or when the sources changed) and starts it in this terminal,
# a line for each stage of the build, whose own lines go to build/play.log.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/build_stages.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
start_build_log build/play.log
[ -f build/CMakeCache.txt ] ||
    build_stage "configuring the build" cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAULTRUN_TESTS=OFF
build_stage "building the game" cmake --build build --target vaultrun -j "$(nproc)"
exec build/bin/vaultrun "$@"
