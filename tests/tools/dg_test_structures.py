#!/usr/bin/python3
"""Writes tests/data/kqfx/alkane260.sdf: n-C86H174 (260 atoms), one ETKDG
conformer (randomSeed 42, random start coordinates), the large structure of the distance-geometry
tests.

Usage: /usr/bin/python3 tests/tools/dg_test_structures.py OUTDIR
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem


def main(outdir):
    mol = Chem.AddHs(Chem.MolFromSmiles("C" * 86))
    if AllChem.EmbedMolecule(mol, randomSeed=42, useRandomCoords=True) != 0:
        sys.exit("embedding failed")
    mol.SetProp("_Name", "alkane260")
    w = Chem.SDWriter(os.path.join(outdir, "alkane260.sdf"))
    w.write(mol)
    w.close()


if __name__ == "__main__":
    main(sys.argv[1])
