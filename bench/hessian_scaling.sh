#!/bin/bash
# Instructions of one sparse Hessian assembly (assemble_hessian and all it
# calls, counted by callgrind) on wide peptide structures of 2,501, 5,002 and
# 10,004 atoms, for MMFF94 without solvation (kind 5) and AMBER (kind 6) of
# bench/hessian_bench.cpp; the set-up around it is not counted. Linear work
# shows as a constant count per atom.
#
#   bench/hessian_scaling.sh VX_BENCHMARKS [WORKDIR]
#
# The structures: bench/peptide_copies.py N --neutral --spacing 110 (copies
# on a 110 A grid, each atom reaching only its own copy and parts of the
# next within the 100 A charge cut-off). Needs valgrind and python3 (numpy).
set -e
bin=$(realpath "$1")
work=${2:-/tmp/hessian_scaling}
here=$(dirname "$(realpath "$0")")
mkdir -p "$work"
for n in 41 82 164; do
    [ -f "$work/wide$n.pdb" ] || python3 "$here/peptide_copies.py" $n "$work/wide$n.pdb" --neutral --spacing 110 > /dev/null
done
printf "%-6s %-7s %-12s %-16s %s\n" kind atoms assemblies instructions per-atom
for k in 5 6; do
    for n in 41 82 164; do
        VX_HESS_PDB="$work/wide$n.pdb" valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
            --toggle-collect='assemble_hessian*' "$bin" --benchmark_filter="HessianAssembly/$k\$" \
            --benchmark_min_time=0.000001 > "$work/cg.log" 2>&1
        atoms=$(grep "^BM_Hess" "$work/cg.log" | sed 's/.*atoms=\([0-9.k]*\).*/\1/')
        it=$(grep "^BM_Hess" "$work/cg.log" | awk '{print $6}')
        ir=$(grep "Collected" "$work/cg.log" | awk '{print $4}')
        natoms=$(grep -c "^ATOM\|^HETATM" "$work/wide$n.pdb")
        printf "%-6s %-7s %-12s %-16s %.0f\n" $k $natoms $it $ir $(echo "$ir / $it / $natoms" | bc -l)
        rm -f "$work/cg.out"
    done
done
