"""RMS distance of the first six atoms of consecutive records of
tests/data/graphics/conformers.sdf after RDKit's best superposition
(rdMolAlign.AlignMol with the atom map 1-6): the figures the movie
player's Orient Structure must reach (tests/files/movieplayer_test.cpp).

Usage: /usr/bin/python3 tests/tools/movie_orient_rdkit.py tests/data/graphics/conformers.sdf
"""
import sys

from rdkit import Chem
from rdkit.Chem import rdMolAlign

mols = [m for m in Chem.SDMolSupplier(sys.argv[1], removeHs=False)]
for f in range(1, len(mols)):
    prev, cur = mols[f - 1], mols[f]
    rms = rdMolAlign.AlignMol(Chem.Mol(cur), prev, atomMap=[(k, k) for k in range(6)])
    print(f"frame {f + 1}: {rms:.6f}")
