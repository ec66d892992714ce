#!/usr/bin/python3
# Connectivity labels of a peptide made by RDKit's MolFromSequence, for
# tests/edit/templates_test.cpp: every heavy atom labelled by its element and
# hydrogen count, refined twice by the sorted labels of its heavy neighbours
# (the same refinement the test applies to the program's peptide); prints the
# sorted labels, one a line.
#
#     /usr/bin/python3 tests/tools/peptide_graph.py SEQUENCE > tests/data/edit/peptide_SEQUENCE.labels
import sys

from rdkit import Chem


def labels(mol, rounds=2):
    lab = {a.GetIdx(): '%s%d' % (a.GetSymbol(), a.GetTotalNumHs()) for a in mol.GetAtoms()}
    for _ in range(rounds):
        lab = {a.GetIdx(): lab[a.GetIdx()] + '(' + ','.join(sorted(lab[n.GetIdx()] for n in a.GetNeighbors())) + ')'
               for a in mol.GetAtoms()}
    return sorted(lab.values())


def main():
    seq = sys.argv[1]
    mol = Chem.MolFromSequence(seq)
    print('# RDKit %s MolFromSequence("%s"): %d heavy atoms, %d bonds' %
          (Chem.rdBase.rdkitVersion, seq, mol.GetNumAtoms(), mol.GetNumBonds()))
    for s in labels(mol):
        print(s)


if __name__ == '__main__':
    main()
