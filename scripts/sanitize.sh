#!/usr/bin/env bash
# Builds the whole suite with clang's address and undefined-behaviour sanitizers in build-asan and
# runs it there; any finding stops its test and fails it.
#
# Beyond "undefined" (which holds signed-integer-overflow), the integer check that fits is the
# implicit narrowing that changes a value: a number squeezed into a smaller type without a cast is
# a fault here, while every wrap the game means is spelled out with unsigned arithmetic and casts.
# The unsigned overflow checks would flag those intended wraps, and the sign-change check flags
# the standard library's own random number code, so they stay off.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan
#
# The dynamic-type check (vptr) is left out: it looks a type up in what the process has mapped, and
# the board's tests that take every descriptor (a server out of descriptors must neither spin nor
# fall) leave it unable to, so that it reports every object of a library's class it meets then
# (ICU's normalizer, Asio's strands) as of no type.
checks=address,undefined,implicit-integer-truncation,local-bounds,float-divide-by-zero
flags="-fsanitize=$checks -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DVAULTRUN_HARDEN=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
