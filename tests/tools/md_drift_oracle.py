#!/usr/bin/python3
"""Energy drift of constant-energy (NVE) runs of the eight-water cluster
(tests/data/calc/water8.sdf) by two outside programs, for comparison with
the figure the WaterCluster.ConservesEnergyWithoutCoupling test prints for
this program (MMFF94, Beeman with RATTLE on O-H, 1 fs, 4 ps, 300 K).

1. RDKit MMFF94 forces (all pairs, the interactions between the waters
   included) driving velocity Verlet with RATTLE on the O-H bonds: the same
   force field, the same constraints, the same step and length.
2. OpenMM 7.7 VerletIntegrator (Reference platform) on the same coordinates
   with rigid TIP3P waters and no cut-off: OpenMM has no MMFF94, so this is
   a reference for the integrator alone.

Drift: slope of a least-squares line through the total energy per step,
kcal/mol/ps, and that over the number of atoms.

Run: /usr/bin/python3 tests/tools/md_drift_oracle.py   (about a minute)
Results are recorded in tests/data/calc/md_drift_oracle.txt.
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SDF = os.path.join(HERE, "..", "data", "calc", "water8.sdf")
DT = 0.001          # ps
NSTEP = 4000
T0 = 300.0
KB = 0.0019872041   # kcal/mol/K
NO_CONS = False
CONV = 418.4        # (kcal/mol/A)/amu -> A/ps^2


def drift(e, dt):
    t = dt * np.arange(1, len(e) + 1)
    return np.polyfit(t, np.asarray(e), 1)[0]


def mb_velocities(masses, rng, T):
    # sigma^2 = kT/m in A^2/ps^2: kT in kcal/mol times 418.4.
    v = rng.normal(size=(len(masses), 3)) * np.sqrt(KB * T * CONV / masses)[:, None]
    v -= (masses[:, None] * v).sum(0) / masses.sum()
    return v


def rdkit_run():
    from rdkit import Chem
    from rdkit.Chem import AllChem  # noqa: F401
    from rdkit.Chem import rdForceFieldHelpers as FFH

    mol = Chem.MolFromMolFile(SDF, removeHs=False, sanitize=True)
    props = FFH.MMFFGetMoleculeProperties(mol, mmffVariant="MMFF94")
    ff = FFH.MMFFGetMoleculeForceField(mol, props, nonBondedThresh=1000.0, ignoreInterfragInteractions=False)
    n = mol.GetNumAtoms()
    masses = np.array([a.GetMass() for a in mol.GetAtoms()])
    x = np.array(mol.GetConformer().GetPositions(), dtype=float)
    cons = []
    for b in mol.GetBonds():
        i, j = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
        if mol.GetAtomWithIdx(i).GetAtomicNum() == 1 or mol.GetAtomWithIdx(j).GetAtomicNum() == 1:
            if not NO_CONS:
                cons.append((i, j, np.linalg.norm(x[i] - x[j])))

    # The energy first: with this RDKit (2022.09) a gradient asked for on its
    # own at new positions came out inconsistent with them and the run blew up.
    def forces(x):
        p = x.ravel().tolist()
        e = ff.CalcEnergy(p)
        return e, -np.array(ff.CalcGrad(p)).reshape(n, 3)

    def rattle_pos(x, xold, v, dt):
        for _ in range(1000):
            done = True
            for i, j, d in cons:
                r = x[i] - x[j]
                diff = d * d - r @ r
                if abs(diff) > 1e-10:
                    done = False
                    rold = xold[i] - xold[j]
                    g = diff / (2.0 * (rold @ r) * (1 / masses[i] + 1 / masses[j]))
                    x[i] += g * rold / masses[i]
                    x[j] -= g * rold / masses[j]
                    v[i] += g * rold / masses[i] / dt
                    v[j] -= g * rold / masses[j] / dt
            if done:
                return
        raise RuntimeError("RATTLE positions did not converge")

    def rattle_vel(x, v):
        for _ in range(1000):
            done = True
            for i, j, d in cons:
                r = x[i] - x[j]
                dv = v[i] - v[j]
                k = -(r @ dv) / ((r @ r) * (1 / masses[i] + 1 / masses[j]))
                if abs(k) > 1e-12:
                    done = False
                    v[i] += k * r / masses[i]
                    v[j] -= k * r / masses[j]
            if done:
                return
        raise RuntimeError("RATTLE velocities did not converge")

    rng = np.random.default_rng(1234)
    v = mb_velocities(masses, rng, T0)
    rattle_vel(x, v)
    epot, f = forces(x)
    a = f / masses[:, None] * CONV
    etot = []
    for _ in range(NSTEP):
        xold = x.copy()
        v += 0.5 * DT * a
        x += DT * v
        rattle_pos(x, xold, v, DT)
        epot, f = forces(x)
        a = f / masses[:, None] * CONV
        v += 0.5 * DT * a
        rattle_vel(x, v)
        ekin = 0.5 * (masses[:, None] * v * v).sum() / CONV
        etot.append(epot + ekin)
    return n, drift(etot, DT), np.std(etot)


def openmm_run():
    import openmm as mm
    from openmm import unit

    lines = open(SDF).read().splitlines()
    natom = int(lines[3][:3])
    xyz = np.array([[float(t) for t in lines[4 + i].split()[:3]] for i in range(natom)])
    sym = [lines[4 + i].split()[3] for i in range(natom)]
    system = mm.System()
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.NoCutoff)
    for s in sym:
        if s == "O":
            system.addParticle(15.9994)
            nb.addParticle(-0.834, 0.3150610, 0.6363864)
        else:
            system.addParticle(1.008)
            nb.addParticle(0.417, 1.0, 0.0)
    for m in range(natom // 3):
        o, h1, h2 = 3 * m, 3 * m + 1, 3 * m + 2
        system.addConstraint(o, h1, 0.09572)
        system.addConstraint(o, h2, 0.09572)
        system.addConstraint(h1, h2, 0.15139)
        for p, q in ((o, h1), (o, h2), (h1, h2)):
            nb.addException(p, q, 0.0, 1.0, 0.0)
    system.addForce(nb)
    integ = mm.VerletIntegrator(DT * unit.picosecond)
    integ.setConstraintTolerance(1e-8)
    ctx = mm.Context(system, integ, mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions(xyz * 0.1)
    ctx.applyConstraints(1e-8)
    ctx.setVelocitiesToTemperature(T0 * unit.kelvin, 1234)
    etot = []
    for _ in range(NSTEP):
        integ.step(1)
        st = ctx.getState(getEnergy=True)
        e = (st.getPotentialEnergy() + st.getKineticEnergy()).value_in_unit(unit.kilocalorie_per_mole)
        etot.append(e)
    return natom, drift(etot, DT), np.std(etot)


def main():
    n, d, s = rdkit_run()
    print(f"RDKit MMFF94 + velocity Verlet/RATTLE(O-H), 1 fs x {NSTEP}: drift {d:.4g} kcal/mol/ps, "
          f"{abs(d) / n:.3g} per atom per ps, std of total {s:.4g} kcal/mol")
    n, d, s = openmm_run()
    print(f"OpenMM {__import__('openmm').__version__} VerletIntegrator, rigid TIP3P, 1 fs x {NSTEP}: "
          f"drift {d:.4g} kcal/mol/ps, {abs(d) / n:.3g} per atom per ps, std of total {s:.4g} kcal/mol")
    return 0


if __name__ == "__main__":
    sys.exit(main())
