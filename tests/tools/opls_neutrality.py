#!/usr/bin/python3
"""Records whose OPLS-AA charges do not add up to their formal charge.

usage: /usr/bin/python3 tests/tools/opls_neutrality.py --vxcalc build/release/bench/vxcalc \
           [--tol 1e-6] [--all] FILE.sdf ...

Runs `vxcalc --ff oplsaa --all --charges --json FILE` and compares each
record's sum of charges with the sum of the formal charges RDKit reads from
the file (python3-rdkit). By default only the records OPLS-AA covers are
counted (tests/tools/ff_breadth.py's scope: H, C, N, O, F, Cl, Br, I, S, P
without charged or hypervalent groups other than carboxylate and ammonium);
--all counts every record RDKit reads. Each record off by more than --tol is
printed with its sum, its formal charge and the groups it holds among
non-aromatic C=C, cumulated C=C=C or C=C=O, and azide; the last lines count
the records off, with and without such groups, the sum of |sum - formal|
over the records counted, and the groups themselves:
each alkene carbon (OPLS-AA type 10 or the diene type 97 double-bonded to a
carbon, or a cumulated
centre, type 92) with its hydrogens, a ketene's centre with its oxygen, and
an azide's three nitrogens (types 94 to 96), counted as off when their
charges do not add up to 0 within --tol.
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ff_breadth  # noqa: E402

GROUPS = (("alkene", "[C;!a]=[C;!a]"), ("cumulated", "[#6,#7,#8]=[CX2]=[#6,#7,#8]"),
          ("azide", "[#7]~[#7X2]~[#7X1]"))


def charge_groups(m, types):
    """Atom index lists of the alkene CHn, ketene C=O and azide groups of an
    RDKit molecule whose OPLS-AA types (file order) are `types`."""
    out = []
    azide = [a.GetIdx() for a in m.GetAtoms() if types[a.GetIdx()] in (94, 95, 96)]
    if azide:
        out.append(azide)
    for a in m.GetAtoms():
        i = a.GetIdx()
        if types[i] not in (10, 92, 97):
            continue
        dbl = [b.GetOtherAtom(a) for b in a.GetBonds() if b.GetBondTypeAsDouble() == 2.0]
        if not any(x.GetAtomicNum() == 6 for x in dbl):
            continue
        g = [i] + [x.GetIdx() for x in a.GetNeighbors() if x.GetAtomicNum() == 1]
        if types[i] == 92:
            g += [x.GetIdx() for x in dbl if x.GetAtomicNum() == 8]
        out.append(g)
    return out


def formal_and_groups(path):
    from rdkit import Chem
    from rdkit import RDLogger
    RDLogger.DisableLog("rdApp.*")
    pats = [(name, Chem.MolFromSmarts(s)) for name, s in GROUPS]
    out = []
    for m in Chem.SDMolSupplier(path, sanitize=False, removeHs=False):
        if m is None:
            out.append(None)
            continue
        q = sum(a.GetFormalCharge() for a in m.GetAtoms())
        try:
            Chem.SanitizeMol(m)
        except Exception:
            out.append((q, ["unsanitizable"], None))
            continue
        Chem.Kekulize(m)
        out.append((q, [name for name, p in pats if m.HasSubstructMatch(p)], m))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc", required=True)
    ap.add_argument("--tol", type=float, default=1e-6)
    ap.add_argument("--all", action="store_true")
    ap.add_argument("files", nargs="+")
    a = ap.parse_args()
    counted = off = off_groups = ngroups = groups_off = 0
    summed = 0.0
    for f in a.files:
        info = formal_and_groups(f)
        scope = ff_breadth.scope(f)
        p = subprocess.run([a.vxcalc, "--ff", "oplsaa", "--all", "--charges", "--json", f], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, universal_newlines=True)
        recs = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
        for i, r in enumerate(recs):
            if i >= len(info) or info[i] is None or (not a.all and not scope[i][0]) or "charges" not in r:
                continue
            counted += 1
            q, groups, m = info[i]
            s = sum(r["charges"])
            if m is not None and m.GetNumAtoms() == len(r["types"]):
                for g in charge_groups(m, r["types"]):
                    ngroups += 1
                    if abs(sum(r["charges"][k] for k in g)) > a.tol:
                        groups_off += 1
                        print("    group off: record %d atoms %s sum %+.6f" %
                              (i + 1, ",".join(str(k + 1) for k in g), sum(r["charges"][k] for k in g)))
            summed += abs(s - q)
            if abs(s - q) > a.tol:
                off += 1
                off_groups += bool(groups)
                print("%-28s %4d  sum %+.6f  formal %+d  %s" % (os.path.basename(f), i + 1, s, q, " ".join(groups)))
    print("records counted: %d; off by more than %g: %d (%d with alkene, cumulated or azide groups, %d without)" %
          (counted, a.tol, off, off_groups, off - off_groups))
    print("alkene CHn, ketene C=O and azide groups: %d; charges not adding up to 0: %d" % (ngroups, groups_off))
    print("summed |sum - formal| over the records counted: %.1f e" % summed)


if __name__ == "__main__":
    main()
