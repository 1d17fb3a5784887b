#!/usr/bin/env bash
# The layering check on the tree as it is (it must pass), and on a copy where a picture file includes
# the program entry and takes the address of runProgram (it must fail, naming that include).
# Usage: layering_test.sh <source folder>
set -u
source=${1:?usage: layering_test.sh <source folder>}
check="$source/tools/check_layers.py"
python3 "$check" "$source" || { echo "FAIL: the tree breaks its own layering table"; exit 1; }

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
cp -r "$source/docs" "$source/shell" "$source/dungeon" "$source/combat" "$source/screen" "$probe/"
{
    echo '#include "shell/program.h"'
    echo 'int (*const programEntry)() = runProgram;'
} >>"$probe/screen/status_panel.cpp"
report=$(python3 "$check" "$probe") && { echo "FAIL: the probe passed the layering check"; exit 1; }
grep -qF 'screen/status_panel.cpp' <<<"$report" && grep -qF 'shell/program.h' <<<"$report" ||
    { echo "FAIL: the report does not name the probe's include: $report"; exit 1; }
echo "layering holds; the probe is refused: $report"
