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
  # The runs themselves, two at a time, by the script that runs every target.
  exec bash "$root/bench/fuzz/run_fuzzers.sh" "${2:-600}" "${targets[@]/%/_fuzz}"
fi
