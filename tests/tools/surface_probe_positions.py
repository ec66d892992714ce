#!/usr/bin/python3
"""Probe positions touching three atoms, found independently of the program:
every triple of atoms of a protein in tests/data/analysis/surface_proteins.ref
whose spheres grown by the 1.4 A probe meet at a point on no other grown
sphere. Their count is the count of concave faces the analytical surface
should have (aurka_protein_2c6e: 5,378). Also prints how many of them lie
farther than a distance from every sample point of the grid oracle's
accessible surface (surface_refs.py, 0.07 A spacing).

Usage: /usr/bin/python3 tests/tools/surface_probe_positions.py NAME
(about 8 minutes for aurka_protein_2c6e).
"""
import os
import sys

import numpy as np
from scipy.spatial import cKDTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import surface_fragment_convergence  # noqa: E402
import surface_overlap_ref  # noqa: E402
import surface_refs  # noqa: E402

PROBE = 1.4


def probe_positions(pos, rad):
    big = rad + PROBE
    tree = cKDTree(pos)
    near = tree.query_ball_point(pos, 2 * big.max())
    out = []
    for i in range(len(pos)):
        js = [j for j in near[i] if j > i and np.linalg.norm(pos[j] - pos[i]) < big[i] + big[j]]
        for a, j in enumerate(js):
            for k in js[a + 1:]:
                if np.linalg.norm(pos[k] - pos[j]) >= big[j] + big[k]:
                    continue
                for X in surface_overlap_ref.triple_points(pos[i], pos[j], pos[k], big[i], big[j], big[k]):
                    if all(((X - pos[m]) ** 2).sum() >= big[m] ** 2 - 1e-9
                           for m in tree.query_ball_point(X, big.max()) if m not in (i, j, k)):
                        out.append(X)
    return np.array(out)


def main():
    pos, rad = surface_fragment_convergence.protein(sys.argv[1])
    X = probe_positions(pos, rad)
    print("probe positions touching three atoms:", len(X), flush=True)
    d, _ = cKDTree(surface_refs.sas_surface_points(pos, rad, 0.07)).query(X)
    for thr in (0.05, 0.1, 0.2, 0.5):
        print("farther than %.2f A from every oracle sample: %d" % (thr, int((d > thr).sum())))


if __name__ == "__main__":
    main()
