#!/usr/bin/python3
"""Writes OpenMM's Lennard-Jones and Coulomb energies and forces (Reference
platform, NoCutoff, double precision) for the first molecules of
tests/data/forcefield/terms/mmff94_energies.sdf, with AMBER-style 1-4
scaling, into tests/data/forcefield/nonbonded/lj_coulomb.ref.

usage: /usr/bin/python3 tests/tools/lj_coulomb_openmm.py
       (needs python3-rdkit for the topology and charges, python3-simtk)

The parameters are made up per MMFF94 type (RDKit's typing): R_t = 1.5 +
0.05 (t mod 7) A (R = Rmin/2), eps_t = 0.02 + 0.01 (t mod 5) kcal/mol,
arithmetic R and geometric eps per pair; charges are RDKit's MMFF94 ones.
1-2 and 1-3 pairs are left out, 1-4 pairs have eps / 2.0 and q q / 1.2
(vdw-14-scale 2.0, chg-14-scale 1.2 as divisors). OpenMM's Coulomb constant (measured
from two unit charges 1 nm apart: 138.9354576 kJ nm/mol e^2 in 7.7, about
332.0637 kcal A/mol e^2) differs from the program's 332.05382372751603; the
charges given to OpenMM are scaled by the square root of the ratio, so its
energies are those of the program's constant. Per molecule:
  mol NAME NATOM
  atom I TYPE CHARGE
  pair TI TJ R EPS
  energy LJ COULOMB        kcal/mol
  grad-lj / grad-qq        kcal/mol/A, x y z per atom
"""
import math
import os

import openmm as mm
import openmm.unit as u
from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SDF = os.path.join(ROOT, "tests/data/forcefield/terms/mmff94_energies.sdf")
OUT = os.path.join(ROOT, "tests/data/forcefield/nonbonded/lj_coulomb.ref")
NMOL = 6
KCAL = 4.184


def openmm_coulomb():
    """OpenMM's Coulomb constant in kcal A/mol e^2, from two unit charges 1 nm apart."""
    s = mm.System()
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.NoCutoff)
    for _ in range(2):
        s.addParticle(1.0)
        nb.addParticle(1.0, 0.1, 0.0)
    s.addForce(nb)
    ctx = mm.Context(s, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions([[0, 0, 0], [1.0, 0, 0]])
    e = ctx.getState(getEnergy=True).getPotentialEnergy().value_in_unit(u.kilojoule_per_mole)
    return e * 10.0 / KCAL


OMM_COULOMB = openmm_coulomb()
QSCALE = math.sqrt(332.05382372751603 / OMM_COULOMB)


def rad(t):
    return 1.5 + 0.05 * (t % 7)


def eps(t):
    return 0.02 + 0.01 * (t % 5)


def run(mol, types, q, which):
    n = mol.GetNumAtoms()
    dm = Chem.GetDistanceMatrix(mol)
    sysm = mm.System()
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.NoCutoff)
    for i in range(n):
        sysm.addParticle(1.0)
    # Per-pair parameters through exceptions for every pair, so the pair's
    # R and eps are exactly the table's.
    for i in range(n):
        nb.addParticle(0.0, 0.1, 0.0)
    for i in range(n):
        for j in range(i + 1, n):
            d = dm[i][j]
            R = rad(types[i]) + rad(types[j])
            e = math.sqrt(eps(types[i]) * eps(types[j]))
            qq = q[i] * q[j] * QSCALE * QSCALE
            if d <= 2:
                e, qq = 0.0, 0.0
            elif d == 3:
                e, qq = e / 2.0, qq / 1.2
            if which == "lj":
                qq = 0.0
            else:
                e = 0.0
            sigma = R * 2 ** (-1.0 / 6.0) / 10.0
            nb.addException(i, j, qq, sigma, e * KCAL)
    sysm.addForce(nb)
    integ = mm.VerletIntegrator(0.001)
    ctx = mm.Context(sysm, integ, mm.Platform.getPlatformByName("Reference"))
    pos = mol.GetConformer().GetPositions() / 10.0
    ctx.setPositions(pos)
    st = ctx.getState(getEnergy=True, getForces=True)
    en = st.getPotentialEnergy().value_in_unit(u.kilojoule_per_mole) / KCAL
    f = st.getForces(asNumpy=True).value_in_unit(u.kilojoule_per_mole / u.nanometer)
    grad = [-v / KCAL / 10.0 for row in f for v in row]
    return en, grad


def main():
    out = ["# OpenMM %s Reference NoCutoff, Coulomb constant %.10f kcal A/mol e^2; written by "
           "tests/tools/lj_coulomb_openmm.py" % (mm.__version__, OMM_COULOMB)]
    for k, mol in enumerate(Chem.SDMolSupplier(SDF, removeHs=False)):
        if k >= NMOL:
            break
        n = mol.GetNumAtoms()
        mp = AllChem.MMFFGetMoleculeProperties(mol)
        types = [mp.GetMMFFAtomType(i) for i in range(n)]
        q = [mp.GetMMFFPartialCharge(i) for i in range(n)]
        out.append("mol %s %d" % (mol.GetProp("_Name").strip(), n))
        for i in range(n):
            out.append("atom %d %d %.17g" % (i + 1, types[i], q[i]))
        for a in sorted(set(types)):
            for b in sorted(set(types)):
                out.append("pair %d %d %.17g %.17g" % (a, b, rad(a) + rad(b), math.sqrt(eps(a) * eps(b))))
        elj, glj = run(mol, types, q, "lj")
        eqq, gqq = run(mol, types, q, "qq")
        out.append("energy %.17g %.17g" % (elj, eqq))
        out.append("grad-vdw " + " ".join("%.17g" % g for g in glj))
        out.append("grad-ele " + " ".join("%.17g" % g for g in gqq))
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
