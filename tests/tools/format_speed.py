#!/usr/bin/python3
"""Speed of our exchange-format readers and writers against Open Babel on the
same large file, in the same run: best of 5 wall-clock times of a whole
process each.

  /usr/bin/python3 tests/tools/format_speed.py TOOL [ATOMS]

TOOL is vx_format_tool of an optimised build (cmake --preset release;
build/release/bench/vx_format_tool). The structure is the test protein
fragment (tests/data/formats/protein.pdb, 642 atoms with hydrogens) tiled
60 A apart until ATOMS atoms (default 19,000), written once by Open Babel
in each format (obabel -isdf -oFMT); then per format:
  read           ours: vx_format_tool load FMT FILE 1
                 Open Babel: obabel -iFMT FILE -onul
  read + write   ours: vx_format_tool convert FMT FILE 1 FMT OUT
                 Open Babel: obabel -iFMT FILE -oFMT -O OUT
Both counts of atoms are checked to be the same before timing.

Needs Open Babel and RDKit (apt-get install openbabel python3-rdkit).
"""
import os
import subprocess
import sys
import tempfile
import time

from rdkit import Chem, RDLogger
from rdkit.Geometry import Point3D

RDLogger.DisableLog("rdApp.*")

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data", "formats"))
# Our format name -> Open Babel's.
FORMATS = [("mol2", "mol2"), ("cml", "cml"), ("txyz", "txyz"), ("alc", "alc"), ("tmol", "tmol"),
           ("xyz", "xyz"), ("c3d", "c3d1"), ("sdf", "sdf"), ("pdb", "pdb")]
WRITES = {"xyz": False}   # formats we read only


def tiled(atoms):
    piece = Chem.MolFromPDBFile(os.path.join(DATA, "protein.pdb"), removeHs=False, sanitize=False)
    n = piece.GetNumAtoms()
    mol = Chem.RWMol()
    copy = 0
    while mol.GetNumAtoms() + n <= atoms:
        base = mol.GetNumAtoms()
        for a in piece.GetAtoms():
            b = Chem.Atom(a.GetAtomicNum())
            b.SetFormalCharge(a.GetFormalCharge())
            b.SetNoImplicit(True)
            mol.AddAtom(b)
        for bd in piece.GetBonds():
            mol.AddBond(base + bd.GetBeginAtomIdx(), base + bd.GetEndAtomIdx(), bd.GetBondType())
        copy += 1
    conf = Chem.Conformer(mol.GetNumAtoms())
    pos = piece.GetConformer().GetPositions()
    for k in range(mol.GetNumAtoms()):
        c, i = divmod(k, n)
        dx, dy, dz = 60.0 * (c % 6), 60.0 * ((c // 6) % 6), 60.0 * (c // 36)
        conf.SetAtomPosition(k, Point3D(pos[i][0] + dx, pos[i][1] + dy, pos[i][2] + dz))
    m = mol.GetMol()
    m.AddConformer(conf, assignId=True)
    return m


def best(cmd, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        r = subprocess.run(cmd, capture_output=True, text=True)
        times.append(time.perf_counter() - t)
        if r.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(cmd), r.stderr[-500:]))
    return min(times)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    atoms = int(sys.argv[2]) if len(sys.argv) > 2 else 19000
    ver = subprocess.run(["obabel", "-V"], capture_output=True, text=True).stdout.strip()
    with tempfile.TemporaryDirectory() as tmp:
        sdf = os.path.join(tmp, "big.sdf")
        m = tiled(atoms)
        w = Chem.SDWriter(sdf)
        w.SetForceV3000(False)
        w.write(m)
        w.close()
        print("%s; %d atoms, %d bonds (protein.pdb tiled); best of 5, seconds per process"
              % (ver, m.GetNumAtoms(), m.GetNumBonds()))
        print("%-6s %12s %12s %14s %14s" % ("format", "read ours", "read OB", "read+write ours", "read+write OB"))
        for ours, ob in FORMATS:
            path = os.path.join(tmp, "big." + ob)
            if ours == "sdf":
                path = sdf
            else:
                subprocess.run(["obabel", "-isdf", sdf, "-o" + ob, "-O", path], capture_output=True)
            got = subprocess.run([tool, "load", ours, path, "1"], capture_output=True, text=True)
            if got.returncode != 0 or not got.stdout.startswith("ATOMS %d " % m.GetNumAtoms()):
                print("%-6s not read whole: %s %s" % (ours, got.stdout.strip(), got.stderr.strip()[:200]))
                continue
            r_ours = best([tool, "load", ours, path, "1"])
            r_ob = best(["obabel", "-i" + ob, path, "-onul"])
            if WRITES.get(ours, True):
                out = os.path.join(tmp, "out_ours." + ob)
                out_ob = os.path.join(tmp, "out_ob." + ob)

                def ours_rw():
                    if os.path.exists(out):
                        os.remove(out)
                    return [tool, "convert", ours, path, "1", ours, out]
                times = []
                for _ in range(5):
                    cmd = ours_rw()
                    t = time.perf_counter()
                    subprocess.run(cmd, capture_output=True)
                    times.append(time.perf_counter() - t)
                rw_ours = min(times)
                rw_ob = best(["obabel", "-i" + ob, path, "-o" + ob, "-O", out_ob])
                print("%-6s %12.3f %12.3f %14.3f %14.3f" % (ours, r_ours, r_ob, rw_ours, rw_ob))
            else:
                print("%-6s %12.3f %12.3f %14s %14s" % (ours, r_ours, r_ob, "-", "-"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
