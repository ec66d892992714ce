#!/usr/bin/python3
"""PDB read time against size, ours and Open Babel's in the same run: best of
5 wall-clock times of a whole process each.

  /usr/bin/python3 tests/tools/pdb_read_speed.py TOOL [COPIES...]

TOOL is vx_format_tool of an optimised build (build/release/bench/
vx_format_tool). The file is the test protein fragment
(tests/data/formats/protein.pdb) copied COPIES times (default 4 8 16 32),
each copy moved 60 A along a 4 x 4 x 2 lattice, with its own chain letter,
residue numbers and atom serials, and its CONECT records renumbered; so the
reader sees real residue and atom names. Ours: TOOL load pdb FILE 1; Open
Babel: obabel -ipdb FILE -onul. The time per atom shows whether reading is
linear. A process that does nothing (TOOL with no file, obabel -V) is timed
too, so its start-up can be told from the reading.
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PIECE = os.path.normpath(os.path.join(HERE, "..", "data", "formats", "protein.pdb"))
CHAINS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


def tile(copies):
    lines = open(PIECE).read().splitlines()
    atoms = [l for l in lines if l.startswith(("ATOM", "HETATM"))]
    conect = [l for l in lines if l.startswith("CONECT")]
    serials = [int(l[6:11]) for l in atoms]
    index = {s: k for k, s in enumerate(serials)}
    out = []
    for c in range(copies):
        dx, dy, dz = 60.0 * (c % 4), 60.0 * ((c // 4) % 4), 60.0 * (c // 16)
        base = c * len(atoms)
        for k, l in enumerate(atoms):
            x, y, z = float(l[30:38]) + dx, float(l[38:46]) + dy, float(l[46:54]) + dz
            out.append("%s%5d%s%s%s%8.3f%8.3f%8.3f%s" % (l[:6], base + k + 1, l[11:21], CHAINS[c % len(CHAINS)],
                                                       l[22:30], x, y, z, l[54:]))
        out.append("TER")
    for c in range(copies):
        base = c * len(atoms)
        for l in conect:
            nums = [int(l[p:p + 5]) for p in range(6, len(l.rstrip()), 5) if l[p:p + 5].strip()]
            if all(n in index for n in nums):
                out.append("CONECT" + "".join("%5d" % (base + index[n] + 1) for n in nums))
    out.append("END")
    return "\n".join(out) + "\n", copies * len(atoms)


def best(cmd, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, capture_output=True)
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    counts = [int(a) for a in sys.argv[2:]] or [4, 8, 16, 32]
    ver = subprocess.run(["obabel", "-V"], capture_output=True, text=True).stdout.strip()
    print("%s; best of 5, seconds per process" % ver)
    print("start-up: ours %.3f, Open Babel %.3f" % (best([tool]), best(["obabel", "-V"])))
    print("%7s %8s %10s %10s %12s %12s" % ("copies", "atoms", "ours", "Open Babel", "ours us/atom", "OB us/atom"))
    with tempfile.TemporaryDirectory() as tmp:
        # What one copy reads as (alternate locations after the first are
        # left out); every tiled file must read as that many times it.
        one = os.path.join(tmp, "one.pdb")
        with open(one, "w") as f:
            f.write(tile(1)[0])
        single = subprocess.run([tool, "load", "pdb", one, "1"], capture_output=True, text=True).stdout.split()
        per_copy = int(single[1])
        for copies in counts:
            text, _ = tile(copies)
            path = os.path.join(tmp, "tiled%d.pdb" % copies)
            with open(path, "w") as f:
                f.write(text)
            got = subprocess.run([tool, "load", "pdb", path, "1"], capture_output=True, text=True)
            natoms = per_copy * copies
            if got.returncode != 0 or not got.stdout.startswith("ATOMS %d " % natoms):
                print("%7d not read whole: %s %s" % (copies, got.stdout.strip()[:100], got.stderr.strip()[:200]))
                continue
            ours = best([tool, "load", "pdb", path, "1"])
            ob = best(["obabel", "-ipdb", path, "-onul"])
            print("%7d %8d %10.3f %10.3f %12.2f %12.2f" % (copies, natoms, ours, ob, 1e6 * ours / natoms,
                                                           1e6 * ob / natoms))
    return 0


if __name__ == "__main__":
    sys.exit(main())
