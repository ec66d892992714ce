#!/usr/bin/python3
"""Writes a polyethylene glycol chain CH3O(CH2CH2O)nCH3 as a PDB file with 3D
coordinates (RDKit: hydrogens, embedding from random coordinates, seed 4177), for the Hessian
benchmarks under MM3, whose C-O bonds carry the bond-length shifts of their
dihedrals (bench/hessian_bench.cpp, VX_HESS_PDB):

  /usr/bin/python3 tests/tools/peg_chain.py N OUT.pdb
"""
import sys

from rdkit import Chem
from rdkit.Chem import AllChem


def main():
    n, out = int(sys.argv[1]), sys.argv[2]
    m = Chem.AddHs(Chem.MolFromSmiles("CO" + "CCO" * n + "C"))
    # A long chain embeds more surely from random coordinates.
    if AllChem.EmbedMolecule(m, randomSeed=4177, useRandomCoords=True, maxAttempts=50) != 0:
        sys.exit("embedding failed")
    Chem.MolToPDBFile(m, out, flavor=4)
    print(f"{m.GetNumAtoms()} atoms written to {out}")


if __name__ == "__main__":
    main()
