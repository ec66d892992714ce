#!/bin/bash
# Builds the reader fuzz targets with clang and libFuzzer (sanitizers on) and,
# with "run SECONDS", runs each for that long on a corpus seeded with the
# test fixtures. Not part of the main build.
#   bench/fuzz/build_fuzz_formats.sh            build into build/fuzz_formats/
#   bench/fuzz/build_fuzz_formats.sh run 600    build, then run each target 600 s
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/fuzz_formats"
source "$root/bench/fuzz/fuzz_objects.sh"
for t in sdf pdb smiles; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/bench/fuzz/${t}_fuzz.cpp" "${objs[@]}" -ljpeg \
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
