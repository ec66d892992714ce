#!/bin/bash
# Builds the fuzz targets of the format-table readers that have no target of
# their own (the quantum-chemistry readers and the LAMMPS dump), one binary
# per format from table_fuzz.cpp, with clang and libFuzzer (sanitizers on).
# Not part of the main build; run_fuzzers.sh runs them.
#   bench/fuzz/build_fuzz_table.sh      build into build/fuzz_table/
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/fuzz_table"
source "$root/bench/fuzz/fuzz_objects.sh"
# target name: format code
declare -A formats=(
  [mopac_inp]=FMT_MOPAC_INP [mopac_arc]=FMT_MOPAC_ARC [mopac_aux]=FMT_MOPAC_AUX [mopac_out]=FMT_MOPAC_OUT
  [gjf]=FMT_GAUSS_INP [gaussian]=FMT_GAUSS_OUT [gaussian_irc]=FMT_GAUSS_IRC [fchk]=FMT_GAUSS_FCHK
  [fchk_irc]=FMT_GAUSS_FCHK_IRC [gamess]=FMT_GAMESS_OUT [hondo]=FMT_HONDO [adf]=FMT_ADF [pqs]=FMT_PQS
  [qchem]=FMT_QCHEM [jaguar_in]=FMT_JAGUAR_INP [jaguar_log]=FMT_JAGUAR_LOG [jaguar6]=FMT_JAGUAR6
  [lammps_dump]=FMT_LAMMPS [mdlmol]=FMT_MDLMOL)
for t in "${!formats[@]}"; do
  if [ ! -f "$out/${t}_fuzz" ] || [ "$root/bench/fuzz/table_fuzz.cpp" -nt "$out/${t}_fuzz" ] ||
     [ -n "$(find "$objdir" -newer "$out/${t}_fuzz" -name '*.o' -print -quit)" ]; then
    clang++ "${flags[@]}" -fsanitize=fuzzer -DFUZZ_FMT="${formats[$t]}" "$root/bench/fuzz/table_fuzz.cpp" \
      "${objs[@]}" -ljpeg -o "$out/${t}_fuzz"
  fi
done
