#!/usr/bin/env bash
# The layering check on the tree as it is (it must pass), and on copies of it where one file takes
# an include its row forbids (each must fail, naming that file and that include). Then the check
# that no shipped program links code of tests/, on the tree configured as it is (it must pass and
# name the programs) and on copies where one program links a test's source, or a library of one
# (each must fail, naming the program and the source).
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

# Configures a tree into a scratch build folder that asks CMake's file API for its codemodel, and
# checks what its shipped programs link.
# The page's modules are configured with emscripten, where it is here.
shipped_check() {
    local tree=$1 build=$2 wrapper=()
    [ "${3:-}" = web ] && wrapper=(emcmake)
    rm -rf "$build"
    mkdir -p "$build/.cmake/api/v1/query"
    touch "$build/.cmake/api/v1/query/codemodel-v2"
    "${wrapper[@]}" cmake -S "$tree" -B "$build" -DVAULTRUN_TESTS=OFF >"$build.log" 2>&1 ||
        { echo "FAIL: $tree does not configure"; cat "$build.log"; return 2; }
    python3 "$source/scripts/check_shipped.py" "$build"
}
shipped=$(mktemp -d)
trap 'rm -rf "$probe" "$shipped"' EXIT
kinds=(native)
command -v emcmake >/dev/null && kinds+=(web) || echo "no emscripten: the page's modules are not checked"
for kind in "${kinds[@]}"; do
    programs="vaultrun vaultrun-level"
    [ "$kind" = web ] && programs="vaultrun_page vaultrun_editor"
    if report=$(shipped_check "$source" "$shipped/build-$kind" "$kind"); then
        for program in $programs; do
            grep -qw -- "$program" <<<"$report" || { echo "FAIL: $program not among the shipped: $report"; failed=1; }
        done
        echo "$report"
    else
        echo "FAIL: the tree's shipped programs link tests/: $report"; failed=1
    fi
done
# Each probe: the build, the CMake file it adds lines to (\n between them), and what the report
# must name.
link_probes=(
    'native|CMakeLists.txt|target_sources(vaultrun-level PRIVATE tests/support/game_fixture.cpp)|vaultrun-level ships and links tests/support/game_fixture.cpp'
    'native|CMakeLists.txt|add_library(probe_support STATIC tests/support/screen_fixture.cpp)\ntarget_link_libraries(vaultrun PRIVATE probe_support)|vaultrun ships and links tests/support/screen_fixture.cpp (through probe_support)'
    'web|platforms/web/CMakeLists.txt|target_sources(vaultrun_editor PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.cpp)|vaultrun_editor ships and links tests/support/screen_fixture.cpp'
)
for entry in "${link_probes[@]}"; do
    IFS='|' read -r kind file lines named <<<"$entry"
    [[ " ${kinds[*]} " == *" $kind "* ]] || continue
    rm -rf "${probe:?}"/*
    tar -C "$source" --exclude='./build*' --exclude=node_modules --exclude=.git -cf - . | tar -C "$probe" -xf -
    printf '%b\n' "$lines" >>"$probe/$file"
    if report=$(shipped_check "$probe" "$shipped/probe" "$kind"); then
        echo "FAIL: a shipped program linking tests/ passed: $lines"; failed=1; continue
    fi
    grep -qF "$named" <<<"$report" || { echo "FAIL: the report does not say \"$named\": $report"; failed=1; continue; }
    echo "refused: $report"
done
[ "$failed" = 0 ] && echo "layering holds; every probe is refused"
exit "$failed"
