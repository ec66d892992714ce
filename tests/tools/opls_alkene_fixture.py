#!/usr/bin/python3
"""Writes tests/data/assign/opls_alkenes.sdf, the molecules of the OPLS-AA
alkene, cumulated-centre and azide charge test
(tests/forcefield/assign/opls_charges_test.cpp).

    /usr/bin/python3 tests/tools/opls_alkene_fixture.py

Each molecule is embedded by RDKit (python3-rdkit, seed 7) and minimized with
MMFF94, written with Kekule bonds, atoms in SMILES order with the hydrogens
last. None of them was used to write the charge rows: conjugated and
cumulated hydrocarbons, rings, hetero-substituted alkenes and azides drawn
both ways (R-N=N(+)=N(-) and R-N(-)-N(+)#N), with the azide's atoms listed
from either end so that the nitrogens' first neighbour slots differ.
"""
import os

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "assign", "opls_alkenes.sdf")

MOLECULES = [
    ("allene", "C=C=C"),
    ("ketene", "C=C=O"),
    ("isoprene", "C=CC(C)=C"),
    ("vinylallene", "C=CC=C=C"),
    ("1,2-butadiene", "CC=C=C"),
    ("dimethylketene", "CC(C)=C=O"),
    ("cyclopentadiene", "C1=CC=CC1"),
    ("1,4-cyclohexadiene", "C1=CCC=CC1"),
    ("methylenecyclohexane", "C=C1CCCCC1"),
    ("cyclobutene", "C1=CCC1"),
    ("styrene", "C=Cc1ccccc1"),
    ("acrolein", "C=CC=O"),
    ("methyl vinyl ether", "C=COC"),
    ("3,4-dihydro-2H-pyran", "C1=COCCC1"),
    ("vinyl chloride", "C=CCl"),
    ("acrylonitrile", "C=CC#N"),
    ("ethyl azide", "CCN=[N+]=[N-]"),
    ("ethyl azide, from the end", "[N-]=[N+]=NCC"),
    ("ethyl azide, N(-)-N(+)#N", "CC[N-][N+]#N"),
    ("4-azidopyridine", "[N-]=[N+]=Nc1ccncc1"),
    ("vinyl azide", "C=CN=[N+]=[N-]"),
    ("phenyl azide", "[N-]=[N+]=Nc1ccccc1"),
    # conjugated dienes and trienes (the diene carbon type), doubly bonded
    # three-ring carbons, alkyl azides and alkyl carbons without rows of their own
    ("1,3-cyclohexadiene", "C1=CC=CCC1"),
    ("2,3-dimethylbutadiene", "C=C(C)C(C)=C"),
    ("1,3,5-hexatriene", "C=CC=CC=C"),
    ("3-methylene-1,4-pentadiene", "C=CC(=C)C=C"),
    ("1-vinylcyclohexene", "C=CC1=CCCCC1"),
    ("cyclopropene", "C1=CC1"),
    ("1-methylcyclopropene", "CC1=CC1"),
    ("methylenecyclopropane", "C=C1CC1"),
    ("methyl azide", "CN=[N+]=[N-]"),
    ("isopropyl azide", "CC(C)N=[N+]=[N-]"),
    ("tert-butyl azide", "CC(C)(C)N=[N+]=[N-]"),
    ("benzyl azide", "[N-]=[N+]=NCc1ccccc1"),
    ("isobutane", "CC(C)C"),
    ("toluene", "Cc1ccccc1"),
    ("ethylbenzene", "CCc1ccccc1"),
    ("propionitrile", "CCC#N"),
    ("cyclopropanone", "O=C1CC1"),
]


def write(path, molecules):
    """Writes (name, SMILES) pairs to an SDF file as described above."""
    w = Chem.SDWriter(path)
    w.SetKekulize(True)
    for name, smi in molecules:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=7)
        AllChem.MMFFOptimizeMolecule(m)
        m.SetProp("_Name", name)
        w.write(m)
    w.close()


if __name__ == "__main__":
    write(OUT, MOLECULES)
