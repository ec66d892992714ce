#!/usr/bin/python3
"""Reference superpositions for the conformer comparison tests.

numpy: the Kabsch RMSD by SVD (with the reflection correction) of fixed
point sets: a noisy rotated copy, a mirror image, a planar set. RDKit: the
heavy-atom AlignMol RMSD between two ETKDG conformers of propranolol.
Writes tests/data/kqfx/superpose_cases.txt: per case a line
"case NAME N RMSD" then N lines "x y z  x' y' z'" (target, mobile).

Usage: /usr/bin/python3 tests/tools/kqfx_superpose_oracle.py > tests/data/kqfx/superpose_cases.txt
"""
import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem, rdMolAlign


def kabsch_rmsd(p, q):
    p = p - p.mean(axis=0)
    q = q - q.mean(axis=0)
    h = q.T @ p
    u, s, vt = np.linalg.svd(h)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, 1.0, d]) @ u.T
    diff = p - (r @ q.T).T
    return float(np.sqrt((diff * diff).sum() / len(p)))


def rotation(axis, angle):
    axis = axis / np.linalg.norm(axis)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * k @ k


def emit(name, target, mobile, rmsd):
    print("case %s %d %.10f" % (name, len(target), rmsd))
    for a, b in zip(target, mobile):
        print("%.8f %.8f %.8f  %.8f %.8f %.8f" % (a[0], a[1], a[2], b[0], b[1], b[2]))


rng = np.random.default_rng(20261215)
t = rng.normal(scale=2.0, size=(12, 3))
m = (rotation(np.array([1.0, 2.0, 3.0]), 1.1) @ t.T).T + np.array([3.0, -1.0, 0.5]) + rng.normal(scale=0.15, size=(12, 3))
emit("noisy", t, m, kabsch_rmsd(t, m))
c = rng.normal(scale=1.5, size=(9, 3))
mirror = c * np.array([1.0, 1.0, -1.0])
mirror = (rotation(np.array([0.3, -1.0, 0.2]), 2.0) @ mirror.T).T
emit("mirror", c, mirror, kabsch_rmsd(c, mirror))
pl = np.column_stack([rng.normal(size=7), rng.normal(size=7), np.zeros(7)])
plm = (rotation(np.array([1.0, 1.0, 0.0]), 0.7) @ pl.T).T + rng.normal(scale=0.05, size=(7, 3))
emit("planar", pl, plm, kabsch_rmsd(pl, plm))

mol = Chem.AddHs(Chem.MolFromSmiles("CC(C)NC[C@H](O)COc1cccc2ccccc12"))
cids = list(AllChem.EmbedMultipleConfs(mol, 2, randomSeed=7))
AllChem.MMFFOptimizeMoleculeConfs(mol)
heavy = [a.GetIdx() for a in mol.GetAtoms() if a.GetAtomicNum() > 1]
ref = Chem.Mol(mol)
rms = rdMolAlign.AlignMol(Chem.Mol(mol, confId=cids[1]), ref, prbCid=cids[1], refCid=cids[0],
                          atomMap=[(i, i) for i in heavy])
p0 = mol.GetConformer(cids[0]).GetPositions()[heavy]
p1 = mol.GetConformer(cids[1]).GetPositions()[heavy]
emit("rdkit_alignmol_propranolol", p0, p1, rms)
