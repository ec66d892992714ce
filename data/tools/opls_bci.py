#!/usr/bin/python3
"""Writes src/forcefield/assign/oplsbci_data.inc, the OPLS-AA bond charge
increments: one partial increment per OPLS-AA type of the program (pbci) and
one increment per bonded type pair, fitted to GROMACS's OPLS-AA charges.

Source: the OPLS-AA topologies in tests/data/gromacs/opls_*.top, each written
by tests/tools/gromacs_opls.py on GROMACS's oplsaa.ff (Debian gromacs-data
2022.5): the charges there are the charges of GROMACS's OPLS atom types
(Jorgensen et al., J. Am. Chem. Soc. 118 (1996) 11225). The program's own
OPLS-AA types of each molecule come from its typing (vxcalc on the .sdf
beside the topology); the formal charges from the .sdf (python3-rdkit).

Model (as MMFF94's charges): q_i = f_i + sum over the bonds i-k of w(t_i, t_k),
with f_i the formal charges in one drawing of each group and shared over
equivalent atoms (shared_formal, as the program takes them),
with w(a, b) = -w(b, a), so a molecule's charges add up to its formal charge
whatever the increments are. The fit is linear least squares (python3-numpy):
first one number p_t per type with w(a, b) = p_a - p_b (ridge 1e-3 towards 0),
then each pair seen in the topologies gets its own w, pulled towards
p_a - p_b (ridge 0.1) so that a pair seen once does not take the whole of
its molecule's error. A type the topologies lack takes the mean p of the
types of its element that they have (0 for an element without any).

usage: /usr/bin/python3 data/tools/opls_bci.py --vxcalc build/native/bench/vxcalc [--check]
--check fits on all molecules but one, for each molecule, and prints the
root-mean-square difference of the left-out molecule's charges from GROMACS's.
"""
import argparse
import glob
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GMX = os.path.join(ROOT, "tests", "data", "gromacs")
OUTPUT = os.path.join(ROOT, "src", "forcefield", "assign", "oplsbci_data.inc")
TYPES_PER_ELEMENT_SOURCE = os.path.join(ROOT, "data", "oplsaa.prm")


def read_top(path):
    charges, bonds, sect = [], [], None
    for line in open(path):
        line = line.split(";")[0].strip()
        if not line:
            continue
        if line.startswith("["):
            sect = line.strip("[] ")
            continue
        f = line.split()
        if sect == "atoms" and len(f) >= 7:
            charges.append(float(f[6]))
        elif sect == "bonds" and len(f) >= 2:
            bonds.append((int(f[0]) - 1, int(f[1]) - 1))
    return charges, bonds


ORGANIC = {1, 5, 6, 7, 8, 9, 14, 15, 16, 17, 35, 53}


def shared_formal(m):
    """The formal charges the increments start from, as the program takes
    them (src/forcefield/assign/oplsformal.cpp, shared_formal): a charged
    N, P, S or halogen centre bonded to a terminal O or S (one bond, no
    hydrogen) of the opposite charge is taken uncharged (N+-O- of a nitro
    group or an N-oxide, S2+ and two O- of a sulfonyl group); the charge
    left on the terminal oxygens, or sulfurs, of one centre is shared by
    them; an amidinium's or guanidinium's +1 by the nitrogens of its carbon;
    a sulfonamide anion's -1 by its N and the sulfonyl oxygens."""
    f = [a.GetFormalCharge() for a in m.GetAtoms()]

    def heavy_bonds(a):
        return [b for b in a.GetBonds() if b.GetOtherAtom(a).GetAtomicNum() in ORGANIC]

    def terminal_of(x, c):
        if x.GetAtomicNum() not in (8, 16):
            return False
        bs = heavy_bonds(x)
        return len(bs) == 1 and bs[0].GetOtherAtomIdx(x.GetIdx()) == c.GetIdx()

    for c in m.GetAtoms():
        if c.GetAtomicNum() not in (7, 15, 16, 17, 35, 53):
            continue
        for b in heavy_bonds(c):
            x = b.GetOtherAtom(c)
            if f[c.GetIdx()] > 0 and terminal_of(x, c) and f[x.GetIdx()] < 0:
                f[c.GetIdx()] -= 1
                f[x.GetIdx()] += 1
    q = [float(v) for v in f]
    for c in m.GetAtoms():
        for z in (8, 16):
            group = [b.GetOtherAtom(c) for b in heavy_bonds(c)]
            group = [x.GetIdx() for x in group if x.GetAtomicNum() == z and terminal_of(x, c)]
            s = sum(f[i] for i in group)
            if len(group) >= 2 and s != 0:
                for i in group:
                    q[i] = s / len(group)
    # a sulfonamide anion's -1 shared by its N and the sulfonyl oxygens
    for n in m.GetAtoms():
        if n.GetAtomicNum() != 7 or f[n.GetIdx()] != -1:
            continue
        for b in heavy_bonds(n):
            s = b.GetOtherAtom(n)
            if s.GetAtomicNum() != 16 or b.GetBondTypeAsDouble() != 1:
                continue
            oxygens = [x.GetIdx() for x in (bb.GetOtherAtom(s) for bb in heavy_bonds(s))
                       if x.GetAtomicNum() == 8 and terminal_of(x, s)]
            if len(oxygens) < 2:
                continue
            share = -1.0 / (len(oxygens) + 1)
            q[n.GetIdx()] = share
            for i in oxygens:
                q[i] += share
            break
    taken = set()
    for c in m.GetAtoms():
        if c.GetAtomicNum() != 6:
            continue
        group, cation = [], False
        for b in heavy_bonds(c):
            x = b.GetOtherAtom(c)
            if x.GetAtomicNum() != 7 or x.GetIdx() in taken:
                continue
            order = b.GetBondTypeAsDouble()
            bonds = sum(bb.GetBondTypeAsDouble() for bb in heavy_bonds(x))
            if order == 2 and f[x.GetIdx()] == 1 and bonds == 4:
                cation = True
                group.append(x.GetIdx())
            elif order == 1 and f[x.GetIdx()] == 0 and bonds == 3:
                group.append(x.GetIdx())
        if cation and len(group) >= 2:
            for i in group:
                q[i] = 1.0 / len(group)
                taken.add(i)
    return q


def formal_charges(sdf):
    from rdkit import Chem
    from rdkit import RDLogger
    RDLogger.DisableLog("rdApp.*")
    m = next(iter(Chem.SDMolSupplier(sdf, sanitize=False, removeHs=False)))
    m.UpdatePropertyCache(strict=False)
    return shared_formal(m), [a.GetAtomicNum() for a in m.GetAtoms()]


def molecules(vxcalc):
    out = []
    for top in sorted(glob.glob(os.path.join(GMX, "opls_*.top"))):
        sdf = top[:-4] + ".sdf"
        if not os.path.exists(sdf):
            continue
        q, bonds = read_top(top)
        p = subprocess.run([vxcalc, "--ff", "oplsaa", "--charges", "--json", sdf], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, universal_newlines=True)
        rec = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
        if not rec or len(rec[0].get("types", [])) != len(q):
            print("skipped", os.path.basename(top), file=sys.stderr)
            continue
        f, z = formal_charges(sdf)
        if len(f) != len(q):
            continue
        out.append({"name": os.path.basename(top)[:-4], "types": rec[0]["types"], "q": q, "f": f, "z": z,
                    "bonds": bonds})
    return out


def element_of_types():
    """Atomic number of each OPLS-AA type of data/oplsaa.prm."""
    z = {}
    for line in open(TYPES_PER_ELEMENT_SOURCE):
        f = line.split()
        if len(f) > 6 and f[0] == "atom":
            # ... atomic number, mass, valence, aux, class, eqclass, OPLS class
            z[int(f[1])] = int(f[-7])
    return z


def fit(mols):
    import numpy as np
    types = sorted({t for m in mols for t in m["types"]})
    ti = {t: k for k, t in enumerate(types)}
    pairs = sorted({tuple(sorted((m["types"][i], m["types"][j]))) for m in mols for i, j in m["bonds"]
                    if m["types"][i] != m["types"][j]})
    pk = {p: k for k, p in enumerate(pairs)}
    rows, rhs = [], []
    for m in mols:
        for i in range(len(m["q"])):
            rows.append((m, i))
            rhs.append(m["q"][i] - m["f"][i])
    # pass 1: one p per type
    A = np.zeros((len(rows), len(types)))
    for r, (m, i) in enumerate(rows):
        for a, b in m["bonds"]:
            if i not in (a, b):
                continue
            k = b if i == a else a
            A[r, ti[m["types"][i]]] += 1.0
            A[r, ti[m["types"][k]]] -= 1.0
    lam = 1e-3
    p = np.linalg.solve(A.T @ A + lam * np.eye(len(types)), A.T @ np.array(rhs))
    pbci = {t: float(p[ti[t]]) for t in types}
    # pass 2: each pair its own w near p_a - p_b (w stored for a < b: charge to a)
    B = np.zeros((len(rows), len(pairs)))
    for r, (m, i) in enumerate(rows):
        for a, b in m["bonds"]:
            if i not in (a, b):
                continue
            k = b if i == a else a
            t, u = m["types"][i], m["types"][k]
            if t == u:
                continue
            B[r, pk[tuple(sorted((t, u)))]] += 1.0 if t < u else -1.0
    prior = np.array([pbci[a] - pbci[b] for a, b in pairs])
    mu = 0.1
    w = np.linalg.solve(B.T @ B + mu * np.eye(len(pairs)), B.T @ np.array(rhs) + mu * prior)
    bci = {pr: float(w[pk[pr]]) for pr in pairs}
    return pbci, bci


# Bonds no GROMACS OPLS-AA molecule has, whose increment comes from MMFF94's
# bond charge increments of the same bond (data/mmff94.prm, bndchrg; Halgren,
# J. Comput. Chem. 17 (1996) 490): the N-O bond of an N-oxide, which the
# program types as an oxo-anion oxygen (50) on an ammonium nitrogen (56, an
# amine oxide; MMFF94 types 32-68) or on a pyridine nitrogen (60, a pyridine
# N-oxide; MMFF94 32-69). MMFF94 gives the oxygen 0.75 of the nitrogen's
# charge, both drawn uncharged as the increments start them.
FROM_MMFF94 = {(50, 56): -0.75, (50, 60): -0.75}


def charges(m, pbci, bci, fallback):
    q = [float(x) for x in m["f"]]
    for a, b in m["bonds"]:
        t, u = m["types"][a], m["types"][b]
        if t == u:
            continue
        lo, hi = (t, u) if t < u else (u, t)
        w = bci.get((lo, hi))
        if w is None:
            w = pbci.get(lo, fallback(lo)) - pbci.get(hi, fallback(hi))
        # w is the charge the lower type takes from the higher one
        if t == lo:
            q[a] += w
            q[b] -= w
        else:
            q[b] += w
            q[a] -= w
    return q


def write(pbci, bci, zt, nmols):
    by_z = {}
    for t, v in pbci.items():
        by_z.setdefault(zt.get(t, 0), []).append(v)
    lines = ["// OPLS-AA bond charge increments: written by data/tools/opls_bci.py from the",
             "// charges of GROMACS's oplsaa.ff (gromacs-data 2022.5) in the %d OPLS-AA" % nmols,
             "// topologies of tests/data/gromacs (least-squares fit, q = formal + sum of",
             "// increments; the N-O bond of N-oxides from MMFF94's increments); do not",
             "// edit.",
             "// Partial increments by type: {type, pbci}.",
             "constexpr OplsPbci OPLS_PBCI[] = {"]
    lines += ["    {%d, %.5f}," % (t, pbci[t]) for t in sorted(pbci)]
    lines += ["};", "// Element means for types without a value of their own: {atomic number, pbci}.",
              "constexpr OplsPbci OPLS_PBCI_ELEMENT[] = {"]
    lines += ["    {%d, %.5f}," % (z, sum(v) / len(v)) for z, v in sorted(by_z.items()) if z > 0]
    lines += ["};", "// Increments by bonded type pair {lower type, higher type, charge the lower",
              "// type's atom takes from the higher one's}.", "constexpr OplsBci OPLS_BCI[] = {"]
    lines += ["    {%d, %d, %.5f}," % (a, b, bci[(a, b)]) for a, b in sorted(bci)]
    lines += ["};", ""]
    with open(OUTPUT, "w") as fh:
        fh.write("\n".join(lines))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc", required=True)
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    mols = molecules(a.vxcalc)
    zt = element_of_types()

    def fallback_for(pbci):
        by_z = {}
        for t, v in pbci.items():
            by_z.setdefault(zt.get(t, 0), []).append(v)
        return lambda t: (sum(by_z[zt.get(t, 0)]) / len(by_z[zt.get(t, 0)])) if zt.get(t, 0) in by_z else 0.0

    if a.check:
        import math
        se, n, worst = 0.0, 0, (0.0, "")
        for k, m in enumerate(mols):
            rest = mols[:k] + mols[k + 1:]
            pbci, bci = fit(rest)
            q = charges(m, pbci, bci, fallback_for(pbci))
            for i in range(len(q)):
                d = q[i] - m["q"][i]
                se += d * d
                n += 1
                if abs(d) > worst[0]:
                    worst = (abs(d), "%s atom %d" % (m["name"], i + 1))
        print("leave-one-out over %d molecules, %d atoms: rms %.4f e, largest %.3f e (%s)" %
              (len(mols), n, math.sqrt(se / n), worst[0], worst[1]))
    pbci, bci = fit(mols)
    for pair, w in FROM_MMFF94.items():
        bci.setdefault(pair, w)
    import math
    se = sum((qq - g) ** 2 for m in mols for qq, g in zip(charges(m, pbci, bci, fallback_for(pbci)), m["q"]))
    print("fit over %d molecules: rms %.4f e; %d types, %d pairs" %
          (len(mols), math.sqrt(se / sum(len(m["q"]) for m in mols)), len(pbci), len(bci)))
    if not a.check:
        write(pbci, bci, zt, len(mols))
        print("wrote", OUTPUT)


if __name__ == "__main__":
    main()
