#!/bin/bash
# Builds the QFX, MM3 and MacroModel reader fuzz targets with clang and
# libFuzzer (ASan and UBSan on) and, with "run SECONDS", runs each for that
# long (side by side) on a corpus seeded with files the test fixtures write.
# Not part of the main build.
#   bench/fuzz/build_fuzz_cards.sh            build into build/fuzz_cards/
#   bench/fuzz/build_fuzz_cards.sh run 600    build, then run each target 600 s
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/fuzz_cards"
source "$root/bench/fuzz/fuzz_objects.sh"
targets=(qfx mm3 macromodel)
for t in "${targets[@]}"; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/bench/fuzz/${t}_fuzz.cpp" "${objs[@]}" -ljpeg \
    -o "$out/${t}_fuzz"
  echo "built $out/${t}_fuzz"
done
if [ "${1:-}" = "run" ]; then
  secs="${2:-600}"
  for t in "${targets[@]}"; do mkdir -p "$out/corpus_$t"; done
  # Seeds: the fixtures in tests/data/files, behind the two bytes that choose
  # structure n and merge.
  seed() {   # seed TARGET FILE
    for pre in '\x00\x00' '\x01\x01'; do
      { printf "$pre"; cat "$2"; } > "$out/corpus_$1/$(basename "$2")_$(printf "$pre" | od -An -tx1 | tr -d ' \n')"
    done
  }
  for f in "$root"/tests/data/files/*.qfx; do [ -e "$f" ] && seed qfx "$f"; done
  for f in "$root"/tests/data/files/*.mm3; do [ -e "$f" ] && seed mm3 "$f"; done
  for f in "$root"/tests/data/files/*.mod; do [ -e "$f" ] && seed macromodel "$f"; done
  for t in "${targets[@]}"; do
    (cd "$out" && ASAN_OPTIONS=detect_leaks=1 "./${t}_fuzz" -max_total_time="$secs" -max_len=16384 \
       -rss_limit_mb=4096 -print_final_stats=1 "corpus_$t" > "${t}_fuzz.log" 2>&1) &
  done
  wait
  tail -n 20 "$out"/*_fuzz.log
fi
