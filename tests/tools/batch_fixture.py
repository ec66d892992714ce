#!/usr/bin/env python3
"""The batch-run fixture: five small molecules of tests/data/calc/mmff_freqs.sdf
with their coordinates shifted by a fixed pseudo-random 0.12 A per axis (so a
minimization has work to do), written to tests/data/shell/batch5.sdf; then
the single-structure MMFF94 minimized energy of every record by vxcalc
(--ff mmff94 --record N --minimize --json) into tests/data/shell/batch5_vxcalc.txt.

usage: tests/tools/batch_fixture.py build/native/bench/vxcalc
"""
import json
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE = os.path.join(ROOT, "tests/data/calc/mmff_freqs.sdf")
OUT = os.path.join(ROOT, "tests/data/shell/batch5.sdf")
REFS = os.path.join(ROOT, "tests/data/shell/batch5_vxcalc.txt")
KEEP = ["methanol", "ethane", "acetonitrile", "acetic_acid", "alanine"]


def records(path):
    text = open(path).read()
    return [r.strip("\n") + "\n" for r in text.split("$$$$\n") if r.strip()]


def shaken(rec, rng):
    lines = rec.split("\n")
    natom = int(lines[3][0:3])
    for k in range(4, 4 + natom):
        line = lines[k]
        xyz = [float(line[i:i + 10]) + rng.uniform(-0.12, 0.12) for i in (0, 10, 20)]
        lines[k] = "".join("%10.4f" % v for v in xyz) + line[30:]
    return "\n".join(lines)


def main():
    vxcalc = sys.argv[1]
    rng = random.Random(2024)
    by_title = {r.split("\n")[0]: r for r in records(SOURCE)}
    with open(OUT, "w") as f:
        for name in KEEP:
            f.write(shaken(by_title[name], rng) + "$$$$\n")
    with open(REFS, "w") as f:
        f.write("# record title energy: MMFF94 minimized steric energy of each record alone,\n")
        f.write("# from: %s (vxcalc --ff mmff94 --record N --minimize --json batch5.sdf)\n" % os.path.basename(__file__))
        for n, name in enumerate(KEEP, 1):
            out = subprocess.run([vxcalc, "--ff", "mmff94", "--record", str(n), "--minimize", "--json", OUT],
                                 check=True, capture_output=True, text=True).stdout
            rec = json.loads(out.strip().splitlines()[-1])
            f.write("%d %s %.6f\n" % (n, name, rec["minimize"]["energy"]))


if __name__ == "__main__":
    main()
