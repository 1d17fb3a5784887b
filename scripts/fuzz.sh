#!/usr/bin/env bash
# Builds the fuzz targets of the level reader, the recording reader, the key decoder and the
# board's path for a game sent (clang, libFuzzer, address and undefined-behaviour sanitizers) and
# runs each for SECONDS, all at the same time: the level reader on a copy of its seed corpus, the
# recording reader (it writes its own recordings), the key decoder and the board's submissions
# (they write their own daily games) from nothing. A finding is kept in build-fuzz/findings/ and
# ends the script with a failure.
set -euo pipefail
seconds="${1:?usage: scripts/fuzz.sh SECONDS}"
cd "$(dirname "$0")/.."
build=build-fuzz
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVAULTRUN_FUZZ=ON -DVAULTRUN_HARDEN=OFF >/dev/null
cmake --build "$build" --target level_reader_fuzz recording_reader_fuzz key_decoder_fuzz submission_fuzz -j "$(nproc)"

corpus="$build/corpus"
mkdir -p "$corpus" "$build/findings"
cp tests/fuzz/corpus/* "$corpus/"
# Inputs stay within 256 KiB, which is four of the reader's buffers and keeps the runs quick. The
# large seeds are made here to keep the repository small: a file of digits with no line end, and
# 23 lines whose 33 numbers are followed by long runs of digits, so that tokens and skips cross the
# reader's buffer boundaries.
maxLength=262144
head -c "$maxLength" /dev/zero | tr '\0' '0' >"$corpus/digits-no-line-end.dat"
numbers="$(printf '7 %.0s' {1..33})"
for _ in {1..23}; do
  printf '%s' "$numbers"
  head -c 11000 /dev/zero | tr '\0' '5'
  printf '\r\n'
done >"$corpus/digits-long-lines.dat"

# The three targets run side by side, each for SECONDS; their logs follow once all are done.
"$build/bin/level_reader_fuzz" -max_total_time="$seconds" -max_len="$maxLength" -print_final_stats=1 \
  -artifact_prefix="$build/findings/" "$corpus" >"$build/level_reader_fuzz.log" 2>&1 &
levelReader=$!

mkdir -p "$build/recordings"
"$build/bin/recording_reader_fuzz" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$build/findings/recording-reader-" "$build/recordings" >"$build/recording_reader_fuzz.log" 2>&1 &
recordingReader=$!

# The key decoder's input is its own script of reads and pauses, so it starts from nothing; the
# corpus it grows is kept between runs.
keyCorpus="$build/key-corpus"
mkdir -p "$keyCorpus"
"$build/bin/key_decoder_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/findings/key-decoder-" "$keyCorpus" >"$build/key_decoder_fuzz.log" 2>&1 &
keyDecoder=$!

mkdir -p "$build/submissions"
"$build/bin/submission_fuzz" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$build/findings/submission-" "$build/submissions" >"$build/submission_fuzz.log" 2>&1 &
submissions=$!

failed=0
for target in level_reader_fuzz:$levelReader recording_reader_fuzz:$recordingReader key_decoder_fuzz:$keyDecoder \
              submission_fuzz:$submissions; do
  wait "${target#*:}" || failed=1
  echo "--- ${target%:*} ---"
  cat "$build/${target%:*}.log"
done
exit "$failed"
