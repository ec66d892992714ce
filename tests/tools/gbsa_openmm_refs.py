#!/usr/bin/python3
"""Born radii (Still and HCT) of single ions and two small molecules from an
OpenMM CustomGBForce written out from the published formulas, for the GB/SA
test.

usage: /usr/bin/python3 tests/tools/gbsa_openmm_refs.py > tests/data/forcefield/vdw/gbsa_born.ref

Needs python3-rdkit (3D coordinates by ETKDG with a fixed seed, MMFF94
reference bond lengths and angles as the force-field constants) and
python3-simtk (OpenMM, Reference platform, double precision).

Still: the per-atom volume (sphere less the caps cut by bonded neighbours at
1.01 r0) and the self, 1-2 and 1-3 polarisation sums are per-particle
parameters; the pair sum P4 ccf V_k / r^4 over all pairs but the 1-2 and 1-3
pairs is a ParticlePair computed value with those pairs excluded, and the
Born radius -0.5 * 332.0538... / G a SingleParticle computed value.
HCT: the descreening integral over all other atoms (ParticlePairNoExclusions)
with offset radii rho = rsolv - 0.09 and scaled radii S rho.
A computed value is read as the energy of a SingleParticle term that selects
one atom.

Output per molecule: "MOL name natoms nbonds nangles", then "ATOM el x y z",
"BOND i j r0", "ANGLE i j k theta0" (centre j, numbered from 1), then
"BORN i still hct".
"""

import math
import sys

import openmm as mm
from rdkit import Chem, rdBase
from rdkit.Chem import AllChem

ELECTRIC = 332.05382372751603
OFFSET = -0.09
P1, P2, P3, P4, P5 = 0.073, 0.921, 6.211, 15.236, 1.254
SHCT = {1: 0.85, 6: 0.72, 7: 0.79, 8: 0.85, 9: 0.88, 15: 0.86, 16: 0.96, 26: 0.88}
RADIUS = {3: 1.432, 9: 1.47, 10: 1.39, 11: 1.992, 12: 1.7, 14: 1.8, 15: 1.87, 16: 1.775, 17: 1.735,
          18: 1.7, 19: 2.123, 20: 1.817, 35: 1.9, 36: 1.812, 37: 2.26, 53: 2.1, 54: 1.967, 55: 2.507,
          56: 2.188}

MOLECULES = [("chloride", "[Cl-]"), ("sodium", "[Na+]"), ("potassium", "[K+]"),
             ("methanol", "CO"), ("acetamide", "CC(N)=O")]


def rsolv(atom):
    z = atom.GetAtomicNum()
    nb = [n.GetAtomicNum() for n in atom.GetNeighbors()]
    if z == 1:
        return {7: 1.15, 8: 1.05}.get(nb[0] if nb else 0, 1.25)
    if z == 6:
        return {3: 1.875, 2: 1.825}.get(len(nb), 1.9)
    if z == 7:
        return {4: 1.625, 1: 1.6}.get(len(nb), 1.7063)
    if z == 8:
        return 1.48 if len(nb) == 1 else 1.535
    return RADIUS[z]


def born_by_openmm(force, n, pos, selector_index):
    """The computed value selected by the energy term, atom by atom."""
    system = mm.System()
    for _ in range(n):
        system.addParticle(1.0)
    system.addForce(force)
    ctx = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions([mm.Vec3(*p) * 0.1 for p in pos])   # nm; r below back in Angstrom
    out = []
    for i in range(n):
        for k in range(n):
            params = list(force.getParticleParameters(k))
            params[selector_index] = 1.0 if k == i else 0.0
            force.setParticleParameters(k, params)
        force.updateParametersInContext(ctx)
        e = ctx.getState(getEnergy=True).getPotentialEnergy().value_in_unit(mm.unit.kilojoule_per_mole)
        out.append(e)
    return out


def main():
    out = sys.stdout
    out.write("# Born radii from OpenMM %s CustomGBForce (Reference platform); coordinates and MMFF94 r0/theta0\n"
              "# from RDKit %s; written by tests/tools/gbsa_openmm_refs.py\n" % (mm.__version__, rdBase.rdkitVersion))
    for name, smiles in MOLECULES:
        m = Chem.AddHs(Chem.MolFromSmiles(smiles))
        AllChem.EmbedMolecule(m, randomSeed=42)
        n = m.GetNumAtoms()
        pos = [list(m.GetConformer().GetAtomPosition(i)) for i in range(n)] if m.GetNumConformers() else [[0, 0, 0]]
        bonds, angles = [], []
        if n > 1:
            props = AllChem.MMFFGetMoleculeProperties(m)
            for b in m.GetBonds():
                i, j = sorted((b.GetBeginAtomIdx(), b.GetEndAtomIdx()))
                bonds.append((i, j, props.GetMMFFBondStretchParams(m, i, j)[2]))
            for a in m.GetAtoms():
                nb = sorted(x.GetIdx() for x in a.GetNeighbors())
                for x in range(len(nb)):
                    for y in range(x + 1, len(nb)):
                        angles.append((nb[x], a.GetIdx(), nb[y],
                                       props.GetMMFFAngleBendParams(m, nb[x], a.GetIdx(), nb[y])[2]))
        r = [rsolv(a) for a in m.GetAtoms()]
        z = [a.GetAtomicNum() for a in m.GetAtoms()]
        r0 = {}
        for i, j, length in bonds:
            r0[(i, j)] = r0[(j, i)] = length
        nbrs = [[x.GetIdx() for x in a.GetNeighbors()] for a in m.GetAtoms()]
        # Still: volumes, then the self, 1-2 and 1-3 sums.
        vol = []
        for i in range(n):
            v = 4.0 / 3.0 * math.pi * r[i] ** 3
            for k in nbrs[i]:
                b = 1.01 * r0[(i, k)]
                h = r[i] * (1.0 + (r[k] ** 2 - r[i] ** 2 - b * b) / (2.0 * r[i] * b))
                v -= math.pi / 3.0 * h * h * (3.0 * r[i] - h)
            vol.append(v)
        gpol = [-0.5 * ELECTRIC / (r[i] + OFFSET + P1) for i in range(n)]
        for i, j, length in bonds:
            gpol[i] += P2 * vol[j] / length ** 4
            gpol[j] += P2 * vol[i] / length ** 4
        for a, b, c, theta0 in angles:
            f = 1.0
            for mm_ in nbrs[a]:
                if mm_ == c:
                    f = 0.0
                elif mm_ != b and mm_ in nbrs[c]:
                    f = 0.5
            rab, rbc = r0[(a, b)], r0[(b, c)]
            d2 = rab * rab + rbc * rbc - 2 * rab * rbc * math.cos(math.radians(theta0))
            gpol[a] += f * P3 * vol[c] / d2 ** 2
            gpol[c] += f * P3 * vol[a] / d2 ** 2

        still = mm.CustomGBForce()
        for p in ("rs", "vs", "gp", "sel"):
            still.addPerParticleParameter(p)
        still.addComputedValue(
            "G", "P4*ccf*vs2/r4; r4=(10*r)^4; ccf=select(step(ratio-1/P5), 1, (0.5*(1-cos(ratio*PI*P5)))^2);"
            " ratio=(10*r)^2/(rs1+rs2)^2; P4=%r; P5=%r; PI=%r" % (P4, P5, math.pi), mm.CustomGBForce.ParticlePair)
        still.addComputedValue("B", "-0.5*%r/(gp+G)" % ELECTRIC, mm.CustomGBForce.SingleParticle)
        still.addEnergyTerm("sel*B", mm.CustomGBForce.SingleParticle)
        for i in range(n):
            still.addParticle([r[i], vol[i], gpol[i], 0.0])
        excluded = set()
        for i, j, _ in bonds:
            excluded.add((i, j))
        for a, b, c, _ in angles:
            excluded.add((min(a, c), max(a, c)))
        for i, j in sorted(excluded):
            still.addExclusion(i, j)
        still_radii = born_by_openmm(still, n, pos, 3)

        hct = mm.CustomGBForce()
        for p in ("rho", "srho", "sel"):
            hct.addPerParticleParameter(p)
        hct.addComputedValue(
            "I", "step(d+srho2-rho1)*0.5*(1/L-1/U+0.25*(d-srho2^2/d)*(1/(U^2)-1/(L^2))+0.5*log(L/U)/d);"
            " U=d+srho2; L=max(rho1, d-srho2); d=10*r", mm.CustomGBForce.ParticlePairNoExclusions)
        hct.addComputedValue("B", "select(step(rho-1/(1/rho-I)), rho, 1/(1/rho-I))", mm.CustomGBForce.SingleParticle)
        hct.addEnergyTerm("sel*B", mm.CustomGBForce.SingleParticle)
        for i in range(n):
            rho = r[i] + OFFSET
            hct.addParticle([rho, rho * SHCT.get(z[i], 0.0), 0.0])
        hct_radii = born_by_openmm(hct, n, pos, 2)

        out.write("MOL %s %d %d %d\n" % (name, n, len(bonds), len(angles)))
        for i in range(n):
            out.write("ATOM %d %.10f %.10f %.10f\n" % (z[i], pos[i][0], pos[i][1], pos[i][2]))
        for i, j, length in bonds:
            out.write("BOND %d %d %.10f\n" % (i + 1, j + 1, length))
        for a, b, c, theta0 in angles:
            out.write("ANGLE %d %d %d %.10f\n" % (a + 1, b + 1, c + 1, theta0))
        for i in range(n):
            out.write("BORN %d %.12f %.12f\n" % (i + 1, still_radii[i], hct_radii[i]))


if __name__ == "__main__":
    main()
