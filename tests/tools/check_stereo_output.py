#!/usr/bin/env python3
"""Reads the molfiles the epimer and enantiomer tests wrote (VX_STEREO_OUT)
and prints RDKit's CIP labels from 3-D for each, beside the labels of the
fixture, with the atoms whose label changed.

Usage: check_stereo_output.py FIXTURE_DIR OUTPUT_DIR
"""
import os
import sys

from rdkit import Chem


def labels(path):
    m = Chem.MolFromMolFile(path, removeHs=False)
    Chem.AssignStereochemistryFrom3D(m)
    return {a.GetIdx() + 1: a.GetProp("_CIPCode") for a in m.GetAtoms() if a.HasProp("_CIPCode")}


def main(fix, out):
    bad = 0
    for line in open(os.path.join(fix, "stereo.txt")):
        if line.startswith("#") or not line.strip():
            continue
        name, centre = line.split()[0], int(line.split()[1])
        before = labels(os.path.join(fix, name + ".mol"))
        for kind in ("epimer", "enantiomer"):
            path = os.path.join(out, f"{name}_{kind}.mol")
            after = labels(path)
            changed = sorted(i for i in before if after.get(i) != before[i])
            want = [centre] if kind == "epimer" else sorted(before)
            ok = changed == want and set(after) == set(before)
            bad += not ok
            print(f"{name:11s} {kind:10s} before {before} after {after} changed {changed} {'ok' if ok else 'WRONG'}")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
