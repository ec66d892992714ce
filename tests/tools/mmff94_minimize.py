#!/usr/bin/python3
"""Minimized MMFF94 energies of vxcalc against RDKit's optimizer, on the
terms vxcalc computes today (bond, angle, stretch-bend, out-of-plane,
torsion; RDKit with its van der Waals and electrostatic terms switched off).

  ref SDF OUT
      RDKit minimizes every record of SDF from the file's coordinates (its
      BFGS, aiming at a gradient RMS of 1e-4, which it does not always
      reach; records above 1e-3 are left out) and writes, per record,
      "NAME rdkit-min E RMS" and "NAME rdkit-xyz x1 y1 z1 x2 ..." (all
      atoms), the fixture of tests/calc/minimize_structure_test.cpp.

  compare SDF VXCALC [--method N] [--rmsd R] [--tol T] [--all-terms]
      vxcalc --minimize --all --json and RDKit on the same records. Records
      whose energy function differs (RDKit's energy at vxcalc's minimum is
      not vxcalc's within T: a parameter or typing difference) are counted
      apart; of the others, a record agrees when both reach the same minimum
      (heavy-atom RMSD after superposition below R, default 0.05 A) and the
      energies are within T (default 1e-3 kcal/mol). Prints the counts, the
      worst difference, and the records that disagree.

  time SDF VXCALC [--method N] [--runs K] [--all-terms] [--before VXCALC2]
      Wall time of minimizing every record to a gradient RMS of 1e-4
      kcal/mol/A: vxcalc (one process for the whole file: reading, typing,
      set-up, minimization) against RDKit (reading, MMFF set-up, Minimize,
      continued with a tighter forceTol until its gradient RMS is below
      1e-4). The two run interleaved K times; the best and the median wall
      time of each, and the best processor time (user + system), which the
      other jobs of a shared machine disturb less. --all-terms keeps RDKit's
      van der Waals and electrostatic terms (vxcalc computes every term;
      without it RDKit runs the bonded terms only). --before times a second
      vxcalc (an earlier build) in the same interleaved runs and gives the
      largest energy difference of its minima from the first's. Run it on one core:
      taskset -c 0 python3 ...

  rdkit-part parse|work SDF [--all-terms]
      One RDKit pass (reading; or reading and minimizing as `time` does), for
      an instruction count under valgrind --tool=callgrind: RDKit's work is
      the count of `work` less that of `parse`.

The gradient RMS is |g| / sqrt(atoms), kcal/mol/A, for both programs.
"""
import argparse
import json
import math
import resource
import statistics
import subprocess
import sys
import time

import numpy as np
from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

RDLogger.DisableLog("rdApp.*")


ALL_TERMS = False   # time --all-terms: RDKit's whole MMFF94


def bonded_ff(mol):
    props = AllChem.MMFFGetMoleculeProperties(mol)
    if props is None:
        return None
    if not ALL_TERMS:
        props.SetMMFFVdWTerm(False)
        props.SetMMFFEleTerm(False)
    return AllChem.MMFFGetMoleculeForceField(mol, props)


def grad_rms(ff, n):
    g = ff.CalcGrad()
    return math.sqrt(sum(v * v for v in g) / n)


def rdkit_minimize(mol, target):
    """Minimizes in place, with forceTol 1e-4, then 1e-6 and 1e-8 while its
    gradient RMS is not below target (a further Minimize call can end higher
    than the one before: the lowest RMS reached is kept); (energy, rms, ok)."""
    ff = bonded_ff(mol)
    if ff is None:
        return None
    n = mol.GetNumAtoms()
    ff.Initialize()
    best = None
    for tol in (1e-4, 1e-6, 1e-8):
        ff.Minimize(maxIts=100000, forceTol=tol, energyTol=1e-14)
        rms = grad_rms(ff, n)
        if best is None or rms < best[1]:
            best = (ff.CalcEnergy(), rms, list(ff.Positions()))
        if rms < target:
            break
    pos = best[2]
    conf = mol.GetConformer()
    for i in range(n):
        conf.SetAtomPosition(i, (pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]))
    return best[0], best[1], best[1] < target


def records(sdf):
    for mol in Chem.SDMolSupplier(sdf, removeHs=False, sanitize=True):
        if mol is None:
            yield None
            continue
        yield mol


def kabsch_rmsd(a, b):
    a = a - a.mean(axis=0)
    b = b - b.mean(axis=0)
    h = a.T @ b
    u, s, vt = np.linalg.svd(h)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, 1.0, d]) @ u.T
    diff = (r @ a.T).T - b
    return math.sqrt((diff * diff).sum() / len(a))


def cmd_ref(args):
    with open(args.out, "w") as out:
        out.write("# RDKit %s MMFF94, bonded terms only (vdW and electrostatics off), minimized from the\n"
                  "# file coordinates (energy, kcal/mol, and the gradient RMS reached, kcal/mol/A); written by\n"
                  "# tests/tools/mmff94_minimize.py ref %s OUT\n" % (Chem.rdBase.rdkitVersion, args.sdf))
        for mol in records(args.sdf):
            if mol is None:
                continue
            name = mol.GetProp("_Name").strip()
            res = rdkit_minimize(mol, 1e-4)
            if res is None or res[1] >= 1e-3:
                continue
            out.write("%s rdkit-min %.8f %.2e\n" % (name, res[0], res[1]))
            xyz = mol.GetConformer().GetPositions()
            out.write("%s rdkit-xyz %s\n" % (name, " ".join("%.6f" % v for v in xyz.flatten())))


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run_vxcalc(vxcalc, sdf, method, cpu=None):
    """(records, wall); cpu, a list, gets the processor time appended."""
    cmd = [vxcalc, "--ff", "mmff94", "--all", "--minimize", "--method", str(method), "--json", sdf]
    t = time.perf_counter()
    c = child_cpu()
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - t
    if cpu is not None:
        cpu.append(child_cpu() - c)
    return [json.loads(line) for line in proc.stdout.splitlines()], wall


def rdkit_energy_at(mol, xyz):
    """RDKit's bonded MMFF94 energy of mol at the coordinates xyz (atoms x 3)."""
    m = Chem.Mol(mol)
    conf = m.GetConformer()
    for i, p in enumerate(xyz):
        conf.SetAtomPosition(i, tuple(p))
    return bonded_ff(m).CalcEnergy()


def cmd_compare(args):
    global ALL_TERMS
    ALL_TERMS = args.all_terms
    ours, _ = run_vxcalc(args.vxcalc, args.sdf, args.method)
    agree = same_min = other_min = failed = differs = 0
    worst = 0.0
    misses = []
    for rec, mol in zip(ours, records(args.sdf)):
        if mol is None or "minimize" not in rec:
            failed += 1
            continue
        # The same function? RDKit's energy at vxcalc's minimum against
        # vxcalc's: a difference there is a parameter or typing difference
        # (mmff94_energies.py traces those), not the minimizer's.
        mine_all = np.array(rec["minimize"]["xyz"])
        if abs(rdkit_energy_at(mol, mine_all) - rec["minimize"]["energy"]) > args.tol:
            differs += 1
            continue
        res = rdkit_minimize(mol, 1e-4)
        if res is None:
            failed += 1
            continue
        heavy = [a.GetIdx() for a in mol.GetAtoms() if a.GetAtomicNum() > 1]
        mine = mine_all[heavy]
        theirs = mol.GetConformer().GetPositions()[heavy]
        rmsd = kabsch_rmsd(mine, theirs) if len(heavy) > 1 else 0.0
        d = abs(rec["minimize"]["energy"] - res[0])
        if rmsd >= args.rmsd:
            other_min += 1
            continue
        same_min += 1
        worst = max(worst, d)
        if d <= args.tol:
            agree += 1
        else:
            misses.append((rec["name"], rec["minimize"]["energy"], res[0], d, rmsd))
    print("records %d; not minimized or not read %d; a different energy function at the same coordinates "
          "(parameters, typing) %d; of the rest: same minimum (heavy-atom RMSD < %.3g A) %d, of which energies "
          "within %.0e: %d; other minima %d; worst |dE| at the same minimum %.2e kcal/mol"
          % (len(ours), failed, differs, args.rmsd, same_min, args.tol, agree, other_min, worst))
    for m in misses[:args.show]:
        print("  %s vxcalc %.6f rdkit %.6f |d| %.2e rmsd %.3f" % m)


def cmd_time(args):
    global ALL_TERMS
    ALL_TERMS = args.all_terms
    vx, rd, vx_cpu, rd_cpu = [], [], [], []
    bx, bx_cpu = [], []
    converged = total = 0
    for _ in range(args.runs):
        recs, wall = run_vxcalc(args.vxcalc, args.sdf, args.method, vx_cpu)
        vx.append(wall)
        if args.before:
            brecs, wall = run_vxcalc(args.before, args.sdf, args.method, bx_cpu)
            bx.append(wall)
        t = time.perf_counter()
        c0 = time.process_time()
        c = n = 0
        for mol in records(args.sdf):
            if mol is None:
                continue
            res = rdkit_minimize(mol, 1e-4)
            n += 1
            if res is not None and res[2]:
                c += 1
        rd.append(time.perf_counter() - t)
        rd_cpu.append(time.process_time() - c0)
        converged, total = c, n
    ok = sum(1 for r in recs if "minimize" in r and r["minimize"]["grms"] < 1e-4)
    print("vxcalc: %d records, %d minimized below RMS 1e-4, wall best %.3f s median %.3f s, processor best %.3f s"
          " over %d runs" % (len(recs), ok, min(vx), statistics.median(vx), min(vx_cpu), args.runs))
    print("rdkit %s (%s): %d records, %d below RMS 1e-4, wall best %.3f s median %.3f s, processor best %.3f s"
          " over %d runs" % (Chem.rdBase.rdkitVersion, "all terms" if ALL_TERMS else "bonded terms", total,
                             converged, min(rd), statistics.median(rd), min(rd_cpu), args.runs))
    if args.before:
        bok = sum(1 for r in brecs if "minimize" in r and r["minimize"]["grms"] < 1e-4)
        worst = max((abs(a["minimize"]["energy"] - b["minimize"]["energy"]) for a, b in zip(recs, brecs)
                     if "minimize" in a and "minimize" in b), default=0.0)
        print("before (%s): %d minimized below RMS 1e-4, wall best %.3f s median %.3f s, processor best %.3f s;"
              " largest |dE| of the minima against vxcalc's %.3g kcal/mol" % (args.before, bok, min(bx),
                                                                           statistics.median(bx), min(bx_cpu), worst))
    print("ratios to RDKit: vxcalc wall %.2f, processor %.2f" % (min(vx) / min(rd), min(vx_cpu) / min(rd_cpu)) +
          ("; before wall %.2f, processor %.2f" % (min(bx) / min(rd), min(bx_cpu) / min(rd_cpu)) if args.before else ""))


def cmd_rdkit_part(args):
    """One RDKit pass for an instruction count: reading only, or reading and
    minimizing as `time` does (the difference is RDKit's minimization)."""
    global ALL_TERMS
    ALL_TERMS = args.all_terms
    mols = [m for m in records(args.sdf) if m is not None]
    if args.part == "work":
        for mol in mols:
            rdkit_minimize(mol, 1e-4)


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="cmd", required=True)
    r = sub.add_parser("ref")
    r.add_argument("sdf")
    r.add_argument("out")
    c = sub.add_parser("compare")
    c.add_argument("sdf")
    c.add_argument("vxcalc")
    c.add_argument("--method", type=int, default=3)
    c.add_argument("--rmsd", type=float, default=0.05)
    c.add_argument("--tol", type=float, default=1e-3)
    c.add_argument("--show", type=int, default=20)
    c.add_argument("--all-terms", action="store_true")
    t = sub.add_parser("time")
    t.add_argument("sdf")
    t.add_argument("vxcalc")
    t.add_argument("--method", type=int, default=3)
    t.add_argument("--runs", type=int, default=3)
    t.add_argument("--all-terms", action="store_true")
    t.add_argument("--before", help="a second vxcalc (an earlier build) timed in the same interleaved runs")
    k = sub.add_parser("rdkit-part")
    k.add_argument("part", choices=["parse", "work"])
    k.add_argument("sdf")
    k.add_argument("--all-terms", action="store_true")
    args = p.parse_args()
    {"ref": cmd_ref, "compare": cmd_compare, "time": cmd_time, "rdkit-part": cmd_rdkit_part}[args.cmd](args)


if __name__ == "__main__":
    sys.exit(main())
