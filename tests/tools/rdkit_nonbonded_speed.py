#!/usr/bin/python3
"""Times RDKit's MMFF94 VdW plus Ele terms, energy plus gradient, on the
5,000-atom structure of bench/nonbonded_bench.cpp (copies of the suite
sample's molecules on a 12 A grid, 7 copies a row and a layer), single
threaded:

  taskset -c 0 /usr/bin/python3 tests/tools/rdkit_nonbonded_speed.py

Prints the atom count, the median time of CalcEnergy + CalcGrad over a few
runs, and the energy (the benchmark prints its own as a counter). RDKit's
nonBondedThresh is 100 A and ignoreInterfragInteractions off, so it takes the pairs of the structure in both
terms within 100 A (the program's loops visit every pair and evaluate the
van der Waals term within 10 A, the charges within 100 A)."""
import os
import statistics
import time

from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit.Geometry import Point3D

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SDF = os.path.join(ROOT, "tests/data/forcefield/terms/mmff94_energies.sdf")
TARGET, SPACING, GRID = 5000, 12.0, 7


def main():
    mols = list(Chem.SDMolSupplier(SDF, removeHs=False))
    big = None
    n = 0
    c = 0
    while True:
        m = Chem.Mol(mols[c % len(mols)])
        if n + m.GetNumAtoms() > TARGET:
            break
        off = (SPACING * (c % GRID), SPACING * ((c // GRID) % GRID), SPACING * (c // (GRID * GRID)))
        conf = m.GetConformer()
        for i in range(m.GetNumAtoms()):
            p = conf.GetAtomPosition(i)
            conf.SetAtomPosition(i, Point3D(p.x + off[0], p.y + off[1], p.z + off[2]))
        big = m if big is None else Chem.CombineMols(big, m)
        n += m.GetNumAtoms()
        c += 1
    Chem.SanitizeMol(big)
    mp = AllChem.MMFFGetMoleculeProperties(big)
    if mp is None:
        raise SystemExit("RDKit has no MMFF94 properties for the structure")
    for t in ["Bond", "Angle", "StretchBend", "Oop", "Torsion"]:
        getattr(mp, "SetMMFF%sTerm" % t)(False)
    t0 = time.perf_counter()
    ff = AllChem.MMFFGetMoleculeForceField(big, mp, nonBondedThresh=100.0, ignoreInterfragInteractions=False)
    setup = time.perf_counter() - t0
    times = []
    for _ in range(5):
        t = time.perf_counter()
        e = ff.CalcEnergy()
        ff.CalcGrad()
        times.append((time.perf_counter() - t) * 1000.0)
    parts = []
    for keep in ["VdW", "Ele"]:
        mq = AllChem.MMFFGetMoleculeProperties(big)
        for t in ["Bond", "Angle", "StretchBend", "Oop", "Torsion", "VdW", "Ele"]:
            getattr(mq, "SetMMFF%sTerm" % t)(t == keep)
        parts.append(AllChem.MMFFGetMoleculeForceField(
            big, mq, nonBondedThresh=100.0, ignoreInterfragInteractions=False).CalcEnergy())
    print("VdW %.6f  Ele %.6f" % tuple(parts))
    print("atoms %d  rdkit %s  set-up %.0f ms  energy+gradient median %.1f ms  energy %.6f"
          % (big.GetNumAtoms(), Chem.rdBase.rdkitVersion, setup * 1000.0, statistics.median(times), e))


if __name__ == "__main__":
    main()
