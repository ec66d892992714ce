#!/usr/bin/python3
"""Writes tests/data/assign/opls_formal.sdf, the molecules of the OPLS-AA
formal-charge test (tests/forcefield/assign/opls_charges_test.cpp).

    /usr/bin/python3 tests/tools/opls_formal_fixture.py

Each molecule is embedded by RDKit (python3-rdkit, seed 7) and minimized with
MMFF94 where MMFF94 has parameters, written with Kekule bonds, its formal
charges on "M  CHG" lines, atoms in SMILES order with the hydrogens last.
Charged and neutral groups whose OPLS-AA rows add up (acetate,
methylammonium, glycine as a zwitterion, a sulfonamide, a nitro compound),
groups whose rows do not (a 1,2,3-dithiazolidine ring, whose S-S and N-S
bonds OPLS-AA has no group for, carrying a 2-hydroxyethyl or a methyl ester
group that has rows, or a methyl on a ring nitrogen made a cation), and a
potassium acetate pair. Then groups on that ring, which take bond
increments with it, each in two drawings of the same coordinates: charge-
separated as in the SMILES, and hypervalent ("... (hypervalent)": every
N+-O-, S+-O- or P+-O- bond of a charged centre and a terminal oxygen made
a double bond between uncharged atoms).
"""
import os

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "assign", "opls_formal.sdf")

MOLECULES = [
    ("acetate", "CC(=O)[O-]"),
    ("methylammonium", "C[NH3+]"),
    ("glycine zwitterion", "[NH3+]CC(=O)[O-]"),
    ("methanesulfonamide", "CS(N)(=O)=O"),
    ("nitroethane", "CC[N+](=O)[O-]"),
    ("2-(1,2,3-dithiazolidin-4-yl)ethanol", "OCCC1CSSN1"),
    ("methyl 1,2,3-dithiazolidine-4-carboxylate", "COC(=O)C1CSSN1"),
    ("potassium acetate", "[K+].CC(=O)[O-]"),
    ("N-methyl-1,2,3-dithiazolidinium", "C[NH+]1CSSC1"),
]

DRAWINGS = [
    ("4-nitro-1,2,3-dithiazolidine", "[O-][N+](=O)C1CSSN1"),
    ("4-(methylsulfonyl)-1,2,3-dithiazolidine", "C[S+2]([O-])([O-])C1CSSN1"),
    ("1,2,3-dithiazolidine-4-carboxylate", "[O-]C(=O)C1CSSN1"),
    ("dimethyl 1,2,3-dithiazolidin-4-ylphosphonate", "CO[P+]([O-])(OC)C1CSSN1"),
    ("3-(1,2,3-dithiazolidin-4-yl)pyridine N-oxide", "[O-][n+]1cccc(c1)C1CSSN1"),
    ("N,N-dimethyl(1,2,3-dithiazolidin-4-yl)methanamine N-oxide", "C[N+](C)([O-])CC1CSSN1"),
    ("N-(1,2,3-dithiazolidin-4-ylmethyl)methanesulfonamide anion", "C[S+2]([O-])([O-])[N-]CC1CSSN1"),
]


def hypervalent(m):
    """The same molecule with each charged centre's terminal O- bond made a
    double bond between uncharged atoms."""
    rw = Chem.RWMol(m)
    for b in rw.GetBonds():
        a, o = b.GetBeginAtom(), b.GetEndAtom()
        if a.GetAtomicNum() == 8:
            a, o = o, a
        if (a.GetAtomicNum() in (7, 15, 16) and a.GetFormalCharge() > 0 and o.GetAtomicNum() == 8 and
                o.GetFormalCharge() == -1 and o.GetDegree() == 1 and b.GetBondType() == Chem.BondType.SINGLE):
            b.SetBondType(Chem.BondType.DOUBLE)
            a.SetFormalCharge(a.GetFormalCharge() - 1)
            o.SetFormalCharge(0)
    m2 = rw.GetMol()
    m2.UpdatePropertyCache(strict=False)
    return m2


def embedded(name, smi):
    """The molecule with hydrogens, embedded (seed 7) and MMFF94-minimised
    where RDKit has the parameters, named."""
    m = Chem.AddHs(Chem.MolFromSmiles(smi))
    AllChem.EmbedMolecule(m, randomSeed=7)
    if AllChem.MMFFHasAllMoleculeParams(m):
        AllChem.MMFFOptimizeMolecule(m)
    m.SetProp("_Name", name)
    return m


def main():
    w = Chem.SDWriter(OUT)
    w.SetKekulize(True)
    for name, smi in MOLECULES:
        w.write(embedded(name, smi))
    for name, smi in DRAWINGS:
        m = embedded(name, smi)
        w.write(m)
        h = hypervalent(m)
        h.SetProp("_Name", name + " (hypervalent)")
        w.write(h)
    w.close()
    print("wrote", OUT)


if __name__ == "__main__":
    main()
