#!/usr/bin/python3
"""Time of OpenMM's PME charge-charge energy + forces on the CPU platform with
one thread, on the water box of the program's PME benchmark
(bench/pme_bench.cpp, BM_PmeWater5k):

    /usr/bin/python3 tests/tools/openmm_pme_speed.py tests/data/ewald/water1728.txt 60 > tests/data/ewald/openmm_pme_speed.txt

Same box, charges, exclusions (O-H, O-H, H-H of each water), cut-off 9 A and
Ewald coefficient as the file, and the PME grid given (60 x 60 x 60 is what
the program's kewald() takes for the 38.3 A box) set with setPMEParameters.
OpenMM's B-spline order is fixed at 5 (the program's is 8). Lennard-Jones is
off (epsilon 0) and there is no dispersion correction, so only the charges
are computed, as in the benchmark. Each timed evaluation sets the positions
and asks for energy and forces; the mean, median and least of the repeats
are printed, and the same for getState alone (no positions set); the
energy is checked against the file's Ewald total (OpenMM Reference platform,
converted to the program's Coulomb constant).
"""
import sys
import time

import openmm as mm
import openmm.unit as u


def read(path):
    key, atoms = {}, []
    for line in open(path):
        if line.startswith("#") or not line.strip():
            continue
        f = line.split()
        if f[0][0].isalpha():
            key[f[0]] = [float(v) for v in f[1:]]
        else:
            atoms.append([float(v) for v in f[:4]])
    return key, atoms


def main(path, grid, repeats=50):
    key, atoms = read(path)
    box = [v / 10.0 for v in key["box"]]
    s = mm.System()
    s.setDefaultPeriodicBoxVectors(mm.Vec3(box[0], 0, 0), mm.Vec3(0, box[1], 0), mm.Vec3(0, 0, box[2]))
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.PME)
    nb.setCutoffDistance(key["cutoff"][0] / 10.0)
    nb.setPMEParameters(key["alpha"][0] * 10.0, grid, grid, grid)
    nb.setUseDispersionCorrection(False)
    nb.setUseSwitchingFunction(False)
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
    pos = [mm.Vec3(a[0], a[1], a[2]) / 10.0 for a in atoms]
    ctx.setPositions(pos)
    st = ctx.getState(getEnergy=True, getForces=True)
    a, kx, ky, kz = nb.getPMEParametersInContext(ctx)
    times = []
    for _ in range(repeats):
        t = time.perf_counter()
        ctx.setPositions(pos)
        st = ctx.getState(getEnergy=True, getForces=True)
        times.append(time.perf_counter() - t)
    times.sort()
    # The same without setting the positions (getState computes the forces
    # again each time): OpenMM's evaluation alone, without the Python list.
    alone = []
    for _ in range(repeats):
        t = time.perf_counter()
        ctx.getState(getEnergy=True, getForces=True)
        alone.append(time.perf_counter() - t)
    alone.sort()
    e = st.getPotentialEnergy().value_in_unit(u.kilocalorie_per_mole) * key["coulomb_ratio"][0]
    ref = key["total"][0]
    print(f"# made by tests/tools/openmm_pme_speed.py {path} {grid} (OpenMM {mm.__version__}, "
          f"platform {ctx.getPlatform().getName()}, Threads {ctx.getPlatform().getPropertyValue(ctx, 'Threads')})")
    print(f"atoms {len(atoms)}")
    print(f"alpha_per_angstrom {(a.value_in_unit(u.nanometer**-1) if hasattr(a, 'value_in_unit') else a) / 10.0:.12f}")
    print(f"grid {kx} {ky} {kz}")
    print(f"cutoff_angstrom {nb.getCutoffDistance().value_in_unit(u.angstrom):.3f}")
    print(f"energy_kcal {e:.6f}")
    print(f"energy_rel_diff_from_reference_ewald {abs(e - ref) / abs(ref):.3e}")
    print(f"ms_per_energy_force_mean {1000 * sum(times) / len(times):.2f}")
    print(f"ms_per_energy_force_median {1000 * times[len(times) // 2]:.2f}")
    print(f"ms_per_energy_force_min {1000 * times[0]:.2f}")
    print(f"ms_getstate_only_median {1000 * alone[len(alone) // 2]:.2f}")
    print(f"ms_getstate_only_min {1000 * alone[0]:.2f}")


main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 60)
