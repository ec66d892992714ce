#!/usr/bin/python3
"""Reference energies for two cases where the set-up once gave far-negative
terms: the torsions across allene centres (QFX) and the stretch-bend and
angle-angle terms of MM3 methyl formate, whose H-C-O and O=C-H angles have
no published MM3 angle row (mm3.prm now gives them an estimated centre row).

Allene: each torsion x-p...q-y across the cumulated centre is the published
MM2 allene term 0.5 V2 (1 - cos 2 phi) with V2 = -11.5 (-11.5 at 90 degrees,
0 when planar), phi measured here by numpy from the SD file's coordinates.

Methyl formate (MM3): the stretch-bend and angle-angle energies summed by
hand over the angles that have angle parameters (an angle without one has
no reference angle and couples to nothing; with the estimated rows there is
none left):
  stretch-bend  2.51118 k (dr1 + dr2) dtheta     (degrees; k by hydrogen ends)
  angle-angle  -0.02191418 f_i f_j dtheta_i dtheta_j
with r0 and theta0 as vxcalc --params lists them and k, f from the
"strbnd 0 c 0" and "angang" rows of data/mm3.prm (0.130/0.080 for centre 3
and 1, 0.100 for 75, none for H-C-H; angang 0.240/0.300 by hydrogen ends).

  make the structures:  /usr/bin/python3 tests/tools/allene_formate_refs.py --make-sdf tests/data/assign/allene_formate.sdf
  make the references:  /usr/bin/python3 tests/tools/allene_formate_refs.py build/native/bench/vxcalc \\
                            tests/data/assign/allene_formate.sdf > tests/data/assign/allene_formate.ref
(RDKit 2022.09 for the structures only.)
"""
import json
import math
import subprocess
import sys

import numpy as np


def make_sdf(path):
    from rdkit import Chem
    from rdkit.Chem import AllChem

    def rotate_end(m, centre_idx, far_idx, deg):
        # turn the substituents of terminal carbon `far_idx` about the C=C=C axis
        c = m.GetConformer()
        p = np.array(c.GetAtomPosition(centre_idx))
        q = np.array(c.GetAtomPosition(far_idx))
        k = (q - p) / np.linalg.norm(q - p)
        t = math.radians(deg)
        for nb in m.GetAtomWithIdx(far_idx).GetNeighbors():
            if nb.GetIdx() == centre_idx:
                continue
            v = np.array(c.GetAtomPosition(nb.GetIdx())) - q
            v = v * math.cos(t) + np.cross(k, v) * math.sin(t) + k * np.dot(k, v) * (1 - math.cos(t))
            c.SetAtomPosition(nb.GetIdx(), (q + v).tolist())

    w = Chem.SDWriter(path)
    for name, smi, twist in [("allene", "C=C=C", 0.0), ("allene_twisted_30", "C=C=C", 30.0),
                             ("fluoromethylallene_twisted_50", "FC=C=CC", 50.0), ("methyl_formate", "O=COC", None)]:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=7)
        AllChem.MMFFOptimizeMolecule(m)
        if twist is not None:
            centre = [a.GetIdx() for a in m.GetAtoms() if a.GetSymbol() == "C" and a.GetDegree() == 2
                      and all(b.GetBondTypeAsDouble() == 2 for b in a.GetBonds())][0]
            far = [n.GetIdx() for n in m.GetAtomWithIdx(centre).GetNeighbors()][1]
            rotate_end(m, centre, far, twist)
        m.SetProp("_Name", name)
        w.write(m)
    w.close()


def records(path):
    out, cur = [], []
    for line in open(path):
        cur.append(line.rstrip("\n"))
        if line.startswith("$$$$"):
            out.append(cur)
            cur = []
    mols = []
    for r in out:
        n, nb = int(r[3][:3]), int(r[3][3:6])
        xyz = [np.array([float(r[4 + i][0:10]), float(r[4 + i][10:20]), float(r[4 + i][20:30])]) for i in range(n)]
        el = [r[4 + i][31:34].strip() for i in range(n)]
        bonds = [(int(r[4 + n + j][0:3]), int(r[4 + n + j][3:6]), int(r[4 + n + j][6:9])) for j in range(nb)]
        mols.append((r[0].strip(), el, xyz, bonds))
    return mols


def dihedral(a, b, c, d):
    b0, b1, b2 = a - b, c - b, d - c
    b1n = b1 / np.linalg.norm(b1)
    v = b0 - np.dot(b0, b1n) * b1n
    w = b2 - np.dot(b2, b1n) * b1n
    return math.atan2(np.dot(np.cross(b1n, v), w), np.dot(v, w))


def angle(a, b, c):
    u, v = a - b, c - b
    return math.degrees(math.acos(max(-1.0, min(1.0, np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))))


def allene_terms(el, xyz, bonds):
    nbr = {i: [] for i in range(1, len(el) + 1)}
    order = {}
    for a, b, o in bonds:
        nbr[a].append(b)
        nbr[b].append(a)
        order[(a, b)] = order[(b, a)] = o
    rows = []
    for m in nbr:
        if el[m - 1] != "C" or len(nbr[m]) != 2 or any(order[(m, x)] != 2 for x in nbr[m]):
            continue
        p, q = nbr[m]
        for x in [y for y in nbr[p] if y != m]:
            for y in [z for z in nbr[q] if z != m]:
                phi = dihedral(xyz[x - 1], xyz[p - 1], xyz[q - 1], xyz[y - 1])
                rows.append((x, p, q, y, 0.5 * -11.5 * (1.0 - math.cos(2.0 * phi))))
    return rows


def formate_terms(vxcalc, sdf, rec, el, xyz):
    out = subprocess.run([vxcalc, "--ff", "mm3", "--record", str(rec), "--params", "--energy", "--json", sdf],
                         capture_output=True, text=True)
    d = json.loads(out.stdout.splitlines()[0])
    r0 = {}
    for i, j, k, r in d["params"]["bonds"][:] if len(d["params"]["bonds"][0]) == 4 else \
            [(b[0], b[1], b[2], b[3]) for b in d["params"]["bonds"]]:
        r0[(i, j)] = r0[(j, i)] = r
    theta0 = {}
    for a in d["params"]["angles"]:
        theta0[(a[0], a[1], a[2])] = theta0[(a[2], a[1], a[0])] = (a[3], a[4])
    h = lambda i: 1 if el[i - 1] == "H" else 0
    dist = lambda i, j: float(np.linalg.norm(xyz[i - 1] - xyz[j - 1]))
    sb_k = {3: (0.130, 0.080, 0.080), 1: (0.130, 0.080, 0.080), 75: (0.100, 0.090, 0.090)}
    types = d["types"]
    e_sb = 0.0
    e_aa = 0.0
    with_ref = []
    for (a, c, b), (ka, t0) in theta0.items():
        if a > b or t0 <= 0.0:
            continue
        with_ref.append((a, c, b, t0))
        # "strbnd 5 1 5" / "5 3 5" (all zero) stand before the centre rows:
        # an H-C-H angle has no stretch-bend.
        k = 0.0 if h(a) + h(b) == 2 else sb_k[types[c - 1]][h(a) + h(b)]
        dth = angle(xyz[a - 1], xyz[c - 1], xyz[b - 1]) - t0
        e_sb += 2.51118 * k * ((dist(a, c) - r0[(a, c)]) + (dist(c, b) - r0[(c, b)])) * dth
    angang = {1: (0.240, 0.300, 0.000), 3: (0.240, 0.300, 0.000)}
    for x in range(len(with_ref)):
        for y in range(x + 1, len(with_ref)):
            a1, c1, b1, t1 = with_ref[x]
            a2, c2, b2, t2 = with_ref[y]
            if c1 != c2 or types[c1 - 1] not in angang:
                continue
            f1 = angang[types[c1 - 1]][h(a1) + h(b1)]
            f2 = angang[types[c2 - 1]][h(a2) + h(b2)]
            e_aa += -0.02191418 * f1 * f2 * (angle(xyz[a1 - 1], xyz[c1 - 1], xyz[b1 - 1]) - t1) * \
                (angle(xyz[a2 - 1], xyz[c2 - 1], xyz[b2 - 1]) - t2)
    missing = sum(1 for (a, c, b), (ka, t0) in theta0.items() if a < b and t0 <= 0.0)
    return types, e_sb, e_aa, missing


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--make-sdf":
        make_sdf(sys.argv[2])
        return
    vxcalc, sdf = sys.argv[1], sys.argv[2]
    for n, (name, el, xyz, bonds) in enumerate(records(sdf), start=1):
        print("molecule %d %s" % (n, name))
        if name == "methyl_formate":
            types, e_sb, e_aa, missing = formate_terms(vxcalc, sdf, n, el, xyz)
            print("mm3types " + " ".join(str(t) for t in types))
            print("angles_without_reference %d" % missing)
            print("strbnd %.12f" % e_sb)
            print("angang %.12f" % e_aa)
            continue
        rows = allene_terms(el, xyz, bonds)
        for x, p, q, y, e in rows:
            print("allene %d %d %d %d %.12f" % (x, p, q, y, e))
        print("allene_total %.12f" % sum(r[4] for r in rows))


main()
