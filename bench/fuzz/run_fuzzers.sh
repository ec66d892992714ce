#!/bin/bash
# The long fuzz runs: builds every fuzz target with clang and libFuzzer
# (ASan and UBSan on, the same invariant checks as the short runs ctest
# makes) and runs each for SECONDS (default 600), FUZZ_JOBS at a time (default 2), on a corpus
# seeded with the test fixtures: PDB, SD file, SMILES, the native format,
# QFX, MM3 and MacroModel cards, the parameter file, and the eleven exchange
# formats (Mol2, Sybyl MOL, XYZ, Tinker, Chem-3D, Alchemy, Schakal,
# TurboMole, CML, C3XML, Cambridge data), the quantum-chemistry readers
# (MOPAC input, archive, aux and output; Gaussian input, output, IRC output,
# checkpoint and IRC checkpoint; GAMESS, HONDO, ADF, PQS, Q-Chem, Jaguar
# input, log and 6 output), the LAMMPS dump and the MDL MOL file. Prints each target's last lines; a
# target that breaks an invariant leaves its crash-* input in build/fuzz_*/.
#   bench/fuzz/run_fuzzers.sh [SECONDS] [TARGET...]   (no targets: all of them)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
secs="${1:-600}"
shift || true
bash "$root/bench/fuzz/build_fuzz_formats.sh"
bash "$root/bench/fuzz/build_fuzz_cards.sh"
bash "$root/bench/fuzz/build_fuzz_vrx.sh"
bash "$root/bench/fuzz/build_fuzz_paramfile.sh"
bash "$root/bench/fuzz/build_fuzz_exchange.sh"
bash "$root/bench/fuzz/build_fuzz_table.sh"
data="$root/tests/data"
fx="$data/formats"
# target: build folder, corpus folder, seed files (globs).
declare -A dir=() corpus=() seeds=()
add() { dir[$1]="$root/build/$2"; corpus[$1]="$3"; seeds[$1]="$4"; }
add pdb_fuzz fuzz_formats corpus_pdb "$fx/*.pdb $data/files/hostile/*.pdb"
add sdf_fuzz fuzz_formats corpus_sdf "$fx/ligands.sdf $fx/perceive_set.sdf $data/files/hostile/*.sdf"
add smiles_fuzz fuzz_formats corpus_smiles "$fx/smiles_cases.smi"
add qfx_fuzz fuzz_cards corpus_qfx "$data/files/*.qfx"
add mm3_fuzz fuzz_cards corpus_mm3 "$data/files/*.mm3"
add macromodel_fuzz fuzz_cards corpus_macromodel "$data/files/*.mod"
add vrx_fuzz fuzz_vrx corpus "$data/files/*.vrx"
add fuzz_paramfile fuzz_paramfile corpus "$data/forcefield/*.prm $data/files/hostile/*.prm"
add mol2_fuzz fuzz_exchange corpus_mol2 "$fx/obabel/*.mol2"
add sybyl_fuzz fuzz_exchange corpus_sybyl ""
add xyz_fuzz fuzz_exchange corpus_xyz "$fx/obabel/*.xyz"
add tinker_fuzz fuzz_exchange corpus_tinker "$fx/obabel/*.txyz"
add chem3d_fuzz fuzz_exchange corpus_chem3d "$fx/obabel/*.cc1"
add alchemy_fuzz fuzz_exchange corpus_alchemy "$fx/obabel/*.alc"
add schakal_fuzz fuzz_exchange corpus_schakal ""
add turbomole_fuzz fuzz_exchange corpus_turbomole "$fx/obabel/*.tmol $fx/damaged/*.tmol"
add cml_fuzz fuzz_exchange corpus_cml "$fx/obabel/*.cml $fx/damaged/*.cml"
add c3xml_fuzz fuzz_exchange corpus_c3xml "$fx/damaged/*.c3xml"
add csd_fuzz fuzz_exchange corpus_csd ""
qm="$fx/qm" mo="$fx/mopac" dm="$fx/damaged"
add mopac_inp_fuzz fuzz_table corpus_mopac_inp "$mo/*.mop $dm/mopac_one_atom.inp"
add mopac_arc_fuzz fuzz_table corpus_mopac_arc "$mo/*.arc $dm/*.arc"
add mopac_aux_fuzz fuzz_table corpus_mopac_aux "$mo/*.aux $dm/*.aux"
add mopac_out_fuzz fuzz_table corpus_mopac_out "$mo/*.out"
add gjf_fuzz fuzz_table corpus_gjf "$dm/*.gjf"
add gaussian_fuzz fuzz_table corpus_gaussian "$qm/h2o_opt.log"
add gaussian_irc_fuzz fuzz_table corpus_gaussian_irc "$qm/irc_*.log"
add fchk_fuzz fuzz_table corpus_fchk "$qm/h2o.fchk"
add fchk_irc_fuzz fuzz_table corpus_fchk_irc "$qm/irc_path.fchk"
add gamess_fuzz fuzz_table corpus_gamess "$qm/h2o_gamess*.out $dm/gamess_*.out"
add hondo_fuzz fuzz_table corpus_hondo "$qm/h2o_hondo.out $dm/hondo_*.out"
add adf_fuzz fuzz_table corpus_adf "$qm/h2o_adf.out $dm/adf_*.out"
add pqs_fuzz fuzz_table corpus_pqs "$qm/h2o_pqs.out $dm/pqs_*.out"
add qchem_fuzz fuzz_table corpus_qchem "$qm/h2o_qchem.out $dm/qchem_*.out"
add jaguar_in_fuzz fuzz_table corpus_jaguar_in "$qm/h2o_jaguar.in"
add jaguar_log_fuzz fuzz_table corpus_jaguar_log "$qm/h2o_jaguar*.log"
add jaguar6_fuzz fuzz_table corpus_jaguar6 "$qm/h2o_jaguar6.out $dm/jaguar6_*.out"
add lammps_dump_fuzz fuzz_table corpus_lammps_dump "$fx/lammps/dump.* $dm/lammps_*.dump"
add mdlmol_fuzz fuzz_table corpus_mdlmol "$fx/ligands.sdf"
order=(pdb_fuzz sdf_fuzz smiles_fuzz vrx_fuzz qfx_fuzz mm3_fuzz macromodel_fuzz fuzz_paramfile mol2_fuzz sybyl_fuzz
       xyz_fuzz tinker_fuzz chem3d_fuzz alchemy_fuzz schakal_fuzz turbomole_fuzz cml_fuzz c3xml_fuzz csd_fuzz
       mopac_inp_fuzz mopac_arc_fuzz mopac_aux_fuzz mopac_out_fuzz gjf_fuzz gaussian_fuzz gaussian_irc_fuzz fchk_fuzz
       fchk_irc_fuzz gamess_fuzz hondo_fuzz adf_fuzz pqs_fuzz qchem_fuzz jaguar_in_fuzz jaguar_log_fuzz jaguar6_fuzz
       lammps_dump_fuzz mdlmol_fuzz)
[ $# -gt 0 ] && order=("$@")
run() {   # target
  local t="$1" d="${dir[$1]}" c="${corpus[$1]}"
  mkdir -p "$d/$c"
  # shellcheck disable=SC2086
  [ -n "${seeds[$t]}" ] && cp ${seeds[$t]} "$d/$c/" 2>/dev/null || true
  [ -n "$(ls -A "$d/$c")" ] || printf 'x' > "$d/$c/seed"
  (cd "$d" && ASAN_OPTIONS=detect_leaks=0 "./$t" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=4096 \
     -print_final_stats=1 "$c" > "$t.log" 2>&1; echo "$t: exit $?" >> "$t.log")
}
jobs_at_once="${FUZZ_JOBS:-2}"
for ((k = 0; k < ${#order[@]}; k += jobs_at_once)); do
  for ((j = k; j < k + jobs_at_once && j < ${#order[@]}; ++j)); do
    run "${order[j]}" &
  done
  wait
done
for t in "${order[@]}"; do
  log="${dir[$t]}/$t.log"
  [ -f "$log" ] && { echo "== $log"; grep -E "stat::number_of_executed_units|ERROR|SUMMARY" "$log" | head -3; tail -n 1 "$log"; }
done
