#!/usr/bin/python3
"""Writes a held-out set of drug-like molecules for the OPLS-AA charge checks:
1,000 records of the NCI list RDKit ships (/usr/share/RDKit/Data/NCI/
first_5K.smi, python3-rdkit), taken from line 2001 on, each the largest
fragment of its SMILES, made only of H, C, N, O, F, S, P, Cl, Br and I, with
8 to 50 heavy atoms, embedded with hydrogens (ETKDG, fixed seed). Nothing in
the OPLS-AA data or code is fitted to these molecules; they measure it.

usage: /usr/bin/python3 tests/tools/opls_heldout.py OUT.sdf [--count 1000]
"""
import argparse

from rdkit import Chem
from rdkit import RDLogger
from rdkit.Chem import AllChem
from rdkit.Chem.MolStandardize import rdMolStandardize

SOURCE = "/usr/share/RDKit/Data/NCI/first_5K.smi"
ELEMENTS = {1, 6, 7, 8, 9, 15, 16, 17, 35, 53}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--first-line", type=int, default=2001)
    a = ap.parse_args()
    RDLogger.DisableLog("rdApp.*")
    chooser = rdMolStandardize.LargestFragmentChooser()
    w = Chem.SDWriter(a.out)
    n = 0
    for lineno, line in enumerate(open(SOURCE), 1):
        if lineno < a.first_line or n >= a.count:
            continue
        f = line.split()
        if not f:
            continue
        m = Chem.MolFromSmiles(f[0])
        if m is None:
            continue
        m = chooser.choose(m)
        if any(x.GetAtomicNum() not in ELEMENTS for x in m.GetAtoms()):
            continue
        if not 8 <= m.GetNumHeavyAtoms() <= 50:
            continue
        mh = Chem.AddHs(m)
        params = AllChem.ETKDGv3()
        params.randomSeed = 0xF00D
        if AllChem.EmbedMolecule(mh, params) != 0:
            continue
        mh.SetProp("_Name", "NCI %s" % (f[1] if len(f) > 1 else lineno))
        Chem.Kekulize(mh, clearAromaticFlags=True)
        w.write(mh)
        n += 1
    w.close()
    print("%d records written to %s" % (n, a.out))


if __name__ == "__main__":
    main()
