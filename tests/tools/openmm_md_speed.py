#!/usr/bin/python3
"""OpenMM's time for the dynamics steps that bench/dynamics_bench.cpp times:
the eight-water cluster of tests/data/calc/water8.sdf copied 6 x 6 x 6 times
on a 6.2 A grid (5,184 atoms, 37.2 A periodic cube), 1 fs steps from 300 K.

OpenMM has no MMFF94, so its waters are rigid TIP3P (three constraints per
water) with a 9 A cut-off and PME, or with a plain 9 A cut-off
(CutoffPeriodic, reaction field) for a run closer to a pair-list sum; the
figure is a reference for the cost of a step of this size, not of the same
force field.

Run: /usr/bin/python3 tests/tools/openmm_md_speed.py [steps]   (default 1000)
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


def coordinates():
    lines = open(SDF).read().splitlines()
    n = int(lines[3][:3])
    xyz = np.array([[float(t) for t in lines[4 + i].split()[:3]] for i in range(n)])
    out = []
    for c in range(COPIES ** 3):
        off = SPACING * np.array([c % COPIES, (c // COPIES) % COPIES, c // (COPIES * COPIES)])
        out.append(xyz + off)
    return np.concatenate(out)


def system(method):
    xyz = coordinates()
    natom = len(xyz)
    edge = COPIES * SPACING * 0.1
    s = mm.System()
    s.setDefaultPeriodicBoxVectors(mm.Vec3(edge, 0, 0), mm.Vec3(0, edge, 0), mm.Vec3(0, 0, edge))
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(method)
    nb.setCutoffDistance(0.9)
    for i in range(natom):
        if i % 3 == 0:
            s.addParticle(15.9994)
            nb.addParticle(-0.834, 0.3150610, 0.6363864)
        else:
            s.addParticle(1.008)
            nb.addParticle(0.417, 1.0, 0.0)
    for o in range(0, natom, 3):
        s.addConstraint(o, o + 1, 0.09572)
        s.addConstraint(o, o + 2, 0.09572)
        s.addConstraint(o + 1, o + 2, 0.15139)
        for p, q in ((o, o + 1), (o, o + 2), (o + 1, o + 2)):
            nb.addException(p, q, 0.0, 1.0, 0.0)
    s.addForce(nb)
    return s, xyz * 0.1


def timed(platform, props, method, steps):
    s, x = system(method)
    integ = mm.VerletIntegrator(0.001 * unit.picosecond)
    ctx = mm.Context(s, integ, mm.Platform.getPlatformByName(platform), props)
    ctx.setPositions(x)
    ctx.applyConstraints(1e-6)
    ctx.setVelocitiesToTemperature(300 * unit.kelvin, 1234)
    integ.step(10)
    t0 = time.perf_counter()
    integ.step(steps)
    ctx.getState(getPositions=True)
    return time.perf_counter() - t0, s.getNumParticles()


def main():
    steps = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    runs = [("CPU", {"Threads": "1"}, mm.NonbondedForce.PME, "PME"),
            ("CPU", {"Threads": "1"}, mm.NonbondedForce.CutoffPeriodic, "cut-off"),
            ("Reference", {}, mm.NonbondedForce.CutoffPeriodic, "cut-off")]
    for platform, props, method, name in runs:
        t, n = timed(platform, props, method, steps)
        print(f"OpenMM {mm.__version__} {platform} {props} {name}, {n} atoms, {steps} steps: "
              f"{t:.2f} s, {1000 * t / steps:.2f} ms per step")
    return 0


if __name__ == "__main__":
    sys.exit(main())
