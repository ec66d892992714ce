#!/bin/bash
# Builds the native-format fuzz target with clang and libFuzzer (ASan and
# UBSan on) and, with "run SECONDS", runs it on a corpus seeded with the .vrx
# test fixtures. Not part of the main build.
#   bench/fuzz/build_fuzz_vrx.sh           build into build/fuzz_vrx/
#   bench/fuzz/build_fuzz_vrx.sh run 600   build, then run for 600 s
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/fuzz_vrx"
mkdir -p "$out/obj"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" -I"$root/.deps/kissfft" -Dkiss_fft_scalar=double)
objs=()
while IFS= read -r src; do
  obj="$out/obj/$(echo "${src#$root/}" | tr '/' '_').o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    clang++ "${flags[@]}" -c "$src" -o "$obj"
  fi
  objs+=("$obj")
done < <(find "$root/src" -name '*.cpp' ! -name '*_win.cpp' ! -name '*_dlg.cpp' | sort)
clang -O1 -g -fsanitize=address,undefined -Dkiss_fft_scalar=double -c "$root/.deps/kissfft/kiss_fft.c" \
  -o "$out/obj/kiss_fft.o"
clang++ "${flags[@]}" -fsanitize=fuzzer "$root/bench/fuzz/vrx_fuzz.cpp" "${objs[@]}" "$out/obj/kiss_fft.o" -ljpeg \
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
