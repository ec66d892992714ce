#!/usr/bin/python3
"""Compares the OPLS-AA charges of two vxcalc builds record by record: for a
change meant to leave every charge as it was (a reorganisation of the charge
rules), run the build before it and the build after it over the same SD files.

  /usr/bin/python3 tests/tools/opls_charges_same.py OLD_VXCALC NEW_VXCALC SET.sdf [SET.sdf ...]

Each file goes through `vxcalc --ff oplsaa --all --charges --json` with both
builds (VORANEX_DATA as set, else this checkout's data/); a record differs
when its JSON line differs in any way (types, charges as printed, messages,
a refusal). Prints per file the records, those with charges, their atoms and
the records that differ (the first three by name), then the totals; exits 1
when any record differs.

A build of an older oplscharge.cpp beside the current sources, e.g.:
  git show REV:src/forcefield/assign/oplscharge.cpp > src/forcefield/assign/oplscharge.cpp
  cmake --preset release -B build/pre && cmake --build build/pre -j2 --target vxcalc
  cp build/pre/bench/vxcalc /tmp/vxcalc_old && git checkout src/forcefield/assign/oplscharge.cpp
"""
import json
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def records(vxcalc, path, env):
    r = subprocess.run([vxcalc, "--ff", "oplsaa", "--all", "--charges", "--json", path], capture_output=True,
                       text=True, env=env)
    return [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    old, new, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    env = dict(os.environ)
    env.setdefault("VORANEX_DATA", os.path.join(ROOT, "data"))
    total = atoms = differing = 0
    for path in paths:
        a, b = records(old, path, env), records(new, path, env)
        diff = [y.get("name", "?") for x, y in zip(a, b) if x != y]
        n_diff = len(diff) + abs(len(a) - len(b))
        n_atoms = sum(len(y.get("charges", [])) for y in b)
        print("%s: records %d (old %d), with charges %d, atoms %d, differing %d%s" %
              (os.path.basename(path), len(b), len(a), sum(1 for y in b if "charges" in y), n_atoms, n_diff,
               (" (" + ", ".join(diff[:3]) + ")") if diff else ""))
        total += len(b)
        atoms += n_atoms
        differing += n_diff
    print("total: %d records, %d atoms with charges, %d records differing" % (total, atoms, differing))
    sys.exit(1 if differing else 0)


if __name__ == "__main__":
    main()
