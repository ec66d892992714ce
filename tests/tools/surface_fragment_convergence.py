#!/usr/bin/python3
"""How the grid oracle of the excluded surface (surface_refs.py) moves with
its spacing on fragments of the aurka protein: the atoms of
tests/data/analysis/surface_proteins.ref within R of the protein's centre
moved by an offset, at 0.2 and 0.1 A.

Usage: /usr/bin/python3 tests/tools/surface_fragment_convergence.py R DX DY DZ
(the fragments quoted beside the protein test: 8 0 0 0, 183 atoms, and
8 10 -5 3, 199 atoms).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import surface_refs  # noqa: E402

REF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "analysis", "surface_proteins.ref")


def protein(name):
    pos, rad, on = [], [], False
    for line in open(REF):
        f = line.split()
        if f[0] == "mol":
            on = f[1] == name
            continue
        if on:
            pos.append([float(x) for x in f[:3]])
            rad.append(float(f[3]))
    return np.array(pos), np.array(rad)


def main():
    pos, rad = protein("aurka_protein_2c6e")
    R = float(sys.argv[1])
    off = np.array([float(x) for x in sys.argv[2:5]])
    sel = np.linalg.norm(pos - (pos.mean(axis=0) + off), axis=1) < R
    print("atoms", int(sel.sum()))
    for h in (0.2, 0.1):
        a, v = surface_refs.ses(pos[sel], rad[sel], h)
        print("h %.2f area %.3f volume %.3f" % (h, a, v), flush=True)


if __name__ == "__main__":
    main()
