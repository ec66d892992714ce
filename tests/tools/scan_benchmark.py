#!/usr/bin/python3
"""Wall time of a 36-point relaxed torsion scan: vxcalc's dihedral driver
(--scan, the driver's own minimizer, each point from the previous one)
against RDKit's MMFF94 scan of the same torsion (SetDihedralDeg, then
MMFFAddTorsionConstraint with force constant 1e5 kcal/mol/rad^2 and
Minimize(maxIts=2000) from the previous point's coordinates; set-up
included once). Both run on one core, interleaved RUNS times; the best and
the median wall time of each are printed, with the largest difference of
the two energy profiles (each shifted to its own minimum), which is no
test: the scans may settle in different side-chain minima.

Usage: taskset -c 0 /usr/bin/python3 tests/tools/scan_benchmark.py VXCALC \
           [--sdf tests/data/kqfx/propranolol.sdf] [--torsion 4,5,6,7] [--runs 5]
"""
import argparse
import json
import statistics
import subprocess
import time

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdMolTransforms as T

RDLogger.DisableLog("rdApp.*")


def rdkit_scan(sdf, tors, start, step, n):
    t0 = time.perf_counter()
    mol = Chem.MolFromMolFile(sdf, removeHs=False)
    props = AllChem.MMFFGetMoleculeProperties(mol)
    conf = mol.GetConformer()
    a, b, c, d = [i - 1 for i in tors]
    energies = []
    for k in range(n):
        ang = float(start + k * step)
        T.SetDihedralDeg(conf, a, b, c, d, ang)
        ff = AllChem.MMFFGetMoleculeForceField(mol, props)
        ff.MMFFAddTorsionConstraint(a, b, c, d, False, ang, ang, 1e5)
        ff.Initialize()
        ff.Minimize(maxIts=2000)
        energies.append(AllChem.MMFFGetMoleculeForceField(mol, props).CalcEnergy())
    return time.perf_counter() - t0, energies


def vx_scan(vxcalc, sdf, tors, start, step, n):
    arg = ",".join(str(v) for v in list(tors) + [start, start + (n - 1) * step, step])
    t0 = time.perf_counter()
    out = subprocess.run([vxcalc, "--ff", "mmff94", "--json", "--scan", arg, sdf], check=True,
                         capture_output=True, text=True).stdout
    wall = time.perf_counter() - t0
    rec = json.loads(out.splitlines()[0])
    return wall, rec["scan"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vxcalc")
    ap.add_argument("--sdf", default="tests/data/kqfx/propranolol.sdf")
    ap.add_argument("--torsion", default="4,5,6,7")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    tors = [int(v) for v in args.torsion.split(",")]
    start, step, n = -180, 10, 36
    vx_t, rd_t = [], []
    for _ in range(args.runs):
        w, scan = vx_scan(args.vxcalc, args.sdf, tors, start, step, n)
        vx_t.append(w)
        r, rd_e = rdkit_scan(args.sdf, tors, start, step, n)
        rd_t.append(r)
    assert scan["points"] == n, scan
    vx_e = scan["energies"]
    vmin, rmin = min(vx_e), min(rd_e)
    worst = max(abs((v - vmin) - (r - rmin)) for v, r in zip(vx_e, rd_e))
    print("molecule %s torsion %s, %d points" % (args.sdf, args.torsion, n))
    print("vxcalc --scan: best %.3f s, median %.3f s (driver's own loop %.3f s)" %
          (min(vx_t), statistics.median(vx_t), scan["seconds"]))
    print("RDKit constrained scan: best %.3f s, median %.3f s" % (min(rd_t), statistics.median(rd_t)))
    print("largest difference of the relative profiles: %.3f kcal/mol" % worst)


if __name__ == "__main__":
    main()
