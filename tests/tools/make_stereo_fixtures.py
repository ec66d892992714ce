#!/usr/bin/env python3
"""Makes the stereo fixtures of the epimer and enantiomer tests with RDKit:
one MDL molfile per molecule (3-D, hydrogens explicit, ETKDG with a fixed
seed) under tests/data/build/stereo/, and stereo.txt listing, per molecule,
the centre to invert with the two substituents to swap (1-based atom numbers
of the file) and RDKit's CIP label of every stereocentre from the 3-D file.

Usage: make_stereo_fixtures.py OUT_DIR
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

# name, SMILES, SMARTS picking (centre, P, Q) with atom maps 1, 2, 3
MOLECULES = [
    ("butan2ol", "C[C@@H](O)CC", "[CH1:1]([H:2])[OX2:3]"),
    ("alanine", "C[C@@H](C(=O)O)N", "[CH1:1]([H:2])[NX3:3]"),
    ("butanediol", "C[C@@H](O)[C@H](C)O", "[CH1:1]([H:2])([OX2:3])[CH3]"),
    ("menthol", "CC(C)[C@@H]1CC[C@@H](C)C[C@H]1O", "[CH1:1]([H:2])[OX2:3]"),
    ("threonine", "C[C@@H](O)[C@H](N)C(=O)O", "[CH1:1]([H:2])[OX2:3]"),
]


def cip_from_3d(mol):
    m = Chem.Mol(mol)
    Chem.AssignStereochemistryFrom3D(m)
    return {a.GetIdx() + 1: a.GetProp("_CIPCode") for a in m.GetAtoms() if a.HasProp("_CIPCode")}


def main(out):
    os.makedirs(out, exist_ok=True)
    lines = ["# name centre P Q  then atom:label for every stereocentre (RDKit CIP from 3-D)"]
    for name, smi, pick in MOLECULES:
        mol = Chem.AddHs(Chem.MolFromSmiles(smi))
        params = AllChem.ETKDGv3()
        params.randomSeed = 20261214
        if AllChem.EmbedMolecule(mol, params) != 0:
            raise SystemExit(f"{name}: no embedding")
        AllChem.MMFFOptimizeMolecule(mol)
        mol.SetProp("_Name", name)
        Chem.MolToMolFile(mol, os.path.join(out, name + ".mol"))
        patt = Chem.MolFromSmarts(pick)
        match = mol.GetSubstructMatch(patt)
        if not match:
            raise SystemExit(f"{name}: pattern not found")
        order = {a.GetAtomMapNum(): match[i] for i, a in enumerate(patt.GetAtoms()) if a.GetAtomMapNum()}
        centre, p, q = (order[k] + 1 for k in (1, 2, 3))
        labels = cip_from_3d(Chem.MolFromMolFile(os.path.join(out, name + ".mol"), removeHs=False))
        lines.append(f"{name} {centre} {p} {q}  " + " ".join(f"{i}:{c}" for i, c in sorted(labels.items())))
    with open(os.path.join(out, "stereo.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/build/stereo")
