#!/usr/bin/python3
"""Reference numbers for Lennard-Jones plus Ewald charges in a periodic box.

Run with the system Python that has OpenMM (Debian python3-simtk, 7.7):
    /usr/bin/python3 tests/data/ljewald/make_ljewald.py > tests/data/ljewald/water2000_lj.txt

It reads the 2,000-water box of tests/data/ewald/water2000.txt (TIP3P
positions and charges from OpenMM's Modeller.addSolvent) and evaluates one
NonbondedForce in Ewald mode on the Reference platform, with the van der
Waals and the real-space charge cut-off both at 10 Angstrom, no switching
and no long-range dispersion correction. The Ewald coefficient is the
program's choice for that cut-off (erfc(alpha * 10) / 10 just below 1e-8);
OpenMM takes alpha = sqrt(-ln(2 tol)) / cutoff, so the tolerance is set to
exp(-(alpha * cutoff)^2) / 2. The O-H and H-H pairs of each water are
exclusions. Lennard-Jones on oxygen and hydrogen (Lorentz-Berthelot):
O sigma 3.15061 A eps 0.1521, H sigma 0.4 A eps 0.046 kcal/mol; the file
gives the pair values the rule makes, as R = 2^(1/6) sigma and eps. The
program holds them in single precision, which moves a pair energy by
about 1e-6 of its size.

OpenMM's Coulomb constant differs from the program's 332.05382372751603:
the charges given to OpenMM are scaled by the square root of the ratio,
measured from two unit charges 1 nm apart, so its energies are those of
the program's constant.

Output: "key value" lines (pair TI TJ R EPS, energies in kcal/mol), then
one line per atom: gx gy gz (kcal/mol/Angstrom, total gradient).
"""
import math
import os
import sys

import openmm as mm
import openmm.unit as u

COULOMB = 332.05382372751603
CUT = 10.0
HERE = os.path.dirname(os.path.abspath(__file__))
BOX = os.path.join(HERE, "..", "ewald", "water2000.txt")
SIGMA = {"O": 3.15061, "H": 0.4}
EPS = {"O": 0.1521, "H": 0.046}
TYPE = {"O": 6, "H": 21}

sys.path.insert(0, os.path.join(HERE, "..", "ewald"))
from make_water_ewald import ewald_alpha, omm_coulomb_kcal_angstrom  # noqa: E402


def read_box():
    pos, q, edge = [], [], None
    with open(BOX) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            w = line.split()
            if w[0] == "box":
                edge = [float(v) for v in w[1:4]]
            elif not w[0][0].isalpha():
                pos.append([float(v) for v in w[:3]])
                q.append(float(w[3]))
    return edge, pos, q


def main():
    edge, pos, q = read_box()
    n = len(pos)
    ratio = COULOMB / omm_coulomb_kcal_angstrom()
    alpha = ewald_alpha(CUT, 1e-8)
    tol = 0.5 * math.exp(-(alpha * CUT) ** 2)
    kinds = ["O" if i % 3 == 0 else "H" for i in range(n)]

    def system(with_charges):
        s = mm.System()
        s.setDefaultPeriodicBoxVectors(mm.Vec3(edge[0] / 10, 0, 0), mm.Vec3(0, edge[1] / 10, 0),
                                       mm.Vec3(0, 0, edge[2] / 10))
        nb = mm.NonbondedForce()
        nb.setNonbondedMethod(mm.NonbondedForce.Ewald)
        nb.setCutoffDistance(CUT / 10.0)
        nb.setEwaldErrorTolerance(tol)
        nb.setUseDispersionCorrection(False)
        nb.setUseSwitchingFunction(False)
        for i in range(n):
            s.addParticle(15.999 if kinds[i] == "O" else 1.008)
            k = kinds[i]
            nb.addParticle(q[i] * math.sqrt(ratio) if with_charges else 0.0, SIGMA[k] / 10.0,
                           EPS[k] * 4.184)
        for o in range(0, n, 3):
            for a, b in ((o, o + 1), (o, o + 2), (o + 1, o + 2)):
                nb.addException(a, b, 0.0, 0.1, 0.0)
        s.addForce(nb)
        c = mm.Context(s, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
        c.setPositions([mm.Vec3(*p) for p in pos] * u.angstrom)
        return c

    kcal = u.kilocalorie_per_mole
    lj = system(False).getState(getEnergy=True).getPotentialEnergy().value_in_unit(kcal)
    st = system(True).getState(getEnergy=True, getForces=True)
    total = st.getPotentialEnergy().value_in_unit(kcal)
    forces = st.getForces(asNumpy=False)
    print(f"# made by tests/data/ljewald/make_ljewald.py with OpenMM {mm.__version__} (Reference platform)")
    print(f"natom {n}")
    print(f"cutoff {CUT}")
    print(f"alpha {alpha:.15f}")
    print(f"coulomb_ratio {ratio:.15f}")
    for a in ("O", "H"):
        for b in ("O", "H"):
            r = 2.0 ** (1.0 / 6.0) * 0.5 * (SIGMA[a] + SIGMA[b])
            e = math.sqrt(EPS[a] * EPS[b])
            print(f"pair {TYPE[a]} {TYPE[b]} {r:.15f} {e:.15f}")
    print(f"lj {lj:.12f}")
    print(f"total {total:.12f}")
    for f in forces:
        v = f.value_in_unit(kcal / u.angstrom)
        print(f"{-v[0]:.10e} {-v[1]:.10e} {-v[2]:.10e}")


main()
