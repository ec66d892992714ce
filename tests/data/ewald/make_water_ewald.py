#!/usr/bin/python3
"""Reference numbers for the Ewald charge-charge sum of a neutral water box.

Run with the system Python that has OpenMM (Debian python3-simtk, 7.7):
    /usr/bin/python3 tests/data/ewald/make_water_ewald.py 216 > tests/data/ewald/water216.txt

It fills a cubic box with TIP3P water through OpenMM's Modeller.addSolvent,
then evaluates only the charges (Lennard-Jones switched off) with
NonbondedForce in Ewald mode on the Reference platform, cut-off 9 Angstrom,
at the Ewald coefficient alpha with erfc(alpha * 9) / 9 just below 1e-8 (the
program's choice). OpenMM takes alpha = sqrt(-ln(2 tol)) / cutoff, so the
tolerance is set to exp(-(alpha * cutoff)^2) / 2. Intramolecular O-H and H-H
pairs are exclusions. The reciprocal part is put in force group 1.

OpenMM's energies use its own Coulomb constant; the file gives them in
kcal/mol converted to the program's constant 332.05382372751603 by the ratio
measured here from two unit charges 1 nm apart with no cut-off.

Output: a header of "key value" lines, then one line per atom:
    x y z (Angstrom) charge gx gy gz (kcal/mol/Angstrom, total gradient)
"""
import math
import sys

import openmm as mm
import openmm.app as app
import openmm.unit as u

COULOMB = 332.05382372751603
CUT = 9.0


def ewald_alpha(cutoff, tol):
    # Doubling from 0.5, then bisection: erfc(alpha*cutoff)/cutoff just below tol.
    x = 0.5
    i = 0
    while math.erfc(x * cutoff) / cutoff >= tol:
        i += 1
        x *= 2.0
    lo, hi = 0.0, x
    for _ in range(i + 60):
        x = 0.5 * (lo + hi)
        if math.erfc(x * cutoff) / cutoff >= tol:
            lo = x
        else:
            hi = x
    return x


def omm_coulomb_kcal_angstrom():
    s = mm.System()
    s.addParticle(1.0)
    s.addParticle(1.0)
    f = mm.NonbondedForce()
    f.setNonbondedMethod(mm.NonbondedForce.NoCutoff)
    f.addParticle(1.0, 0.1, 0.0)
    f.addParticle(1.0, 0.1, 0.0)
    s.addForce(f)
    c = mm.Context(s, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    c.setPositions([mm.Vec3(0, 0, 0), mm.Vec3(1, 0, 0)] * u.nanometer)
    e = c.getState(getEnergy=True).getPotentialEnergy().value_in_unit(u.kilocalorie_per_mole)
    return e * 10.0   # energy at 10 Angstrom times 10


def main():
    nwat = int(sys.argv[1]) if len(sys.argv) > 1 else 216
    ff = app.ForceField("amber14/tip3p.xml")
    mod = app.Modeller(app.Topology(), [])
    mod.addSolvent(ff, model="tip3p", numAdded=nwat)
    system = ff.createSystem(mod.topology, nonbondedMethod=app.Ewald, nonbondedCutoff=CUT / 10.0 * u.nanometer,
                             constraints=None, rigidWater=False)
    alpha = ewald_alpha(CUT, 1e-8)
    tol = 0.5 * math.exp(-(alpha * CUT) ** 2)
    nb = [f for f in system.getForces() if isinstance(f, mm.NonbondedForce)][0]
    for i in range(system.getNumForces()):
        system.getForce(i).setForceGroup(2)
    nb.setForceGroup(0)
    nb.setReciprocalSpaceForceGroup(1)
    nb.setEwaldErrorTolerance(tol)
    nb.setUseDispersionCorrection(False)
    charges = []
    for i in range(nb.getNumParticles()):
        q, sig, eps = nb.getParticleParameters(i)
        nb.setParticleParameters(i, q, sig, 0.0)
        charges.append(q.value_in_unit(u.elementary_charge))
    for k in range(nb.getNumExceptions()):
        i, j, qq, sig, eps = nb.getExceptionParameters(k)
        nb.setExceptionParameters(k, i, j, 0.0, sig, 0.0)
    ctx = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions(mod.positions)
    box = ctx.getState().getPeriodicBoxVectors()
    edge = [box[k][k].value_in_unit(u.angstrom) for k in range(3)]
    scale = COULOMB / omm_coulomb_kcal_angstrom()
    kcal = u.kilocalorie_per_mole

    def group(g):
        st = ctx.getState(getEnergy=True, groups={g})
        return st.getPotentialEnergy().value_in_unit(kcal) * scale

    direct = group(0)
    recip = group(1)
    st = ctx.getState(getEnergy=True, getForces=True, getPositions=True, groups={0, 1})
    total = st.getPotentialEnergy().value_in_unit(kcal) * scale
    forces = st.getForces(asNumpy=False)
    pos = st.getPositions()
    self_e = -COULOMB * alpha / math.sqrt(math.pi) * sum(q * q for q in charges)
    kx, ky, kz = nb.getEwaldParameters() if hasattr(nb, "getEwaldParameters") else (0, 0, 0)
    print(f"# made by tests/data/ewald/make_water_ewald.py {nwat} with OpenMM {mm.__version__} (Reference platform)")
    print(f"natom {len(charges)}")
    print(f"box {edge[0]:.12f} {edge[1]:.12f} {edge[2]:.12f}")
    print(f"cutoff {CUT}")
    print(f"alpha {alpha:.15f}")
    print(f"openmm_alpha_check {math.sqrt(-math.log(2 * tol)) / CUT:.15f}")
    print(f"coulomb_ratio {scale:.15f}")
    print(f"self {self_e:.12f}")
    print(f"direct_group {direct:.12f}")
    print(f"recip_group {recip:.12f}")
    print(f"total {total:.12f}")
    for i in range(len(charges)):
        p = pos[i].value_in_unit(u.angstrom)
        f = forces[i].value_in_unit(kcal / u.angstrom)
        print(f"{p[0]:.10f} {p[1]:.10f} {p[2]:.10f} {charges[i]:.6f} "
              f"{-f[0] * scale:.10e} {-f[1] * scale:.10e} {-f[2] * scale:.10e}")


if __name__ == "__main__":
    main()
