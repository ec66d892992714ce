#!/usr/bin/python3
"""Minimization of a protein-sized AMBER globule by vxcalc and by OpenMM's
LocalEnergyMinimizer, measured in the same run, interleaved.

usage: /usr/bin/python3 bench/protein_min_openmm.py VXCALC COPIES [COPIES ...]
           [--rounds R] [--method M] [--tolerance KCAL] [--work DIR] [--skip-ours] [--skip-openmm]
   e.g. /usr/bin/python3 bench/protein_min_openmm.py build/release/bench/vxcalc 41 82 164

For each COPIES: bench/peptide_copies.py COPIES --neutral --compact (seed 1)
packs neutral capped tripeptides into a globule (41 / 82 / 164 copies:
2,501 / 5,002 / 10,004 atoms). "gmx pdb2gmx -ff amber94" writes the topology
of one copy (the caps are the termini, no hydrogens added: the copy's own
are kept); the topology of the globule is that molecule COPIES times, and
the coordinates are written in the topology's atom order (pdb2gmx moves the
ACE methyl carbon after its first hydrogen), so both programs read the same
atoms in the same order at the same coordinates.

Ours: VXCALC --ff amber --minimize --method M --json (default method 1, the
BFGS stage whose target is a gradient RMS of 0.1 kcal/mol/A), timed as a
whole process (user + system time of the child and its peak RSS; set-up
included).

OpenMM: GromacsTopFile(includeDir /usr/share/gromacs/top), createSystem with
NoCutoff and no constraints (every structure is smaller than our 100 A
charge cut-off, so the charge sums are the same; OpenMM's van der Waals runs
over all pairs where ours stops at 10 A), CPU platform, one thread, double
precision where the platform allows it (CpuPlatform is mixed single), then
LocalEnergyMinimizer.minimize(context, tolerance) with no iteration limit.
OpenMM 7.7 stops L-BFGS when |g| / max(1, |x|) falls below tolerance / (RMS
atom distance from the origin), roughly a per-atom RMS force of tolerance;
the RMS per-atom force |g| / sqrt(atoms) it reached is measured afterwards
and printed beside ours (the same measure: vxcalc's "grms"). Timed: the
minimize call alone (processor time of this process, one thread, and wall),
and set-up + minimize.

Printed per structure and round: atoms, ours (user+sys s, wall s, peak RSS
MB, final energy, grms, iterations, converged), OpenMM (minimize s, set-up +
minimize s, energy, grms), and the ratio ours / OpenMM (whole processes
against set-up + minimize) and the load average."""
import argparse
import json
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
KCAL = 4.184


def make_structure(copies, work):
    """Writes globule COPIES (topology order) and its GROMACS topology; returns (pdb, top)."""
    raw = os.path.join(work, "raw%d.pdb" % copies)
    pdb = os.path.join(work, "glob%d.pdb" % copies)
    top = os.path.join(work, "glob%d.top" % copies)
    if os.path.exists(pdb) and os.path.exists(top):
        return pdb, top
    subprocess.run([sys.executable, os.path.join(HERE, "peptide_copies.py"), str(copies), raw, "--neutral",
                    "--compact"], check=True, capture_output=True)
    atoms = [l for l in open(raw) if l.startswith("ATOM") or l.startswith("HETATM")]
    per = len(atoms) // copies
    one = os.path.join(work, "one.pdb")
    with open(one, "w") as f:
        f.writelines(atoms[:per])
        f.write("END\n")
    # The caps end the chain: "None" for both termini.
    r = subprocess.run(["gmx", "pdb2gmx", "-f", "one.pdb", "-o", "one_out.pdb", "-p", "one.top", "-ff", "amber94",
                        "-water", "tip3p", "-ter", "-chainsep", "ter", "-merge", "no"], cwd=work,
                       input="0\n0\n", capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout, r.stderr)
        raise SystemExit(1)
    order = [(l[17:20], int(l[22:26]), l[12:16].strip()) for l in open(os.path.join(work, "one_out.pdb"))
             if l.startswith("ATOM")]
    if len(order) != per:
        raise SystemExit("pdb2gmx changed the atom count of a copy: %d -> %d" % (per, len(order)))
    first_res = int(atoms[0][22:26])
    with open(pdb, "w") as f:
        serial = 0
        for c in range(copies):
            block = atoms[c * per:(c + 1) * per]
            base = int(block[0][22:26]) - first_res
            index = {(l[17:20], int(l[22:26]) - base, l[12:16].strip()): l for l in block}
            for key in order:
                serial += 1
                line = index[key]
                f.write(line[:6] + "%5d" % (serial % 100000) + line[11:])
            f.write("TER\n")
        f.write("END\n")
    text = open(os.path.join(work, "one.top")).read()
    text = text.replace("Protein_chain_A     1", "Protein_chain_A     %d" % copies)
    open(top, "w").write(text)
    return pdb, top


def run_ours(vxcalc, pdb, method, threads=1, taskset=None):
    t0 = time.time()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    cmd = [vxcalc, "--ff", "amber", "--minimize", "--method", str(method), "--json", "--threads", str(threads), pdb]
    if taskset:
        cmd = ["taskset", "-c", taskset] + cmd
    p = subprocess.run(cmd, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    wall = time.time() - t0
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    j = json.loads(p.stdout)
    rec = j[0] if isinstance(j, list) else j
    m = rec["minimize"]
    return {"cpu": cpu, "wall": wall, "rss": after.ru_maxrss / 1024.0, "energy": m["energy"], "grms": m["grms"],
            "iterations": m["iterations"], "converged": m["converged"], "xyz": m["xyz"]}


def openmm_system(top):
    import openmm.app as app
    t = app.GromacsTopFile(top, includeDir="/usr/share/gromacs/top")
    return t.createSystem(nonbondedMethod=app.NoCutoff, constraints=None, rigidWater=False)


def write_pdb(template, xyz, out):
    """template's atom lines with the coordinates xyz (A), in order."""
    with open(out, "w") as f:
        k = 0
        for l in open(template):
            if l.startswith("ATOM") or l.startswith("HETATM"):
                x, y, z = xyz[k]
                k += 1
                l = l[:30] + "%8.3f%8.3f%8.3f" % (x, y, z) + l[54:]
            f.write(l)


def judge(vxcalc, pdb, top, structures, work, copies):
    """Energy of each structure (name -> xyz in A, full precision) on OpenMM's function (NoCutoff,
    double precision on the Reference platform) and on ours (vxcalc --energy of a PDB holding the
    coordinates rounded to 0.001 A as PDB keeps them; OpenMM's figure for that rounded file beside)."""
    import openmm as mm
    import openmm.unit as u
    system = openmm_system(top)
    ctx = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    out = {}
    for name, xyz in structures.items():
        ctx.setPositions([mm.Vec3(*c) * 0.1 for c in xyz] * u.nanometer)
        e_omm = ctx.getState(getEnergy=True).getPotentialEnergy().value_in_unit(u.kilocalorie_per_mole)
        f = os.path.join(work, "judge_%s_%d.pdb" % (name, copies))
        write_pdb(pdb, xyz, f)
        rounded = [(float(l[30:38]), float(l[38:46]), float(l[46:54])) for l in open(f)
                   if l.startswith("ATOM") or l.startswith("HETATM")]
        ctx.setPositions([mm.Vec3(*c) * 0.1 for c in rounded] * u.nanometer)
        e_omm_r = ctx.getState(getEnergy=True).getPotentialEnergy().value_in_unit(u.kilocalorie_per_mole)
        p = subprocess.run([vxcalc, "--ff", "amber", "--energy", "--json", f], capture_output=True, text=True)
        j = json.loads(p.stdout)
        rec = j[0] if isinstance(j, list) else j
        out[name] = (e_omm, e_omm_r, rec.get("energy", {}).get("total") if isinstance(rec.get("energy"), dict)
                     else rec.get("energy"))
        print("judge %s: OpenMM all-pairs %.4f kcal/mol (PDB-rounded %.4f); ours (10 A van der Waals) %s" %
              (name, e_omm, e_omm_r, out[name][2]), flush=True)
    return out


def continue_openmm(top, name, xyz, tolerances, threads):
    """OpenMM's LocalEnergyMinimizer continued from the structure xyz (A) to each tolerance in turn
    (kcal/mol/A, as run_openmm takes it): energy and gradient RMS on OpenMM's function after each."""
    import openmm as mm
    import openmm.unit as u
    import numpy as np
    ctx = mm.Context(openmm_system(top), mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("CPU"),
                     {"Threads": str(threads)})
    ctx.setPositions([mm.Vec3(*c) * 0.1 for c in xyz] * u.nanometer)

    def report(tag):
        st = ctx.getState(getEnergy=True, getForces=True)
        f = st.getForces(asNumpy=True).value_in_unit(u.kilocalorie_per_mole / u.angstrom)
        print("continue %s %s: E %.4f grms %.4f" % (name, tag, st.getPotentialEnergy().value_in_unit(
            u.kilocalorie_per_mole), float(np.sqrt((f * f).sum() / len(f)))), flush=True)

    report("start")
    for tol in tolerances:
        c = time.process_time()
        mm.LocalEnergyMinimizer.minimize(ctx, tol * KCAL * 10.0, 0)
        report("after tolerance %g (%.1f s processor)" % (tol, time.process_time() - c))


def run_openmm(pdb, top, tolerance, threads=1):
    import openmm as mm
    import openmm.app as app
    import openmm.unit as u
    import numpy as np
    c0, w0 = time.process_time(), time.time()
    system = openmm_system(top)
    pos = app.PDBFile(pdb).positions
    platform = mm.Platform.getPlatformByName("CPU")
    ctx = mm.Context(system, mm.VerletIntegrator(0.001), platform, {"Threads": str(threads)})
    ctx.setPositions(pos)
    c1, w1 = time.process_time(), time.time()
    mm.LocalEnergyMinimizer.minimize(ctx, tolerance * KCAL * 10.0, 0)
    c2, w2 = time.process_time(), time.time()
    st = ctx.getState(getEnergy=True, getForces=True, getPositions=True)
    f = st.getForces(asNumpy=True).value_in_unit(u.kilocalorie_per_mole / u.angstrom)
    grms = float(np.sqrt((f * f).sum() / len(f)))
    xyz = st.getPositions(asNumpy=True).value_in_unit(u.angstrom).tolist()
    return {"min_cpu": c2 - c1, "min_wall": w2 - w1, "all_cpu": c2 - c0, "all_wall": w2 - w0,
            "energy": st.getPotentialEnergy().value_in_unit(u.kilocalorie_per_mole), "grms": grms, "xyz": xyz}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vxcalc")
    ap.add_argument("copies", type=int, nargs="+")
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--method", type=int, default=1)
    ap.add_argument("--tolerance", type=float, default=0.1, help="gradient RMS target, kcal/mol/A")
    ap.add_argument("--work", default="/tmp/protein_min_openmm")
    ap.add_argument("--skip-ours", action="store_true")
    ap.add_argument("--skip-openmm", action="store_true")
    ap.add_argument("--threads", type=int, default=1, help="threads of both programs (vxcalc --threads, OpenMM's)")
    ap.add_argument("--taskset", help="cores of vxcalc (taskset -c LIST); run this script under the same taskset")
    ap.add_argument("--judge", action="store_true",
                    help="evaluate both final structures on OpenMM's all-pairs function and on ours; the final "
                         "structures are kept as WORK/final_ours_N.json and WORK/final_openmm_N.json, and one "
                         "found there from an earlier run is judged beside a program that was skipped")
    ap.add_argument("--continue", dest="cont", help="with --judge: OpenMM's minimizer continued from each kept "
                    "final structure to these tolerances in turn, e.g. 0.1,0.03,0.01")
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    vxcalc = os.path.abspath(a.vxcalc)
    for copies in a.copies:
        pdb, top = make_structure(copies, a.work)
        natoms = sum(1 for l in open(pdb) if l.startswith("ATOM"))
        for r in range(a.rounds):
            load = os.getloadavg()[0]
            ours = None if a.skip_ours else run_ours(vxcalc, pdb, a.method, a.threads, a.taskset)
            if ours:
                print("atoms %d round %d ours: cpu %.2f s wall %.2f s rss %.1f MB E %.4f grms %.4f it %d conv %s "
                      "load %.1f" % (natoms, r, ours["cpu"], ours["wall"], ours["rss"], ours["energy"],
                                     ours["grms"], ours["iterations"], ours["converged"], load), flush=True)
            omm = None if a.skip_openmm else run_openmm(pdb, top, a.tolerance, a.threads)
            if omm:
                print("atoms %d round %d openmm: minimize cpu %.2f s wall %.2f s; set-up+minimize cpu %.2f s "
                      "wall %.2f s; E %.4f grms %.4f load %.1f" %
                      (natoms, r, omm["min_cpu"], omm["min_wall"], omm["all_cpu"], omm["all_wall"],
                       omm["energy"], omm["grms"], os.getloadavg()[0]), flush=True)
            if ours and omm:
                print("atoms %d round %d ratio ours/openmm: %.2f (cpu, whole against set-up+minimize), %.2f "
                      "(against minimize alone)" % (natoms, r, ours["cpu"] / omm["all_cpu"],
                                                    ours["cpu"] / omm["min_cpu"]), flush=True)
            if a.judge:
                finals = {}
                for name, run in (("ours", ours), ("openmm", omm)):
                    keep = os.path.join(a.work, "final_%s_%d.json" % (name, copies))
                    if run:
                        json.dump(run["xyz"], open(keep, "w"))
                    if os.path.exists(keep):
                        finals[name] = json.load(open(keep))
                judge(vxcalc, pdb, top, finals, a.work, copies)
                if a.cont:
                    for name, xyz in finals.items():
                        continue_openmm(top, name, xyz, [float(t) for t in a.cont.split(",")], a.threads)


if __name__ == "__main__":
    main()
