#!/bin/sh
# Builds the parameter-file fuzz target with clang, libFuzzer, ASan and UBSan.
# Usage: bench/fuzz/build_fuzz_paramfile.sh [output-dir]   (default: build/fuzz_paramfile)
# Run:   mkdir -p build/fuzz_paramfile/corpus
#        build/fuzz_paramfile/fuzz_paramfile -dict=bench/fuzz/paramfile.dict -max_len=65536 -len_control=0 \
#            -max_total_time=600 build/fuzz_paramfile/corpus tests/data/forcefield
# (inputs up to 64 KB reach the limits of the smaller tables)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-"$root/build/fuzz_paramfile"}
mkdir -p "$out"
src="$root/src"
clang++ -std=c++20 -g -O2 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" \
    "$here/fuzz_paramfile.cpp" \
    "$src/forcefield/setup/params.cpp" \
    "$src/forcefield/setup/paramread.cpp" \
    "$src/forcefield/setup/paramparse.cpp" \
    "$src/forcefield/setup/addconst.cpp" \
    "$src/forcefield/setup/ffield.cpp" \
    "$src/shell/state.cpp" \
    "$src/calc/calc_records.cpp" \
    "$src/files/linereader.cpp" \
    "$src/files/fileio.cpp" \
    -o "$out/fuzz_paramfile"
echo "built $out/fuzz_paramfile"
