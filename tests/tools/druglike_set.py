#!/usr/bin/python3
"""Writes a set of drug-like molecules of 30 to 80 atoms (hydrogens included)
as an SD file with 3D coordinates, for the MMFF94 timing against RDKit
(tests/tools/mmff94_speed.py, tests/tools/mmff94_minimize.py time).

  /usr/bin/python3 tests/tools/druglike_set.py OUT.sdf [COUNT] [--embedded]

The molecules are the ligand sets that RDKit's Debian package ships
(Contrib/Fastcluster/testdata/cdk2.sdf, Projects/DbCLI/testData/bzr.sdf,
Contrib/PBF/testData/egfr.sdf), in file order, largest fragment kept, salts
and charges left as written; each gets hydrogens, an ETKDG embedding
(seed 61453) and at most 200 MMFF94 steps, and is kept when RDKit has MMFF94
parameters for it and it has 30 to 80 atoms. COUNT defaults to 200.
--embedded leaves out the MMFF94 steps: the coordinates are ETKDG's, so a
minimization from them has a long way to go (the minimization timing; the
MMFF94-polished file starts each molecule next to its minimum)."""
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
from rdkit.Chem.MolStandardize import rdMolStandardize

SOURCES = [
    "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf",
    "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf",
    "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf",
]


def main():
    RDLogger.DisableLog("rdApp.*")
    args = [a for a in sys.argv[1:] if a != "--embedded"]
    polish = len(args) == len(sys.argv) - 1
    out = args[0]
    want = int(args[1]) if len(args) > 1 else 200
    chooser = rdMolStandardize.LargestFragmentChooser()
    w = Chem.SDWriter(out)
    seen = set()
    n = 0
    for path in SOURCES:
        for m in Chem.SDMolSupplier(path):
            if n >= want:
                break
            if m is None:
                continue
            m = chooser.choose(m)
            smi = Chem.MolToSmiles(m)
            if smi in seen:
                continue
            seen.add(smi)
            mh = Chem.AddHs(Chem.MolFromSmiles(smi))
            if not 30 <= mh.GetNumAtoms() <= 80:
                continue
            if AllChem.EmbedMolecule(mh, randomSeed=61453) != 0:
                continue
            if not AllChem.MMFFHasAllMoleculeParams(mh):
                continue
            if polish:
                AllChem.MMFFOptimizeMolecule(mh, maxIters=200)
            mh.SetProp("_Name", m.GetProp("_Name") if m.HasProp("_Name") and m.GetProp("_Name") else f"mol{n + 1}")
            w.write(mh)
            n += 1
    w.close()
    print(f"{n} molecules written to {out}")


if __name__ == "__main__":
    main()
