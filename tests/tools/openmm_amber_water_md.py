#!/usr/bin/python3
"""OpenMM's time per dynamics step, and the energy drift of a constant-energy
run, for the AMBER TIP3P water box that bench/amber_water_md_bench.cpp runs
through the program: the eight waters of tests/data/calc/water8.sdf copied
6 x 6 x 6 times on a 6.2 A grid (5,184 atoms, 37.2 A cube).

PME at the program's coefficient, grid and cut-off (the benchmark prints
what kewald takes for this box: alpha, grid; cut-off 9 A; OpenMM's B-spline
order is fixed at 5), TIP3P charges and oxygen Lennard-Jones (sigma 3.15061 A, epsilon
0.1521 kcal/mol), no dispersion correction, no switching. OpenMM takes one
cut-off for both sums (9 A); the program's Lennard-Jones cut-off is 10 A.

Two water models:
  rigid      three constraints per water (TIP3P as it is used);
  flexible   O-H bonds constrained and the H-O-H angle harmonic (AMBER
             HW-OW-HW 100 kcal/mol/rad^2, 104.52 deg), as the program's
             dynamics makes it (bonds to hydrogen held by RATTLE).

Verlet integrator, 1 fs, velocities for 300 K (seed 1234), CPU platform with
the thread count given (default 1). The timing is of `steps` steps after 10
warm-up steps; the drift is the least-squares slope of the total energy
sampled every 10 steps over `drift_steps` steps.

VX_CUT sets the cut-off (default 9 A); VX_MODELS=rigid or flexible runs
one model only (default both).

Run: VX_ALPHA=<alpha> VX_GRID=<n> /usr/bin/python3 tests/tools/openmm_amber_water_md.py [steps] [drift_steps] [threads]
"""
import os
import sys
import time

import numpy as np
import openmm as mm
from openmm import unit

HERE = os.path.dirname(os.path.abspath(__file__))
SDF = os.path.join(HERE, "..", "data", "calc", "water8.sdf")
COPIES = 6
SPACING = 6.2
ALPHA = float(os.environ.get("VX_ALPHA", "0.420008649233797"))   # 1/A
GRID = int(os.environ.get("VX_GRID", "60"))
CUT = float(os.environ.get("VX_CUT", "9.0"))   # A, one cut-off for both sums
KCAL = 4.184


def read():
    lines = open(SDF).read().splitlines()
    xyz = np.array([[float(t) for t in lines[4 + i].split()[:3]] for i in range(24)])
    out = []
    for c in range(COPIES ** 3):
        off = SPACING * np.array([c % COPIES, (c // COPIES) % COPIES, c // (COPIES * COPIES)])
        out.append(xyz + off)
    return [COPIES * SPACING] * 3, np.concatenate(out)


def system(rigid):
    box, xyz = read()
    s = mm.System()
    s.setDefaultPeriodicBoxVectors(*(mm.Vec3(*[box[k] * 0.1 if k == a else 0.0 for k in range(3)])
                                     for a in range(3)))
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.PME)
    nb.setCutoffDistance(CUT * 0.1)
    nb.setPMEParameters(ALPHA * 10.0, GRID, GRID, GRID)
    nb.setUseDispersionCorrection(False)
    nb.setUseSwitchingFunction(False)
    ang = mm.HarmonicAngleForce()
    for o in range(0, len(xyz), 3):
        s.addParticle(15.9994)
        s.addParticle(1.008)
        s.addParticle(1.008)
        nb.addParticle(-0.834, 0.315061, 0.1521 * KCAL)
        nb.addParticle(0.417, 0.1, 0.0)
        nb.addParticle(0.417, 0.1, 0.0)
        for i, j in ((o, o + 1), (o, o + 2), (o + 1, o + 2)):
            nb.addException(i, j, 0.0, 0.1, 0.0)
        s.addConstraint(o, o + 1, 0.09572)
        s.addConstraint(o, o + 2, 0.09572)
        if rigid:
            s.addConstraint(o + 1, o + 2, 0.15139)
        else:
            ang.addAngle(o + 1, o, o + 2, np.radians(104.52), 2 * 100.0 * KCAL)
    s.addForce(nb)
    if not rigid:
        s.addForce(ang)
    return s, xyz * 0.1


def context(rigid, threads):
    s, x = system(rigid)
    integ = mm.VerletIntegrator(0.001 * unit.picosecond)
    integ.setConstraintTolerance(1e-6)
    ctx = mm.Context(s, integ, mm.Platform.getPlatformByName("CPU"), {"Threads": str(threads)})
    ctx.setPositions(x)
    ctx.applyConstraints(1e-6)
    ctx.setVelocitiesToTemperature(300 * unit.kelvin, 1234)
    return ctx, integ


def timed(rigid, threads, steps):
    ctx, integ = context(rigid, threads)
    integ.step(10)
    t0, c0 = time.perf_counter(), time.process_time()
    integ.step(steps)
    ctx.getState(getPositions=True)
    return time.perf_counter() - t0, time.process_time() - c0


def drift(rigid, threads, steps):
    ctx, integ = context(rigid, threads)
    e = []
    for _ in range(steps // 10):
        integ.step(10)
        st = ctx.getState(getEnergy=True)
        e.append((st.getPotentialEnergy() + st.getKineticEnergy()).value_in_unit(unit.kilocalorie_per_mole))
    t = 0.01 * np.arange(1, len(e) + 1)
    return np.polyfit(t, np.array(e), 1)[0], e[0], max(e) - min(e)


def main():
    steps = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    dsteps = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    threads = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    print(f"# OpenMM {mm.__version__} CPU Threads={threads}, 5184 atoms, PME alpha {ALPHA:.6f}/A grid {GRID}^3 "
          f"order 5, cut-off {CUT} A, 1 fs Verlet, load {os.getloadavg()[0]:.1f}")
    models = os.environ.get("VX_MODELS", "rigid,flexible").split(",")
    for rigid in (True, False):
        if ("rigid" if rigid else "flexible") not in models:
            continue
        name = "rigid" if rigid else "flexible"
        t, c = timed(rigid, threads, steps)
        print(f"{name} ms_per_step wall {1000 * t / steps:.2f} cpu {1000 * c / steps:.2f} ({steps} steps)")
        if dsteps > 0:
            slope, e0, spread = drift(rigid, threads, dsteps)
            print(f"{name} nve_drift_kcal_per_mol_ps {slope:.4f} per_atom {slope / 5184:.2e} "
                  f"(E0 {e0:.1f}, spread {spread:.2f}, {dsteps} steps)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
