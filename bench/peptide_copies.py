#!/usr/bin/python3
"""Writes COPIES copies of the capped tripeptide fixture
(tests/data/gromacs/tripeptide.pdb, 62 atoms) as one PDB file, on a cubic
grid SPACING A apart (default 16 A: the fixture spans 13.6 A), for the memory and time figures of minimizing a
protein-sized structure under AMBER (vxcalc --ff amber --minimize):

  peptide_copies.py COPIES OUT.pdb [--spacing A] [--fixture PDB]

Each copy is a chain of its own (TER after it), residues numbered on, so no
bond joins two copies. The fixture's lysine carries a charge (+1 a copy, so
the copies would push each other apart for as long as a minimizer runs);
--neutral writes it as the neutral lysine LYN (HZ3 left out, 61 atoms a
copy): 82 neutral copies give 5,002 atoms."""
import argparse
import math
import os


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser()
    p.add_argument("copies", type=int)
    p.add_argument("out")
    p.add_argument("--spacing", type=float, default=16.0)
    p.add_argument("--neutral", action="store_true")
    p.add_argument("--fixture", default=os.path.join(here, "..", "tests", "data", "gromacs", "tripeptide.pdb"))
    a = p.parse_args()
    atoms = [l.rstrip("\n") for l in open(a.fixture) if l.startswith(("ATOM", "HETATM"))]
    if a.neutral:
        atoms = [l.replace("LYS", "LYN") for l in atoms if not (l[17:20] == "LYS" and l[12:16].strip() == "HZ3")]
    nres = len({l[22:26] for l in atoms})
    side = max(1, math.ceil(a.copies ** (1.0 / 3.0)))
    chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    serial = 0
    with open(a.out, "w") as out:
        out.write("TITLE     %d copies of the capped tripeptide\n" % a.copies)
        for c in range(a.copies):
            dx = a.spacing * (c % side)
            dy = a.spacing * ((c // side) % side)
            dz = a.spacing * (c // (side * side))
            for l in atoms:
                serial += 1
                x = float(l[30:38]) + dx
                y = float(l[38:46]) + dy
                z = float(l[46:54]) + dz
                res = int(l[22:26]) + nres * c
                out.write("%s%5d%s%s%4d%s%8.3f%8.3f%8.3f%s\n" % (
                    l[:6], serial % 100000, l[11:21], chains[c % len(chains)], res % 10000, l[26:30], x, y, z,
                    l[54:]))
            out.write("TER\n")
        out.write("END\n")


if __name__ == "__main__":
    main()
