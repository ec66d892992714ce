#!/usr/bin/python3
"""The speed figures of the manual, each the program against its peer in
interleaved rounds: the program and the peer run one after the other in a
round, the order turned round each round, every child pinned to the core
given (--cpu). Each round prints both processor times (user + system) and
their ratio; the end prints the ratios' minimum, median and maximum, and the
load average (/proc/loadavg) read before the first round and after the last.
A figure is the median with its spread, quoted with the load it was taken at.

  /usr/bin/python3 bench/speed_race.py minimize [--sdf held120.sdf] [--rounds 7] [--cpu 5]
  /usr/bin/python3 bench/speed_race.py energy [--sdf SUITE.sdf] [--rounds 7] [--cpu 5]
  /usr/bin/python3 bench/speed_race.py md [--settings equal|program] [--steps 50] [--rounds 7] [--cpu 5]
  /usr/bin/python3 bench/speed_race.py sasa [--pdb 6c83.pdb] [--rounds 9] [--cpu 5]

Common options: --build DIR (default build/release: its bench/vxcalc and
bench/vx_benchmarks), --work DIR (inputs made once and kept, default
/tmp/vx_speed_race), --before DIR (a second build timed in the same rounds;
its ratio and the after/before ratio are printed too), --instructions (one
round under valgrind's callgrind: instruction counts in place of processor
times, which the load does not move; RDKit's reading and the dynamics
set-up are taken off as for the times).

minimize  MMFF94 minimization of 120 held-out drug-like molecules
          (tests/tools/heldout_druglike.py WORK/held120.sdf 120, made when
          missing). Program: the whole process `vxcalc --ff mmff94 --all
          --minimize --method 3 --json` (reading, typing, set-up, BFGS and
          truncated Newton to gradient RMS 1e-4, output). RDKit, one child
          each, the molecules read before the clock starts:
            loop       AllChem.MMFFOptimizeMolecule(mol, maxIters=100000) on
                       each (its own force tolerance 1e-4 on the gradient's
                       largest component, most stop above RMS 1e-4);
            converged  one MMFFGetMoleculeForceField + Minimize(maxIts=100000)
                       per molecule, with the largest force tolerance of the
                       ladder 1e-4, 5e-5, 2e-5, 1e-5, ..., 1e-8 with which
                       that one run from the start ends below gradient RMS
                       1e-4 kcal/mol/A (the program's stop): the same
                       convergence, with no restart and the least overshoot
                       the ladder allows (1e-8 where no rung gets there). The
                       tolerances are found once, untimed, and kept beside
                       the SD file's copy in WORK (rdkit_tolerances.txt).
          Prints how many of each end below RMS 1e-4.
energy    MMFF94 set-up, energy and gradient of every molecule of an SD
          file (default Halgren's suite, MMFF94_hypervalent.sdf). Program:
          the whole process `vxcalc --ff mmff94 --all --energy --gradient
          --json`. RDKit: MMFFGetMoleculeProperties, MMFFGetMoleculeForceField,
          CalcEnergy and CalcGrad per molecule, the molecules read before the
          clock starts ("work"), and the same child's whole process with
          reading, interpreter and import ("process").
md        AMBER dynamics of the 5,184-atom TIP3P water box, 1 fs steps
          (bench/amber_water_md_bench.cpp), processor time per step, against
          OpenMM's CPU platform with one thread on the same box with O-H
          bonds constrained and the H-O-H angle harmonic, as the program's
          dynamics has it (tests/tools/openmm_amber_water_md.py, "flexible").
            equal    both at one 10 A cut-off for the Lennard-Jones and the
                     real-space Ewald sum, the program's Ewald coefficient
                     for that cut-off, grid 60^3, B-spline order 5 (OpenMM's
                     fixed order);
            program  the program as the menu runs it (Lennard-Jones 10 A,
                     real space 9 A, order 8) against OpenMM at one 9 A
                     cut-off, the same coefficient and grid, order 5; and
                     the program's MMFF94 dynamics of the same box
                     (bench/dynamics_bench.cpp) against that OpenMM step.
sasa      solvent-accessible area of RDKit's 6c83.pdb (4,937 atoms), whole
          processes: `vxcalc --sasa --json` (exact analytic area) against
          FreeSASA on the same spheres (radii in the occupancy column),
          one thread, its defaults otherwise: Shrake-Rupley (100 points
          per atom) and Lee-Richards (20 slices per atom).
"""
import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TOOLS = os.path.join(ROOT, "tests", "tools")


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


COUNT = False      # --instructions: each child under callgrind
LAST = [0]         # the instructions of the last child run under it


def run(cmd, env=None):
    """(stdout, processor seconds, peak resident KiB) of one child; with
    --instructions its instruction count goes to LAST[0]."""
    # A child forked from this process starts its peak resident size at this
    # process's (with RDKit loaded, about 65 MiB) and keeps it through exec,
    # so the peak is read from GNU time, whose own child starts small. The
    # processor time stays wait4's: it counts time's child as well.
    with tempfile.NamedTemporaryFile("w+") as peak:
        if COUNT:
            cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd
        else:
            cmd = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            p = subprocess.Popen(cmd, stdout=out, stderr=err if COUNT else subprocess.DEVNULL, env=env)
            _, status, ru = os.wait4(p.pid, 0)
            out.seek(0)
            text = out.read()
            if COUNT:
                err.seek(0)
                LAST[0] = sum(int(line.split("Collected :")[1]) for line in err if "Collected :" in line)
        if status != 0:
            sys.exit(f"failed ({status}): {' '.join(cmd)}")
        peak.seek(0)
        lines = [line for line in peak.read().split() if line.strip().isdigit()]
        rss = int(lines[-1]) if lines else ru.ru_maxrss
    return text, ru.ru_utime + ru.ru_stime, rss


def spread(values):
    return f"{min(values):.3f} / {statistics.median(values):.3f} / {max(values):.3f}"


def race(rounds, contestants, report):
    """contestants: {name: function() -> (seconds, note)}; the first is the
    program, the second its peer. report(name) lists the ratio names to
    print: (label, numerator name, denominator name)."""
    names = list(contestants)
    times = {n: [] for n in names}
    before = loadavg()
    print(f"load before: {before}", flush=True)
    for k in range(rounds):
        order = names if k % 2 == 0 else names[::-1]
        notes = {}
        for n in order:
            t, note = contestants[n]()
            times[n].append(t)
            notes[n] = note
        parts = [f"{n} {times[n][-1]:.4g}" + (f" ({notes[n]})" if notes[n] else "") for n in names]
        ratios = [f"{label} {times[a][-1] / times[b][-1]:.3f}" for label, a, b in report]
        print(f"round {k + 1}: " + "; ".join(parts) + "; " + ", ".join(ratios), flush=True)
    after = loadavg()
    print(f"load after: {after}")
    print(f"{rounds} interleaved rounds, ratio min / median / max:")
    for label, a, b in report:
        r = [x / y for x, y in zip(times[a], times[b])]
        print(f"  {label}: {spread(r)}")
    for n in names:
        print(f"  {n}: {spread(times[n])}")
    return times


def pin(cpu):
    if cpu is not None:
        os.sched_setaffinity(0, {cpu})


def vx_env(tag):
    """vxcalc's environment, as the timing scripts of tests/tools make it."""
    sys.path.insert(0, TOOLS)
    from mmff94_speed import vx_env as tools_env   # noqa: E402 (imports RDKit: only where vxcalc runs)
    return tools_env(tag)


# ---------------------------------------------------------------- minimize

LADDER = (1e-4, 5e-5, 2e-5, 1e-5, 5e-6, 2e-6, 1e-6, 5e-7, 2e-7, 1e-7, 5e-8, 2e-8, 1e-8)


def rdkit_child(mode, sdf, tolerances=None):
    """One RDKit pass (a child of its own): prints the processor seconds of
    the minimization loop and how many end below gradient RMS 1e-4."""
    from rdkit import Chem, RDLogger
    from rdkit.Chem import AllChem
    RDLogger.DisableLog("rdApp.*")
    mols = [m for m in Chem.SDMolSupplier(sdf, removeHs=False) if m is not None]

    def rms(ff, n):
        g = ff.CalcGrad()
        return math.sqrt(sum(v * v for v in g) / n)

    c0 = time.process_time()
    if mode == "read":   # reading only: an instruction count's baseline
        print(f"0 0 {len(mols)}")
        return
    if mode.startswith("energy"):
        for m in mols:
            ff = AllChem.MMFFGetMoleculeForceField(m, AllChem.MMFFGetMoleculeProperties(m))
            ff.CalcEnergy()
            ff.CalcGrad()
        print(f"{time.process_time() - c0:.6f} 0 {len(mols)}")
        return
    if mode == "loop":
        for m in mols:
            AllChem.MMFFOptimizeMolecule(m, maxIters=100000)
    elif mode == "ladder":
        # Untimed: each molecule's largest rung that converges in one run.
        for m in mols:
            chosen = LADDER[-1]
            for tol in LADDER:
                mc = Chem.Mol(m)   # a copy, kept while its force field lives
                ff = AllChem.MMFFGetMoleculeForceField(mc, AllChem.MMFFGetMoleculeProperties(mc))
                ff.Initialize()
                ff.Minimize(maxIts=100000, forceTol=tol, energyTol=1e-14)
                if rms(ff, m.GetNumAtoms()) < 1e-4:
                    chosen = tol
                    break
            print(repr(chosen))
        return
    else:
        tols = [float(t) for t in open(tolerances)]
        c0 = time.process_time()
        for m, tol in zip(mols, tols):
            ff = AllChem.MMFFGetMoleculeForceField(m, AllChem.MMFFGetMoleculeProperties(m))
            ff.Initialize()
            ff.Minimize(maxIts=100000, forceTol=tol, energyTol=1e-14)
            pos = ff.Positions()
            conf = m.GetConformer()
            for i in range(m.GetNumAtoms()):
                conf.SetAtomPosition(i, (pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]))
    cpu = time.process_time() - c0
    ok = 0
    for m in mols:
        ff = AllChem.MMFFGetMoleculeForceField(m, AllChem.MMFFGetMoleculeProperties(m))
        ok += rms(ff, m.GetNumAtoms()) < 1e-4
    print(f"{cpu:.6f} {ok} {len(mols)}")


def cmd_minimize(a):
    sdf = a.sdf or os.path.join(a.work, "held120.sdf")
    if not os.path.exists(sdf):
        subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "heldout_druglike.py"), sdf, "120"], check=True,
                       stdout=subprocess.DEVNULL)
    tolerances = os.path.join(a.work, os.path.basename(sdf) + ".rdkit_tolerances.txt")
    if not os.path.exists(tolerances) or os.path.getmtime(tolerances) < os.path.getmtime(sdf):
        out, _, _ = run(["/usr/bin/python3", os.path.abspath(__file__), "--rdkit-child", "ladder", sdf])
        with open(tolerances, "w") as f:
            f.write(out)
    tols = [float(t) for t in open(tolerances)]
    print(f"MMFF94 minimization of {sdf}; RDKit {rdkit_version()}; core {a.cpu}; RDKit's force tolerances "
          f"for one run to RMS 1e-4: {sum(t == 1e-4 for t in tols)} at 1e-4, median {statistics.median(tols):.0e}, "
          f"{sum(t == LADDER[-1] for t in tols)} at {LADDER[-1]:.0e} ({tolerances})")

    def vx(build, tag):
        def f():
            out, cpu, rss = run([os.path.join(build, "bench", "vxcalc"), "--ff", "mmff94", "--all", "--minimize",
                                 "--method", "3", "--json", sdf], vx_env(tag))
            recs = [json.loads(line) for line in out.splitlines() if line.strip()]
            ok = sum(1 for r in recs if "minimize" in r and r["minimize"]["grms"] < 1e-4)
            return (LAST[0] * 1e-9 if COUNT else cpu), f"{ok}/{len(recs)} below RMS 1e-4, {rss / 1024:.1f} MiB"
        return f

    def rd(mode):
        def f():
            out, _, rss = run(["/usr/bin/python3", os.path.abspath(__file__), "--rdkit-child", mode, sdf,
                               tolerances])
            cpu, ok, n = out.split()
            return (LAST[0] * 1e-9 - rdkit_reading(sdf) if COUNT else float(cpu)), f"{ok}/{n} below RMS 1e-4"
        return f

    c = {"vxcalc": vx(a.build, "vxcalc"), "rdkit_converged": rd("converged"), "rdkit_loop": rd("loop")}
    report = [("vxcalc/rdkit_converged", "vxcalc", "rdkit_converged"), ("vxcalc/rdkit_loop", "vxcalc", "rdkit_loop")]
    if a.before:
        c["before"] = vx(a.before, "before")
        report += [("before/rdkit_converged", "before", "rdkit_converged"), ("vxcalc/before", "vxcalc", "before")]
    race(a.rounds, c, report)


READING = {}


def rdkit_reading(sdf):
    """Instructions (G) of an RDKit child that only reads the file: taken off
    its work's count."""
    if sdf not in READING:
        run(["/usr/bin/python3", os.path.abspath(__file__), "--rdkit-child", "read", sdf])
        READING[sdf] = LAST[0] * 1e-9
    return READING[sdf]


def rdkit_version():
    out = subprocess.run(["/usr/bin/python3", "-c", "import rdkit; print(rdkit.__version__)"],
                         stdout=subprocess.PIPE, text=True, check=False).stdout.strip()
    return out or "?"


# ---------------------------------------------------------------- energy

def cmd_energy(a):
    sdf = a.sdf or "/work/shared/reference/mmff94-suite/MMFF94_hypervalent.sdf"
    print(f"MMFF94 set-up, energy and gradient of {sdf}; RDKit {rdkit_version()}; core {a.cpu}")

    def vx(build, tag):
        def f():
            out, cpu, rss = run([os.path.join(build, "bench", "vxcalc"), "--ff", "mmff94", "--all", "--energy",
                                 "--gradient", "--json", sdf], vx_env(tag))
            return (LAST[0] * 1e-9 if COUNT else cpu), \
                f"{sum(1 for line in out.splitlines() if line.strip())} records, {rss / 1024:.1f} MiB"
        return f

    def rd(mode):
        def f():
            out, cpu, rss = run(["/usr/bin/python3", os.path.abspath(__file__), "--rdkit-child", mode, sdf])
            loop, _, n = out.split()
            if COUNT:
                return LAST[0] * 1e-9 - (rdkit_reading(sdf) if mode == "energy" else 0.0), f"{n} molecules"
            return (float(loop) if mode == "energy" else cpu), f"{n} molecules, {rss / 1024:.1f} MiB"
        return f

    c = {"vxcalc": vx(a.build, "vxcalc"), "rdkit_work": rd("energy"), "rdkit_process": rd("energy-process")}
    report = [("vxcalc/rdkit_work", "vxcalc", "rdkit_work"), ("vxcalc/rdkit_process", "vxcalc", "rdkit_process")]
    if a.before:
        c["before"] = vx(a.before, "before")
        report += [("vxcalc/before", "vxcalc", "before")]
    race(a.rounds, c, report)


# ---------------------------------------------------------------- md

def cmd_md(a):
    env = dict(os.environ)
    env["VX_MD_STEPS"] = str(a.steps)
    env["VX_THREADS"] = "1"
    if a.settings == "equal":
        env["VX_EWALD_CUT"] = "10"
        env["VX_PME_ORDER"] = "5"
    env.pop("VX_BOX_PDB", None)

    def per_step(runner):
        """With --instructions: millions of instructions per step, from runs
        of all the steps and of a fifth of them (the set-up drops out)."""
        few = max(1, a.steps // 5)
        runner(few)
        i_few = LAST[0]
        out = runner(a.steps)
        return (LAST[0] - i_few) * 1e-6 / (a.steps - few), out

    def vx(build, bench="AmberWaterMd"):
        def once(steps):
            with tempfile.NamedTemporaryFile("r", suffix=".json") as res:
                run([os.path.join(build, "bench", "vx_benchmarks"), "--benchmark_filter=" + bench,
                     "--benchmark_out_format=json", "--benchmark_out=" + res.name], dict(env, VX_MD_STEPS=str(steps)))
                return json.load(res)["benchmarks"][0]

        def f():
            if COUNT:
                instr, b = per_step(once)
            else:
                b = once(a.steps)
            if bench == "AmberWaterMd":
                f.params = (b["alpha"], int(b["grid"]), int(b["order"]))
                note = f"order {int(b['order'])}, grid {int(b['grid'])}"
            else:
                note = ""
            return (instr if COUNT else b["process_cpu_ms_per_step"]), note
        return f

    prog = vx(a.build)
    probe = vx(a.build)
    counting, globals()["COUNT"] = COUNT, False
    probe()   # the Ewald coefficient and grid the program takes, for OpenMM
    globals()["COUNT"] = counting
    alpha, grid, order = probe.params
    cut = "10" if a.settings == "equal" else "9"
    oenv = dict(os.environ, VX_ALPHA=repr(alpha), VX_GRID=str(grid), VX_CUT=cut, VX_MODELS="flexible")
    print(f"AMBER PME dynamics, 5,184-atom water box, {a.steps} steps per run, one thread each, core {a.cpu}; "
          f"settings '{a.settings}': program order {order}, grid {grid}^3, alpha {alpha:.6f}/A, "
          f"real-space cut-off {cut} A, Lennard-Jones 10 A; OpenMM one {cut} A cut-off, order 5")

    def omm_once(steps):
        out, _, _ = run(["/usr/bin/python3", os.path.join(TOOLS, "openmm_amber_water_md.py"), str(steps)], oenv)
        for line in out.splitlines():
            if line.startswith("flexible ms_per_step"):
                return float(line.split()[5])
        sys.exit("no OpenMM timing:\n" + out)

    def omm():
        if COUNT:
            return per_step(omm_once)[0], ""
        return omm_once(a.steps), ""

    c = {"program_ms": prog, "openmm_ms": omm}
    report = [("program/openmm", "program_ms", "openmm_ms")]
    if a.settings == "program":
        c["mmff94_ms"] = vx(a.build, "DynamicsWaterBox5k")
        report.append(("mmff94/openmm", "mmff94_ms", "openmm_ms"))
    if a.before:
        c["before_ms"] = vx(a.before)
        report += [("before/openmm", "before_ms", "openmm_ms"), ("program/before", "program_ms", "before_ms")]
    race(a.rounds, c, report)


# ---------------------------------------------------------------- sasa

RADII = {"C": 1.94, "N": 1.82, "O": 1.74, "S": 2.15, "P": 2.2}


def sasa_inputs(a):
    pdb = a.pdb or "/usr/share/RDKit/Contrib/CalcLigRMSD/data/6c83.pdb"
    os.makedirs(a.work, exist_ok=True)
    spheres = os.path.join(a.work, os.path.basename(pdb)[:-4] + "_radii.pdb")
    k = 0
    with open(pdb) as f, open(spheres, "w") as out:
        # The program's spheres: the element's van der Waals radius (vxcalc's
        # default field has no radii), in the occupancy column.
        for line in f:
            if line.startswith(("ATOM", "HETATM")):
                k += 1
                r = RADII.get(line[76:78].strip(), 1.5)
                out.write("HETATM%5d  C   MOL A   1    %s%6.2f  0.00           C\n" % (k % 100000, line[30:54], r))
        out.write("END\n")
    return pdb, spheres


def cmd_sasa(a):
    pdb, spheres = sasa_inputs(a)
    fs = ["freesasa", "--radius-from-occupancy", "--hetatm", "--hydrogen", "--probe-radius=1.4", "--n-threads=1",
          "--format=json"]

    def vx(build, tag):
        def f():
            out, cpu, rss = run([os.path.join(build, "bench", "vxcalc"), "--sasa", "--json", pdb], vx_env(tag))
            area = json.loads(out.splitlines()[0])["sasa"]["area"]
            return (LAST[0] * 1e-9 if COUNT else cpu), f"{area:.4f} A2, {rss / 1024:.1f} MiB"
        return f

    def free(alg):
        def f():
            out, cpu, rss = run(fs + [alg, spheres])
            area = json.loads(out)["results"][0]["structure"][0]["area"]["total"]
            return (LAST[0] * 1e-9 if COUNT else cpu), f"{area:.2f} A2, {rss / 1024:.1f} MiB"
        return f

    print(f"Solvent-accessible area of {pdb}, probe 1.4 A, core {a.cpu}")
    c = {"vxcalc": vx(a.build, "vxcalc"), "shrake_rupley": free("--shrake-rupley"),
         "lee_richards": free("--lee-richards")}
    report = [("vxcalc/shrake_rupley", "vxcalc", "shrake_rupley"), ("vxcalc/lee_richards", "vxcalc", "lee_richards")]
    if a.before:
        c["before"] = vx(a.before, "before")
        report += [("before/shrake_rupley", "before", "shrake_rupley"), ("vxcalc/before", "vxcalc", "before")]
    race(a.rounds, c, report)


def main():
    if len(sys.argv) > 3 and sys.argv[1] == "--rdkit-child":
        rdkit_child(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
        return
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("what", choices=["minimize", "energy", "md", "sasa"])
    p.add_argument("--rounds", type=int, default=7)
    p.add_argument("--cpu", type=int)
    p.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    p.add_argument("--before")
    p.add_argument("--work", default="/tmp/vx_speed_race")
    p.add_argument("--sdf")
    p.add_argument("--pdb")
    p.add_argument("--settings", choices=["equal", "program"], default="equal")
    p.add_argument("--steps", type=int, default=50)
    p.add_argument("--instructions", action="store_true")
    a = p.parse_args()
    if a.instructions:
        # Counts do not move with the load: one round, and the figures are
        # instructions (G for whole runs, M per dynamics step), not seconds.
        global COUNT
        COUNT = True
        a.rounds = 1
        print("instruction counts (valgrind --tool=callgrind): G per run, M per dynamics step")
    a.build = os.path.abspath(a.build)
    a.before = os.path.abspath(a.before) if a.before else None
    os.makedirs(a.work, exist_ok=True)
    pin(a.cpu)
    {"minimize": cmd_minimize, "energy": cmd_energy, "md": cmd_md, "sasa": cmd_sasa}[a.what](a)


if __name__ == "__main__":
    main()
