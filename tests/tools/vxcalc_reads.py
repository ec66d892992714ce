#!/usr/bin/python3
"""vxcalc without the window reads what File > Open reads, chosen by the same
extension and content rules, and refuses what File > Open refuses; and
geometries no force field can describe (atoms on one point, a bond of zero
length, an atom 1e8 A away) are a failed calculation under every force
field, never a converged minimization or a number beyond the overflow
threshold.

  python3 tests/tools/vxcalc_reads.py VXCALC TESTDATA
"""
import json
import os
import subprocess
import sys

FORCE_FIELDS = ["qfx", "mm2test", "mm3", "mmff94", "amber", "oplsaa", "oplsua"]

# (file under TESTDATA, atoms read; 0: refused)
READS = [
    ("formats/obabel/mmff_subset_24.xyz", None),
    ("formats/qm/h2o_opt.log", 3),
    ("formats/qm/h2o.fchk", 3),
    ("formats/qm/h2o_gamess.out", 3),
    ("formats/qm/h2o_hondo.out", 3),
    ("formats/qm/h2o_adf.out", 3),
    ("formats/qm/h2o_pqs.out", 3),
    ("formats/qm/h2o_qchem.out", 3),
    ("formats/qm/h2o_jaguar6.out", 3),
    ("formats/qm/h2o_jaguar.in", 3),
    ("formats/mopac/acetone.out", 10),
    ("formats/lammps/dump.ethyl_acetate", 6),
    ("formats/mopac/acetone.arc", 10),
    ("formats/mopac/acetone.aux", 10),
    ("formats/damaged/mopac_one_atom.inp", 1),
    ("formats/damaged/gjf_one_atom_zmatrix.gjf", 1),
    ("formats/damaged/qchem_cut_in_last_row.out", 0),
    ("formats/damaged/gamess_cut_in_last_row.out", 0),
    ("formats/damaged/hondo_cut_in_row.out", 0),
    ("formats/damaged/mopac_arc_cut.arc", 0),
    ("formats/damaged/lammps_count_below_lines.dump", 0),
    ("formats/damaged/mopac_aux_elements_after_geometry.aux", 0),
]

DEGENERATE = ["ethane_all_coincident.vrx", "ethane_zero_bond.vrx", "overlap_two_methanes.vrx", "ethane_1e8.vrx"]


def run(vxcalc, args, path, timeout=120):
    r = subprocess.run([vxcalc] + args + ["--json", path], capture_output=True, text=True, timeout=timeout)
    lines = [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]
    return r.returncode, lines, r.stderr


def xyz_count(path):
    with open(path) as f:
        return int(f.readline().split()[0])


def main():
    vxcalc, data = sys.argv[1], sys.argv[2]
    failures = []
    checks = 0
    for name, want in READS:
        path = os.path.join(data, name)
        if want is None:
            want = xyz_count(path)
        # QFX types anything with elements; the check is the read itself.
        code, lines, err = run(vxcalc, ["--ff", "qfx"], path)
        checks += 1
        if "unknown structure format" in err:
            failures.append(f"{name}: {err.strip()}")
        elif want == 0:
            if code != 1 or not lines or "error" not in lines[0] or lines[0].get("natom"):
                failures.append(f"{name}: not refused (exit {code}, {lines[:1]})")
        elif code != 0 or not lines or lines[0].get("natom") != want:
            failures.append(f"{name}: exit {code}, natom {lines[0].get('natom') if lines else None}, "
                            f"want {want}: {lines[:1]} {err.strip()[:200]}")
    for ff in FORCE_FIELDS:
        for name in DEGENERATE:
            path = os.path.join(data, "calc", "degenerate", name)
            checks += 1
            try:
                code, lines, err = run(vxcalc, ["--ff", ff, "--minimize"], path)
            except subprocess.TimeoutExpired:
                failures.append(f"{ff} {name}: still running after 120 s")
                continue
            rec = lines[0] if lines else {}
            why = rec.get("error", "")
            if code != 1 or "The calculation failed" not in why or "minimize" in rec:
                failures.append(f"{ff} {name}: exit {code}, {json.dumps(rec)[:300]}")
    for f in failures:
        print("FAIL", f)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
