#!/usr/bin/env bash
# Runs a Windows program under wine in a wine prefix of its own (made on first use, which takes
# half a minute), so that a build never touches the user's ~/.wine. CMake runs the Windows tests
# through it (CMAKE_CROSSCOMPILING_EMULATOR).
# Usage: wine_run.sh <wine prefix folder> program.exe [argument...]
set -euo pipefail
WINEPREFIX=$(realpath -m "${1:?usage: wine_run.sh <wine prefix folder> program.exe [argument...]}")
export WINEPREFIX
shift
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko into the prefix: the game needs neither.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wine wineboot -i >/dev/null 2>&1
fi
exec wine "$@"
