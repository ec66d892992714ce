#!/usr/bin/python3
"""Writes RDKit's MMFF94 van der Waals and electrostatic energies and
gradients, with the parameters that gave them, for the molecules of
tests/data/forcefield/terms/mmff94_energies.sdf, into
tests/data/forcefield/nonbonded/mmff_nonbonded.ref.

usage: /usr/bin/python3 tests/tools/mmff_nonbonded.py   (needs python3-rdkit)

Per molecule:
  mol NAME NATOM
  atom I TYPE CHARGE           RDKit's MMFF94 type and partial charge (I from 1)
  pair TI TJ RSTAR EPS         RDKit's pair R* and depth for every type pair
                               of the molecule (GetMMFFVdWParams, the pair
                               values after Halgren's donor-acceptor scaling)
  energy VDW ELE               the VdW term alone with the program's 10 A
                               van der Waals cut-off (nonBondedThresh 10),
                               the Ele term alone within 100 A
  vdw-nocut VDW                the VdW term with every pair (100 A)
  grad-vdw / grad-ele          3 NATOM numbers, x y z of atom 1, 2, ...
At the end, "xpair TI TJ RSTAR EPS" lines give the pair values of every two
types of the whole sample (one molecule made of all of them), for
bench/nonbonded_bench.cpp, whose copies of different molecules meet.
RDKit runs with a constant dielectric of 1 and its MMFF94 1-4 charge scale 0.75.
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SDF = os.path.join(ROOT, "tests/data/forcefield/terms/mmff94_energies.sdf")
OUT = os.path.join(ROOT, "tests/data/forcefield/nonbonded/mmff_nonbonded.ref")

OTHER = ["Bond", "Angle", "StretchBend", "Oop", "Torsion"]


def term(mol, keep, thresh):
    mp = AllChem.MMFFGetMoleculeProperties(mol)
    for t in OTHER + ["VdW", "Ele"]:
        getattr(mp, "SetMMFF%sTerm" % t)(t == keep)
    ff = AllChem.MMFFGetMoleculeForceField(mol, mp, nonBondedThresh=thresh)
    return ff.CalcEnergy(), list(ff.CalcGrad())


def main():
    out = ["# RDKit %s MMFF94 VdW and Ele terms; written by tests/tools/mmff_nonbonded.py"
           % Chem.rdBase.rdkitVersion]
    for mol in Chem.SDMolSupplier(SDF, removeHs=False):
        n = mol.GetNumAtoms()
        mp = AllChem.MMFFGetMoleculeProperties(mol)
        out.append("mol %s %d" % (mol.GetProp("_Name").strip(), n))
        types = [mp.GetMMFFAtomType(i) for i in range(n)]
        for i in range(n):
            out.append("atom %d %d %.17g" % (i + 1, types[i], mp.GetMMFFPartialCharge(i)))
        pairs = {}
        for i in range(n):
            for j in range(n):
                if i == j:
                    continue
                p = mp.GetMMFFVdWParams(i, j)
                key = (types[i], types[j])
                if key in pairs and pairs[key] != p[2:]:
                    sys.exit("type pair %s has two parameter sets" % (key,))
                pairs[key] = p[2:]
        for (ti, tj), (r, e) in sorted(pairs.items()):
            out.append("pair %d %d %.17g %.17g" % (ti, tj, r, e))
        ev, gv = term(mol, "VdW", 10.0)
        ee, ge = term(mol, "Ele", 100.0)
        out.append("energy %.17g %.17g" % (ev, ee))
        out.append("vdw-nocut %.17g" % term(mol, "VdW", 100.0)[0])
        out.append("grad-vdw " + " ".join("%.17g" % g for g in gv))
        out.append("grad-ele " + " ".join("%.17g" % g for g in ge))
    allmol = None
    for mol in Chem.SDMolSupplier(SDF, removeHs=False):
        allmol = mol if allmol is None else Chem.CombineMols(allmol, mol)
    allmol = Chem.CombineMols(allmol, allmol)   # every type twice, for its pair with itself
    Chem.SanitizeMol(allmol)
    mp = AllChem.MMFFGetMoleculeProperties(allmol)
    atoms_of = {}
    for i in range(allmol.GetNumAtoms()):
        atoms_of.setdefault(mp.GetMMFFAtomType(i), []).append(i)
    for ta, ia in sorted(atoms_of.items()):
        for tb, ib in sorted(atoms_of.items()):
            i, j = ia[0], (ib[1] if ta == tb else ib[0])
            r, e = mp.GetMMFFVdWParams(i, j)[2:]
            out.append("xpair %d %d %.17g %.17g" % (ta, tb, r, e))
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
