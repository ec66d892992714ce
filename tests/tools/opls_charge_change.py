#!/usr/bin/python3
"""How a change to the OPLS-AA charges moves them, and whether they stay
plausible.

usage:
  opls_charge_change.py snap --vxcalc build/native/bench/vxcalc --out SNAP.json FILE.sdf ...
  opls_charge_change.py compare OLD.json NEW.json [--pair DATIVE.sdf HYPERVALENT.sdf]

`snap` runs `vxcalc --ff oplsaa --all --charges --json` on each file and keeps
every record's types and charges, with the formal charges and the group
ranges read with RDKit (python3-rdkit) from the file.

`compare` prints, for the records both snapshots charged: how many add up to
their formal charge (1e-6 e) in each, the root-mean-square and the largest
change over the atoms that moved (more than 1e-6 e), the ten largest changes
with the record and atom, the charges of the groups below against OPLS-AA's
usual ranges (GROMACS oplsaa.ff: nitro N opls_760/767 +0.54/+0.65, O opls_761
-0.37; sulfone S opls_493 +1.374, O opls_494 -0.687; sulfonamide/sulfonate S
opls_474 +1.48, O opls_475 -0.68; carboxylate C opls_271 +0.70, O opls_272
-0.80; ammonium N opls_287 -0.30 (RNH3+) to opls_288 0.00 (R4N+);
phosphate P opls_440/445 +1.62/+1.92, O opls_441/446 -0.92/-1.12), and with
--pair the largest difference between the dative and the hypervalent drawing
of one molecule (records in the same order, atoms in the same order).
"""
import argparse
import json
import math
import os
import subprocess

# name, SMARTS, atom of the match, lowest and highest plausible charge
GROUPS = (
    ("nitro N", "[NX3;$(N-[#6])](~[OX1])~[OX1]", 0, 0.30, 0.80),
    ("nitro O", "[NX3;$(N-[#6])](~[OX1])~[OX1]", 1, -0.50, -0.25),
    ("sulfonyl S", "[SX4](~[OX1])(~[OX1])([#6,#7])[#6,#7]", 0, 0.90, 1.60),
    ("sulfonyl O", "[SX4](~[OX1])(~[OX1])([#6,#7])[#6,#7]", 1, -0.80, -0.50),
    ("sulfonate S", "[SX4](~[OX1])(~[OX1])(~[OX1])[#6]", 0, 0.90, 1.60),
    ("sulfonate O", "[SX4](~[OX1])(~[OX1])(~[OX1])[#6]", 1, -0.90, -0.50),
    ("carboxylate C", "[CX3](~[OX1-])~[OX1]", 0, 0.50, 0.90),
    ("carboxylate O", "[CX3](~[OX1-])~[OX1]", 1, -0.90, -0.60),
    ("ammonium N", "[NX4+;!$(N~[OX1])]", 0, -0.40, 0.20),
    ("phosphate P", "[PX4](~[OX1])(~[OX1])(~[OX2,OX1])~[OX2,OX1]", 0, 1.20, 2.00),
    ("phosphate O", "[PX4](~[OX1])(~[OX1])(~[OX2,OX1])~[OX2,OX1]", 1, -1.20, -0.60),
)


def sdf_info(path):
    from rdkit import Chem
    from rdkit import RDLogger
    RDLogger.DisableLog("rdApp.*")
    pats = [(g[0], Chem.MolFromSmarts(g[1]), g[2]) for g in GROUPS]
    out = []
    for m in Chem.SDMolSupplier(path, sanitize=False, removeHs=False):
        if m is None:
            out.append(None)
            continue
        q = sum(a.GetFormalCharge() for a in m.GetAtoms())
        groups = {}
        try:
            m.UpdatePropertyCache(strict=False)
            Chem.GetSymmSSSR(m)
            for name, p, k in pats:
                idx = sorted({hit[k] for hit in m.GetSubstructMatches(p)})
                if name.endswith(" O"):   # every terminal oxygen of the group
                    idx = sorted({i for hit in m.GetSubstructMatches(p) for i in hit
                                  if m.GetAtomWithIdx(i).GetAtomicNum() == 8 and m.GetAtomWithIdx(i).GetDegree() == 1})
                if idx:
                    groups[name] = idx
        except Exception:
            pass
        out.append({"formal": q, "groups": groups, "elements": [a.GetSymbol() for a in m.GetAtoms()]})
    return out


def snap(a):
    out = {}
    for f in a.files:
        info = sdf_info(f)
        p = subprocess.run([a.vxcalc, "--ff", "oplsaa", "--all", "--charges", "--json", f], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, universal_newlines=True)
        recs = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
        rows = []
        for i, r in enumerate(recs):
            d = info[i] if i < len(info) and info[i] is not None else {}
            rows.append({"name": r.get("name", ""), "charges": r.get("charges"), "types": r.get("types"), **d})
        out[os.path.basename(f)] = rows
    json.dump(out, open(a.out, "w"))


def compare(a):
    old, new = json.load(open(a.old)), json.load(open(a.new))
    for label, snapshot in (("old", old), ("new", new)):
        n = up = 0
        for f, rows in snapshot.items():
            for r in rows:
                if r.get("charges") is None or "formal" not in r:
                    continue
                n += 1
                up += abs(sum(r["charges"]) - r["formal"]) <= 1e-6
        print("%s: %d of %d charged records add up to their formal charge" % (label, up, n))
    moved = []
    for f, rows in new.items():
        for i, r in enumerate(rows):
            o = old.get(f, [])[i] if i < len(old.get(f, [])) else None
            if o is None or o.get("charges") is None or r.get("charges") is None:
                continue
            if len(o["charges"]) != len(r["charges"]):
                continue
            for k, (x, y) in enumerate(zip(o["charges"], r["charges"])):
                if abs(x - y) > 1e-6:
                    el = r.get("elements", [])
                    moved.append((abs(x - y), f, i + 1, r["name"], k + 1, el[k] if k < len(el) else "?",
                                  (r.get("types") or [0] * (k + 1))[k], x, y))
    records = {(m[1], m[2]) for m in moved}
    if moved:
        rms = math.sqrt(sum(m[0] ** 2 for m in moved) / len(moved))
        print("moved: %d atoms in %d records; RMS %.3f e, max %.3f e" % (len(moved), len(records), rms,
                                                                        max(m[0] for m in moved)))
        for m in sorted(moved, reverse=True)[:10]:
            print("  %.3f  %s record %d %s atom %d %s type %d: %+.3f -> %+.3f" % m)
    else:
        print("moved: none")
    for label, snapshot in (("old", old), ("new", new)):
        print("%s group charges (outside the range / atoms):" % label)
        for g in GROUPS:
            name, lo, hi = g[0], g[3], g[4]
            vals = []
            for f, rows in snapshot.items():
                for i, r in enumerate(rows):
                    if r.get("charges") is None:
                        continue
                    for k in r.get("groups", {}).get(name, []):
                        if k < len(r["charges"]):
                            vals.append((r["charges"][k], f, i + 1, k + 1))
            if not vals:
                continue
            bad = [v for v in vals if not lo <= v[0] <= hi]
            print("  %-14s [%+.2f, %+.2f]: %4d of %4d outside; min %+.3f max %+.3f%s" % (
                name, lo, hi, len(bad), len(vals), min(v[0] for v in vals), max(v[0] for v in vals),
                "" if not bad else "  e.g. %s record %d atom %d %+.3f" % (bad[0][1], bad[0][2], bad[0][3], bad[0][0])))
    if a.pair:
        for label, snapshot in (("old", old), ("new", new)):
            d, h = snapshot.get(a.pair[0], []), snapshot.get(a.pair[1], [])
            worst, differ, both = (0.0, 0, 0), 0, 0
            for i, (x, y) in enumerate(zip(d, h)):
                if x.get("charges") is None or y.get("charges") is None or len(x["charges"]) != len(y["charges"]):
                    continue
                both += 1
                diff = max(abs(p - q) for p, q in zip(x["charges"], y["charges"]))
                differ += diff > 1e-6
                if diff > worst[0]:
                    worst = (diff, i + 1, x["name"])
            print("%s: dative vs hypervalent drawing: %d of %d molecules differ; largest %.3f e (record %d %s)" % (
                label, differ, both, worst[0], worst[1], worst[2]))


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("snap")
    s.add_argument("--vxcalc", required=True)
    s.add_argument("--out", required=True)
    s.add_argument("files", nargs="+")
    c = sub.add_parser("compare")
    c.add_argument("old")
    c.add_argument("new")
    c.add_argument("--pair", nargs=2)
    a = ap.parse_args()
    snap(a) if a.cmd == "snap" else compare(a)


if __name__ == "__main__":
    main()
