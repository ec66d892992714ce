#!/usr/bin/python3
"""Small molecules and their GROMACS OPLS-AA charges for the OPLS-AA charge test.

usage: opls_refs.py OUTSTEM

Writes OUTSTEM.sdf (3-D structures with hydrogens, built with RDKit from the
SMILES below, Kekulé bonds) and OUTSTEM.ref: per molecule "NAME q1 q2 ...",
each atom's charge in GROMACS's oplsaa.ff (Debian gromacs-data 2022.5): the
molecule topologies ethanol.itp and methanol.itp where GROMACS ships one,
otherwise the charge of the OPLS atom type named per atom below, from
ffnonbonded.itp. Made with "/usr/bin/python3 tests/tools/opls_refs.py
tests/data/assign/opls_small".

It also writes OUTSTEM_patterns.sdf: ethanol, acetone, chloromethane,
benzene, pyrrolidine and tetra-tert-butylmethane (2-D, hydrogens after the
heavy atoms in SMILES order), whose environment patterns the test checks.
"""
import re
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

TOP = "/usr/share/gromacs/top/oplsaa.ff/"

# name, SMILES, OPLS type per heavy atom in SMILES order, OPLS type of the
# hydrogens on each heavy atom (None: take the charges from the .itp).
MOLECULES = [
    ("ethanol", "CCO", None, "ethanol.itp"),
    ("methanol", "CO", None, "methanol.itp"),
    ("acetone", "CC(C)=O", (["opls_135", "opls_280", "opls_135", "opls_281"], ["opls_140", None, "opls_140", None]),
     None),
    ("N-methylacetamide", "CNC(C)=O",
     (["opls_242", "opls_238", "opls_235", "opls_135", "opls_236"], ["opls_140", "opls_241", None, "opls_140", None]),
     None),
    ("benzene", "c1ccccc1", (["opls_145"] * 6, ["opls_146"] * 6), None),
    ("dimethyl sulfide", "CSC", (["opls_209", "opls_202", "opls_209"], ["opls_140", None, "opls_140"]), None),
]

PATTERN_MOLECULES = [("ethanol", "CCO"), ("acetone", "CC(C)=O"), ("chloromethane", "CCl"), ("benzene", "c1ccccc1"),
                     ("pyrrolidine", "C1CCNC1"), ("tetra-tert-butylmethane", "C(C(C)(C)C)(C(C)(C)C)(C(C)(C)C)C(C)(C)C")]


def nonbonded_charges():
    q = {}
    for line in open(TOP + "ffnonbonded.itp"):
        tok = line.split(";")[0].split()
        if len(tok) >= 5 and tok[0].startswith("opls_"):
            q[tok[0]] = float(tok[4])
    return q


def itp_charges(name):
    """Charges of the [ atoms ] section: (element letter, charge) in order."""
    out, inside = [], False
    for line in open(TOP + name):
        s = line.split(";")[0].strip()
        if s.startswith("["):
            inside = s.replace(" ", "") == "[atoms]"
            continue
        if inside and s:
            tok = s.split()
            out.append((tok[4][0], float(tok[6])))
    return out


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    stem = argv[1]
    nb = nonbonded_charges()
    w = Chem.SDWriter(stem + ".sdf")
    refs = []
    for name, smi, types, itp in MOLECULES:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=7)
        AllChem.MMFFOptimizeMolecule(m)
        Chem.Kekulize(m, clearAromaticFlags=True)
        m.SetProp("_Name", name)
        q = [0.0] * m.GetNumAtoms()
        if itp is not None:
            # The .itp lists each heavy atom followed by its hydrogens (or
            # the hydrogens after their carbon); match heavy atoms in order
            # and hydrogens to the heavy atom they follow.
            rows = itp_charges(itp)
            heavy = [a.GetIdx() for a in m.GetAtoms() if a.GetAtomicNum() > 1]
            k, last = 0, None
            hs_done = set()
            for el, c in rows:
                if el != "H":
                    last = heavy[k]
                    q[last] = c
                    k += 1
                else:
                    h = next(n.GetIdx() for n in m.GetAtomWithIdx(last).GetNeighbors()
                             if n.GetAtomicNum() == 1 and n.GetIdx() not in hs_done)
                    hs_done.add(h)
                    q[h] = c
        else:
            heavy_types, h_types = types
            for i, t in enumerate(heavy_types):
                q[i] = nb[t]
                for n in m.GetAtomWithIdx(i).GetNeighbors():
                    if n.GetAtomicNum() == 1:
                        q[n.GetIdx()] = nb[h_types[i]]
        w.write(m)
        refs.append((name, q))
    w.close()
    w = Chem.SDWriter(stem + "_patterns.sdf")
    for name, smi in PATTERN_MOLECULES:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.Compute2DCoords(m)
        Chem.Kekulize(m, clearAromaticFlags=True)
        m.SetProp("_Name", name)
        w.write(m)
    w.close()
    with open(stem + ".ref", "w") as f:
        f.write("# GROMACS oplsaa.ff charges (gromacs-data 2022.5); written by tests/tools/opls_refs.py\n")
        for name, q in refs:
            f.write(name.replace(" ", "_") + " " + " ".join(f"{x:.4f}" for x in q) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
