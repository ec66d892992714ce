#!/usr/bin/env python3
"""Energies must not depend on the order in which a file lists atoms and bonds.

Writes every record of an SD file a second time with its atoms renumbered at
random, its bond lines shuffled and each bond's two atoms swapped at random
(where the bond has no wedge), runs `vxcalc --all --energy --json` on both
files under each force field, and compares, record by record, the types
(mapped back to the original numbering) and every energy term; with
--charges, the types and the atomic charges (`--params --charges`).

    order_invariance.py --vxcalc build/release/bench/vxcalc --ff qfx,mm3 FILE.sdf [--seed N] [--trials N] [--charges]

Exits 1 when a record differs: prints the record, the field and what differs.
Records that a field refuses must be refused in both orders.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

FIELDS = "qfx,mm2test,mm3,mmff94,amber,oplsaa,oplsua"


def read_records(path):
    with open(path, encoding="latin-1") as f:
        text = f.read()
    records, cur = [], []
    for line in text.splitlines():
        if line.startswith("$$$$"):
            records.append(cur)
            cur = []
        else:
            cur.append(line)
    if any(l.strip() for l in cur):
        records.append(cur)
    return records


def shuffled(record, rng):
    """The record with its atoms renumbered (old atom i becomes perm[i]) and
    its bonds reordered; returns (lines, perm)."""
    counts = record[3]
    na, nb = int(counts[0:3]), int(counts[3:6])
    atoms = record[4:4 + na]
    bonds = record[4 + na:4 + na + nb]
    rest = record[4 + na + nb:]
    order = list(range(na))
    rng.shuffle(order)                      # new position k holds old atom order[k]
    perm = [0] * (na + 1)
    for k, old in enumerate(order):
        perm[old + 1] = k + 1
    new_atoms = [atoms[old] for old in order]
    new_bonds = []
    for b in bonds:
        a1, a2 = int(b[0:3]), int(b[3:6])
        tail = b[6:]
        stereo = tail[3:6].strip() if len(tail) >= 6 else ""
        p1, p2 = perm[a1], perm[a2]
        if stereo in ("", "0") and rng.random() < 0.5:
            p1, p2 = p2, p1
        new_bonds.append("%3d%3d%s" % (p1, p2, tail))
    rng.shuffle(new_bonds)
    new_rest = []
    for line in rest:
        if line[:6] in ("M  CHG", "M  RAD", "M  ISO"):
            n = int(line[6:9])
            pairs = line[9:].split()
            out = line[:9]
            for j in range(n):
                out += " %3d %3d" % (perm[int(pairs[2 * j])], int(pairs[2 * j + 1]))
            new_rest.append(out)
        else:
            new_rest.append(line)
    return record[:4] + new_atoms + new_bonds + new_rest, perm


def run(vxcalc, ff, path, what=("--energy",)):
    env = dict(os.environ)
    out = subprocess.run([vxcalc, "--ff", ff, "--all", *what, "--json", path],
                         capture_output=True, text=True, env=env, cwd=os.path.dirname(path))
    results = []
    for line in out.stdout.splitlines():
        line = line.strip()
        if line.startswith("{"):
            results.append(json.loads(line))
    return results


def close(a, b):
    return abs(a - b) <= 1e-5 + 1e-7 * max(abs(a), abs(b))


def compare(orig, shuf, perm):
    """What differs between one record's two results, or None."""
    if ("energy" in orig) != ("energy" in shuf):
        return "set up in one order only: %s / %s" % (orig.get("error", "ok"), shuf.get("error", "ok"))
    t1, t2 = orig.get("types"), shuf.get("types")
    if t1 is not None and t2 is not None and len(t1) == len(t2) == len(perm) - 1:
        for i in range(1, len(perm)):
            if t1[i - 1] != t2[perm[i] - 1]:
                return "atom %d type %s / %s" % (i, t1[i - 1], t2[perm[i] - 1])
    q1, q2 = orig.get("charges"), shuf.get("charges")
    if q1 is not None and q2 is not None and len(q1) == len(q2) == len(perm) - 1:
        moved = ["atom %d charge %.4f / %.4f" % (i, q1[i - 1], q2[perm[i] - 1]) for i in range(1, len(perm))
                 if not close(q1[i - 1], q2[perm[i] - 1])]
        if moved:
            return ", ".join(moved)
    if "energy" not in orig:
        return None
    e1, e2 = orig["energy"], shuf["energy"]
    terms = ["%s %.6f / %.6f" % (term, v, e2.get(term, float("nan"))) for term, v in e1.items()
             if term != "total" and isinstance(v, (int, float)) and not close(v, e2.get(term, float("nan")))]
    if not terms and not close(e1.get("total", 0.0), e2.get("total", 0.0)):
        terms.append("total %.6f / %.6f" % (e1["total"], e2["total"]))
    return ", ".join(terms) or None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc", required=True)
    ap.add_argument("--ff", default=FIELDS)
    ap.add_argument("--seed", type=int, default=20261217)
    ap.add_argument("--trials", type=int, default=1)
    ap.add_argument("--charges", action="store_true", help="compare the atomic charges instead of the energies")
    ap.add_argument("sdf")
    args = ap.parse_args()
    records = read_records(args.sdf)
    rng = random.Random(args.seed)
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        orig_path = os.path.join(tmp, "original.sdf")
        with open(orig_path, "w", encoding="latin-1") as f:
            for r in records:
                f.write("\n".join(r) + "\n$$$$\n")
        for trial in range(args.trials):
            shuf_path = os.path.join(tmp, "shuffled.sdf")
            perms = []
            with open(shuf_path, "w", encoding="latin-1") as f:
                for r in records:
                    lines, perm = shuffled(r, rng)
                    perms.append(perm)
                    f.write("\n".join(lines) + "\n$$$$\n")
            for ff in args.ff.split(","):
                what = ("--params", "--charges") if args.charges else ("--energy",)
                a = run(args.vxcalc, ff, orig_path, what)
                b = run(args.vxcalc, ff, shuf_path, what)
                if len(a) != len(records) or len(b) != len(records):
                    print("%s: %d and %d results for %d records" % (ff, len(a), len(b), len(records)))
                    bad += 1
                    continue
                differing = 0
                for n, (x, y) in enumerate(zip(a, b)):
                    what = compare(x, y, perms[n])
                    if what:
                        differing += 1
                        print("%s trial %d record %d %s: %s" % (ff, trial + 1, n + 1, x.get("name", ""), what))
                print("%s trial %d: %d of %d records differ" % (ff, trial + 1, differing, len(records)))
                bad += differing
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
