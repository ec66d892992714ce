#!/usr/bin/python3
"""Writes the angle and stretch-bend constants RDKit's MMFF94 gives every
angle of the molecules of an SD file, in the form of
tests/data/assign/mmff94_params.ref ("MOL name", "angle a c b ka theta0"
with a < b, "strbnd a c b kacb" for each direction; atoms numbered from 1),
and with --torsions the torsion constants too ("torsion a b c d V1 V2 V3",
the atoms in the order, forward or reversed, that reads lower; 0 0 0 where
RDKit sets up no term).

  /usr/bin/python3 tests/tools/mmff94_stepdown_refs.py IN.sdf OUT.sdf OUT.ref
                   [--torsions] [--pick NAME,...] [--smiles NAME=SMILES,...]

The molecules (records of IN.sdf, e.g. the held-out set of
heldout_druglike.py; with --pick only the records of those names, in that
order) are copied to OUT.sdf unchanged. --smiles adds molecules made from
SMILES (hydrogens added, ETKDG embedding with seed 20261217, at most 200
MMFF94 steps). The constants are those of RDKit 2022.09 (python3-rdkit),
printed to three decimals like the suite's reference listing; each set-up
works on a fresh copy of the molecule.
"""
import argparse

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem


def molecules(a):
    sup = [m for m in Chem.SDMolSupplier(a.src, removeHs=False)]
    if a.pick:
        by_name = {m.GetProp("_Name"): m for m in sup if m is not None}
        sup = [by_name[n] for n in a.pick.split(",")]
    for m in sup:
        yield m
    for item in a.smiles.split(",") if a.smiles else []:
        name, smi = item.split("=", 1)
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=20261217)
        AllChem.MMFFOptimizeMolecule(m, maxIters=200)
        m.SetProp("_Name", name)
        yield m


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("src")
    ap.add_argument("out_sdf")
    ap.add_argument("out_ref")
    ap.add_argument("--torsions", action="store_true")
    ap.add_argument("--pick", default="")
    ap.add_argument("--smiles", default="")
    a = ap.parse_args()
    RDLogger.DisableLog("rdApp.*")
    w = Chem.SDWriter(a.out_sdf)
    what = "angle, stretch-bend and torsion" if a.torsions else "angle and stretch-bend"
    lines = ["# MMFF94 %s constants of the molecules of %s," % (what, a.out_sdf.split("/")[-1]),
             "# from RDKit %s; written by tests/tools/mmff94_stepdown_refs.py" % Chem.rdBase.rdkitVersion]
    for m0 in molecules(a):
        w.write(m0)
        m = Chem.Mol(m0)
        mp = AllChem.MMFFGetMoleculeProperties(m)
        lines.append("MOL " + m.GetProp("_Name"))
        angles, strbnds, torsions = [], [], []
        for c in m.GetAtoms():
            nb = sorted(n.GetIdx() for n in c.GetNeighbors())
            j = c.GetIdx()
            for x in range(len(nb)):
                for y in range(x + 1, len(nb)):
                    i, k = nb[x], nb[y]
                    p = mp.GetMMFFAngleBendParams(m, i, j, k)
                    if p is None:
                        continue
                    angles.append("angle %d %d %d %.3f %.3f" % (i + 1, j + 1, k + 1, p[1], p[2]))
                    s = mp.GetMMFFStretchBendParams(m, i, j, k)
                    if s is not None and (s[1] != 0.0 or s[2] != 0.0):
                        strbnds.append("strbnd %d %d %d %.3f" % (i + 1, j + 1, k + 1, s[1]))
                        strbnds.append("strbnd %d %d %d %.3f" % (k + 1, j + 1, i + 1, s[2]))
        if a.torsions:
            seen = set()
            for b in m.GetBonds():
                j, k = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
                for i in (n.GetIdx() for n in m.GetAtomWithIdx(j).GetNeighbors()):
                    for l in (n.GetIdx() for n in m.GetAtomWithIdx(k).GetNeighbors()):
                        if i in (j, k) or l in (j, k) or i == l:
                            continue
                        t = (i + 1, j + 1, k + 1, l + 1)
                        t = min(t, t[::-1])
                        if t in seen:
                            continue
                        seen.add(t)
                        p = mp.GetMMFFTorsionParams(m, i, j, k, l)
                        v = p[1:4] if p is not None else (0.0, 0.0, 0.0)
                        torsions.append("torsion %d %d %d %d %.3f %.3f %.3f" % (t + tuple(v)))
        lines += angles + strbnds + sorted(torsions, key=lambda s: [int(x) for x in s.split()[1:5]])
    w.close()
    with open(a.out_ref, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
