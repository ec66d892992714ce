#!/usr/bin/python3
"""Writes a set of molecules built around one trivalent nitrogen, for checking
the MMFF94 nitrogen types (amine 8, enamine/aniline/ynamine 40, amide 10,
sulfonamide and cyanamide 43, ...) against RDKit's MMFF94.

  /usr/bin/python3 tests/tools/mmff94_nitrogen_set.py OUT.sdf
  /usr/bin/python3 tests/tools/mmff94_nitrogen_set.py --fixture

The second form writes tests/data/typing/mmff94_nitrogen.sdf and .ref: the
molecules of FIXTURE, made the same way, with RDKit's MMFF94 type of every
atom (the .ref format of mmff94_sample.ref). RDKit types a nitrogen that
carries both a C#N and a C#C by the order of its neighbours (N#CNC#C 40,
C#CNC#N 43); the set has no such molecule.

Every multiset of three groups from GROUPS (hydrogen included) on a nitrogen,
and every group on the nitrogen of five rings (aziridine, pyrrolidine,
piperidine, morpholine, piperazine). Each molecule gets hydrogens, an ETKDG
embedding (seed 7303) and at most 200 MMFF94 steps; it is kept when RDKit has
MMFF94 parameters for it. The title is "N<number>", the SMILES property the
molecule's canonical SMILES.
"""
import itertools
import os
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

# Groups bonded to the nitrogen by their first atom.
GROUPS = [
    "[H]", "C", "CC", "C#C", "C#CC", "C#CC#N", "C#C[Si](C)(C)C", "C=C", "C=CC=O", "c1ccccc1", "c1ccncc1",
    "C(C)=O", "C=O", "C(=O)OC", "C(C)=S", "C(C)=NC", "C(=N)N", "S(C)(=O)=O", "S(C)=O", "C#N", "N", "NC", "O",
    "OC", "CC#C", "C1CC1", "C(F)(F)F", "P(C)(C)=O",
]
RINGS = ["N1({})CC1", "N1({})CCCC1", "N1({})CCCCC1", "N1({})CCOCC1", "N1({})CCNCC1"]


def smiles_list():
    out = []
    for g in itertools.combinations_with_replacement(GROUPS, 3):
        parts = [x for x in g if x != "[H]"]
        if not parts:
            out.append("N")
            continue
        out.append("N" + "".join("(%s)" % x for x in parts[:-1]) + parts[-1])
    for ring in RINGS:
        for g in GROUPS:
            out.append(ring.format(g))
    return out


# Ynamines with each kind of partner, cyanamides with the groups MMFF94
# ranks below them, and the amines, enamines and amides around them.
FIXTURE = [
    "CN(C)C#C", "NC#C", "CNC#CC", "C#CN1CCCC1", "C#CN1CCOCC1", "CN(C#C)N", "CN(C#C)O", "C#CN(C)C#CC",
    "C=CN(C)C#C", "CN(C#C)c1ccccc1", "CC(=O)N(C)C#C", "C#CNC(C)=O", "CS(=O)(=O)NC#C", "C#CNP(C)(C)=O",
    "C#CN[N+](=O)[O-]", "C#CNN=C", "C[NH+](C)C#C", "CN(C)CC#C", "C#CN1C=CC=C1", "N#CC#CN(C)C",
    "N#CNc1ccccc1", "C=CNC#N", "N#CNC(C)=O", "CC(=S)NC#N", "COC(=O)N(C)C#N", "N#CNN", "N#CNS(C)(=O)=O",
    "CN(C)C#N", "N#CNC(N)=[NH2+]", "CN(C)C=C", "CNc1ccccc1", "CNC(C)=O", "CCN(C)C",
]


def fixture():
    RDLogger.DisableLog("rdApp.*")
    stem = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "typing", "mmff94_nitrogen")
    w = Chem.SDWriter(stem + ".sdf")
    refs = []
    for n, smi in enumerate(FIXTURE, 1):
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        if AllChem.EmbedMolecule(m, randomSeed=7303) != 0:
            sys.exit("cannot embed " + smi)
        AllChem.MMFFOptimizeMolecule(m, maxIters=200)
        name = "NTYPE%02d" % n
        m.SetProp("_Name", name)
        m.SetProp("SMILES", smi)
        w.write(m)
        mp = AllChem.MMFFGetMoleculeProperties(m)
        refs.append(name + " " + " ".join("%d:%d" % (a.GetIdx() + 1, mp.GetMMFFAtomType(a.GetIdx()))
                                          for a in m.GetAtoms()))
    w.close()
    with open(stem + ".ref", "w") as f:
        f.write("\n".join(refs) + "\n")


def main():
    if sys.argv[1] == "--fixture":
        fixture()
        return
    RDLogger.DisableLog("rdApp.*")
    w = Chem.SDWriter(sys.argv[1])
    seen = set()
    n = 0
    for smi in smiles_list():
        m = Chem.MolFromSmiles(smi)
        if m is None:
            continue
        can = Chem.MolToSmiles(m)
        if can in seen:
            continue
        seen.add(can)
        m = Chem.AddHs(m)
        if not AllChem.MMFFHasAllMoleculeParams(m):
            continue
        if AllChem.EmbedMolecule(m, randomSeed=7303) != 0:
            continue
        AllChem.MMFFOptimizeMolecule(m, maxIters=200)
        n += 1
        m.SetProp("_Name", "N%d" % n)
        m.SetProp("SMILES", can)
        w.write(m)
    w.close()
    print(n, "molecules written to", sys.argv[1])


if __name__ == "__main__":
    main()
