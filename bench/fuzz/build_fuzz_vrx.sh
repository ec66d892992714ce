#!/bin/bash
# Builds the native-format fuzz target with clang and libFuzzer (ASan and
# UBSan on) and, with "run SECONDS", runs it on a corpus seeded with the .vrx
# test fixtures. Not part of the main build.
#   bench/fuzz/build_fuzz_vrx.sh           build into build/fuzz_vrx/
#   bench/fuzz/build_fuzz_vrx.sh run 600   build, then run for 600 s
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/fuzz_vrx"
source "$root/bench/fuzz/fuzz_objects.sh"
clang++ "${flags[@]}" -fsanitize=fuzzer "$root/bench/fuzz/vrx_fuzz.cpp" "${objs[@]}" -ljpeg \
  -o "$out/vrx_fuzz"
echo "built $out/vrx_fuzz"
if [ "${1:-}" = "run" ]; then
  secs="${2:-600}"
  mkdir -p "$out/corpus"
  # Each seed is a fixture behind the two bytes that choose structure n and merge.
  for f in "$root"/tests/data/files/*.vrx; do
    for pre in '\x00\x00' '\x01\x01'; do
      { printf "$pre"; cat "$f"; } > "$out/corpus/$(basename "$f" .vrx)_$(printf "$pre" | od -An -tx1 | tr -d ' \n')"
    done
  done
  cd "$out"
  # -close_fd_mask=1: the reader notes a missing bond order on standard output.
  ASAN_OPTIONS=detect_leaks=1 ./vrx_fuzz -max_total_time="$secs" -max_len=16384 -rss_limit_mb=4096 -close_fd_mask=1 \
    -dict="$root/bench/fuzz/vrx.dict" -print_final_stats=1 corpus 2>&1 | tee vrx_fuzz.log | tail -n 25
fi
