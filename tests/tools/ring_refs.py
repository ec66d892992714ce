#!/usr/bin/python3
"""Reference ring sizes of every record of an SD file, from RDKit's smallest
set of smallest rings (hydrogens kept, no sanitisation, so hypervalent
records read as written). One line per record: its number, the record title
and the sorted ring sizes (or '-' when it has none).

    /usr/bin/python3 tests/tools/ring_refs.py tests/data/typing/mmff94_sample.sdf

With "cut SRC OUT N" it copies every N-th record of SRC that has a ring
into OUT (an SD file) and writes OUT's references beside it (.rings).
"""
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")


def main(path):
    suppl = Chem.SDMolSupplier(path, sanitize=False, removeHs=False)
    print("# record title ring-sizes; rdkit", Chem.rdBase.rdkitVersion, "GetSSSR")
    for k, mol in enumerate(suppl, start=1):
        if mol is None:
            print(k, "?", "unreadable")
            continue
        mol.UpdatePropertyCache(strict=False)
        sizes = sorted(len(r) for r in Chem.GetSSSR(mol))
        title = mol.GetProp("_Name").strip() or "-"
        print(k, title.replace(" ", "_"), ",".join(map(str, sizes)) if sizes else "-")


def cut(src, out, step):
    blocks = open(src).read().split("$$$$\n")
    suppl = Chem.SDMolSupplier(src, sanitize=False, removeHs=False)
    kept = []
    for k, mol in enumerate(suppl):
        if mol is None:
            continue
        if len(Chem.GetSSSR(mol)) == 0:
            continue
        if k % step == 0:
            kept.append(blocks[k])
    with open(out, "w") as f:
        for b in kept:
            f.write(b + "$$$$\n")
    sys.stdout = open(out.rsplit(".", 1)[0] + ".rings", "w")
    main(out)


if __name__ == "__main__":
    if sys.argv[1] == "cut":
        cut(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        main(sys.argv[1])
