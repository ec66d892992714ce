#!/usr/bin/python3
"""Reference numbers of the torsion-scan tests (tests/search/scans_test.cpp),
made with RDKit's MMFF94.

  relaxed: for each angle of the scan the structure of
      tests/data/kqfx/<name>.sdf has its torsion set with SetDihedralDeg,
      held with MMFFAddTorsionConstraint (force constant 1e5
      kcal/mol/rad^2) and is minimized (see relaxed() for the several
      starts); the energy is then taken by a force field without the
      constraint at the minimized coordinates (the restraint energy removed).
  rigid: the structure turned about the bond b-c to phi0 + t for
      t = 0, step, ... total (phi0 the starting dihedral), a single point
      of the unchanged coordinates otherwise.
  dipeptide: writes tests/data/scans/ala_dipeptide.sdf (Ace-Ala-NMe, ETKDGv3
      seed 0xf00d, MMFF94-minimized) for the two-torsion driver test, when
      it is not there yet.
  file queries: numpy measurements on the structures of
      tests/data/scans/dipeptide_drive.vrx (made by
      vxcalc --ff mmff94 --scan 2,4,5,7,-180,150,30,4,5,7,9,-180,150,30
      --outdir DIR tests/data/scans/ala_dipeptide.sdf, DIR/vxscan.vrx).

Usage: /usr/bin/python3 tests/tools/scan_rdkit_oracle.py [DATA_DIR]
Prints the C++ tables pasted into the test.
"""
import os
import sys

import numpy as np

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdMolTransforms as T

RDLogger.DisableLog("rdApp.*")

DATA = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")


def load(name):
    return Chem.MolFromMolFile(os.path.join(DATA, "kqfx", name + ".sdf"), removeHs=False)


def energy(mol, conf_id=-1):
    props = AllChem.MMFFGetMoleculeProperties(mol)
    return AllChem.MMFFGetMoleculeForceField(mol, props, confId=conf_id).CalcEnergy()


def relaxed(name, tors, start, end, step, starts=12):
    """The constrained minimum at each angle: the lowest of `starts`
    minimizations, the first from the file's structure turned to the angle,
    the others from it with every coordinate moved by a normal deviate of
    0.15 A (numpy seed 1), so that a methyl left eclipsed (a saddle the
    minimizer cannot leave) does not stand for the minimum."""
    props = AllChem.MMFFGetMoleculeProperties(load(name))
    a, b, c, d = [i - 1 for i in tors]
    rng = np.random.default_rng(1)
    out = []
    ang = start
    while (step > 0 and ang <= end) or (step < 0 and ang >= end):
        best = None
        for trial in range(starts):
            mol = load(name)
            conf = mol.GetConformer()
            T.SetDihedralDeg(conf, a, b, c, d, float(ang))
            if trial:
                for i in range(mol.GetNumAtoms()):
                    p = conf.GetAtomPosition(i)
                    conf.SetAtomPosition(i, (p.x + rng.normal(0, 0.15), p.y + rng.normal(0, 0.15),
                                             p.z + rng.normal(0, 0.15)))
            ff = AllChem.MMFFGetMoleculeForceField(mol, props)
            ff.MMFFAddTorsionConstraint(a, b, c, d, False, float(ang), float(ang), 1e5)
            ff.Initialize()
            for _ in range(20):
                if ff.Minimize(maxIts=20000, forceTol=1e-6, energyTol=1e-10) == 0:
                    break
            e = energy(mol)
            if best is None or e < best[1]:
                best = (ang, e, T.GetDihedralDeg(conf, a, b, c, d))
        out.append(best)
        ang += step
    return out


def rigid(name, b, c, step, total):
    mol = load(name)
    conf = mol.GetConformer()
    b0, c0 = b - 1, c - 1
    nb = [n.GetIdx() for n in mol.GetAtomWithIdx(b0).GetNeighbors() if n.GetIdx() != c0]
    nc = [n.GetIdx() for n in mol.GetAtomWithIdx(c0).GetNeighbors() if n.GetIdx() != b0]
    a0, d0 = min(nb), min(nc)
    phi0 = T.GetDihedralDeg(conf, a0, b0, c0, d0)
    out = []
    t = 0
    while t <= total:
        T.SetDihedralDeg(conf, a0, b0, c0, d0, phi0 + t)
        out.append((int(phi0) + t, energy(mol)))
        t += step
    return a0 + 1, d0 + 1, phi0, out


def queries_over_rigid(name, b, c, step, total):
    """numpy measurements over the rigid scan: distance 1-4, 5-12, angles
    1-2-3 and 5-1-2, dihedrals 1-2-3-4 and 5-1-2-3 (atoms from 1)."""
    mol = load(name)
    conf = mol.GetConformer()
    b0, c0 = b - 1, c - 1
    a0 = min(n.GetIdx() for n in mol.GetAtomWithIdx(b0).GetNeighbors() if n.GetIdx() != c0)
    d0 = min(n.GetIdx() for n in mol.GetAtomWithIdx(c0).GetNeighbors() if n.GetIdx() != b0)
    phi0 = T.GetDihedralDeg(conf, a0, b0, c0, d0)

    def dist(x, i, j):
        return float(np.linalg.norm(x[i - 1] - x[j - 1]))

    def angle(x, i, j, k):
        u, v = x[i - 1] - x[j - 1], x[k - 1] - x[j - 1]
        return float(np.degrees(np.arccos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v))))

    def dihed(x, i, j, k, l):
        b1, b2, b3 = x[j - 1] - x[i - 1], x[k - 1] - x[j - 1], x[l - 1] - x[k - 1]
        n1, n2 = np.cross(b1, b2), np.cross(b2, b3)
        y = np.dot(np.cross(n1, n2), b2) / np.linalg.norm(b2)
        return float(np.degrees(np.arctan2(y, np.dot(n1, n2))))

    rows = []
    t = 0
    while t <= total:
        T.SetDihedralDeg(conf, a0, b0, c0, d0, phi0 + t)
        x = np.array(conf.GetPositions())
        rows.append((dist(x, 1, 4), dist(x, 5, 12), angle(x, 1, 2, 3), angle(x, 5, 1, 2), dihed(x, 1, 2, 3, 4),
                     dihed(x, 5, 1, 2, 3)))
        t += step
    return rows


def queries_over_file(path, blocks):
    """numpy measurements on the first structures of a native multi-structure
    file (its "AT n type x y z" lines): distance 3-9, angle 2-4-5, dihedrals
    2-4-5-7 and 4-5-7-9."""
    rows, xyz = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if w and w[0] == "AT":
                xyz.append([float(w[3]), float(w[4]), float(w[5])])
            elif w and w[0] == "}":
                x = np.array(xyz)
                xyz = []
                b1, b2 = x[1] - x[3], x[4] - x[3]
                ang = float(np.degrees(np.arccos(np.dot(b1, b2) / np.linalg.norm(b1) / np.linalg.norm(b2))))

                def dihed(i, j, k, l):
                    p1, p2, p3 = x[j - 1] - x[i - 1], x[k - 1] - x[j - 1], x[l - 1] - x[k - 1]
                    n1, n2 = np.cross(p1, p2), np.cross(p2, p3)
                    y = np.dot(np.cross(n1, n2), p2) / np.linalg.norm(p2)
                    return float(np.degrees(np.arctan2(y, np.dot(n1, n2))))

                rows.append((float(np.linalg.norm(x[2] - x[8])), ang, dihed(2, 4, 5, 7), dihed(4, 5, 7, 9)))
                if len(rows) == blocks:
                    break
    return rows


def dipeptide():
    mol = Chem.AddHs(Chem.MolFromSmiles("CC(=O)NC(C)C(=O)NC"))
    p = AllChem.ETKDGv3()
    p.randomSeed = 0xF00D
    AllChem.EmbedMolecule(mol, p)
    AllChem.MMFFOptimizeMolecule(mol, maxIters=5000)
    mol.SetProp("_Name", "Ace-Ala-NMe")
    os.makedirs(os.path.join(DATA, "scans"), exist_ok=True)
    Chem.MolToMolFile(mol, os.path.join(DATA, "scans", "ala_dipeptide.sdf"))


def main():
    print("// relaxed butane C1-C2-C3-C4, -180..180 step 30: angle, E (restraint removed)")
    for ang, e, phi in relaxed("butane", (1, 2, 3, 4), -180, 180, 30):
        print("    {%d, %.6f},   // phi %.3f" % (ang, e, phi))
    for name, (b, c), step, total in (("butane", (2, 3), 10, 400), ("lidocaine", (3, 4), 30, 360),
                                      ("propranolol", (5, 6), 15, 360)):
        a, d, phi0, pts = rigid(name, b, c, step, total)
        print("// rigid %s about %d-%d (torsion %d-%d-%d-%d, phi0 %.6f), step %d total %d" %
              (name, b, c, a, b, c, d, phi0, step, total))
        for ang, e in pts:
            print("    {%d, %.8f}," % (ang, e))
    print("// numpy over the rigid butane scan about 2-3, step 30, total 360:")
    print("// d(1,4) d(5,12) a(1,2,3) a(5,1,2) t(1,2,3,4) t(5,1,2,3)")
    for r in queries_over_rigid("butane", 2, 3, 30, 360):
        print("    {%s}," % ", ".join("%.6f" % v for v in r))
    print("// numpy over the first 6 structures of tests/data/scans/dipeptide_drive.vrx:")
    print("// d(3,9) a(2,4,5) t(2,4,5,7) t(4,5,7,9)")
    for r in queries_over_file(os.path.join(DATA, "scans", "dipeptide_drive.vrx"), 6):
        print("    {%s}," % ", ".join("%.6f" % v for v in r))
    if not os.path.exists(os.path.join(DATA, "scans", "ala_dipeptide.sdf")):
        dipeptide()


if __name__ == "__main__":
    main()
