#!/usr/bin/python3
# Writes mmff_bonds.ref: MMFF94 bond-stretching energies and gradients from
# RDKit (bond term alone) for a few small molecules away from their minima,
# with RDKit's own kb and r0 per bond, for the bond-stretching tests.
# Run: /usr/bin/python3 mmff_bonds.py > mmff_bonds.ref
import random

import rdkit
from rdkit import Chem
from rdkit.Chem import AllChem

MOLECULES = [
    ("ethanol", "CCO"),
    ("acetic_acid", "CC(=O)O"),
    ("benzene", "c1ccccc1"),
    ("methylamine_strained", "CN"),
    ("cyclopropane", "C1CC1"),
]

print("# MMFF94 bond stretching alone, RDKit %s; units kcal/mol and Angstrom" % rdkit.__version__)
print("# molecule NAME NATOM NBOND ENERGY / atom I X Y Z / bond A B KB R0 / grad I GX GY GZ")
for name, smiles in MOLECULES:
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    AllChem.EmbedMolecule(mol, randomSeed=7)
    rng = random.Random(11)
    scale = 0.25 if name.endswith("strained") else 0.08
    conf = mol.GetConformer()
    for i in range(mol.GetNumAtoms()):
        p = conf.GetAtomPosition(i)
        conf.SetAtomPosition(i, (p.x + rng.uniform(-scale, scale), p.y + rng.uniform(-scale, scale),
                                 p.z + rng.uniform(-scale, scale)))
    props = AllChem.MMFFGetMoleculeProperties(mol)
    for off in ("Angle", "StretchBend", "Oop", "Torsion", "VdW", "Ele"):
        getattr(props, "SetMMFF%sTerm" % off)(False)
    ff = AllChem.MMFFGetMoleculeForceField(mol, props)
    energy = ff.CalcEnergy()
    grad = ff.CalcGrad()
    print("molecule %s %d %d %.12f" % (name, mol.GetNumAtoms(), mol.GetNumBonds(), energy))
    for i in range(mol.GetNumAtoms()):
        p = conf.GetAtomPosition(i)
        print("atom %d %r %r %r" % (i + 1, p.x, p.y, p.z))
    for b in mol.GetBonds():
        a, c = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
        _bond_type, kb, r0 = props.GetMMFFBondStretchParams(mol, a, c)
        print("bond %d %d %r %r" % (a + 1, c + 1, kb, r0))
    for i in range(mol.GetNumAtoms()):
        print("grad %d %.12f %.12f %.12f" % (i + 1, grad[3 * i], grad[3 * i + 1], grad[3 * i + 2]))
