#!/usr/bin/python3
"""Makes tests/data/formats/smiles1000.smi: 1,000 SMILES lines (RDKit's
isomeric canonical SMILES, a blank, the source and record number) from the
public data of Debian's rdkit-data package and the MMFF94 validation suite.

Molecules with stereo marks come first (every one the sources hold, in
source order), then the others in source order, until 1,000 distinct
strings are taken. Left out: strings RDKit cannot read back, more than 10
fragments, isotopes (our structure files carry no isotope, so a comparison
through them could not see one), fewer than 2 or more than 80 heavy atoms.

Usage: /usr/bin/python3 tests/tools/smiles_list.py [OUT]
(RDKit 2022.09.3 from python3-rdkit; rdkit-data 202209.3-1.)
"""
import os
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

SOURCES = [
    ("mmff94", "/work/shared/reference/mmff94-suite/MMFF94_dative.sdf"),
    ("pubchem200", "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf"),
    ("egfr", "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf"),
    ("cdk2", "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"),
    ("bzr", "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf"),
    ("nci200", "/usr/share/RDKit/Data/NCI/first_200.props.sdf"),
    ("chembl2321810", "/usr/share/RDKit/Contrib/FreeWilson/data/CHEMBL2321810.smi"),
    ("chembl11265", "/usr/share/RDKit/Contrib/fraggle/data/ChEMBL_11265_actives.smi"),
    ("nci5k", "/usr/share/RDKit/Data/NCI/first_5K.smi"),
]


def molecules(path):
    if path.endswith(".sdf"):
        for k, m in enumerate(Chem.SDMolSupplier(path, removeHs=True)):
            yield k + 1, m
    else:
        with open(path) as f:
            for k, line in enumerate(f):
                words = line.split()
                if not words or words[0].lower() == "smiles":
                    continue
                yield k + 1, Chem.MolFromSmiles(words[0])


def has_stereo(m):
    if any(a.GetChiralTag() != Chem.ChiralType.CHI_UNSPECIFIED for a in m.GetAtoms()):
        return True
    return any(b.GetStereo() != Chem.BondStereo.STEREONONE for b in m.GetBonds())


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "data", "formats", "smiles1000.smi")
    seen = set()
    stereo, plain = [], []
    for name, path in SOURCES:
        for k, m in molecules(path):
            if m is None:
                continue
            if any(a.GetIsotope() for a in m.GetAtoms()):
                continue
            n = m.GetNumHeavyAtoms()
            if n < 2 or n > 80:
                continue
            s = Chem.MolToSmiles(m, isomericSmiles=True)
            if s.count(".") > 9 or s in seen or Chem.MolFromSmiles(s) is None:
                continue
            seen.add(s)
            (stereo if has_stereo(Chem.MolFromSmiles(s)) else plain).append("%s %s:%d" % (s, name, k))
    lines = (stereo + plain)[:1000]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d with stereo marks, %d without; wrote %d lines to %s" % (
        len(stereo), len(plain), len(lines), out))


if __name__ == "__main__":
    main()
