#!/usr/bin/python3
"""Writes a long n-alkane as a PDB file with CONECT records, for the memory
and time figures of minimizing a large structure (vxcalc --minimize):

  alkane_chain.py CARBONS OUT.pdb [--jitter A] [--seed S]

A zig-zag carbon chain (C-C 1.54 A) with two hydrogens on each carbon (three
at the ends), every coordinate moved by a uniform random amount up to
--jitter (default 0.1 A) so the structure starts away from its minimum.
3 CARBONS + 2 atoms."""
import argparse
import math
import random


def main():
    p = argparse.ArgumentParser()
    p.add_argument("carbons", type=int)
    p.add_argument("out")
    p.add_argument("--jitter", type=float, default=0.1)
    p.add_argument("--seed", type=int, default=5)
    a = p.parse_args()
    rnd = random.Random(a.seed)
    half = math.radians(109.5 / 2)
    dx, dy = 1.54 * math.sin(half), 1.54 * math.cos(half)
    atoms, bonds = [], []

    def add(el, x, y, z):
        j = a.jitter
        atoms.append((el, x + rnd.uniform(-j, j), y + rnd.uniform(-j, j), z + rnd.uniform(-j, j)))
        return len(atoms)

    carbons = []
    for i in range(a.carbons):
        side = 1.0 if i % 2 == 0 else -1.0
        c = add("C", i * dx, side * dy / 2, 0.0)
        carbons.append(c)
        if i > 0:
            bonds.append((carbons[i - 1], c))
        for sz in (1.0, -1.0):
            h = add("H", i * dx, side * (dy / 2 + 0.63), sz * 0.89)
            bonds.append((c, h))
        if i == 0 or i == a.carbons - 1:
            h = add("H", i * dx + (-1.09 if i == 0 else 1.09), side * dy / 2, 0.0)
            bonds.append((c, h))
    partners = {k: [] for k in range(1, len(atoms) + 1)}
    for u, v in bonds:
        partners[u].append(v)
        partners[v].append(u)
    with open(a.out, "w") as f:
        f.write("COMPND    C%dH%d\n" % (a.carbons, 2 * a.carbons + 2))
        for k, (el, x, y, z) in enumerate(atoms, 1):
            name = el + str(k % 1000)
            f.write("HETATM%5d %-4s UNL     1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n"
                    % (k % 100000, name[:4], x, y, z, el))
        for k in range(1, len(atoms) + 1):
            f.write("CONECT%5d" % k + "".join("%5d" % v for v in partners[k]) + "\n")
        f.write("END\n")


if __name__ == "__main__":
    main()
