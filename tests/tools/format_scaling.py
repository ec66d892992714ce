#!/usr/bin/python3
"""Is reading and writing each exchange format linear in the atom count?

  /usr/bin/python3 tests/tools/format_scaling.py TOOL [FMT,FMT...] [SIZES...]

TOOL is vx_format_tool of an optimised build (build/release/bench/
vx_format_tool). The structure is the test protein fragment tiled 60 A
apart (as tests/tools/format_speed.py builds it) at 4,750, 9,500 and
19,000 atoms (whole copies: 4,560 / 9,120 / 18,810; half the sizes for
Sybyl MOL and Chem-3D, whose files hold at most 9,999 atoms). RDKit's SD
file is turned into Mol2 by Open Babel (RDKit writes V3000 above 999
atoms), and each format's file is written from that by our own writer
(XYZ, which we only read: by Open Babel; our CML gets the XML declaration
that vx_format_tool's convert, which appends, leaves out. Open Babel's own
CML of these files would claim implicit hydrogens in hydrogenCount, read
from the V3000 SD file.) Per format and
size it counts the instructions (valgrind --tool=callgrind, "Collected")
of
  read           vx_format_tool load FMT FILE 1
  write          vx_format_tool convert FMT FILE 1 FMT OUT, less the read
less the same commands on a file of 4 atoms (the program's start-up), so
the figures do not depend on the machine's load. Linear: the per-atom
count stays the same; the ratios of the largest to the smallest size
would be 4.00 for a linear format and 16 for a quadratic one.

Needs valgrind, Open Babel and RDKit (apt-get install valgrind openbabel
python3-rdkit).
"""
import os
import re
import subprocess
import sys
import tempfile

from rdkit import Chem

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from format_speed import tiled  # noqa: E402

# Our format name, the most atoms its files hold, whether we write it.
FORMATS = [("mol2", 20000, True), ("sybyl", 9999, True), ("alc", 20000, True), ("txyz", 20000, True),
           ("c3d", 9999, True), ("tmol", 20000, True), ("schakal", 20000, True), ("cml", 20000, True),
           ("xyz", 20000, False), ("pdb", 20000, True)]
# Not here: MDL molfiles (V2000: 999 atoms at most), C3XML and Cambridge
# structure data (read only; no writer makes their files at this size).
if len(sys.argv) > 2 and not sys.argv[2].isdigit():
    FORMATS = [f for f in FORMATS if f[0] in sys.argv[2].split(",")]
    del sys.argv[2]


def instructions(cmd):
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd,
                       capture_output=True, text=True)
    m = re.search(r"Collected : (\d+)", r.stderr)
    if r.returncode != 0 or m is None:
        raise RuntimeError("%s failed: %s %s" % (" ".join(cmd), r.stdout[-300:], r.stderr[-300:]))
    return int(m.group(1))


def write_sdf(m, path):
    w = Chem.SDWriter(path)
    w.SetForceV3000(False)
    w.write(m)
    w.close()


def make_file(tool, fmt, sdf, path):
    mol2 = sdf[:-4] + ".mol2"
    if not os.path.exists(mol2):
        subprocess.run(["obabel", "-isdf", sdf, "-omol2", "-O", mol2], capture_output=True, check=True)
    if fmt == "xyz":
        subprocess.run(["obabel", "-isdf", sdf, "-oxyz", "-O", path], capture_output=True, check=True)
    else:
        subprocess.run([tool, "convert", "mol2", mol2, "1", fmt, path], capture_output=True, check=True)
    if fmt == "cml":
        # convert appends, so the declaration is not written.
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write('<?xml version="1.0"?>\n' + text)
    return path


def costs(tool, fmt, path, writes, tmp):
    read = instructions([tool, "load", fmt, path, "1"])
    write = None
    if writes:
        out = os.path.join(tmp, "out." + fmt)
        if os.path.exists(out):
            os.remove(out)
        write = instructions([tool, "convert", fmt, path, "1", fmt, out]) - read
    return read, write


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2:]] or [4750, 9500, 19000]
    with tempfile.TemporaryDirectory() as tmp:
        sdfs = {}
        for n in sorted(set(sizes + [s // 2 for s in sizes] + [4])):
            m = tiled(n) if n > 4 else Chem.MolFromMolBlock(
                "\n  tiny\n\n  4  3  0  0  0  0  0  0  0  0999 V2000\n"
                "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "    2.0000    1.4000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "    2.2000   -1.1000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "  1  2  1  0\n  2  3  1  0\n  2  4  1  0\nM  END\n", removeHs=False)
            path = os.path.join(tmp, "in%d.sdf" % n)
            write_sdf(m, path)
            sdfs[n] = (path, m.GetNumAtoms())
        print("instructions per atom (valgrind callgrind, start-up on a 4-atom file subtracted)")
        print("%-8s %-5s %s   instructions last/first" % (
            "format", "what", "  ".join("%12s" % ("~%d atoms" % n) for n in sizes)))
        for fmt, most, writes in FORMATS:
            use = sizes if sizes[-1] <= most else [n // 2 for n in sizes]
            base_path = make_file(tool, fmt, sdfs[4][0], os.path.join(tmp, "tiny." + fmt))
            base = costs(tool, fmt, base_path, writes, tmp)
            per = {"read": [], "write": []}
            for n in use:
                path = make_file(tool, fmt, sdfs[n][0], os.path.join(tmp, "big%d.%s" % (n, fmt)))
                atoms = sdfs[n][1]
                got = subprocess.run([tool, "load", fmt, path, "1"], capture_output=True, text=True).stdout
                if not got.startswith("ATOMS %d " % atoms):
                    print("%-8s not read whole at %d atoms: %s" % (fmt, atoms, got.strip()))
                    break
                r, w = costs(tool, fmt, path, writes, tmp)
                per["read"].append(((r - base[0]) / atoms, r - base[0], atoms))
                if writes:
                    per["write"].append(((w - base[1]) / atoms, w - base[1], atoms))
            for what in ("read", "write"):
                row = per[what]
                if len(row) != len(use):
                    continue
                ratio = row[-1][1] / row[0][1]
                print("%-8s %-5s %s   %.2f for %.2fx atoms (%d to %d)" % (
                    fmt, what, "  ".join("%12.0f" % x[0] for x in row), ratio, row[-1][2] / row[0][2], row[0][2],
                    row[-1][2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
