#!/usr/bin/python3
"""Writes tests/data/calc/lost_charges.sdf: small molecules and salts drawn
with formal charges, for the set-up's check that QFX, MM3 and MM2-Test
carry each molecule's drawn net charge (neutral charge-separated groups,
zwitterions, salts, ions no type of these fields charges). RDKit ETKDG
(seed 7), hydrogens added, Kekule bonds.

  /usr/bin/python3 tests/tools/lost_charges_fixture.py tests/data/calc/lost_charges.sdf
"""
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

MOLECULES = [
    ("nitromethane", "C[N+](=O)[O-]"),
    ("pyridine N-oxide", "[O-][n+]1ccccc1"),
    ("trimethylamine N-oxide", "C[N+](C)(C)[O-]"),
    ("glycine zwitterion", "[NH3+]CC(=O)[O-]"),
    ("methylammonium chloride", "C[NH3+].[Cl-]"),
    ("tetramethylammonium methanethiolate", "C[S-].C[N+](C)(C)C"),
    ("dimethyl sulfone drawn S2+ O-", "C[S+2]([O-])([O-])C"),
    ("sodium phenoxide", "[O-]c1ccccc1.[Na+]"),
]


def main():
    RDLogger.DisableLog("rdApp.*")
    w = Chem.SDWriter(sys.argv[1])
    for name, smi in MOLECULES:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        params = AllChem.ETKDGv3()
        params.randomSeed = 7
        assert AllChem.EmbedMolecule(m, params) == 0, name
        m.SetProp("_Name", name)
        Chem.Kekulize(m, clearAromaticFlags=True)
        w.write(m)
    w.close()


if __name__ == "__main__":
    main()
