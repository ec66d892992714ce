#!/usr/bin/python3
"""vxcalc --sasa [PROBE]: the exact solvent-accessible area of ibuprofen
against FreeSASA's Lee-Richards area of the same spheres at 5,000 slices
per atom, for the default probe (1.4 A), no probe and a 2 A probe; the
atoms' areas add up to the total; a negative probe is refused.

  python3 tests/tools/vxcalc_sasa.py VXCALC tests/data/analysis/ibuprofen.sdf

Under MMFF94 (vxcalc's default), whose table has no radii, every atom takes
its element's van der Waals radius (C 1.94, O 1.74, H 1.5 A). The figures
below were made from the same spheres with FreeSASA 2.1.2:

  python3 tests/tools/vxcalc_sasa.py --freesasa-input tests/data/analysis/ibuprofen.sdf /tmp/ibu.pdb
  freesasa --lee-richards -n 5000 --radius-from-occupancy --hetatm --hydrogen \\
      --probe-radius=P --format=json /tmp/ibu.pdb        # "total", P = 1.4, 0.000001 (0 is refused), 2.0
"""
import json
import subprocess
import sys

# (arguments after --sasa, FreeSASA's total area in A^2)
CASES = (
    ([], 500.92074483947698),
    (["0"], 303.8168887785252),
    (["2.0"], 602.57505122387136),
)
RADIUS = {"H": 1.5, "C": 1.94, "O": 1.74}


def freesasa_input(sdf, pdb):
    """The molecule's atoms as HETATM lines, the radius in the occupancy column."""
    lines = open(sdf).read().splitlines()
    n = int(lines[3][:3])
    with open(pdb, "w") as out:
        for k, row in enumerate(lines[4:4 + n], 1):
            x, y, z, el = float(row[0:10]), float(row[10:20]), float(row[20:30]), row[31:34].strip()
            out.write("HETATM%5d  C   MOL A   1    %8.3f%8.3f%8.3f%6.2f  0.00           C\n" %
                      (k, x, y, z, RADIUS[el]))
        out.write("END\n")


def sasa(vxcalc, structure, extra):
    r = subprocess.run([vxcalc, "--sasa"] + extra + ["--json", structure], capture_output=True, text=True)
    return r.returncode, (json.loads(r.stdout.splitlines()[0]) if r.returncode == 0 and r.stdout else None)


def main():
    if sys.argv[1] == "--freesasa-input":
        freesasa_input(sys.argv[2], sys.argv[3])
        return 0
    vxcalc, structure = sys.argv[1], sys.argv[2]
    failures = []
    for extra, want in CASES:
        code, rec = sasa(vxcalc, structure, extra)
        if rec is None or "sasa" not in rec:
            failures.append(f"--sasa {extra}: exit {code}, no area")
            continue
        s = rec["sasa"]
        probe = float(extra[0]) if extra else 1.4
        print(f"probe {probe}: area {s['area']} FreeSASA {want} ({100 * (s['area'] / want - 1):+.4f} %)")
        # FreeSASA's slices and the PDB's three decimals leave about 1e-5.
        if abs(s["area"] - want) > 1e-4 * want:
            failures.append(f"--sasa {extra}: area {s['area']}, FreeSASA {want}")
        if s["probe"] != probe:
            failures.append(f"--sasa {extra}: probe {s['probe']}")
        if len(s["atoms"]) != rec["natom"] or abs(sum(s["atoms"]) - s["area"]) > 1e-6 * s["area"]:
            failures.append(f"--sasa {extra}: the atoms' areas add up to {sum(s['atoms'])}, not {s['area']}")
    code, _ = sasa(vxcalc, structure, ["-1"])
    if code != 2:
        failures.append(f"--sasa -1: exit {code}, not 2")
    for f in failures:
        print("FAIL", f)
    print(f"{len(CASES) + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
