#!/usr/bin/python3
"""Processor time and peak memory of vxcalc's MMFF94 minimization of an SD
file against RDKit's own optimizer loop, interleaved rounds (run it on one
core: taskset -c N).

  /usr/bin/python3 tests/tools/mmff94_optimize_race.py SDF VXCALC [--rounds K] [--method M]
        [--before VXCALC2]

vxcalc: the whole process `vxcalc --ff mmff94 --all --minimize --method M
--json SDF` (reading, typing, set-up, minimization to gradient RMS 1e-4,
output), its user + system time and peak resident memory (/usr/bin/time).
RDKit: a child Python that reads the molecules (not timed), then runs
AllChem.MMFFOptimizeMolecule(mol, maxIters=100000) on each; the loop's
processor time (time.process_time around the loop only), the count whose
gradient RMS ends below 1e-4, and the child's peak resident memory (the
interpreter and RDKit's libraries included) and its growth over the loop.
--before times an earlier vxcalc in the same rounds and prints the largest
energy difference of its minima from the first's. The order of the
programs turns round each round. Every round's figures and ratio are
printed, then the best and the range, and the load average.

  /usr/bin/python3 tests/tools/mmff94_optimize_race.py --rdkit-loop SDF
runs RDKit's side once and prints "loop_cpu converged count rss_before_kb".

  /usr/bin/python3 tests/tools/mmff94_optimize_race.py --same A.json B.json
compares two --json outputs of the same file's minimization record by
record: how many end below gradient RMS 1e-4 in each, the largest energy
difference of the minima, and every record whose energies differ by more
than 1e-4 kcal/mol or whose heavy atoms lie more than 0.05 A apart (RMSD
after superposition): those reached another minimum.
"""
import argparse
import json
import math
import os
import resource
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mmff94_speed import vx_env  # noqa: E402  (one vxcalc environment for both timing scripts)


def rdkit_loop(sdf):
    from rdkit import Chem, RDLogger
    from rdkit.Chem import AllChem
    RDLogger.DisableLog("rdApp.*")
    mols = [m for m in Chem.SDMolSupplier(sdf, removeHs=False, sanitize=True) if m is not None]
    rss0 = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    c0 = time.process_time()
    for m in mols:
        AllChem.MMFFOptimizeMolecule(m, maxIters=100000)
    cpu = time.process_time() - c0
    ok = 0
    for m in mols:
        props = AllChem.MMFFGetMoleculeProperties(m)
        ff = AllChem.MMFFGetMoleculeForceField(m, props)
        g = ff.CalcGrad()
        if math.sqrt(sum(v * v for v in g) / m.GetNumAtoms()) < 1e-4:
            ok += 1
    print(f"{cpu:.6f} {ok} {len(mols)} {rss0}")


def kabsch_rmsd(a, b):
    import numpy as np
    a = np.array(a) - np.mean(a, axis=0)
    b = np.array(b) - np.mean(b, axis=0)
    u, _, vt = np.linalg.svd(a.T @ b)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, 1.0, d]) @ u.T
    diff = (r @ a.T).T - b
    return math.sqrt((diff * diff).sum() / len(a))


def same_minima(fa, fb):
    ra = [json.loads(line) for line in open(fa) if line.strip()]
    rb = [json.loads(line) for line in open(fb) if line.strip()]
    oka = sum(1 for r in ra if "minimize" in r and r["minimize"]["grms"] < 1e-4)
    okb = sum(1 for r in rb if "minimize" in r and r["minimize"]["grms"] < 1e-4)
    worst, worst_rmsd, other = 0.0, 0.0, []
    for x, y in zip(ra, rb):
        mx, my = x.get("minimize"), y.get("minimize")
        if mx is None or my is None:
            other.append((x["name"], "not minimized", 0.0, 0.0))
            continue
        heavy = [k for k, t in enumerate(x["types"]) if t not in (5, 21, 23, 24, 27, 28, 29, 31, 33, 36, 50,
                                                                   52, 71)]
        heavy = heavy if len(heavy) > 1 else list(range(len(mx["xyz"])))
        de = abs(mx["energy"] - my["energy"])
        rmsd = kabsch_rmsd([mx["xyz"][k] for k in heavy], [my["xyz"][k] for k in heavy]) if len(heavy) > 1 else 0.0
        worst = max(worst, de)
        worst_rmsd = max(worst_rmsd, rmsd)
        if de > 1e-4 or rmsd > 0.05:
            other.append((x["name"], "%.6f %.6f" % (mx["energy"], my["energy"]), de, rmsd))
    print(f"{len(ra)} and {len(rb)} records; below RMS 1e-4: {oka} and {okb}; largest |dE| {worst:.3g} kcal/mol, "
          f"largest heavy-atom RMSD {worst_rmsd:.3g} A; other minima (|dE| > 1e-4 or RMSD > 0.05 A): {len(other)}")
    for name, what, de, rmsd in other:
        print(f"  {name}: {what} |dE| {de:.3g} RMSD {rmsd:.3f}")


def run_child(cmd, env=None):
    """(stdout, processor seconds, peak RSS KiB) of one child process, as
    /usr/bin/time reports them for the program itself (a child forked from
    this script would count the script's own pages in its peak)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        p = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", t.name] + cmd, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, env=env, check=False)
        user, system, rss = open(t.name).read().split()[-3:]
    return p.stdout, float(user) + float(system), int(rss)


def run_vxcalc(vxcalc, sdf, method, tag):
    out, cpu, rss = run_child([vxcalc, "--ff", "mmff94", "--all", "--minimize", "--method", str(method), "--json",
                               sdf], vx_env(tag))
    recs = [json.loads(line) for line in out.splitlines() if line.strip()]
    return recs, cpu, rss


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--rdkit-loop":
        rdkit_loop(sys.argv[2])
        return
    if len(sys.argv) > 3 and sys.argv[1] == "--same":
        same_minima(sys.argv[2], sys.argv[3])
        return
    p = argparse.ArgumentParser()
    p.add_argument("sdf")
    p.add_argument("vxcalc")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--method", type=int, default=3)
    p.add_argument("--before")
    a = p.parse_args()
    me = [sys.executable, os.path.abspath(__file__), "--rdkit-loop", a.sdf]
    loads = [os.getloadavg()[0]]
    rows = []
    for k in range(a.rounds):
        order = ["vx", "rd", "bx"] if k % 2 == 0 else ["bx", "rd", "vx"]
        row = {}
        for who in order:
            if who == "vx":
                row["vx"] = run_vxcalc(a.vxcalc, a.sdf, a.method, "vxcalc")
            elif who == "bx" and a.before:
                row["bx"] = run_vxcalc(a.before, a.sdf, a.method, "before")
            elif who == "rd":
                out, _, rss = run_child(me)
                cpu, ok, count, rss0 = out.split()
                row["rd"] = (float(cpu), int(ok), int(count), rss, int(rss0))
        loads.append(os.getloadavg()[0])
        rows.append(row)
        recs, vc, vr = row["vx"]
        ok = sum(1 for r in recs if "minimize" in r and r["minimize"]["grms"] < 1e-4)
        rc, rok, rn, rr, rr0 = row["rd"]
        line = (f"round {k + 1}: vxcalc {vc:.3f} s {vr / 1024:.1f} MiB ({ok} of {len(recs)} below RMS 1e-4); "
                f"rdkit loop {rc:.3f} s, process peak {rr / 1024:.1f} MiB (+{(rr - rr0) / 1024:.1f} over the loop; "
                f"{rok} of {rn} below RMS 1e-4); ratio {vc / rc:.3f}")
        if "bx" in row:
            brecs, bc, br = row["bx"]
            line += f"; before {bc:.3f} s {br / 1024:.1f} MiB, ratio {bc / rc:.3f}"
        print(line, flush=True)
    vx = [r["vx"][1] for r in rows]
    rd = [r["rd"][0] for r in rows]
    ratios = [v / r for v, r in zip(vx, rd)]
    print(f"vxcalc best {min(vx):.3f} s, rdkit best {min(rd):.3f} s: best/best {min(vx) / min(rd):.3f}; "
          f"per-round ratios {min(ratios):.3f}-{max(ratios):.3f} (median {sorted(ratios)[len(ratios) // 2]:.3f})")
    if a.before:
        bx = [r["bx"][1] for r in rows]
        bratios = [b / r for b, r in zip(bx, rd)]
        recs, brecs = rows[-1]["vx"][0], rows[-1]["bx"][0]
        worst = max((abs(x["minimize"]["energy"] - y["minimize"]["energy"]) for x, y in zip(recs, brecs)
                     if "minimize" in x and "minimize" in y), default=0.0)
        print(f"before best {min(bx):.3f} s: best/best {min(bx) / min(rd):.3f}; per-round "
              f"{min(bratios):.3f}-{max(bratios):.3f}; after/before per round "
              f"{min(v / b for v, b in zip(vx, bx)):.3f}-{max(v / b for v, b in zip(vx, bx)):.3f}; "
              f"largest |dE| of the minima {worst:.3g} kcal/mol")
    print(f"load average (1 min) {min(loads):.1f}-{max(loads):.1f}")


if __name__ == "__main__":
    main()
