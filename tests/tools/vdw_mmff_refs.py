#!/usr/bin/python3
"""MMFF94 van der Waals pair parameters of the molecules of
tests/data/assign/mmff94_params.sdf from RDKit, for the pair-parameter test.

usage: /usr/bin/python3 tests/tools/vdw_mmff_refs.py > tests/data/forcefield/vdw/mmff94_vdw.ref

Needs python3-rdkit. For each molecule: a line "MOL name natoms", a line
"TYPES" with RDKit's MMFF94 type of atoms 1..natoms, then one line
"i j R eps" per atom pair i < j (numbered from 1) with the donor-acceptor
scaled distance and depth of GetMMFFVdWParams.
"""

import os
import sys

from rdkit import Chem, rdBase
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
SDF = os.path.join(HERE, "..", "data", "assign", "mmff94_params.sdf")


def main():
    out = sys.stdout
    out.write("# MMFF94 van der Waals pairs from RDKit %s GetMMFFVdWParams (R*ij, eps_ij scaled);\n"
              % rdBase.rdkitVersion)
    out.write("# written by tests/tools/vdw_mmff_refs.py from tests/data/assign/mmff94_params.sdf\n")
    supplier = Chem.SDMolSupplier(SDF, removeHs=False)
    for n, m in enumerate(supplier):
        if m is None:
            sys.exit("molecule %d not read" % (n + 1))
        props = AllChem.MMFFGetMoleculeProperties(m)
        if props is None:
            sys.exit("no MMFF94 properties for %s" % m.GetProp("_Name"))
        na = m.GetNumAtoms()
        out.write("MOL %s %d\n" % (m.GetProp("_Name").strip(), na))
        out.write("TYPES %s\n" % " ".join(str(props.GetMMFFAtomType(i)) for i in range(na)))
        for i in range(na):
            for j in range(i + 1, na):
                _, _, r, eps = props.GetMMFFVdWParams(i, j)
                out.write("%d %d %.9g %.9g\n" % (i + 1, j + 1, r, eps))


if __name__ == "__main__":
    main()
