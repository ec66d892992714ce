#!/usr/bin/python3
"""Fixture and reference geometries of the OPLS-AA cumulated-centre, sp-sp
single-bond and azide test (tests/calc/ffbreadth_test.cpp).

    /usr/bin/python3 tests/tools/opls_cumulated_refs.py [--vxcalc build/native/bench/vxcalc]

Writes tests/data/forcefield/opls_cumulated.sdf: each molecule embedded and
minimized with RDKit's MMFF94 (python3-rdkit), the start geometry of the
test. Prints the reference bond lengths the test holds: the G2 structures of
ASE (python3-ase; MP2(full)/6-31G*) where the G2 set has the molecule,
butadiyne's gas-phase electron-diffraction C-C (1.384 A, Tanimoto, Kuchitsu
and Morino, Bull. Chem. Soc. Jpn. 44, 386 (1971)), and RDKit's MMFF94
minimum for the azides, whose OPLS-AA rows are MMFF94's. With --vxcalc it
also minimizes every molecule under OPLS-AA and prints each reference bond
beside the program's and the straightest angle of each linear centre.
"""
import argparse
import json
import math
import os
import subprocess

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "forcefield", "opls_cumulated.sdf")

# name, SMILES, ASE G2 name or None
MOLECULES = [
    ("allene", "C=C=C", "C3H4_D2d"),
    ("ketene", "C=C=O", "H2CCO"),
    ("cyanogen", "N#CC#N", "NCCN"),
    ("butadiyne", "C#CC#C", None),
    ("cyanoacetylene", "C#CC#N", None),
    ("tetramethylallene", "CC(C)=C=C(C)C", None),
    ("methyl azide", "CN=[N+]=[N-]", None),
    ("hydrazoic acid", "N=[N+]=[N-]", None),
    ("phenyl azide", "c1ccccc1N=[N+]=[N-]", None),
    ("acetyl azide", "CC(=O)N=[N+]=[N-]", None),
]
BUTADIYNE_CC = 1.384


def dist(p, i, j):
    return math.dist(p[i], p[j])


def heavy_bonds(m):
    return [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in m.GetBonds()
            if m.GetAtomWithIdx(b.GetBeginAtomIdx()).GetAtomicNum() > 1
            and m.GetAtomWithIdx(b.GetEndAtomIdx()).GetAtomicNum() > 1]


def g2_lengths(name, m):
    """Heavy-atom bond lengths of the G2 structure, matched by element pair
    and bond order class (the G2 structures' atom order differs)."""
    from ase.collections import g2
    a = g2[name]
    p, z = a.get_positions(), a.get_atomic_numbers()
    pairs = sorted((math.dist(p[i], p[j]), tuple(sorted((int(z[i]), int(z[j])))))
                   for i in range(len(a)) for j in range(i + 1, len(a)) if z[i] > 1 and z[j] > 1
                   and math.dist(p[i], p[j]) < 1.6)
    out = {}
    for i, j in heavy_bonds(m):
        key = tuple(sorted((m.GetAtomWithIdx(i).GetAtomicNum(), m.GetAtomWithIdx(j).GetAtomicNum())))
        order = m.GetBondBetweenAtoms(i, j).GetBondTypeAsDouble()
        cands = [d for d, k in pairs if k == key]
        # the shortest for the highest order, the longest for a single bond
        out[(i, j)] = cands[0] if order > 1 else cands[-1]
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc")
    args = ap.parse_args()
    w = Chem.SDWriter(OUT)
    refs = []
    for name, smi, g2name in MOLECULES:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=7)
        AllChem.MMFFOptimizeMolecule(m, maxIters=5000)
        m.SetProp("_Name", name)
        w.write(m)
        p = m.GetConformer().GetPositions()
        if g2name:
            lengths = {k: (v, "G2 " + g2name) for k, v in g2_lengths(g2name, m).items()}
        else:
            lengths = {k: (dist(p, *k), "RDKit MMFF94") for k in heavy_bonds(m)}
            if name == "butadiyne":
                lengths = {k: ((BUTADIYNE_CC, "electron diffraction") if
                               m.GetBondBetweenAtoms(*k).GetBondTypeAsDouble() == 1 else v)
                           for k, v in lengths.items()}
        refs.append((name, m, lengths))
    w.close()
    got = {}
    if args.vxcalc:
        r = subprocess.run([args.vxcalc, "--ff", "oplsaa", "--all", "--minimize", "--json", OUT],
                           stdout=subprocess.PIPE, universal_newlines=True, env=dict(os.environ, VORANEX_PARAM_IMAGES=""))
        for line in r.stdout.splitlines():
            if line.startswith("{"):
                d = json.loads(line)
                got[d["name"]] = d
    for name, m, lengths in refs:
        d = got.get(name)
        for (i, j), (ref, src) in sorted(lengths.items()):
            line = "%-18s %2d-%-2d %s-%s %.4f (%s)" % (name, i + 1, j + 1, m.GetAtomWithIdx(i).GetSymbol(),
                                                     m.GetAtomWithIdx(j).GetSymbol(), ref, src)
            if d:
                x = d["minimize"]["xyz"]
                line += "  OPLS-AA %.4f  diff %+.4f" % (dist(x, i, j), dist(x, i, j) - ref)
            print(line)
        if d:
            x = d["minimize"]["xyz"]
            for a in m.GetAtoms():
                nb = [n.GetIdx() for n in a.GetNeighbors()]
                if len(nb) == 2 and a.GetAtomicNum() in (6, 7) and a.GetHybridization() == Chem.HybridizationType.SP:
                    u = [x[nb[0]][k] - x[a.GetIdx()][k] for k in range(3)]
                    v = [x[nb[1]][k] - x[a.GetIdx()][k] for k in range(3)]
                    c = sum(p * q for p, q in zip(u, v)) / math.hypot(*u) / math.hypot(*v)
                    print("%-18s linear centre %d: %.2f deg" % (name, a.GetIdx() + 1,
                                                                 math.degrees(math.acos(max(-1, min(1, c))))))


if __name__ == "__main__":
    main()
