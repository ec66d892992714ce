#!/usr/bin/python3
"""Builds the host-guest fixture of the docking tests: beta-cyclodextrin
(seven alpha-1,4-linked D-glucopyranose units) with benzene in its cavity,
minimized as a complex with RDKit's MMFF94.

The cyclodextrin SMILES is written unit by unit; each unit's stereo marks are
chosen so that every unit matches methyl alpha-D-glucopyranoside's
configuration (C1 S, C2 R, C3 S, C4 S, C5 R), checked here by a chiral
substructure match. The host is embedded with ETKDGv3 (randomSeed 0xcd7),
minimized alone; benzene is put at the centre of the seven glycosidic
oxygens with its plane holding the cavity axis, and the complex is minimized
(MMFF94 with the host-guest terms, maxIters 5000). Benzene's atoms are the last 12 (carbons first, in
ring order).

Usage: /usr/bin/python3 tests/tools/cyclodextrin_benzene_fixture.py OUT.sdf
(tests/data/search/cyclodextrin_benzene.sdf is its output: 159 atoms, MMFF94
723.2194 kcal/mol in RDKit.)
"""
import sys

import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit.Geometry import Point3D

UNITS = 7
# The unit's marks: anomeric carbon of the first unit (written first, so its
# neighbours are listed in another order), then C1, C5, C4, C3, C2 of the others.
FIRST_C1, MARKS = "@@", ("@", "@", "@@", "@", "@")
GLUCOSIDE = Chem.MolFromSmarts("O[C@@H]1[C@@H]([C@H]([C@@H]([C@H](O1)CO)O)O)O")


def host_smiles():
    s = ""
    for i in range(UNITS):
        d = "%%%02d" % (10 + i)
        c1 = FIRST_C1 if i == 0 else MARKS[0]
        s += "[C%sH]%s%s(O[C%sH](CO)[C%sH](O" % (c1, "%99" if i == 0 else "", d, MARKS[1], MARKS[2])
        if i == UNITS - 1:
            s += "%99"
    for i in reversed(range(UNITS)):
        s += ")[C%sH](O)[C%sH]%%%02dO)" % (MARKS[3], MARKS[4], 10 + i)
    return s


def main(out):
    host = Chem.MolFromSmiles(host_smiles())
    assert Chem.rdMolDescriptors.CalcMolFormula(host) == "C42H70O35"
    assert len(host.GetSubstructMatches(GLUCOSIDE, useChirality=True)) == UNITS
    host = Chem.AddHs(host)
    p = AllChem.ETKDGv3()
    p.randomSeed = 0xCD7
    assert AllChem.EmbedMolecule(host, p) == 0
    AllChem.MMFFOptimizeMolecule(host, mmffVariant="MMFF94", maxIters=5000)
    pos = host.GetConformer().GetPositions()
    # The glycosidic oxygens: ring-bridging oxygens between two rings' carbons.
    ri = host.GetRingInfo()
    glyco = [a.GetIdx() for a in host.GetAtoms()
             if a.GetSymbol() == "O" and all(b.GetSymbol() == "C" for b in a.GetNeighbors()) and not ri.IsAtomInRingOfSize(a.GetIdx(), 6)]
    assert len(glyco) == UNITS, glyco
    ox = pos[glyco]
    centre = ox.mean(axis=0)
    axis = np.linalg.svd(ox - centre)[2][2]
    side = np.cross(axis, [1.0, 0.0, 0.0])
    side /= np.linalg.norm(side)
    guest = Chem.AddHs(Chem.MolFromSmiles("c1ccccc1"))
    gx = []
    for a in guest.GetAtoms():
        k = a.GetIdx()
        r = 1.39 if a.GetSymbol() == "C" else 2.47
        ang = np.radians(60.0 * (k if k < 6 else guest.GetAtomWithIdx(k).GetNeighbors()[0].GetIdx()))
        gx.append(centre + r * (np.cos(ang) * axis + np.sin(ang) * side))
    cplx = Chem.RWMol(Chem.CombineMols(host, guest))
    conf = cplx.GetConformer()
    n = host.GetNumAtoms()
    for k, x in enumerate(gx):
        conf.SetAtomPosition(n + k, Point3D(*x))
    cplx = cplx.GetMol()
    Chem.SanitizeMol(cplx)
    props = AllChem.MMFFGetMoleculeProperties(cplx, mmffVariant="MMFF94")
    ff = AllChem.MMFFGetMoleculeForceField(cplx, props, nonBondedThresh=100.0, ignoreInterfragInteractions=False)
    ff.Minimize(maxIts=5000)
    e = ff.CalcEnergy()
    pos = cplx.GetConformer().GetPositions()
    g = pos[n:n + 6].mean(axis=0)
    off = np.linalg.norm(g - pos[glyco].mean(axis=0))
    cplx.SetProp("_Name", "beta-cyclodextrin benzene")
    w = Chem.SDWriter(out)
    w.write(cplx)
    w.close()
    print("atoms %d, MMFF94 %.4f kcal/mol, benzene centre %.3f A from the glycosidic oxygens' centre"
          % (cplx.GetNumAtoms(), e, off), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1])
