#!/usr/bin/python3
"""Largest differences between two vxcalc builds' single points, for a change
that may move round-off but must keep every energy and gradient.

  vxcalc_drift.py OLD NEW SDF [SDF ...] [--ff FF[,FF...]] [--data-old DIR]

Runs `VXCALC --ff FF --all --json --energy --gradient SDF` with both builds
(VORANEX_DATA=DIR for OLD when given) and compares record by record:
  energy: every component and the total, |new - old| / |old| for values of
          at least 1e-3 kcal/mol, and |new - old| of every value (a component
          that is a sum cancelling to almost nothing carries the round-off of
          its terms, not of its value);
  gradient: |new - old| of each element over the largest |element| of that
          record's old gradient.
Prints, per force field and file, the records compared, the largest energy
and gradient differences and the records that hold them, and at the end the
largest of all. The JSON numbers carry 9 significant digits: to see
differences below about 1e-9, build both with 17 (format_general(v, 17, ...)
in bench/vxcalc.cpp's num and add_num) for the check only.
"""
import argparse
import json
import os
import subprocess
import sys

FIELDS = ["mmff94", "qfx", "mm2test", "mm3", "amber", "oplsaa", "oplsua"]


def run(exe, ff, sdf, data):
    env = dict(os.environ)
    if data:
        env["VORANEX_DATA"] = data
    out = subprocess.run([exe, "--ff", ff, "--all", "--json", "--energy", "--gradient", sdf],
                         capture_output=True, text=True, env=env, check=False).stdout
    recs = []
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("{"):
            recs.append(json.loads(line))
    return recs


def compare(old, new):
    """largest relative and absolute energy differences, gradient difference, records"""
    worst_e = (0.0, "")
    worst_a = (0.0, "")
    worst_g = (0.0, "")
    n = 0
    for k, (a, b) in enumerate(zip(old, new)):
        ea, eb = a.get("energy"), b.get("energy")
        if not isinstance(ea, dict) or not isinstance(eb, dict):
            continue
        n += 1
        name = a.get("name", str(k + 1))
        for key, va in ea.items():
            vb = eb.get(key)
            if not isinstance(va, (int, float)) or not isinstance(vb, (int, float)):
                continue
            d = abs(vb - va)
            if abs(va) >= 1e-3 and d / abs(va) > worst_e[0]:
                worst_e = (d / abs(va), "%s %s" % (name, key))
            if d > worst_a[0]:
                worst_a = (d, "%s %s" % (name, key))
        ga, gb = a.get("gradient"), b.get("gradient")
        if ga and gb:
            big = max(abs(v) for row in ga for v in row) or 1.0
            for ra, rb in zip(ga, gb):
                for va, vb in zip(ra, rb):
                    rel = abs(vb - va) / big
                    if rel > worst_g[0]:
                        worst_g = (rel, name)
    return worst_e, worst_a, worst_g, n


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("sdf", nargs="+")
    ap.add_argument("--ff", default=",".join(FIELDS))
    ap.add_argument("--data-old", default="")
    a = ap.parse_args()
    all_e = (0.0, "")
    all_a = (0.0, "")
    all_g = (0.0, "")
    for ff in a.ff.split(","):
        for sdf in a.sdf:
            old = run(a.old, ff, sdf, a.data_old)
            new = run(a.new, ff, sdf, "")
            if len(old) != len(new):
                print("%s %s: %d records against %d" % (ff, sdf, len(old), len(new)))
            we, wa, wg, n = compare(old, new)
            print("%-8s %-24s %4d records  energy rel %.3g (%s) abs %.3g (%s)  gradient %.3g (%s)"
                  % (ff, os.path.basename(sdf), n, we[0], we[1], wa[0], wa[1], wg[0], wg[1]))
            sys.stdout.flush()
            all_e = max(all_e, we)
            all_a = max(all_a, wa)
            all_g = max(all_g, wg)
    print("largest: energy rel %.3g (%s) abs %.3g kcal/mol (%s), gradient %.3g (%s)"
          % (all_e[0], all_e[1], all_a[0], all_a[1], all_g[0], all_g[1]))


if __name__ == "__main__":
    main()
