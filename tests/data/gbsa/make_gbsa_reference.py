#!/usr/bin/python3
"""Reference GB/SA energies and gradients from OpenMM's CustomGBForce.

Run with the system Python that has OpenMM and RDKit (Debian python3-simtk,
python3-rdkit):
    /usr/bin/python3 tests/data/gbsa/make_gbsa_reference.py > tests/data/gbsa/gbsa_reference.txt

Three small molecules (methanol, N-methylacetamide, acetate) are embedded
by RDKit (ETKDG, seed 7) and given Gasteiger charges. The per-atom inputs of
the two Born-radius methods are fixed here from simple element tables: they
are inputs to both sides, so the comparison is of the formulas only.

The Still and the Hawkins-Cramer-Truhlar Born radii and the GB/SA energy
(non-polar surface term and generalized-Born polar term) are written as
CustomGBForce expressions. Numbers are fed to OpenMM as they are: Angstrom
values in the nm fields and kcal/mol in the kJ/mol fields, which is exact
because every expression is unit-free; forces then come out in kcal/mol/A.
Reference platform, double precision, no cut-off.

Output per molecule:
    molecule NAME NATOM NBOND
    atom  Z x y z q R shct vsolv gpol sigma_still sigma_hct      (NATOM lines)
    bond  i j                                                    (NBOND lines, 1-based)
    energy still E  /  energy hct E
    grad  still i gx gy gz  /  grad hct i gx gy gz               (NATOM lines each)
"""
import math

import openmm as mm
from rdkit import Chem
from rdkit.Chem import AllChem

COULOMB = 332.05382372751603
OFFSET = -0.09
P1, P4, P5 = 0.073, 15.236, 1.254
DIELIN, DIELSOLV = 1.0, 78.3
K = -COULOMB * (1.0 / DIELIN - 1.0 / DIELSOLV)
RADIUS = {1: 1.25, 6: 1.9, 7: 1.7063, 8: 1.535}
SCALE = {1: 0.85, 6: 0.72, 7: 0.79, 8: 0.85}
MOLECULES = [("methanol", "CO"), ("N-methylacetamide", "CC(=O)NC"), ("acetate", "CC(=O)[O-]")]


def molecule(smiles):
    m = Chem.AddHs(Chem.MolFromSmiles(smiles))
    AllChem.EmbedMolecule(m, randomSeed=7)
    AllChem.ComputeGasteigerCharges(m)
    xyz = m.GetConformer().GetPositions()
    atoms = []
    for a in m.GetAtoms():
        z = a.GetAtomicNum()
        r = RADIUS[z]
        nb = len(a.GetNeighbors())
        vol = 4.0 / 3.0 * math.pi * r ** 3 * (1.0 - 0.12 * nb)
        gpol = -0.5 * COULOMB / (r + OFFSET + P1) + 8.0 * nb
        atoms.append(dict(z=z, x=xyz[a.GetIdx()], q=float(a.GetProp("_GasteigerCharge")), r=r, s=SCALE[z],
                          v=vol, gpol=gpol, sstill=0.0049, shct=0.0054))
    bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in m.GetBonds()]
    return atoms, bonds


def exclusions(n, bonds):
    nb = [set() for _ in range(n)]
    for a, b in bonds:
        nb[a].add(b)
        nb[b].add(a)
    ex = set()
    for i in range(n):
        for j in nb[i]:
            ex.add(tuple(sorted((i, j))))
            for k in nb[j]:
                if k != i:
                    ex.add(tuple(sorted((i, k))))
    return sorted(ex)


ENERGY_TERMS = [
    ("0.5*k*q^2/B + 4*pi*sig*(R+1.4)^2*(R/B)^6", mm.CustomGBForce.SingleParticle),
    ("k*q1*q2/f; f=sqrt(r^2+B1*B2*exp(-0.25*r^2/(B1*B2)))", mm.CustomGBForce.ParticlePairNoExclusions),
]


def evaluate(method, atoms, bonds):
    f = mm.CustomGBForce()
    for name, val in (("k", K), ("pi", math.pi), ("offset", OFFSET), ("P4", P4), ("P5", P5), ("C", COULOMB)):
        f.addGlobalParameter(name, val)
    for p in ("q", "R", "S", "V", "gpol", "sig"):
        f.addPerParticleParameter(p)
    if method == "still":
        f.addComputedValue(
            "G", "P4*ccf*V2/r^4; ccf=select(step(qq-1/P5), 1, (0.5*(1-cos(qq*P5*pi)))^2); qq=r^2/(R1+R2)^2",
            mm.CustomGBForce.ParticlePair)
        f.addComputedValue("B", "-0.5*C/(gpol+G)", mm.CustomGBForce.SingleParticle)
    else:
        f.addComputedValue(
            "I", "step(r+H2-rho1)*(1/L-1/U+0.25*r*(1/U^2-1/L^2)+0.5/r*log(L/U)+0.25*H2^2/r*(1/L^2-1/U^2));"
                 "U=r+H2; L=max(rho1, r-H2); rho1=R1+offset; H2=(R2+offset)*S2",
            mm.CustomGBForce.ParticlePairNoExclusions)
        f.addComputedValue("B", "max(rho, 1/(1/rho-0.5*I)); rho=R+offset", mm.CustomGBForce.SingleParticle)
    for expr, kind in ENERGY_TERMS:
        f.addEnergyTerm(expr, kind)
    s = mm.System()
    for a in atoms:
        s.addParticle(1.0)
        sig = a["sstill"] if method == "still" else a["shct"]
        f.addParticle([a["q"], a["r"], a["s"], a["v"], a["gpol"], sig])
    if method == "still":
        for i, j in exclusions(len(atoms), bonds):
            f.addExclusion(i, j)
    s.addForce(f)
    ctx = mm.Context(s, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions([mm.Vec3(*a["x"]) for a in atoms])
    st = ctx.getState(getEnergy=True, getForces=True)
    e = st.getPotentialEnergy()._value
    forces = [(-v[0], -v[1], -v[2]) for v in st.getForces()._value]
    return e, forces


def main():
    print(f"# made by tests/data/gbsa/make_gbsa_reference.py with OpenMM {mm.__version__}, RDKit")
    for name, smi in MOLECULES:
        atoms, bonds = molecule(smi)
        print(f"molecule {name} {len(atoms)} {len(bonds)}")
        for a in atoms:
            x = a["x"]
            print(f"atom {a['z']} {x[0]:.12f} {x[1]:.12f} {x[2]:.12f} {a['q']:.12f} {a['r']} {a['s']} "
                  f"{a['v']:.12f} {a['gpol']:.12f} {a['sstill']} {a['shct']}")
        for a, b in bonds:
            print(f"bond {a + 1} {b + 1}")
        for method in ("still", "hct"):
            e, g = evaluate(method, atoms, bonds)
            print(f"energy {method} {e:.15e}")
            for i, v in enumerate(g):
                print(f"grad {method} {i + 1} {v[0]:.15e} {v[1]:.15e} {v[2]:.15e}")


main()
