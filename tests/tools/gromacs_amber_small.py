#!/usr/bin/python3
"""Small molecules outside the AMBER library with hand-written GROMACS
amber94 topologies, for the AMBER small-molecule oracle test.

usage: /usr/bin/python3 tests/tools/gromacs_amber_small.py [NAME ...]
(writes tests/data/gromacs/amber_NAME.{sdf,top}; then run
 /usr/bin/python3 tests/tools/gromacs_energies.py amber_toluene amber_phenol ...)

Each molecule is embedded by RDKit (seed 7, MMFF94 minimised, Kekule bonds;
heavy atoms as in the SMILES, then the hydrogens), then every coordinate is
moved by a Gaussian step of 0.1 A (Python's random, seeded with the
molecule's name) so that no term sits at its minimum.
The topology includes GROMACS's amber94.ff (Debian gromacs-data 2022.5) and
names the ff94 type of each atom by hand, from the type definitions of
Cornell et al., J. Am. Chem. Soc. 117, 5179 (1995) and the library's
choices for the same groups (tyrosine's ring carbon bearing OH is C; lysine's
CE hydrogens next to N3 are HP). The charges are the atoms' formal charges,
as the program gives atoms of no library residue. Bonds, angles, 1-4 pairs
and proper dihedrals (function 9) are every one of the molecule graph, with
GROMACS looking their parameters up by type (gen-pairs, fudgeLJ 0.5,
fudgeQQ 0.8333). No improper dihedrals are written: which neighbour of a
centre leads is each program's choice, so they are not compared.
Only molecules for which amber94.ff (and the program's amber.prm) has every
bonded row are listed.
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gromacs_opls import angles_and_dihedrals, jitter, types_with_hydrogens  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "data", "gromacs")
TOP = "/usr/share/gromacs/top/amber94.ff/"

# name, SMILES, ff94 type per heavy atom (SMILES order), ff94 type of the
# hydrogens on each heavy atom.
MOLECULES = [
    ("toluene", "Cc1ccccc1", ["CT"] + ["CA"] * 6, ["HC", None] + ["HA"] * 5),
    ("phenol", "Oc1ccccc1", ["OH", "C"] + ["CA"] * 5, ["HO", None] + ["HA"] * 5),
    ("ethanol", "CCO", ["CT", "CT", "OH"], ["HC", "H1", "HO"]),
    ("methylamine", "CN", ["CT", "N3"], ["HP", "H"]),
    ("methylammonium", "C[NH3+]", ["CT", "N3"], ["HP", "H"]),
    ("acetamide", "CC(N)=O", ["CT", "C", "N", "O"], ["HC", None, "H", None]),
    ("valerolactam", "O=C1CCCCN1", ["O", "C", "CT", "CT", "CT", "CT", "N"],
     [None, None, "HC", "HC", "HC", "H1", "H"]),
    ("aceticacid", "CC(=O)O", ["CT", "C", "O", "OH"], ["HC", None, None, "HO"]),
    ("acetate", "CC(=O)[O-]", ["CT", "C", "O2", "O2"], ["HC", None, None, None]),
    ("methanethiol", "CS", ["CT", "SH"], ["H1", "HS"]),
    ("dimethyldisulfide", "CSSC", ["CT", "S", "S", "CT"], ["H1", None, None, "H1"]),
]


def masses():
    rows = {}
    for line in open(TOP + "ffnonbonded.itp"):
        tok = line.split(";")[0].split()
        if len(tok) >= 7 and tok[1].isdigit():
            rows[tok[0]] = float(tok[2])
    return rows


def main(names):
    mass = masses()
    for name, smi, heavy, htypes in MOLECULES:
        if names and name not in names:
            continue
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=7)
        AllChem.MMFFOptimizeMolecule(m)
        Chem.Kekulize(m, clearAromaticFlags=True)
        m.SetProp("_Name", name)
        conf = m.GetConformer()
        jitter(conf, name)
        n = m.GetNumAtoms()
        types = types_with_hydrogens(m, heavy, htypes)
        assert None not in types, name
        stem = "amber_" + name
        Chem.MolToMolFile(m, os.path.join(OUT, stem + ".sdf"))
        nbr = [sorted(a.GetIdx() for a in m.GetAtomWithIdx(i).GetNeighbors()) for i in range(n)]
        bonds = sorted((min(b.GetBeginAtomIdx(), b.GetEndAtomIdx()), max(b.GetBeginAtomIdx(), b.GetEndAtomIdx()))
                       for b in m.GetBonds())
        angles, dihed = angles_and_dihedrals(n, bonds, nbr)
        near = {(min(i, k), max(i, k)) for i, j, k in angles} | set(bonds)
        pairs = sorted({(min(i, l), max(i, l)) for i, j, k, l in dihed} - near)
        lines = ['; %s (%s): AMBER ff94, written by tests/tools/gromacs_amber_small.py' % (name, smi),
                 '#include "amber94.ff/forcefield.itp"', '', '[ moleculetype ]', 'MOL 3', '', '[ atoms ]']
        for i in range(n):
            a = m.GetAtomWithIdx(i)
            lines.append("%5d %-4s 1 MOL %-4s %3d %9.4f %9.4f" % (i + 1, types[i], a.GetSymbol() + str(i + 1), i + 1,
                                                               a.GetFormalCharge(), mass[types[i]]))
        lines += ["", "[ bonds ]"] + ["%5d %5d 1" % (i + 1, j + 1) for i, j in bonds]
        lines += ["", "[ pairs ]"] + ["%5d %5d 1" % (i + 1, j + 1) for i, j in pairs]
        lines += ["", "[ angles ]"] + ["%5d %5d %5d 1" % (i + 1, j + 1, k + 1) for i, j, k in angles]
        lines += ["", "[ dihedrals ]"] + ["%5d %5d %5d %5d 9" % (i + 1, j + 1, k + 1, l + 1) for i, j, k, l in dihed]
        lines += ["", "[ system ]", name, "", "[ molecules ]", "MOL 1", ""]
        open(os.path.join(OUT, stem + ".top"), "w").write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1:])
