#!/usr/bin/python3
"""Reference hydrogen counts for the hydrogen-addition test: every record of
the given SD files is read with its hydrogens, the hydrogens are taken away
and RDKit works out again how many each heavy atom carries (its valence model,
formal charges as written). One line per record:

    FILE RECORD TITLE atom:count ...     (atom numbers as in the file)

or "FILE RECORD TITLE ?" when RDKit cannot sanitise the record.

    /usr/bin/python3 tests/tools/hydrogen_refs.py tests/data/typing/mmff94_sample.sdf \
        tests/data/formats/mmff_subset.sdf tests/data/forcefield/ring_suite.sdf \
        > tests/data/forcefield/hydrogens.rdkit
"""
import os
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")


def refs(path):
    name = os.path.basename(path)
    suppl = Chem.SDMolSupplier(path, sanitize=False, removeHs=False)
    for k, mol in enumerate(suppl, start=1):
        if mol is None:
            print(name, k, "-", "?")
            continue
        title = mol.GetProp("_Name").strip().replace(" ", "_") or "-"
        rw = Chem.RWMol(mol)
        heavy = [a.GetIdx() for a in rw.GetAtoms() if a.GetAtomicNum() != 1]
        for a in rw.GetAtoms():
            a.SetNoImplicit(False)
            a.SetNumExplicitHs(0)
        for idx in sorted((a.GetIdx() for a in rw.GetAtoms() if a.GetAtomicNum() == 1), reverse=True):
            rw.RemoveAtom(idx)
        try:
            Chem.SanitizeMol(rw)
        except Exception:
            print(name, k, title, "?")
            continue
        pairs = ["%d:%d" % (old + 1, rw.GetAtomWithIdx(new).GetTotalNumHs()) for new, old in enumerate(heavy)]
        print(name, k, title, " ".join(pairs))


if __name__ == "__main__":
    print("# file record title atom:hydrogens; rdkit", Chem.rdBase.rdkitVersion)
    for p in sys.argv[1:]:
        refs(p)
