#!/usr/bin/python3
# Prints RDKit's element data (average mass, most common isotope mass,
# covalent and van der Waals radius) for elements 1..103 as C++ table rows
# for tests/model/element_reference.inc.
from rdkit import Chem
pt = Chem.GetPeriodicTable()
for z in range(1, 104):
    print('    {%d, "%s", %.5f, %.6f, %.3f, %.3f},' % (
        z, pt.GetElementSymbol(z), pt.GetAtomicWeight(z), pt.GetMostCommonIsotopeMass(z),
        pt.GetRcovalent(z), pt.GetRvdw(z)))
