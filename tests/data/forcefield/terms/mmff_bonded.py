#!/usr/bin/python3
# Writes mmff_bonded.ref: MMFF94 angle-bending, stretch-bend, out-of-plane
# and torsion energies and gradients from RDKit, each term alone, for a few
# small molecules away from their minima, with RDKit's own parameters for
# every term, for the bonded-term tests (the kernels get those parameters).
# Run: /usr/bin/python3 mmff_bonded.py > mmff_bonded.ref
import random

import rdkit
from rdkit import Chem
from rdkit.Chem import AllChem

MOLECULES = [
    ("ethanol", "CCO"),
    ("acetic_acid", "CC(=O)O"),
    ("n_methylacetamide", "CC(=O)NC"),
    ("toluene", "Cc1ccccc1"),
    ("methylamine", "CN"),
    ("propene", "C=CC"),
]
TERMS = ("Angle", "StretchBend", "Oop", "Torsion")
ALL = ("Bond", "Angle", "StretchBend", "Oop", "Torsion", "VdW", "Ele")


def term_ff(mol, only):
    props = AllChem.MMFFGetMoleculeProperties(mol)
    for t in ALL:
        getattr(props, "SetMMFF%sTerm" % t)(t == only)
    return AllChem.MMFFGetMoleculeForceField(mol, props)


print("# MMFF94 terms alone, RDKit %s; kcal/mol, Angstrom, degrees" % rdkit.__version__)
print("# molecule NAME NATOM / atom I X Y Z / bond A B KB R0 / angle I J K KA THETA0 / strbnd I J K KIJK KKJI")
print("# oop I J K L KOOP / torsion I J K L V1 V2 V3 / energy TERM E / grad TERM I GX GY GZ")
for name, smiles in MOLECULES:
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    AllChem.EmbedMolecule(mol, randomSeed=7)
    AllChem.MMFFOptimizeMolecule(mol)
    rng = random.Random(13)
    conf = mol.GetConformer()
    for i in range(mol.GetNumAtoms()):
        p = conf.GetAtomPosition(i)
        conf.SetAtomPosition(i, (p.x + rng.uniform(-0.12, 0.12), p.y + rng.uniform(-0.12, 0.12),
                                 p.z + rng.uniform(-0.12, 0.12)))
    props = AllChem.MMFFGetMoleculeProperties(mol)
    n = mol.GetNumAtoms()
    print("molecule %s %d" % (name, n))
    for i in range(n):
        p = conf.GetAtomPosition(i)
        print("atom %d %r %r %r" % (i + 1, p.x, p.y, p.z))
    for b in mol.GetBonds():
        a, c = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
        _t, kb, r0 = props.GetMMFFBondStretchParams(mol, a, c)
        print("bond %d %d %r %r" % (a + 1, c + 1, kb, r0))
    nbr = [[x.GetIdx() for x in mol.GetAtomWithIdx(j).GetNeighbors()] for j in range(n)]
    for j in range(n):
        for x in range(len(nbr[j])):
            for y in range(x + 1, len(nbr[j])):
                i, k = nbr[j][x], nbr[j][y]
                ab = props.GetMMFFAngleBendParams(mol, i, j, k)
                if ab is None:
                    continue
                print("angle %d %d %d %r %r" % (i + 1, j + 1, k + 1, ab[1], ab[2]))
                sb = props.GetMMFFStretchBendParams(mol, i, j, k)
                if sb is not None:
                    print("strbnd %d %d %d %r %r" % (i + 1, j + 1, k + 1, sb[1], sb[2]))
        if len(nbr[j]) == 3:
            for l in nbr[j]:
                i, k = [m for m in nbr[j] if m != l]
                koop = props.GetMMFFOopBendParams(mol, i, j, k, l)
                if koop is not None and koop != 0.0:
                    print("oop %d %d %d %d %r" % (i + 1, j + 1, k + 1, l + 1, koop))
    for b in mol.GetBonds():
        j, k = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
        for i in nbr[j]:
            if i == k:
                continue
            for l in nbr[k]:
                if l == j or l == i:
                    continue
                tp = props.GetMMFFTorsionParams(mol, i, j, k, l)
                if tp is not None:
                    print("torsion %d %d %d %d %r %r %r" % (i + 1, j + 1, k + 1, l + 1, tp[1], tp[2], tp[3]))
    for t in TERMS:
        ff = term_ff(mol, t)
        print("energy %s %.12f" % (t, ff.CalcEnergy()))
        g = ff.CalcGrad()
        for i in range(n):
            print("grad %s %d %.12f %.12f %.12f" % (t, i + 1, g[3 * i], g[3 * i + 1], g[3 * i + 2]))
