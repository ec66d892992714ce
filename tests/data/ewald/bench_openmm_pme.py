#!/usr/bin/python3
"""Time of OpenMM's PME charge energy + forces on the CPU platform with one
thread, for comparison with the program's PME (tests/data/ewald/ewald_figures.cpp).

    /usr/bin/python3 tests/data/ewald/bench_openmm_pme.py tests/data/ewald/water2000.txt

Same box, charges, cut-off 9 A and Ewald coefficient as the reference file;
PME grid 64 x 64 x 64 (the program's for a 40.3 A box), OpenMM's order 5.
"""
import sys
import time

import openmm as mm
import openmm.unit as u


def main(path):
    key, atoms = {}, []
    for line in open(path):
        if line.startswith("#") or not line.strip():
            continue
        f = line.split()
        if f[0][0].isalpha():
            key[f[0]] = [float(v) for v in f[1:]]
        else:
            atoms.append([float(v) for v in f[:4]])
    box = [v / 10.0 for v in key["box"]]
    s = mm.System()
    s.setDefaultPeriodicBoxVectors(mm.Vec3(box[0], 0, 0), mm.Vec3(0, box[1], 0), mm.Vec3(0, 0, box[2]))
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.PME)
    nb.setCutoffDistance(0.9)
    nb.setPMEParameters(key["alpha"][0] * 10.0, 64, 64, 64)
    nb.setUseDispersionCorrection(False)
    for a in atoms:
        s.addParticle(16.0)
        nb.addParticle(a[3], 0.3, 0.0)
    for o in range(0, len(atoms), 3):
        for i, j in ((o, o + 1), (o, o + 2), (o + 1, o + 2)):
            nb.addException(i, j, 0.0, 0.3, 0.0)
    s.addForce(nb)
    mm.Platform.loadPluginsFromDirectory(mm.Platform.getDefaultPluginsDirectory())
    plat = mm.Platform.getPlatformByName("CPU")
    ctx = mm.Context(s, mm.VerletIntegrator(0.001), plat, {"Threads": "1"})
    ctx.setPositions([mm.Vec3(a[0], a[1], a[2]) / 10.0 for a in atoms])
    ctx.getState(getEnergy=True, getForces=True)
    n = 20
    t = time.perf_counter()
    for _ in range(n):
        ctx.setPositions([mm.Vec3(a[0], a[1], a[2]) / 10.0 for a in atoms])
        st = ctx.getState(getEnergy=True, getForces=True)
    dt = (time.perf_counter() - t) / n
    e = st.getPotentialEnergy().value_in_unit(u.kilocalorie_per_mole)
    print(f"OpenMM {mm.__version__} CPU, 1 thread: {len(atoms)} atoms, energy {e:.4f} kcal/mol (OpenMM constant), "
          f"{dt * 1000:.1f} ms per energy + forces (mean of {n}, positions set each time)")


main(sys.argv[1])
