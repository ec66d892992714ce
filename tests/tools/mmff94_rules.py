#!/usr/bin/python3
"""MMFF94's rules for interactions without a table row, against RDKit's
MMFF94 (which implements them): per-term bonded energies of vxcalc and RDKit
on the same coordinates.

usage: mmff94_rules.py [--suite DIR] [--vxcalc PATH] [--tol T] [--fixtures]

Records compared: every record of both sets of Halgren's suite (DIR, default
/work/shared/reference/mmff94-suite) that needs a rule under RDKit's types
(a bond, angle, stretch-bend or torsion whose constants no row of the Merck
tables gives, at any step of their look-up), and a few small molecules off
the suite (carbon dioxide, cyanogen, allene, hydrogen cyanide, silyl and
sulfur halides), embedded by RDKit. A term agrees when |vxcalc - RDKit| <= T
(default 1e-3 kcal/mol); RDKit's angle term is taken with the listing's
constants (0.043844, -0.4 per radian), as mmff94_energies.py does.

With --fixtures the records and molecules, with RDKit's references, are
written to tests/data/forcefield/terms/mmff94_rules.sdf and .ref (the format
of mmff94_energies.ref) for the unit test.
"""

import argparse
import glob
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import mmff94_energies as me  # noqa: E402  RDKit's per-term energies

TERMS = me.TERMS
SETS = ["dative", "hypervalent"]
EXTRA = [
    ("CO2", "O=C=O"), ("CYANOGEN", "N#CC#N"), ("ALLENE", "C=C=C"), ("HCN", "C#N"),
    ("FSIH3", "F[SiH3]"), ("SICL2", "Cl[SiH2]Cl"), ("SF2", "FSF"), ("CLSSCL", "ClSSCl"),
    ("NF3", "FN(F)F"), ("DISILANE", "C[SiH2][SiH2]C"), ("PHOSPHASILANE", "C[SiH2]P"), ("SILAETHENE", "C=[SiH2]"),
]


def merck_tables():
    d = sorted(glob.glob("/usr/share/openbabel/*/mmffdef.par"))
    if not d:
        sys.exit("Open Babel's MMFF94 tables were not found")
    d = os.path.dirname(d[-1])

    def rows(name):
        return [l.split() for l in open(os.path.join(d, name), encoding="latin-1")
                if l.strip() and l.lstrip()[0] not in "*$"]
    eq = {}
    for r in rows("mmffdef.par"):
        eq.setdefault(int(r[1]), [int(x) for x in r[1:6]])
    bond = {(int(r[0]), int(r[1]), int(r[2])) for r in rows("mmffbond.par")}
    ang = {(int(r[0]), int(r[1]), int(r[2]), int(r[3])): float(r[4]) for r in rows("mmffang.par")}
    stb = {(int(r[0]), int(r[1]), int(r[2]), int(r[3])) for r in rows("mmffstbn.par")}
    tor = {(int(r[0]), int(r[1]), int(r[2]), int(r[3]), int(r[4])) for r in rows("mmfftor.par")}
    return eq, bond, ang, stb, tor


def needs_rule(mol, tables):
    """What of the molecule no Merck row gives (a list of short texts)."""
    from rdkit.Chem import AllChem
    eq, bond, ang, stb, tor = tables
    p = AllChem.MMFFGetMoleculeProperties(mol)
    if p is None:
        return None
    t = [p.GetMMFFAtomType(a.GetIdx()) for a in mol.GetAtoms()]
    levels = lambda x: [eq[x][k] for k in range(1, 5)] + [0]
    out = []
    for b in mol.GetBonds():
        i, j = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
        bt = p.GetMMFFBondStretchParams(mol, i, j)[0]
        if (bt, min(t[i], t[j]), max(t[i], t[j])) not in bond:
            out.append("bond %d-%d" % (t[i], t[j]))
    for a in mol.GetAtoms():
        j = a.GetIdx()
        nb = [x.GetIdx() for x in a.GetNeighbors()]
        for x in range(len(nb)):
            for y in range(x + 1, len(nb)):
                i, k = nb[x], nb[y]
                r = p.GetMMFFAngleBendParams(mol, i, j, k)
                if r is None:
                    continue
                at = r[0]
                found = any((at, min(li, lk), t[j], max(li, lk)) in ang and ang[(at, min(li, lk), t[j], max(li, lk))] > 0
                            for li, lk in zip(levels(t[i]), levels(t[k])))
                if not found:
                    out.append("angle %d-%d-%d" % (t[i], t[j], t[k]))
                    continue
                sb = p.GetMMFFStretchBendParams(mol, i, j, k)
                if sb is not None and (sb[0], t[i], t[j], t[k]) not in stb and (sb[0], t[k], t[j], t[i]) not in stb:
                    pass   # the default stretch-bend table: a published table, no rule
    for b in mol.GetBonds():
        j, k = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
        for i in [x.GetIdx() for x in mol.GetAtomWithIdx(j).GetNeighbors() if x.GetIdx() != k]:
            for l in [x.GetIdx() for x in mol.GetAtomWithIdx(k).GetNeighbors() if x.GetIdx() != j]:
                if i == l:
                    continue
                r = p.GetMMFFTorsionParams(mol, i, j, k, l)
                if r is None:
                    continue
                found = False
                for tt in {r[0], 0}:
                    for (TT, a1, a2, a3, a4) in tor:
                        if TT != tt:
                            continue
                        if (a2, a3) == (t[j], t[k]) and a1 in levels(t[i]) and a4 in levels(t[l]):
                            found = True
                        if (a2, a3) == (t[k], t[j]) and a1 in levels(t[l]) and a4 in levels(t[i]):
                            found = True
                if not found:
                    out.append("torsion %d-%d-%d-%d" % (t[i], t[j], t[k], t[l]))
    return out


def extra_sdf(path):
    from rdkit import Chem
    from rdkit.Chem import AllChem
    w = Chem.SDWriter(path)
    for name, smi in EXTRA:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=41)
        # Off the minimum, so that every term has something to say, and
        # turned out of the xy plane (the structure reader takes a record
        # with no z beyond 0.1 A for a flat drawing and builds it in 3D).
        conf = m.GetConformer()
        ca, sa, cb, sb = math.cos(0.9), math.sin(0.9), math.cos(0.5), math.sin(0.5)
        for a in range(m.GetNumAtoms()):
            q = conf.GetAtomPosition(a)
            x, y, z = q.x + 0.03 * math.sin(3 * a), q.y + 0.04 * math.cos(5 * a), q.z + 0.02 * a
            y, z = ca * y - sa * z, sa * y + ca * z
            x, z = cb * x + sb * z, -sb * x + cb * z
            conf.SetAtomPosition(a, (x, y, z))
        m.SetProp("_Name", name)
        w.write(m)
    w.close()


def run_vxcalc(vxcalc, sdf):
    proc = subprocess.run([vxcalc, "--ff", "mmff94", "--all", "--energy", "--json", sdf],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out = {}
    for line in proc.stdout.splitlines():
        rec = json.loads(line)
        out[rec["name"].strip()] = rec.get("energy", rec.get("error"))
    return out


def main():
    from rdkit import Chem, RDLogger
    RDLogger.DisableLog("rdApp.*")
    ap = argparse.ArgumentParser()
    ap.add_argument("--suite", default="/work/shared/reference/mmff94-suite")
    ap.add_argument("--vxcalc", default=os.path.join(ROOT, "build", "native", "bench", "vxcalc"))
    ap.add_argument("--tol", type=float, default=1e-3)
    ap.add_argument("--fixtures", action="store_true")
    args = ap.parse_args()
    tables = merck_tables()
    tmp = tempfile.mkdtemp()
    files = []
    for s in SETS:
        path = os.path.join(args.suite, "MMFF94_%s.sdf" % s)
        if not os.path.exists(path):
            print("no MMFF94 suite in %s: its records are not compared" % args.suite)
            break
        recs = open(path).read().split("$$$$\n")
        keep, why = [], {}
        for rec, mol in zip(recs, Chem.SDMolSupplier(path, removeHs=False)):
            if mol is None:
                continue
            need = needs_rule(mol, tables)
            if need:
                keep.append(rec + "$$$$\n")
                why[mol.GetProp("_Name").strip()] = need
        sub = os.path.join(tmp, "%s.sdf" % s)
        open(sub, "w").write("".join(keep))
        files.append((s, sub, why))
    extra = os.path.join(tmp, "extra.sdf")
    extra_sdf(extra)
    files.append(("off-suite", extra, {n: ["(off the suite)"] for n, _ in EXTRA}))

    worst, agree, total = 0.0, 0, 0
    for set_name, sdf, why in files:
        rdk = me.rdkit_energies(sdf)
        ours = run_vxcalc(args.vxcalc, sdf)
        flat = me.flat_records(sdf)
        print("%s: %d records" % (set_name, len(why)))
        for name in why:
            e, r = ours.get(name), rdk.get(name)
            if r is None:
                print("  %-10s RDKit has no MMFF94 types" % name)
                continue
            if name in flat:
                # vxcalc builds a flat drawing in 3D: not the coordinates RDKit sees.
                print("  %-10s flat record (no z beyond 0.1 A): not compared" % name)
                continue
            if not isinstance(e, dict):
                print("  %-10s vxcalc: %s" % (name, e))
                total += 1
                continue
            d = {t: e.get(t, 0.0) - (r["angle_halgren"] if t == "angle" else r[t]) for t in TERMS}
            m = max(abs(v) for v in d.values())
            worst = max(worst, m)
            total += 1
            agree += m <= args.tol
            print("  %-10s worst term %-7s %.2e  needs: %s" % (name, max(d, key=lambda t: abs(d[t])), m,
                                                              ", ".join(sorted(set(why[name])))[:90]))
    print("records with every term within %g kcal/mol of RDKit: %d of %d; worst difference %.2e kcal/mol" %
          (args.tol, agree, total, worst))

    if args.fixtures:
        outdir = os.path.join(ROOT, "tests", "data", "forcefield", "terms")
        names, body = [], []
        for set_name, sdf, why in files:
            if set_name == "hypervalent":
                continue   # the same molecules as the dative set
            flat = me.flat_records(sdf)
            for rec in open(sdf).read().split("$$$$\n"):
                if rec.strip() and rec.split("\n", 1)[0].strip() not in flat:
                    names.append(rec.split("\n", 1)[0].strip())
                    body.append(rec + "$$$$\n")
        with open(os.path.join(outdir, "mmff94_rules.sdf"), "w") as f:
            f.write("".join(body))
        rdk = {}
        for set_name, sdf, _ in files:
            if set_name != "hypervalent":
                rdk.update(me.rdkit_energies(sdf))
        with open(os.path.join(outdir, "mmff94_rules.ref"), "w") as f:
            f.write("# MMFF94 bonded energies (kcal/mol) of the molecules of mmff94_rules.sdf: the suite records\n"
                    "# that need MMFF94's rules for missing rows and a few molecules off the suite (RDKit-embedded,\n"
                    "# moved off their minimum), written by tests/tools/mmff94_rules.py --fixtures.\n"
                    "# rdkit: RDKit MMFF94, each term alone, on the SDF coordinates;\n"
                    "# halgren-angle: the angle term with RDKit's parameters in the listing's form;\n"
                    "# rdkit-gradient: RDKit's gradient of the five terms together, x y z per atom.\n")
            for n in names:
                f.write("%s rdkit %s\n" % (n, " ".join("%.10f" % rdk[n][t] for t in TERMS)))
                f.write("%s halgren-angle %.10f\n" % (n, rdk[n]["angle_halgren"]))
                f.write("%s rdkit-gradient %s\n" % (n, " ".join("%.9g" % g for g in rdk[n]["gradient"])))
        print("wrote %d molecules to %s" % (len(names), outdir))
    return 0


if __name__ == "__main__":
    sys.exit(main())
