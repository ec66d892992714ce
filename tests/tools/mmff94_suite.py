#!/usr/bin/env python3
"""MMFF94 validation suite for the atom typing.

  refs   LOG.gz OUT          reference MMFF94 type of every atom, per molecule
  cut    SDF REFS OUTSTEM N1 N2 ...   copy the named molecules into fixtures
  run    SUITE_DIR TESTS_EXE run the typing over the whole suite (both sets)

The whole-suite test reads tests/data/typing/mmff94_suite.ref, made with
"refs MMFF94_reference.log.gz tests/data/typing/mmff94_suite.ref".

The reference listing (MMFF94_reference.log.gz) gives each atom's type in
its bond-stretching table ("C1 #1  C2 #2  1  3 ..."); an atom without bonds
has no reference and is not compared. The refs file has one line per
molecule: NAME followed by atom:type pairs.
"""
import gzip
import os
import re
import subprocess
import sys

BOND_LINE = re.compile(r"^\S+\s+#(\d+)\s+\S+\s+#(\d+)\s+(\d+)\s+(\d+)\s+\d+\s+[-\d.]+")


def read_refs(log_path):
    refs = {}
    order = []
    name = None
    in_bonds = False
    with gzip.open(log_path, "rt", errors="replace") as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        if i + 2 < len(lines) and lines[i + 1].strip() == "" and lines[i + 2].startswith("Total ENERGY"):
            name = line.strip()
            refs[name] = {}
            order.append(name)
            continue
        if line.startswith("B O N D   S T R E T C H I N G"):
            in_bonds = True
            continue
        if line.startswith("TOTAL BOND STRAIN"):
            in_bonds = False
            continue
        if in_bonds and name is not None:
            m = BOND_LINE.match(line)
            if m:
                a, b, ta, tb = (int(x) for x in m.groups())
                refs[name][a] = ta
                refs[name][b] = tb
    return order, refs


def write_refs(order, refs, path, only=None):
    with open(path, "w") as out:
        for name in order:
            if only is not None and name not in only:
                continue
            pairs = " ".join(f"{a}:{t}" for a, t in sorted(refs[name].items()))
            out.write(f"{name} {pairs}\n")


def sdf_records(path):
    with open(path) as f:
        text = f.read()
    recs = [r for r in text.split("$$$$\n") if r.strip()]
    return {r.splitlines()[0].strip(): r + "$$$$\n" for r in recs}


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    cmd = argv[1]
    if cmd == "refs":
        order, refs = read_refs(argv[2])
        write_refs(order, refs, argv[3])
        return 0
    if cmd == "cut":
        sdf, refpath, stem, names = argv[2], argv[3], argv[4], argv[5:]
        order, refs = read_refs(refpath)
        recs = sdf_records(sdf)
        with open(stem + ".sdf", "w") as out:
            for n in names:
                out.write(recs[n])
        write_refs(names, refs, stem + ".ref", set(names))
        return 0
    if cmd == "run":
        suite, exe = argv[2], argv[3]
        env = dict(os.environ)
        env["VORANEX_MMFF94_SUITE"] = suite
        return subprocess.call([exe, "--gtest_filter=TypingSuite.*"], env=env)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
