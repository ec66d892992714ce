#!/usr/bin/python3
"""A solvated peptide in a TIP3P box for AMBER dynamics, and OpenMM's time
per step and constant-energy drift on it, for comparison with the program's
figures on the same coordinates (bench/amber_water_md_bench.cpp with
VX_BOX_PDB / VX_BOX_EDGE).

The structure: the capped tripeptide of tests/data/gromacs/tripeptide.pdb as
the neutral ACE-HID-CYS-LYN-NME of bench/peptide_copies.py (61 atoms),
topology by "gmx pdb2gmx -ff amber94 -water tip3p", centred in a 37.2 A cube
("gmx editconf") and filled with water ("gmx solvate", spc216 boxes), then
minimized by OpenMM (500 iterations at most) so that both programs start
from the same relaxed coordinates. The minimized structure is written as a
PDB file with the waters as HOH O/H1/H2 for the program.

OpenMM: GromacsTopFile with FLEXIBLE water (O-H bonds constrained with the
peptide's other bonds to hydrogen, H-O-H angle harmonic at 100 kcal/mol/rad^2
as the program's AMBER angle HW-OW-HW), PME at the program's coefficient,
grid and 9 A cut-off (VX_ALPHA, VX_GRID; the B-spline order is OpenMM's fixed
5, the program's 8), one 9 A cut-off for Lennard-Jones (the program's is
10 A), no dispersion correction, no switching, CPU platform with the threads
given (default 1). Timing: `steps` Verlet steps of 1 fs after 10 warm-up
steps (processor time of this process and wall). Drift: velocities for 300 K
(seed 1234), 200 Langevin steps at 300 K (1/ps), then `drift_steps` Verlet
steps of 1 fs at constant energy, the total energy sampled every 10 steps;
the slope of a least-squares line (kcal/mol/ps) and the spread.

Run: /usr/bin/python3 tests/tools/openmm_peptide_box_md.py WORKDIR [steps] [drift_steps] [threads]
     (writes WORKDIR/peptide_box.pdb; steps 0 only builds it)
"""
import os
import subprocess
import sys
import time

import numpy as np
import openmm as mm
import openmm.app as app
from openmm import unit

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EDGE = 37.2                 # A
ALPHA = float(os.environ.get("VX_ALPHA", "0.420008649233797"))   # 1/A
GRID = int(os.environ.get("VX_GRID", "60"))
CUT = 9.0                   # A
KCAL = 4.184
ANGLE_K = 100.0             # kcal/mol/rad^2, E = K (theta - theta0)^2


def gmx(work, *args, stdin=""):
    r = subprocess.run(["gmx"] + list(args), cwd=work, input=stdin, capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout, r.stderr)
        raise SystemExit("gmx %s failed" % args[0])


def build(work):
    top = os.path.join(work, "solv.top")
    gro = os.path.join(work, "solv.gro")
    if os.path.exists(top) and os.path.exists(gro):
        return top, gro
    raw = os.path.join(work, "one.pdb")
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "peptide_copies.py"), "1", raw, "--neutral"],
                   check=True, capture_output=True)
    gmx(work, "pdb2gmx", "-f", "one.pdb", "-o", "one_out.pdb", "-p", "solv.top", "-ff", "amber94", "-water",
        "tip3p", "-ter", "-chainsep", "ter", "-merge", "no", stdin="0\n0\n")
    gmx(work, "editconf", "-f", "one_out.pdb", "-o", "boxed.gro", "-box", "%.2f" % (EDGE / 10), "-c")
    gmx(work, "solvate", "-cp", "boxed.gro", "-cs", "spc216.gro", "-o", "solv.gro", "-p", "solv.top")
    return top, gro


def system(top, gro):
    g = app.GromacsGroFile(gro)
    vec = g.getPeriodicBoxVectors()
    # Flexible water: the define at the top of a copy of the topology (this
    # OpenMM's `defines` argument fails under Python 3).
    flex = top.replace(".top", "_flexible.top")
    with open(flex, "w") as f:
        f.write("#define FLEXIBLE\n" + open(top).read())
    t = app.GromacsTopFile(flex, periodicBoxVectors=vec, includeDir="/usr/share/gromacs/top")
    s = t.createSystem(nonbondedMethod=app.PME, nonbondedCutoff=CUT / 10 * unit.nanometer,
                       constraints=app.HBonds, rigidWater=False)
    for f in s.getForces():
        if isinstance(f, mm.NonbondedForce):
            f.setPMEParameters(ALPHA * 10.0, GRID, GRID, GRID)
            f.setUseDispersionCorrection(False)
            f.setUseSwitchingFunction(False)
        if isinstance(f, mm.HarmonicAngleForce):
            atoms = list(t.topology.atoms())
            for k in range(f.getNumAngles()):
                i, j, l, theta, kk = f.getAngleParameters(k)
                if atoms[j].residue.name == "SOL":
                    f.setAngleParameters(k, i, j, l, theta, 2.0 * ANGLE_K * KCAL)
    return t, g, s


def write_pdb(t, positions, work, path):
    """Peptide lines as pdb2gmx wrote them, waters as HOH O/H1/H2, Angstrom."""
    xyz = positions.value_in_unit(unit.angstrom)
    peptide = [l for l in open(os.path.join(work, "one_out.pdb")) if l.startswith("ATOM")]
    with open(path, "w") as f:
        serial = 0
        names = {"OW": "O", "HW1": "H1", "HW2": "H2"}
        for a in t.topology.atoms():
            serial += 1
            res = a.residue
            if a.index < len(peptide):
                x = xyz[a.index]
                f.write(peptide[a.index][:30] + "%8.3f%8.3f%8.3f" % (x[0], x[1], x[2]) + peptide[a.index][54:])
                if a.index + 1 == len(peptide):
                    f.write("TER\n")
                continue
            rname, aname = res.name, a.name
            if rname == "SOL":
                rname, aname = "HOH", names[aname]
            x = xyz[a.index]
            el = a.element.symbol if a.element is not None else aname[0]
            f.write("ATOM  %5d %-4s %-3s  %4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n" % (
                serial % 100000, aname if len(aname) == 4 else " " + aname, rname, (int(res.id) % 10000),
                x[0], x[1], x[2], el))
        f.write("END\n")


def energy(ctx):
    st = ctx.getState(getEnergy=True)
    return (st.getPotentialEnergy() + st.getKineticEnergy()).value_in_unit(unit.kilocalorie_per_mole)


def main():
    work = os.path.abspath(sys.argv[1])
    steps = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    drift_steps = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    threads = sys.argv[4] if len(sys.argv) > 4 else "1"
    os.makedirs(work, exist_ok=True)
    top, gro = build(work)
    t, g, s = system(top, gro)
    platform = mm.Platform.getPlatformByName("CPU")
    pdb = os.path.join(work, "peptide_box.pdb")
    if not os.path.exists(pdb):
        ctx = mm.Context(s, mm.VerletIntegrator(0.001), platform, {"Threads": threads})
        ctx.setPositions(g.positions)
        ctx.applyConstraints(1e-8)
        mm.LocalEnergyMinimizer.minimize(ctx, 10.0, 500)
        write_pdb(t, ctx.getState(getPositions=True).getPositions(), work, pdb)
        del ctx
    print("structure %s: %d atoms, edge %.1f A, constraints %d" % (pdb, s.getNumParticles(), EDGE,
                                                                   s.getNumConstraints()))
    positions = app.PDBFile(pdb).positions
    if steps > 0:
        ctx = mm.Context(s, mm.VerletIntegrator(0.001), platform, {"Threads": threads})
        ctx.setPositions(positions)
        ctx.setVelocitiesToTemperature(300 * unit.kelvin, 1234)
        ctx.getIntegrator().step(10)
        c0, w0 = time.process_time(), time.time()
        ctx.getIntegrator().step(steps)
        ctx.getState(getEnergy=True)
        c1, w1 = time.process_time(), time.time()
        print("openmm steps %d  cpu %.2f ms/step  wall %.2f ms/step  threads %s" % (
            steps, 1000 * (c1 - c0) / steps, 1000 * (w1 - w0) / steps, threads))
        del ctx
    if drift_steps > 0:
        lang = mm.LangevinIntegrator(300 * unit.kelvin, 1.0 / unit.picosecond, 0.001)
        ctx = mm.Context(s, lang, platform, {"Threads": threads})
        ctx.setPositions(positions)
        ctx.setVelocitiesToTemperature(300 * unit.kelvin, 1234)
        lang.step(200)
        st = ctx.getState(getPositions=True, getVelocities=True)
        del ctx
        ctx = mm.Context(s, mm.VerletIntegrator(0.001), platform, {"Threads": threads})
        ctx.setPositions(st.getPositions())
        ctx.setVelocities(st.getVelocities())
        ts, es = [], []
        for k in range(drift_steps // 10 + 1):
            if k > 0:
                ctx.getIntegrator().step(10)
            ts.append(0.001 * 10 * k)
            es.append(energy(ctx))
        slope = np.polyfit(ts, es, 1)[0]
        print("openmm drift %d steps: %.3f kcal/mol/ps (%.2e per atom), spread %.2f kcal/mol, first %.2f last %.2f"
              % (drift_steps, slope, slope / s.getNumParticles(), max(es) - min(es), es[0], es[-1]))


if __name__ == "__main__":
    main()
