#!/usr/bin/python3
"""Compares the program's AMBER or OPLS-AA types, charges, bond and angle
parameters and per-term energies with the GROMACS/OpenMM numbers recorded in
tests/data/gromacs/STEM.ref (tests/tools/gromacs_energies.py), and prints the
agreement.

usage: tests/tools/gromacs_compare.py [--published-torsions] VXCALC FF STEM [STEM ...]
   e.g. tests/tools/gromacs_compare.py build/release/vxcalc amber tripeptide peptide2

The van der Waals energy is compared with "vdw_cut", the oracle's sum over
the pairs within the program's 10 A cut-off ("vdw", over all pairs, is
printed beside it). With --published-torsions the program runs on a copy of data/ in a
temporary folder whose estimated torsion rows ("! estimated") have zero
barriers, as the hand-written topologies give the dihedrals oplsaa.ff has no
row for ("; no oplsaa.ff row"): the torsion energies then compare the
published rows alone. Types are compared as GROMACS bond type names (the last column of the .ref's
"atom" lines) against the symbol of the program's type in the "atom" lines of
data/FF.prm (the third column). STEM.pdb is read, or STEM.sdf where there is
no STEM.pdb.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(ROOT, "tests", "data", "gromacs")


def read_ref(path):
    ref = {"atom": [], "bond": {}, "angle": {}, "torsion": {}, "improper": {}, "energy": {}}
    for line in open(path):
        f = line.split()
        if not f or f[0].startswith("#"):
            continue
        if f[0] == "atom":
            ref["atom"].append((f[4] if len(f) > 4 else f[2], float(f[3])))
        elif f[0] == "bond":
            i, j = sorted((int(f[1]), int(f[2])))
            ref["bond"][(i, j)] = (float(f[3]), float(f[4]))
        elif f[0] == "angle":
            i, j, k = int(f[1]), int(f[2]), int(f[3])
            ref["angle"][(min(i, k), j, max(i, k))] = (float(f[4]), float(f[5]))
        elif f[0] in ("torsion", "improper"):
            key = tuple(int(x) for x in f[1:5])
            if key[1] > key[2]:
                key = key[::-1] if f[0] == "torsion" else key
            ref[f[0]].setdefault(key, []).append((int(f[5]), float(f[6]), float(f[7])))
        elif f[0] == "energy":
            ref["energy"][f[1]] = float(f[2])
    return ref


def type_symbols(ff):
    sym = {}
    for line in open(os.path.join(ROOT, "data", ff + ".prm")):
        f = line.split()
        if len(f) > 3 and f[0] == "atom":
            sym.setdefault(int(f[1]), f[2])
    return sym


def published_torsions_data(folder):
    """A copy of data/ in folder whose estimated torsion rows have zero barriers."""
    shutil.copytree(os.path.join(ROOT, "data"), folder, ignore=shutil.ignore_patterns("tools"))
    for name in os.listdir(folder):
        if not name.endswith(".prm"):
            continue
        path = os.path.join(folder, name)
        out = []
        for line in open(path):
            if line.startswith("torsion") and "! estimated" in line:
                body, note = line.split("!", 1)
                f = body.split()
                vals = f[5:]
                vals[0::2] = ["0.0000"] * len(vals[0::2])
                line = " ".join(f[:5] + vals) + " !" + note
            out.append(line)
        open(path, "w").writelines(out)


def main(argv):
    if len(argv) > 1 and argv[1] == "--published-torsions":
        with tempfile.TemporaryDirectory() as tmp:
            os.environ["VORANEX_DATA"] = os.path.join(tmp, "data")
            published_torsions_data(os.environ["VORANEX_DATA"])
            return main(argv[:1] + argv[2:])
    vxcalc, ff, stems = argv[1], argv[2], argv[3:]
    symbols = type_symbols(ff)
    worst = 0.0
    for stem in stems:
        ref = read_ref(os.path.join(DATA, stem + ".ref"))
        path = os.path.join(DATA, stem + ".pdb")
        if not os.path.exists(path):
            path = os.path.join(DATA, stem + ".sdf")
        out = subprocess.run([vxcalc, "--ff", ff, "--params", "--charges", "--energy", "--json", path],
                             capture_output=True, text=True)
        rec = json.loads(out.stdout.splitlines()[0])
        if "error" in rec:
            print("%s: error %s" % (stem, rec["error"]))
            worst = float("inf")
            continue
        n = len(ref["atom"])
        types = rec["types"]
        # GROMACS's variants of a bond type (CT_2, C_3) carry the plain symbol
        # in the program's three-character field; their own class and rows
        # are checked by the bond and angle parameters below.
        bad_types = [i + 1 for i in range(n) if symbols.get(types[i]) != ref["atom"][i][0].split("_")[0]]
        dq = [abs(rec["charges"][i] - ref["atom"][i][1]) for i in range(n)]
        print("%s: %d atoms (program %d); types differing: %d %s; charges max |dq| %.2e" %
              (stem, n, rec["natom"], len(bad_types), bad_types[:10], max(dq)))
        if "params" in rec:
            bonds = {tuple(sorted(b[:2])): b[2:4] for b in rec["params"]["bonds"]}
            db = [max(abs(bonds[k][0] - v[0]), abs(bonds[k][1] - v[1])) if k in bonds else float("inf")
                  for k, v in ref["bond"].items()]
            angles = {(min(a[0], a[2]), a[1], max(a[0], a[2])): a[3:5] for a in rec["params"]["angles"]}
            da = [max(abs(angles[k][0] - v[0]), abs(angles[k][1] - v[1])) if k in angles else float("inf")
                  for k, v in ref["angle"].items()]
            print("  bonds %d/%d, max diff %.2e; angles %d/%d, max diff %.2e" %
                  (len(bonds), len(ref["bond"]), max(db), len(angles), len(ref["angle"]), max(da)))
        e = rec.get("energy", {})
        e.setdefault("imptor", 0.0)   # no improper term when no centre matches a row
        ours = {"bond": e.get("bond"), "angle": e.get("angle"), "torsion": e.get("torsion"),
                "improper": e.get("imptor"), "vdw_cut": (e.get("vdw") or 0.0) + (e.get("vdw14") or 0.0),
                "elec": e.get("elec")}
        for key, val in ours.items():
            r = ref["energy"][key]
            d = abs(val - r) if val is not None else float("inf")
            worst = max(worst, d)
            print("  %-8s program %14.6f  reference %14.6f  diff %.2e" % (key, val if val is not None else 0.0,
                                                                         r, d))
        print("  (van der Waals over all pairs, no cut-off: %.6f)" % ref["energy"]["vdw"])
    print("largest energy difference: %.2e kcal/mol" % worst)
    return 0 if worst <= 1e-4 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
