#!/bin/bash
# Builds the parameter-file fuzz target with clang, libFuzzer, ASan and UBSan
# over the objects of every portable source (fuzz_objects.sh), so it cannot
# lose a routine that moves to another file.
#   bench/fuzz/build_fuzz_paramfile.sh     build into build/fuzz_paramfile/
# Run: build/fuzz_paramfile/fuzz_paramfile -dict=bench/fuzz/paramfile.dict -max_len=65536 -len_control=0 \
#          -max_total_time=600 build/fuzz_paramfile/corpus tests/data/forcefield
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/fuzz_paramfile"
source "$root/bench/fuzz/fuzz_objects.sh"
clang++ "${flags[@]}" -fsanitize=fuzzer "$root/bench/fuzz/fuzz_paramfile.cpp" "${objs[@]}" -ljpeg \
  -o "$out/fuzz_paramfile"
mkdir -p "$out/corpus"
echo "built $out/fuzz_paramfile"
