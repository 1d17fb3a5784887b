#!/usr/bin/env bash
# The generator built with emscripten, as the page builds the game, makes the very dungeons of the
# native build for a table of seeds (tests/generator_bytes/): the same lengths and hashes, line by
# line. Left out with a word where emscripten or node is missing, but not under CI.
# Usage: generator_wasm_test.sh path/to/generator_bytes source-folder scratch-folder
set -u
usage="usage: generator_wasm_test.sh path/to/generator_bytes source-folder scratch-folder"
native=${1:?$usage}
source=${2:?$usage}
scratch=${3:?$usage}
for tool in emcc node; do
    command -v "$tool" >/dev/null && continue
    if [ -n "${CI:-}" ]; then echo "FAIL: $tool is not installed" >&2; exit 1; fi
    echo "generator_wasm_test: $tool is not installed; the test is left out" >&2
    exit 0
done
rm -rf "$scratch" && mkdir -p "$scratch"
# Compiled as the page's libraries are (-O3), linked plainly into one file that node runs.
objects=()
for file in tests/generator_bytes/generator_bytes.cpp tests/generator_bytes/file_stand_ins.cpp dungeon/generator.cpp \
    dungeon/reach.cpp dungeon/reveal.cpp dungeon/level.cpp; do
    object="$scratch/$(basename "$file" .cpp).o"
    emcc -std=c++20 -O3 -I"$source" -c "$source/$file" -o "$object" 2> "$scratch/emcc.log" ||
        { echo "FAIL: emcc $file: $(cat "$scratch/emcc.log")" >&2; exit 1; }
    objects+=("$object")
done
emcc -O0 -sSINGLE_FILE=1 "${objects[@]}" -o "$scratch/generator_bytes.js" 2> "$scratch/emcc.log" ||
    { echo "FAIL: emcc link: $(cat "$scratch/emcc.log")" >&2; exit 1; }
"$native" > "$scratch/native.txt" || { echo "FAIL: the native generator_bytes ended with $?" >&2; exit 1; }
node "$scratch/generator_bytes.js" > "$scratch/wasm.txt" || { echo "FAIL: the WebAssembly one ended with $?" >&2; exit 1; }
[ "$(wc -l < "$scratch/native.txt")" -gt 200 ] || { echo "FAIL: too few seeds: $(wc -l < "$scratch/native.txt")" >&2; exit 1; }
if ! diff "$scratch/native.txt" "$scratch/wasm.txt" > "$scratch/diff.txt"; then
    echo "FAIL: the WebAssembly build makes other dungeons (seed, walls length and hash, pieces length and hash):" >&2
    head -n 20 "$scratch/diff.txt" >&2
    exit 1
fi
echo "generator: the WebAssembly build's dungeons are the native ones for $(wc -l < "$scratch/native.txt") seeds"
