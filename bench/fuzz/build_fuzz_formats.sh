#!/bin/bash
# Builds the reader fuzz targets with clang and libFuzzer (sanitizers on) and,
# with "run SECONDS", runs each for that long on a corpus seeded with the
# test fixtures. Not part of the main build.
#   bench/fuzz/build_fuzz_formats.sh            build into build/fuzz_formats/
#   bench/fuzz/build_fuzz_formats.sh run 600    build, then run each target 600 s
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/fuzz_formats"
mkdir -p "$out/obj"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" -I"$root/tests" -I"$root/bench" -I"$root/.deps/kissfft" -Dkiss_fft_scalar=double)
objs=()
while IFS= read -r src; do
  obj="$out/obj/$(echo "${src#$root/}" | tr '/' '_').o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    clang++ "${flags[@]}" -c "$src" -o "$obj"
  fi
  objs+=("$obj")
done < <(find "$root/src" -name '*.cpp' ! -name '*_win.cpp' ! -name '*_dlg.cpp' | sort)
clang -O1 -g -fsanitize=address,undefined -Dkiss_fft_scalar=double -c "$root/.deps/kissfft/kiss_fft.c" -o "$out/obj/kiss_fft.o"
for t in sdf pdb; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/bench/fuzz/${t}_fuzz.cpp" "${objs[@]}" "$out/obj/kiss_fft.o" -ljpeg \
    -o "$out/${t}_fuzz"
done
if [ "${1:-}" = "run" ]; then
  secs="${2:-600}"
  mkdir -p "$out/corpus_sdf" "$out/corpus_pdb"
  cp "$root"/tests/data/formats/*.sdf "$out/corpus_sdf/"
  cp "$root"/tests/data/formats/*.pdb "$out/corpus_pdb/"
  for t in sdf pdb; do
    (cd "$out" && ASAN_OPTIONS=detect_leaks=1 "./${t}_fuzz" -max_total_time="$secs" -max_len=65536 \
       -rss_limit_mb=4096 -print_final_stats=1 "corpus_$t" > "${t}_fuzz.log" 2>&1) &
  done
  wait
  tail -n 20 "$out"/*_fuzz.log
fi
