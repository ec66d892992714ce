#!/bin/bash
# The long fuzz runs: builds every fuzz target with clang and libFuzzer
# (ASan and UBSan on, the same invariant checks as the short runs ctest
# makes) and runs each for SECONDS (default 600), two at a time, on a corpus
# seeded with the test fixtures. Prints each target's last lines; a target
# that breaks an invariant leaves its crash-* input in build/fuzz_*/.
#   bench/fuzz/run_fuzzers.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
secs="${1:-600}"
bash "$root/bench/fuzz/build_fuzz_formats.sh"
bash "$root/bench/fuzz/build_fuzz_cards.sh"
bash "$root/bench/fuzz/build_fuzz_vrx.sh"
bash "$root/bench/fuzz/build_fuzz_paramfile.sh"
data="$root/tests/data"
run() {   # dir target corpus seeds...
  local dir="$1" t="$2" corpus="$3"; shift 3
  mkdir -p "$dir/$corpus"
  cp "$@" "$dir/$corpus/" 2>/dev/null || true
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=0 "./$t" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=4096 \
     -print_final_stats=1 "$corpus" > "$t.log" 2>&1; echo "$t: exit $?" >> "$t.log")
}
run "$root/build/fuzz_formats" pdb_fuzz corpus_pdb "$data"/formats/*.pdb "$data"/files/hostile/*.pdb &
run "$root/build/fuzz_formats" sdf_fuzz corpus_sdf "$data"/formats/*.sdf "$data"/files/hostile/*.sdf
wait
run "$root/build/fuzz_cards" qfx_fuzz corpus_qfx "$data"/files/*.qfx &
run "$root/build/fuzz_cards" mm3_fuzz corpus_mm3 "$data"/files/*.mm3
wait
run "$root/build/fuzz_cards" macromodel_fuzz corpus_macromodel "$data"/files/*.mod &
run "$root/build/fuzz_vrx" vrx_fuzz corpus "$data"/files/*.vrx
wait
run "$root/build/fuzz_paramfile" fuzz_paramfile corpus "$data"/forcefield/*.prm "$data"/files/hostile/*.prm
for log in "$root"/build/fuzz_*/*_fuzz.log "$root"/build/fuzz_paramfile/fuzz_paramfile.log; do
  [ -f "$log" ] && { echo "== $log"; tail -n 4 "$log"; }
done
