#!/usr/bin/python3
"""Embeds the everyday molecules of tests/data/forcefield/everyday.smi into
tests/data/forcefield/everyday.sdf (RDKit: hydrogens added, ETKDG embedding
with a fixed seed, then an MMFF94 minimization of at most 500 steps so that
each record starts from a sensible geometry; a molecule RDKit cannot embed is
reported and left out).

    /usr/bin/python3 tests/tools/everyday_set.py
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "forcefield")


def main():
    w = Chem.SDWriter(os.path.join(DATA, "everyday.sdf"))
    n = 0
    for line in open(os.path.join(DATA, "everyday.smi")):
        if line.startswith("#") or not line.split():
            continue
        smi, name, kind = line.split()
        m = Chem.MolFromSmiles(smi)
        if m is None:
            print("unreadable:", name)
            continue
        m = Chem.AddHs(m)
        if AllChem.EmbedMolecule(m, randomSeed=0x5eed) != 0:
            print("not embedded:", name)
            continue
        if AllChem.MMFFHasAllMoleculeParams(m):
            AllChem.MMFFOptimizeMolecule(m, maxIters=500)
        m.SetProp("_Name", name)
        m.SetProp("list", kind)
        w.write(m)
        n += 1
    w.close()
    print("%d molecules written" % n)


if __name__ == "__main__":
    sys.exit(main())
