#!/usr/bin/python3
# Hueckel reference values for the pi tests: for the records of
# tests/data/calc/pi/pi_molecules.sdf named on the command line, the
# eigenvalues of minus the adjacency matrix of the sp2 carbons (orbital
# energies in units of beta, alpha = 0, most stable first) and the Coulson
# bond orders of the closed shell, by numpy. Run from the repository root:
#   python3 tests/tools/huckel_refs.py styrene naphthalene
import sys

import numpy as np


def records(path):
    with open(path) as f:
        for block in f.read().split("$$$$\n"):
            lines = block.split("\n")
            if len(lines) < 4 or not lines[0]:
                continue
            na, nb = int(lines[3][0:3]), int(lines[3][3:6])
            els = [lines[4 + i].split()[3] for i in range(na)]
            bonds = [(int(l[0:3]), int(l[3:6])) for l in lines[4 + na:4 + na + nb]]
            yield lines[0], els, bonds


def main():
    want = set(sys.argv[1:])
    for name, els, bonds in records("tests/data/calc/pi/pi_molecules.sdf"):
        if name not in want:
            continue
        degree = {}
        for a, b in bonds:
            degree[a] = degree.get(a, 0) + 1
            degree[b] = degree.get(b, 0) + 1
        pi = [i + 1 for i, e in enumerate(els) if e == "C" and degree.get(i + 1, 0) == 3]
        pos = {a: k for k, a in enumerate(pi)}
        n = len(pi)
        h = np.zeros((n, n))
        for a, b in bonds:
            if a in pos and b in pos:
                h[pos[a], pos[b]] = h[pos[b], pos[a]] = -1.0
        e, c = np.linalg.eigh(h)
        occ = c[:, : n // 2]
        p = 2.0 * occ @ occ.T
        print("%s: pi atoms %s" % (name, pi))
        print("  eigenvalues {%s}" % ", ".join("%.10f" % x for x in e))
        for a, b in bonds:
            if a in pos and b in pos:
                print("  bond %d-%d order %.6f" % (a, b, p[pos[a], pos[b]]))


if __name__ == "__main__":
    main()
