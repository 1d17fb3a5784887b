#!/usr/bin/env bash
# The layering check on the tree as it is (it must pass), and on copies of it where one file takes
# an include its row forbids (each must fail, naming that file and that include).
# Usage: layering_test.sh <source folder>
set -u
source=${1:?usage: layering_test.sh <source folder>}
check="$source/scripts/check_layers.py"
python3 "$check" "$source" || { echo "FAIL: the tree breaks its own layering table"; exit 1; }

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
# Each probe: the file that takes the include, the include line, and what the report must name.
probes=(
    'screen/status_panel.cpp|#include "shell/program.h"|shell/program.h'
    'shell/console/console.cpp|#include "escape_codes/frame_builder.h"|escape_codes/frame_builder.h'
    'shell/console/console.cpp|#include "platforms/terminal/terminal_device.cpp"|platforms/terminal/terminal_device.cpp'
    'shell/console/console.cpp|#include <termios.h>|termios.h'
    'escape_codes/key_decoder.cpp|#include "shell/console/console.h"|shell/console/console.h'
    'dungeon/turn.cpp|#include "platforms/web/web_main.cpp"|platforms/web/web_main.cpp'
    'shell/title.cpp|#include <chrono>|chrono'
)
failed=0
for entry in "${probes[@]}"; do
    IFS='|' read -r file include named <<<"$entry"
    rm -rf "${probe:?}"/*
    cp -r "$source/docs" "$source/shell" "$source/dungeon" "$source/combat" "$source/screen" \
          "$source/escape_codes" "$source/platforms" "$source/level_maker" "$probe/"
    echo "$include" >>"$probe/$file"
    if report=$(python3 "$check" "$probe"); then
        echo "FAIL: $file with $include passed the layering check"; failed=1; continue
    fi
    grep -qF "$file" <<<"$report" && grep -qF "$named" <<<"$report" ||
        { echo "FAIL: the report does not name $file and $named: $report"; failed=1; continue; }
    echo "refused: $report"
done
[ "$failed" = 0 ] && echo "layering holds; every probe is refused"
exit "$failed"
