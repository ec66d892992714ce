#!/usr/bin/python3
"""Writes tests/data/forcefield/amber_small.sdf, the small molecules of the
AMBER small-molecule typing table (tests/forcefield/ambersmall_test.cpp):
RDKit adds the hydrogens (heavy atoms in SMILES order, then the hydrogens in
the order of their heavy atoms), embeds with ETKDG (seed 7) and minimizes
in MMFF94; Kekule bonds. The record title is the molecule's name.

    /usr/bin/python3 tests/tools/amber_small_set.py
"""
import os

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "forcefield", "amber_small.sdf")

MOLECULES = [
    # typed
    ("toluene", "Cc1ccccc1"),
    ("phenol", "Oc1ccccc1"),
    ("ethanol", "CCO"),
    ("methylamine", "CN"),
    ("methylammonium", "C[NH3+]"),
    ("acetamide", "CC(N)=O"),
    ("valerolactam", "O=C1CCCCN1"),
    ("acetic acid", "CC(=O)O"),
    ("acetate", "CC(=O)[O-]"),
    ("methyl acetate", "CC(=O)OC"),
    ("dimethoxymethane", "COCOC"),
    ("trimethyl orthoformate", "COC(OC)OC"),
    ("pyridine", "c1ccncc1"),
    ("aniline", "Nc1ccccc1"),
    ("methanethiol", "CS"),
    ("dimethyl disulfide", "CSSC"),
    ("acetone", "CC(C)=O"),
    # refused
    ("chlorobenzene", "Clc1ccccc1"),
    ("acetaldehyde", "CC=O"),
    ("propene", "C=CC"),
    ("acetonitrile", "CC#N"),
    ("pyrrole", "c1cc[nH]c1"),
    ("nitromethane", "C[N+](=O)[O-]"),
    ("dimethyl sulfoxide", "CS(C)=O"),
    ("trimethyl phosphate", "COP(=O)(OC)OC"),
    ("fluoromethane", "CF"),
]


def main():
    w = Chem.SDWriter(OUT)
    w.SetKekulize(True)
    for name, smi in MOLECULES:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        assert AllChem.EmbedMolecule(m, randomSeed=7) == 0, name
        if AllChem.MMFFHasAllMoleculeParams(m):
            AllChem.MMFFOptimizeMolecule(m, maxIters=500)
        Chem.Kekulize(m, clearAromaticFlags=True)
        m.SetProp("_Name", name)
        w.write(m)
    w.close()


if __name__ == "__main__":
    main()
