#!/usr/bin/python3
"""Peptides without residue records and the residue of each atom, for the
residue-perception test.

usage: /usr/bin/python3 tests/tools/peptide_residues.py
(writes tests/data/residues/peptides.sdf and peptides.ref)

Each peptide is RDKit's Chem.MolFromSequence (neutral NH2 and COOH ends;
the last one a zwitterion, its N charged +1 and its OXT -1 before the
hydrogens are added),
with hydrogens, embedded (ETKDG, seed 7) and written as an SD record in
RDKit's atom order: the file holds no residue names. The reference gives,
per atom, the residue name that Chem.SplitMolByPDBResidues puts the atom in
(RDKit 2022.09), and its PDB atom name (so the test can tell the backbone
carbonyl oxygens, which perception leaves without a residue).

.ref lines: "peptide SEQ NATOM", then per atom "I RESNAME ATOMNAME".
"""
import os

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "data", "residues")

SEQUENCES = ["ACDEFGHIK", "LMNPQRSTVWY", "PGKV", "GSTYG"]
# Zwitterions (NH3+ and COO- ends, as peptides are drawn at pH 7), named
# with a trailing "+-".
CHARGED = ["EWHK"]


def main():
    os.makedirs(OUT, exist_ok=True)
    w = Chem.SDWriter(os.path.join(OUT, "peptides.sdf"))
    ref = open(os.path.join(OUT, "peptides.ref"), "w")
    for seq in SEQUENCES + [c + "+-" for c in CHARGED]:
        heavy = Chem.MolFromSequence(seq.rstrip("+-"))
        if seq.endswith("+-"):
            for a in heavy.GetAtoms():
                ri = a.GetPDBResidueInfo()
                if ri.GetResidueNumber() == 1 and ri.GetName().strip() == "N":
                    a.SetFormalCharge(1)
                if ri.GetName().strip() == "OXT":
                    a.SetFormalCharge(-1)
            Chem.SanitizeMol(heavy)
        m = Chem.AddHs(heavy, addCoords=False, addResidueInfo=True)
        AllChem.EmbedMolecule(m, randomSeed=7)
        # The residues by RDKit's own split; each atom's residue is the
        # fragment of the split that holds it.
        split = Chem.SplitMolByPDBResidues(m)
        resname = {}
        for name, frag in split.items():
            for a in frag.GetAtoms():
                ri = a.GetPDBResidueInfo()
                resname[(ri.GetResidueNumber(), ri.GetName())] = name
        m.SetProp("_Name", seq)
        w.write(m)
        ref.write("peptide %s %d\n" % (seq, m.GetNumAtoms()))
        for a in m.GetAtoms():
            ri = a.GetPDBResidueInfo()
            ref.write("%d %s %s\n" % (a.GetIdx() + 1, resname[(ri.GetResidueNumber(), ri.GetName())],
                                      ri.GetName().strip()))
    w.close()


if __name__ == "__main__":
    main()
