#!/usr/bin/python3
"""The charged-ring MMFF94 fixture and RDKit's figures for it.

  /usr/bin/python3 tests/tools/mmff94_charged_rings.py fixture OUT.sdf IN.sdf...
      writes the records of the IN files to OUT.sdf; after an IN record
      whose title is C[n+]1cc[nH]c1 it adds the same molecule, same
      coordinates, drawn Cn1cc[nH+]c1 (the "+" on the other nitrogen).
      An IN written FILE::NAME takes only the record of that title, titled
      with its SMILES property (records of the charged round-trip set,
      tests/data/formats/charged_set.sdf, are titled c001...).
  /usr/bin/python3 tests/tools/mmff94_charged_rings.py refs FIXTURE.sdf
      prints per record RDKit's MMFF94 types and its energy terms (each term
      alone, as tests/tools/mmff94_rdkit_terms.py computes them) as rows of
      the C++ table of tests/calc/setup_test.cpp.
"""
import os
import sys

from rdkit import Chem, RDLogger

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mmff94_rdkit_terms import rdkit_terms  # noqa: E402


def other_nitrogen(m):
    """Methylimidazolium with the charge and the ring double bonds moved: N4+=C5, C2=C3."""
    w = Chem.RWMol(m)
    w.GetAtomWithIdx(1).SetFormalCharge(0)
    w.GetAtomWithIdx(4).SetFormalCharge(1)
    orders = {(1, 2): 1, (2, 3): 2, (3, 4): 1, (4, 5): 2, (1, 5): 1}
    for (a, b), o in orders.items():
        w.GetBondBetweenAtoms(a, b).SetBondType(Chem.BondType.SINGLE if o == 1 else Chem.BondType.DOUBLE)
    for a in w.GetAtoms():
        a.SetIsAromatic(False)
    for b in w.GetBonds():
        b.SetIsAromatic(False)
    out = w.GetMol()
    Chem.SanitizeMol(out)
    out.SetProp("_Name", "Cn1cc[nH+]c1")
    return out


def main():
    RDLogger.DisableLog("rdApp.*")
    if sys.argv[1] == "fixture":
        w = Chem.SDWriter(sys.argv[2])
        w.SetKekulize(True)
        for f in sys.argv[3:]:
            f, _, pick = f.partition("::")
            for m in Chem.SDMolSupplier(f, removeHs=False):
                if pick:
                    if m.GetProp("_Name") != pick:
                        continue
                    m.SetProp("_Name", m.GetProp("SMILES"))
                w.write(m)
                if m.GetProp("_Name") == "C[n+]1cc[nH]c1":
                    w.write(other_nitrogen(m))
        w.close()
        return
    for m in Chem.SDMolSupplier(sys.argv[2], removeHs=False):
        mp = Chem.AllChem.MMFFGetMoleculeProperties(Chem.Mol(m))
        types = ", ".join(str(mp.GetMMFFAtomType(i)) for i in range(m.GetNumAtoms()))
        t = rdkit_terms(m)
        terms = ", ".join("%.6f" % t[k] for k in ("bond", "angle", "strbnd", "oop", "torsion", "vdw", "elec"))
        print('{"%s", {%s}, {%s}},' % (m.GetProp("_Name"), types, terms))


if __name__ == "__main__":
    from rdkit.Chem import AllChem  # noqa: F401  (Chem.AllChem above)
    main()
