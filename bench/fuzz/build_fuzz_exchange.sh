#!/bin/bash
# Builds the fuzz targets of the second set of exchange-format readers (Mol2,
# Sybyl MOL, XYZ, Tinker, Chem-3D, Alchemy, Schakal, TurboMole, CML, C3XML,
# Cambridge data) with clang and libFuzzer (sanitizers on) and, with
# "run SECONDS", runs each for that long, two at a time, on a corpus seeded
# with the test fixtures. Not part of the main build.
#   bench/fuzz/build_fuzz_exchange.sh            build into build/fuzz_exchange/
#   bench/fuzz/build_fuzz_exchange.sh run 600    build, then run each target 600 s
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/fuzz_exchange"
targets=(mol2 sybyl xyz tinker chem3d alchemy schakal turbomole cml c3xml csd)
source "$root/bench/fuzz/fuzz_objects.sh"
for t in "${targets[@]}"; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/bench/fuzz/${t}_fuzz.cpp" "${objs[@]}" -ljpeg -o "$out/${t}_fuzz"
done
if [ "${1:-}" = "run" ]; then
  secs="${2:-600}"
  fx="$root/tests/data/formats"
  declare -A seeds=([mol2]="$fx/obabel/*.mol2" [sybyl]="" [xyz]="$fx/obabel/*.xyz" [tinker]="$fx/obabel/*.txyz"
                    [chem3d]="$fx/obabel/*.cc1" [alchemy]="$fx/obabel/*.alc" [schakal]="" [turbomole]="$fx/obabel/*.tmol"
                    [cml]="$fx/obabel/*.cml" [c3xml]="" [csd]="")
  for t in "${targets[@]}"; do
    mkdir -p "$out/corpus_$t"
    # shellcheck disable=SC2086
    [ -n "${seeds[$t]}" ] && cp ${seeds[$t]} "$out/corpus_$t/" 2>/dev/null || true
    printf 'x' > "$out/corpus_$t/seed"
  done
  run_one() {
    (cd "$out" && ASAN_OPTIONS=detect_leaks=1 "./$1_fuzz" -max_total_time="$secs" -max_len=65536 \
       -rss_limit_mb=4096 -print_final_stats=1 "corpus_$1" > "$1_fuzz.log" 2>&1)
  }
  for ((k = 0; k < ${#targets[@]}; k += 2)); do
    run_one "${targets[k]}" &
    [ $((k + 1)) -lt ${#targets[@]} ] && run_one "${targets[k+1]}" &
    wait
  done
  for t in "${targets[@]}"; do
    echo "== $t"; grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" "$out/${t}_fuzz.log" | head -5
  done
fi
