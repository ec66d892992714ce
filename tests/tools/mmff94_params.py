#!/usr/bin/python3
"""Compares the MMFF94 bonded parameters that vxcalc assigns with Halgren's
reference listing of the MMFF94 validation suite, per kind and per set.

usage: mmff94_params.py [--suite DIR] [--vxcalc PATH] [--show N]
                        [--fixtures NAMES_FILE]

DIR holds MMFF94_dative.sdf, MMFF94_hypervalent.sdf and
MMFF94_reference.log.gz. A value agrees when it equals the listing to its
printed precision (3 decimals). An interaction the listing has and vxcalc
does not counts as wrong, unless all its listed constants are 0 (no term).
With --fixtures, the molecules named in NAMES_FILE (one a line) are written
with their reference parameters to tests/data/assign/ (mmff94_params.sdf and
mmff94_params.ref) for the unit test.
"""

import argparse
import gzip
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
KINDS = ["bonds", "angles", "strbnd", "oop", "torsions"]

NUM = re.compile(r"(\S+?)\s*#(\d+)")


def parse_reference(path):
    """name -> {kind: {atoms tuple: values}}"""
    mols = {}
    lines = gzip.open(path, "rt").read().split("\n")
    name, section, cur = None, None, None
    for i, line in enumerate(lines):
        if line.startswith("Total ENERGY"):
            k = i - 1
            while not lines[k].strip():
                k -= 1
            name = lines[k].strip()
            cur = {kd: {} for kd in KINDS}
            cur["names"] = {}
            cur["bondlist"] = []
            mols[name] = cur
            section = None
            continue
        if cur is None:
            continue
        s = line.strip()
        if s.startswith("B O N D"):
            section = "bonds"
        elif s.startswith("A N G L E"):
            section = "angles"
        elif s.startswith("S T R E T C H"):
            section = "strbnd"
        elif s.startswith("O U T"):
            section = "oop"
        elif s.startswith("T O R S I O N"):
            section = "torsions"
        elif s.startswith("TOTAL") or s.startswith("****"):
            section = None
        elif section and s and not s.startswith("-") and not s.startswith("I ") and "ATOM" not in s \
                and "WILSON" not in s:
            parse_line(cur, section, line)
    return mols


def atom_of(cur, name, centre=None):
    """Number of an atom given by name alone: a neighbour of centre when one has that name."""
    nums = cur["names"].get(name, [])
    if centre is not None:
        for a, b in cur["bondlist"]:
            if a == centre and b in nums:
                return b
            if b == centre and a in nums:
                return a
    return nums[0] if nums else -1


def parse_line(cur, section, line):
    nums = NUM.findall(line)
    rest = NUM.sub(" ", line).split()
    if section == "bonds":
        (n1, a1), (n2, a2) = nums[:2]
        a1, a2 = int(a1), int(a2)
        for n, a in ((n1, a1), (n2, a2)):
            cur["names"].setdefault(n, [])
            if a not in cur["names"][n]:
                cur["names"][n].append(a)
        cur["bondlist"].append((a1, a2))
        v = rest[-8:]
        cur.setdefault("types", {})[a1] = int(v[0])
        cur["types"][a2] = int(v[1])
        cur["bonds"][tuple(sorted((a1, a2)))] = {"class": int(v[2]), "k": float(v[7]), "r0": float(v[4])}
    elif section in ("angles", "strbnd"):
        toks = line.split()
        centre = int(NUM.findall(line)[0][1])
        e1 = atom_of(cur, toks[0], centre)
        centre_name_idx = 1
        e3 = atom_of(cur, toks[centre_name_idx + 2], centre)
        v = rest[2:]
        if section == "angles":
            key = (min(e1, e3), centre, max(e1, e3))
            cur["angles"][key] = {"class": int(v[3]), "ka": float(v[-1]), "theta0": float(v[5])}
        else:
            cur["strbnd"].setdefault((e1, centre, e3), {})["k"] = float(v[-1])
            cur["strbnd"][(e1, centre, e3)]["class"] = int(v[3])
    elif section == "oop":
        toks = line.split()
        l = int(nums[0][1])
        centre = atom_of(cur, toks[1], l)
        i = atom_of(cur, toks[0], centre)
        k = atom_of(cur, toks[2], centre)
        cur["oop"][(min(i, k), centre, max(i, k), l)] = {"koop": float(rest[-1])}
    elif section == "torsions":
        toks = line.split()
        (nj, j), (nk, k) = nums[:2]
        j, k = int(j), int(k)
        i = atom_of(cur, toks[0], j)
        l = atom_of(cur, rest[1], k)
        v = rest[-3:]
        key = (i, j, k, l) if (i, j, k, l) < (l, k, j, i) else (l, k, j, i)
        cur["torsions"][key] = {"v": [float(x) for x in v], "class": int(rest[6])}


def ours_of(rec):
    """vxcalc JSON record -> {kind: {atoms: values}}"""
    p = rec["params"]
    out = {kd: {} for kd in KINDS}
    for a, b, k, r0, deloc in p["bonds"]:
        out["bonds"][tuple(sorted((a, b)))] = {"k": k, "r0": r0, "class": deloc}
    for a, c, b, ka, t0, atype, kind in p["angles"]:
        if kind == 2:   # a linear angle: the Fourier constant is 143.9325 ka / angleunit
            ka = ka * 0.021922 / 143.9325
            t0 = 180.0
        out["angles"][(min(a, b), c, max(a, b))] = {"ka": ka, "theta0": t0, "class": atype}
    for a, c, b, k1, k2 in p["strbnd"]:
        out["strbnd"][(a, c, b)] = {"k": k1}
        out["strbnd"][(b, c, a)] = {"k": k2}
    for a, c, b, l, k in p["oop"]:
        out["oop"][(min(a, b), c, max(a, b), l)] = {"koop": k}
    for i, j, k, l, v1, v2, v3 in p["torsions"]:
        key = (i, j, k, l) if (i, j, k, l) < (l, k, j, i) else (l, k, j, i)
        out["torsions"][key] = {"v": [v1, v2, v3]}
    return out


def close(a, b):
    return abs(a - b) <= 0.0005 + 1e-6


def compare(kind, ref, got):
    """Returns (right, total, list of differences) for one molecule and kind."""
    right, diffs = 0, []
    for key, r in ref.items():
        g = got.get(key)
        if kind == "bonds":
            ok = g is not None and close(g["k"], r["k"]) and close(g["r0"], r["r0"])
        elif kind == "angles":
            ok = g is not None and close(g["ka"], r["ka"]) and (r["ka"] == 0 or close(g["theta0"], r["theta0"]))
        elif kind == "strbnd":
            ok = close(g["k"] if g else 0.0, r["k"])
        elif kind == "oop":
            ok = close(g["koop"] if g else 0.0, r["koop"])
        else:
            ok = g is not None and all(close(x, y) for x, y in zip(g["v"], r["v"]))
        if ok:
            right += 1
        else:
            diffs.append((key, r, g))
    return right, len(ref), diffs


def file_values(prm):
    """Values the parameter file holds, per kind: what any row could give."""
    vals = {"angles": set(), "torsions": set(), "strbnd": set()}
    for line in open(prm):
        t = line.split()
        if not t:
            continue
        if t[0] in ("angle", "angdel", "angle3", "angle4", "ang3del", "ang4del") and len(t) >= 6:
            vals["angles"].add((round(float(t[4]), 3), round(float(t[5]), 3)))
        elif t[0] in ("torsion", "torsiondel", "torsion4", "torsion5"):
            f = t[2:] if t[0] == "torsiondel" else t[1:]
            v = {abs(int(f[i + 1])): float(f[i]) for i in range(4, len(f) - 1, 2)}
            vals["torsions"].add(tuple(round(v.get(n, 0.0), 3) for n in (1, 2, 3)))
        elif t[0] == "strbnd" and len(t) >= 6:
            vals["strbnd"].update((round(float(t[4]), 3), round(float(t[5]), 3)))
    return vals


def trace(kind, key, ref, got, vals, ours):
    """Why a value differs from the listing, or None when no known cause fits."""
    if kind == "torsions":
        if ref["class"] == 2:
            return ("torsion type 2 in the listing: no type-2 row reached for the key (the listing's program then "
                    "uses its empirical rule); here a row of another table stands")
        if tuple(round(x, 3) for x in ref["v"]) not in vals["torsions"]:
            return "empirical rule: no row of the file holds the listing's values"
    elif kind == "angles":
        if got is None or got["ka"] == 0:
            return "empirical rule: no row with a force constant for the key; the listing computes it"
        if (round(ref["ka"], 3), round(ref["theta0"], 3)) not in vals["angles"]:
            if ref["class"] == 2 and got is not None and got.get("class") == 2:
                return "angle type 2: angdel holds types 1 and 2 under one key; the type-1 row stands"
            return "empirical rule: no row of the file holds the listing's values"
    elif kind == "strbnd":
        a, c, b = key
        ang = ours["angles"].get((min(a, b), c, max(a, b)))
        if got is None and (ang is None or ang["ka"] == 0):
            return "empirical rule: the angle has no row, so no stretch-bend (the listing's angle is empirical)"
        if round(ref["k"], 3) not in vals["strbnd"]:
            return "default stretch-bend rule: no row of the file holds the listing's value"
    return None


def run_vxcalc(vxcalc, sdf):
    proc = subprocess.run([vxcalc, "--ff", "mmff94", "--all", "--params", "--json", sdf],
                          capture_output=True, text=True)
    recs = []
    for line in proc.stdout.splitlines():
        if line.strip():
            recs.append(json.loads(line))
    return recs


def write_fixtures(suite, names, refs, vxcalc):
    """Copies the named molecules (dative set) and their reference parameters."""
    want = [n.strip() for n in open(names) if n.strip() and not n.startswith("#")]
    sdf = open(os.path.join(suite, "MMFF94_dative.sdf")).read().split("$$$$\n")
    by_name = {}
    for rec in sdf:
        if rec.strip():
            by_name[rec.split("\n", 1)[0].strip()] = rec
    outdir = os.path.join(ROOT, "tests", "data", "assign")
    with open(os.path.join(outdir, "mmff94_params.sdf"), "w") as f:
        for n in want:
            f.write(by_name[n] + "$$$$\n")
    with open(os.path.join(outdir, "mmff94_params.ref"), "w") as f:
        f.write("# MMFF94 reference parameters of the molecules of mmff94_params.sdf, from\n"
                "# MMFF94_reference.log.gz; written by tests/tools/mmff94_params.py --fixtures\n")
        for n in want:
            r = refs[n]
            f.write("MOL %s\n" % n)
            for (a, b), v in sorted(r["bonds"].items()):
                f.write("bond %d %d %.3f %.3f\n" % (a, b, v["k"], v["r0"]))
            for (a, c, b), v in sorted(r["angles"].items()):
                f.write("angle %d %d %d %.3f %.3f\n" % (a, c, b, v["ka"], v["theta0"]))
            for (a, c, b), v in sorted(r["strbnd"].items()):
                f.write("strbnd %d %d %d %.3f\n" % (a, c, b, v["k"]))
            for (a, c, b, l), v in sorted(r["oop"].items()):
                f.write("oop %d %d %d %d %.3f\n" % (a, c, b, l, v["koop"]))
            for (i, j, k, l), v in sorted(r["torsions"].items()):
                f.write("torsion %d %d %d %d %.3f %.3f %.3f\n" % (i, j, k, l, *v["v"]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--suite", default=os.path.join(ROOT, "..", "shared", "reference", "mmff94-suite"))
    ap.add_argument("--vxcalc", default=os.path.join(ROOT, "build", "native", "bench", "vxcalc"))
    ap.add_argument("--show", type=int, default=0, help="differences to print per kind")
    ap.add_argument("--fixtures", help="file of molecule names to copy into tests/data/assign")
    args = ap.parse_args()
    refs = parse_reference(os.path.join(args.suite, "MMFF94_reference.log.gz"))
    if args.fixtures:
        write_fixtures(args.suite, args.fixtures, refs, args.vxcalc)
        return 0
    vals = file_values(os.path.join(ROOT, "data", "mmff94.prm"))
    for set_name in ("dative", "hypervalent"):
        causes = {}
        failed = []
        recs = run_vxcalc(args.vxcalc, os.path.join(args.suite, "MMFF94_%s.sdf" % set_name))
        tally = {kd: [0, 0, 0, 0] for kd in KINDS}   # right, total, molecules right, molecules
        typed = {kd: [0, 0, 0, 0] for kd in KINDS}   # the same over molecules typed as the listing
        mistyped = 0
        errors = 0
        shown = {kd: 0 for kd in KINDS}
        for rec in recs:
            ref = refs.get(rec["name"])
            if ref is None:
                continue
            if "error" in rec and "params" not in rec:
                errors += 1
                failed.append("%s (%s)" % (rec["name"], rec["error"]))
                for kd in KINDS:
                    tally[kd][1] += len(ref[kd])
                    tally[kd][3] += 1
                continue
            got = ours_of(rec)
            types_ok = all(rec["types"][a - 1] == t for a, t in ref.get("types", {}).items())
            mistyped += 0 if types_ok else 1
            for kd in KINDS:
                right, total, diffs = compare(kd, ref[kd], got[kd])
                for t in [tally[kd]] + ([typed[kd]] if types_ok else []):
                    t[0] += right
                    t[1] += total
                    t[2] += 1 if not diffs else 0
                    t[3] += 1
                for d in diffs:
                    why = trace(kd, d[0], d[1], d[2], vals, got) or "untraced"
                    causes.setdefault((kd, why), set()).add(rec["name"])
                    causes.setdefault((kd, why, "n"), [0])[0] += 1
                    if shown[kd] < args.show:
                        print("  %s %s %s %s ref %s got %s" % (set_name, kd, rec["name"], d[0], d[1], d[2]))
                        shown[kd] += 1
        print("%s: %d records, %d without parameters (bond step failed), %d typed unlike the listing"
              % (set_name, len(recs), errors, mistyped))
        for label, tab in (("all", tally), ("typed as the listing", typed)):
            print(" %s:" % label)
            for kd in KINDS:
                r, t, mr, m = tab[kd]
                print("  %-9s interactions %6d/%6d (%.2f%%)  molecules %4d/%4d" %
                      (kd, r, t, 100.0 * r / max(t, 1), mr, m))
        print(" differences by cause (interactions, molecules):")
        for key in sorted(k for k in causes if len(k) == 2):
            names = sorted(causes[key])
            print("  %-9s %5d %4d  %s: %s%s" % (key[0], causes[key + ("n",)][0], len(names), key[1],
                                                " ".join(names[:8]), " ..." if len(names) > 8 else ""))
        for f in failed:
            print("  no parameters: %s; a bond without a row, which the listing gets from MMFF's empirical bond rule"
                  % f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
