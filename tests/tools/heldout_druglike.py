#!/usr/bin/python3
"""Writes a held-out set of drug-like molecules as an SD file with 3-D
coordinates: molecules that no parameter row, typing rule or fit of the
program was made from, for checking the force fields against RDKit.

  /usr/bin/python3 tests/tools/heldout_druglike.py OUT.sdf [COUNT]

Sources, all shipped by RDKit's Debian package (rdkit-data):
  Data/Pains/test_data/wehi_mols.csv (WEHI screening compounds, every 9th
  line from the first), Contrib/NIBRSubstructureFilters/examples/
  chembl24_structs_randomtestSample_100.csv (a random ChEMBL 24 sample) and
  Contrib/SA_Score/data/zim.100.txt (ZINC).
Each is read from SMILES, the largest fragment kept, hydrogens added,
embedded by ETKDG (seed 20261217) and given at most 200 MMFF94 steps; it is
kept when RDKit has MMFF94 parameters for it and it has 8 to 120 atoms.
COUNT (default 1000) caps the set.

  /usr/bin/python3 tests/tools/heldout_druglike.py OUT.sdf COUNT --wehi-row K

writes another held-out set: the WEHI lines n with n % 9 == K (K 1..8, lines
the set above never takes), with the same steps.
"""
import csv
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
from rdkit.Chem.MolStandardize import rdMolStandardize

BASE = "/usr/share/RDKit/"


def sources(wehi_row=0):
    with open(BASE + "Data/Pains/test_data/wehi_mols.csv") as f:
        for n, row in enumerate(csv.reader(f)):
            if n % 9 == wehi_row and len(row) >= 2:
                yield row[0], row[1]
    if wehi_row != 0:
        return
    with open(BASE + "Contrib/NIBRSubstructureFilters/examples/chembl24_structs_randomtestSample_100.csv") as f:
        for row in csv.DictReader(f):
            yield row["smiles"], row["chemblid"]
    with open(BASE + "Contrib/SA_Score/data/zim.100.txt") as f:
        next(f)
        for line in f:
            t = line.split()
            if len(t) >= 2:
                yield t[0], t[1]


def main():
    RDLogger.DisableLog("rdApp.*")
    args = sys.argv[1:]
    wehi_row = 0
    if "--wehi-row" in args:
        k = args.index("--wehi-row")
        wehi_row = int(args[k + 1])
        del args[k:k + 2]
    out = args[0]
    want = int(args[1]) if len(args) > 1 else 1000
    chooser = rdMolStandardize.LargestFragmentChooser()
    w = Chem.SDWriter(out)
    seen = set()
    n = 0
    for smi, name in sources(wehi_row):
        if n >= want:
            break
        m = Chem.MolFromSmiles(smi)
        if m is None:
            continue
        m = chooser.choose(m)
        can = Chem.MolToSmiles(m)
        if can in seen:
            continue
        seen.add(can)
        m = Chem.AddHs(m)
        if not 8 <= m.GetNumAtoms() <= 120:
            continue
        if not AllChem.MMFFHasAllMoleculeParams(m):
            continue
        if AllChem.EmbedMolecule(m, randomSeed=20261217) != 0:
            continue
        AllChem.MMFFOptimizeMolecule(m, maxIters=200)
        m.SetProp("_Name", name)
        m.SetProp("SMILES", can)
        w.write(m)
        n += 1
    w.close()
    print(n, "molecules written to", out)


if __name__ == "__main__":
    main()
