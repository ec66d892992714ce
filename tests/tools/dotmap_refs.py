#!/usr/bin/python3
"""Oracle for the dot map: every conformer of tests/data/analysis/conformers100.sdf
aligned on the first by RDKit's AlignMol over the given comparison atoms (no
symmetry permutation), and the place of the dot atom in the aligned conformer.

Usage: /usr/bin/python3 tests/tools/dotmap_refs.py tests/data/analysis
Writes dotmap.ref: "compare a b c ...", "dot n" (1-based atoms), "atom i x y z"
for the atoms of the first conformer, then "k x y z" for conformers 2..100.
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import rdMolAlign

COMPARE = [6, 7, 8, 9, 10, 11, 12, 13, 14]   # ester C and its C=O oxygen, the ring, the amine N
DOT = 1                                      # the chain's end carbon


def main():
    d = sys.argv[1]
    mols = [m for m in Chem.SDMolSupplier(os.path.join(d, "conformers100.sdf"), removeHs=False)]
    ref = mols[0]
    amap = [(a - 1, a - 1) for a in COMPARE]
    with open(os.path.join(d, "dotmap.ref"), "w") as f:
        f.write("compare " + " ".join(str(a) for a in COMPARE) + "\n")
        f.write("dot %d\n" % DOT)
        for i, p in enumerate(ref.GetConformer().GetPositions(), start=1):
            f.write("atom %d %.6f %.6f %.6f\n" % (i, p[0], p[1], p[2]))
        for k, m in enumerate(mols[1:], start=2):
            rdMolAlign.AlignMol(m, ref, atomMap=amap)
            p = m.GetConformer().GetAtomPosition(DOT - 1)
            f.write("%d %.6f %.6f %.6f\n" % (k, p.x, p.y, p.z))


if __name__ == "__main__":
    main()
