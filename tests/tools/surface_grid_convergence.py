#!/usr/bin/python3
"""How far the grid oracle of the excluded surface (surface_refs.py) moves
with its spacing: the recorded small-molecule values (0.1 A grid) against
the same computation at 0.2 A (the proteins' spacing) and 0.15 A.

Usage: /usr/bin/python3 tests/tools/surface_grid_convergence.py NAME...
(names of tests/data/analysis/surface_molecules.ref records).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import surface_refs  # noqa: E402

REF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "analysis", "surface_molecules.ref")


def read_refs():
    mols, cur = {}, None
    for line in open(REF):
        f = line.split()
        if f[0] == "mol":
            cur = f[1]
            mols[cur] = {"ref": (float(f[8]), float(f[9])), "p": [], "r": []}
            continue
        mols[cur]["p"].append([float(f[0]), float(f[1]), float(f[2])])
        mols[cur]["r"].append(float(f[3]))
    return mols


def main():
    mols = read_refs()
    for name in sys.argv[1:]:
        m = mols[name]
        pos, rad = np.array(m["p"]), np.array(m["r"])
        out = [name, "0.1 A: area %.2f volume %.2f" % m["ref"]]
        for h in (0.2, 0.15):
            a, v = surface_refs.ses(pos, rad, h)
            out.append("%.2f A: area %.2f (%+.2f %%) volume %.2f (%+.2f %%)"
                       % (h, a, 100 * (a / m["ref"][0] - 1), v, 100 * (v / m["ref"][1] - 1)))
        print(" | ".join(out), flush=True)


if __name__ == "__main__":
    main()
