#!/usr/bin/env bash
# Cross-builds Vault Run for Windows with mingw-w64, runs its tests under wine (ctest), packs the
# release zip and plays the vaultrun.exe from it under wine in tmux; all in build-windows, with the
# native build in build for the screens to compare with. Whatever is missing of the tool chain is
# installed first. Warnings are errors under CI, as in test.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-windows
started=$SECONDS

need() {  # file-or-command package
    [ -e "$1" ] || command -v "$1" >/dev/null 2>&1 && return
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$2"
}
need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need wine wine
need /usr/lib/wine/wine64 wine64
need tmux tmux
need /usr/src/googletest/CMakeLists.txt googletest

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
toolchain=$root/platforms/windows/mingw-w64-x86_64.cmake
jobs=$(nproc)

# GoogleTest for mingw, from the sources Debian ships; built once per build folder.
gtest=$build/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
    cmake --build "$build/googletest" -j "$jobs" >/dev/null
    cmake --install "$build/googletest" >/dev/null
fi

# The wine prefix of this build, made before the tests run side by side, with one wine server
# kept for all of them: left to itself the server ends a moment after its last program, and a test
# starting in that moment failed with "wine client error: Connection reset by peer".
prefix=$build/wine
mkdir -p "$prefix"
serverPrefix=$(realpath "$prefix")
WINEPREFIX=$serverPrefix wineserver -k 2>/dev/null || true
WINEPREFIX=$serverPrefix wineserver -p
trap 'WINEPREFIX=$serverPrefix wineserver -k 2>/dev/null || true' EXIT
"$root/platforms/windows/wine_run.sh" "$prefix" cmd /c exit 0 >/dev/null 2>&1 || { echo "windows_build: wine does not start" >&2; exit 1; }

werror=OFF
[ -n "${CI:-}" ] && werror=ON
mkdir -p "$build"
if ! cmake -S . -B "$build/game" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVAULTRUN_TESTS=ON -DVAULTRUN_WERROR="$werror" -DGTest_DIR="$gtest/lib/cmake/GTest" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/platforms/windows/wine_run.sh;$prefix" > "$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    exit 1
fi
grep "Left out" "$build/configure.log" || true
cmake --build "$build/game" -j "$jobs"
ctest --test-dir "$build/game" --output-on-failure -j "$jobs" --timeout 300

# The release zip, unpacked as a player would.
(cd "$build/game" && cpack -G ZIP >/dev/null)
zip=$(ls "$build/game"/vaultrun-*-windows-x86_64.zip)
rm -rf "$build/release" && mkdir -p "$build/release"
(cd "$build/release" && cmake -E tar xf "$zip")
echo "windows_build: $(basename "$zip") holds:"
(cd "$build/release" && find . -type f | sort)
released=$(ls "$build/release"/*/bin/vaultrun.exe)

# The released vaultrun.exe in tmux under wine, held against the screens of the native build's
# scripted console.
native=$root/build
[ -f "$native/CMakeCache.txt" ] ||
    cmake -S . -B "$native" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAULTRUN_WERROR="$werror" >/dev/null
cmake --build "$native" -j "$jobs" --target scripted_scene renderer_check vaultrun >/dev/null
echo "windows_e2e_test: vaultrun.exe under wine in tmux"
bash platforms/windows/tests/e2e_test.sh "$released" "$build/game/bin/console_state.exe" "$prefix" \
    "$native/bin/renderer_check" "$native/bin/scripted_scene" "$native/bin/vaultrun"

echo "windows_build: done in $((SECONDS - started)) s"
