#!/usr/bin/python3
"""Writes tests/data/calc/pi/charge_separated.sdf: molecules whose pi system
meets a charge-separated group (nitro, N-oxide, azide) or an anion, one whose
two pi systems hold different ions, and one of two thiophene rings, for the pi-electron counts of the
pi calculation. RDKit ETKDG (seed 7) and MMFF94 starts (python3-rdkit).

usage: /usr/bin/python3 tests/tools/pi_charge_separated.py [OUT.sdf]
"""
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

MOLECULES = [
    ("nitrobenzene", "[O-][N+](=O)c1ccccc1"),
    ("4-nitrotoluene", "Cc1ccc(cc1)[N+](=O)[O-]"),
    ("pyridine N-oxide", "[O-][n+]1ccccc1"),
    ("1,3-dinitrobenzene", "[O-][N+](=O)c1cccc(c1)[N+](=O)[O-]"),
    ("4-(2-phenylethyl)phenoxide", "c1ccccc1CCc1ccc([O-])cc1"),
    ("phenyl azide", "[N-]=[N+]=Nc1ccccc1"),
    ("di(2-thienyl)methane", "c1ccsc1Cc1cccs1"),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/calc/pi/charge_separated.sdf"
    w = Chem.SDWriter(out)
    for name, smi in MOLECULES:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        if AllChem.EmbedMolecule(m, randomSeed=7) != 0:
            sys.exit("cannot embed " + name)
        AllChem.MMFFOptimizeMolecule(m)
        m.SetProp("_Name", name)
        w.write(m)
    w.close()
    print("%d records written to %s" % (len(MOLECULES), out))


if __name__ == "__main__":
    main()
