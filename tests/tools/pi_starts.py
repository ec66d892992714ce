#!/usr/bin/python3
"""Writes tests/data/calc/pi/pi_starts.sdf: benzene and 1,3-butadiene, each
from an RDKit geometry (ETKDG seed 7, MMFF94-minimized, Kekule bonds) and
from copies of it with every atom moved 0.1 A in a random direction (numpy
default_rng seeds 1 and 2). Minimized with the pi calculation, each copy
must reach the same structure, steric energy and heat of formation.

Usage: /usr/bin/python3 tests/tools/pi_starts.py tests/data/calc/pi/pi_starts.sdf
"""
import sys

import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit.Geometry import Point3D


def main(path):
    w = Chem.SDWriter(path)
    w.SetKekulize(True)
    for smi, name in (("c1ccccc1", "benzene"), ("C=CC=C", "butadiene")):
        mol = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(mol, randomSeed=7)
        AllChem.MMFFOptimizeMolecule(mol)
        Chem.Kekulize(mol, clearAromaticFlags=True)
        for seed in (0, 1, 2):
            m = Chem.Mol(mol)
            conf = m.GetConformer()
            rng = np.random.default_rng(seed)
            for i in range(m.GetNumAtoms()):
                p = conf.GetAtomPosition(i)
                v = rng.normal(size=3)
                v *= (0.1 if seed else 0.0) / np.linalg.norm(v)
                conf.SetAtomPosition(i, Point3D(p.x + v[0], p.y + v[1], p.z + v[2]))
            m.SetProp("_Name", "%s start %d" % (name, seed))
            w.write(m)
    w.close()


if __name__ == "__main__":
    main(sys.argv[1])
