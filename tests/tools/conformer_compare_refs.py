#!/usr/bin/python3
"""Oracle for the comparisons over a structure file: 100 RDKit conformers of
butyl anthranilate with hydrogens (ETKDG, seed 116) written as an SD file;
then, from the file's own 4-decimal coordinates, numpy's SVD (Kabsch, proper
turn) RMSD of every pair over all atoms and over heavy atoms, and the
dihedral distance sqrt(sum |dphi|, each folded to <= 180) over three
dihedrals (RDKit's GetDihedralDeg).

Usage: /usr/bin/python3 tests/tools/conformer_compare_refs.py tests/data/analysis
Writes conformers100.sdf and conformers100.ref ("dihedrals a b c d ..." with
1-based atoms, then "all|heavy|dihed I J VALUE" lines).
"""
import os
import sys

import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem, rdMolTransforms

SMILES = "CCCCOC(=O)c1ccccc1N"
DIHEDRALS = [(1, 2, 3, 4), (3, 4, 5, 6), (5, 6, 8, 9)]   # 1-based, heavy-atom torsions


def kabsch_rmsd(f, m):
    f = f - f.mean(axis=0)
    m = m - m.mean(axis=0)
    u, s, vt = np.linalg.svd(m.T @ f)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, 1.0, d]) @ u.T
    diff = f - (r @ m.T).T
    return float(np.sqrt((diff * diff).sum() / len(f)))


def main():
    out = sys.argv[1]
    mol = Chem.AddHs(Chem.MolFromSmiles(SMILES))
    ids = AllChem.EmbedMultipleConfs(mol, numConfs=100, randomSeed=116)
    assert len(ids) == 100
    sdf = os.path.join(out, "conformers100.sdf")
    w = Chem.SDWriter(sdf)
    for cid in ids:
        w.write(mol, confId=cid)
    w.close()
    mols = [m for m in Chem.SDMolSupplier(sdf, removeHs=False)]
    xyz = [m.GetConformer().GetPositions() for m in mols]
    heavy = np.array([a.GetAtomicNum() != 1 for a in mols[0].GetAtoms()])
    dih = [[rdMolTransforms.GetDihedralDeg(m.GetConformer(), a - 1, b - 1, c - 1, d - 1) for a, b, c, d in DIHEDRALS]
           for m in mols]
    with open(os.path.join(out, "conformers100.ref"), "w") as f:
        f.write("dihedrals " + " ".join("%d %d %d %d" % d for d in DIHEDRALS) + "\n")
        for i in range(100):
            for j in range(i + 1, 100):
                f.write("all %d %d %.6f\n" % (i + 1, j + 1, kabsch_rmsd(xyz[i], xyz[j])))
                f.write("heavy %d %d %.6f\n" % (i + 1, j + 1, kabsch_rmsd(xyz[i][heavy], xyz[j][heavy])))
                s = 0.0
                for a, b in zip(dih[i], dih[j]):
                    d = abs(b - a)
                    s += 360.0 - d if d > 180.0 else d
                f.write("dihed %d %d %.6f\n" % (i + 1, j + 1, s ** 0.5))


if __name__ == "__main__":
    main()
