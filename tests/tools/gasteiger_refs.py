#!/usr/bin/python3
"""Gasteiger-Marsili charges from Open Babel for the Gasteiger test fixture.

usage: gasteiger_refs.py SUITE_DIR N OUTSTEM

Takes the first N molecules of MMFF94_hypervalent.sdf (Halgren's suite, file
order) that carry no formal charge and that Open Babel reads, writes them to
OUTSTEM.sdf, and writes OUTSTEM.ref with the charges of
"obabel -isdf OUTSTEM.sdf -omol2 --partialcharge gasteiger" (one line per
molecule: NAME q1 q2 ...). The fixture in tests/data/assign was made with
N = 50 and Open Babel 3.1.1.
"""
import os
import subprocess
import sys


def records(path):
    text = open(path).read()
    return [r + "$$$$\n" for r in text.split("$$$$\n") if r.strip()]


def neutral(rec):
    for line in rec.splitlines():
        if line.startswith("M  CHG"):
            return False
    # Charges in the atom block's charge column (0 = none).
    lines = rec.splitlines()
    natom = int(lines[3][:3])
    for a in lines[4:4 + natom]:
        if len(a) >= 39 and a[36:39].strip() not in ("", "0"):
            return False
    return True


def mol2_charges(text):
    out = {}
    name, section, charges = None, None, []
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("@<TRIPOS>MOLECULE"):
            if name is not None:
                out[name] = charges
            name, charges = lines[i + 1].strip(), []
            section = "mol"
        elif line.startswith("@<TRIPOS>ATOM"):
            section = "atom"
        elif line.startswith("@<TRIPOS>"):
            section = None
        elif section == "atom" and line.strip():
            charges.append(float(line.split()[8]))
    if name is not None:
        out[name] = charges
    return out


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    suite, n, stem = argv[1], int(argv[2]), argv[3]
    chosen = []
    for rec in records(os.path.join(suite, "MMFF94_hypervalent.sdf")):
        if not neutral(rec):
            continue
        run = subprocess.run(["obabel", "-isdf", "-omol2", "--partialcharge", "gasteiger"], input=rec,
                             capture_output=True, text=True)
        q = mol2_charges(run.stdout)
        name = rec.splitlines()[0].strip()
        if name not in q or not q[name]:
            continue
        chosen.append((rec, name, q[name]))
        if len(chosen) == n:
            break
    with open(stem + ".sdf", "w") as f:
        for rec, _, _ in chosen:
            f.write(rec)
    with open(stem + ".ref", "w") as f:
        f.write("# Open Babel 3.1.1 Gasteiger charges (obabel --partialcharge gasteiger -omol2);\n")
        f.write("# written by tests/tools/gasteiger_refs.py\n")
        for _, name, q in chosen:
            f.write(name + " " + " ".join(f"{x:.4f}" for x in q) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
