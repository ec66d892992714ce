#!/usr/bin/python3
"""Small molecules for the property, XLogP and volume tests.

Writes tests/data/analysis/molecules.sdf (3-D, explicit hydrogens, Kekule
bonds; RDKit ETKDG with a fixed seed, then MMFF94 minimized) and
tests/data/analysis/molecules.ref with RDKit's Descriptors.MolWt,
Descriptors.ExactMolWt and Crippen.MolLogP of each record.

    /usr/bin/python3 tests/tools/analysis_fixtures.py
"""
import os
from rdkit import Chem
from rdkit.Chem import AllChem, Crippen, Descriptors

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "analysis")

MOLECULES = [
    ("ethane", "CC"), ("ethanol", "CCO"), ("benzene", "c1ccccc1"), ("methane", "C"),
    ("acetone", "CC(C)=O"), ("toluene", "Cc1ccccc1"), ("phenol", "Oc1ccccc1"),
    ("chlorobenzene", "Clc1ccccc1"), ("aniline", "Nc1ccccc1"), ("acetic_acid", "CC(=O)O"),
    ("ethyl_acetate", "CCOC(C)=O"), ("acetamide", "CC(N)=O"), ("n_methylacetamide", "CNC(C)=O"),
    ("diethyl_ether", "CCOCC"), ("acetonitrile", "CC#N"), ("trifluoroethane", "CC(F)(F)F"),
    ("chloroform", "ClC(Cl)Cl"), ("dichlorofluoromethane", "FC(Cl)Cl"), ("dimethyl_sulfide", "CSC"),
    ("propene", "C=CC"), ("cyclohexane", "C1CCCCC1"), ("tetrahydrofuran", "C1CCOC1"),
    ("ethylamine", "CCN"), ("trimethylamine", "CN(C)C"), ("isobutane", "CC(C)C"),
    ("neopentane", "CC(C)(C)C"), ("propanal", "CCC=O"), ("isopropanol", "CC(C)O"),
    ("tert_butanol", "CC(C)(C)O"), ("methanol", "CO"), ("ethanethiol", "CCS"),
    ("chloroethane", "CCCl"), ("bromobenzene", "Brc1ccccc1"), ("iodomethane", "CI"),
    ("cyclohexanone", "O=C1CCCCC1"), ("dimethylamine", "CNC"), ("propyne", "CC#C"),
    ("water", "O"),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    w = Chem.SDWriter(os.path.join(OUT, "molecules.sdf"))
    w.SetKekulize(True)
    ref = ["# " + "RDKit " + Chem.rdBase.rdkitVersion + ": name MolWt ExactMolWt MolLogP"]
    for name, smi in MOLECULES:
        mol = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(mol, randomSeed=20261214)
        AllChem.MMFFOptimizeMolecule(mol)
        mol.SetProp("_Name", name)
        Chem.Kekulize(mol, clearAromaticFlags=True)
        w.write(mol)
        ref.append("%s %.6f %.6f %.4f" % (name, Descriptors.MolWt(mol), Descriptors.ExactMolWt(mol),
                                          Crippen.MolLogP(mol)))
    w.close()
    with open(os.path.join(OUT, "molecules.ref"), "w") as f:
        f.write("\n".join(ref) + "\n")
    print("wrote", len(MOLECULES), "molecules")


if __name__ == "__main__":
    main()
