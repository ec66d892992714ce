#!/usr/bin/python3
"""Writes tests/data/forcefield/oplsua_breadth.sdf: small molecules whose
united atoms are sp carbons (alkynes, nitriles, cumulated centres), alkene
carbons and halogens, each at its MMFF94 minimum (RDKit: hydrogens added,
ETKDG embedding with seed 11, MMFFOptimizeMolecule to convergence). The
OPLS-UA test minimizes each from there and compares its heavy-atom bond
lengths with these. A molecule RDKit's MMFF94 cannot set up is left out.

    /usr/bin/python3 tests/tools/oplsua_breadth_set.py
"""
import os

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "forcefield", "oplsua_breadth.sdf")

MOLECULES = [
    ("propyne", "CC#C"), ("2-butyne", "CC#CC"), ("1-hexyne", "CCCCC#C"), ("propionitrile", "CCC#N"),
    ("allene", "C=C=C"), ("1,2-butadiene", "C=C=CC"), ("ketene", "C=C=O"), ("dimethylketene", "CC(C)=C=O"),
    ("isobutene", "C=C(C)C"), ("trans-2-butene", "C/C=C/C"), ("cyclohexene", "C1=CCCCC1"),
    ("fluoroethane", "CCF"), ("1,1-difluoroethane", "CC(F)F"), ("2-bromopropane", "CC(C)Br"),
    ("dibromomethane", "BrCBr"), ("iodomethane", "CI"), ("1-iodopropane", "CCCI"), ("bromobenzene", "Brc1ccccc1"),
    ("3-bromopropyne", "BrCC#C"), ("but-3-en-2-one", "C=CC(C)=O"),
]


def main():
    w = Chem.SDWriter(OUT)
    for name, smi in MOLECULES:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        if AllChem.EmbedMolecule(m, randomSeed=11) != 0 or not AllChem.MMFFHasAllMoleculeParams(m):
            print("left out:", name)
            continue
        if AllChem.MMFFOptimizeMolecule(m, maxIters=2000) != 0:
            print("not converged, left out:", name)
            continue
        m.SetProp("_Name", name)
        w.write(m)
    w.close()


if __name__ == "__main__":
    main()
