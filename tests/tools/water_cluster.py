#!/usr/bin/env python3
"""Writes tests/data/calc/water8.sdf: eight rigid waters (O-H 0.9572 A,
H-O-H 104.52 deg) on the corners of a 3.0 A cube, each turned by a random
rotation from a fixed seed, drawn again while an atom comes closer than
1.8 A to an atom of another water. Input geometry of the dynamics tests.
Usage: water_cluster.py > tests/data/calc/water8.sdf"""
import math
import random

random.seed(20261214)


def rotation():
    # uniform random rotation from a unit quaternion
    q = [random.gauss(0, 1) for _ in range(4)]
    n = math.sqrt(sum(c * c for c in q))
    w, x, y, z = (c / n for c in q)
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
            [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
            [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]


half = math.radians(104.52) / 2
local = [(0.0, 0.0, 0.0), (0.9572 * math.sin(half), 0.0, 0.9572 * math.cos(half)),
         (-0.9572 * math.sin(half), 0.0, 0.9572 * math.cos(half))]
atoms, bonds = [], []
for i in range(2):
    for j in range(2):
        for k in range(2):
            base = len(atoms)
            while True:
                r = rotation()
                new = [[sum(r[a][b] * p[b] for b in range(3)) + c * 3.0 for a, c in zip(range(3), (i, j, k))]
                       for p in local]
                if all(math.dist(q, o[1]) >= 1.8 for q in new for o in atoms):
                    break
            for n, q in enumerate(new):
                atoms.append(("O" if n == 0 else "H", q))
            bonds += [(base + 1, base + 2), (base + 1, base + 3)]
print("water8")
print("  water_cluster.py")
print("")
print("%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(atoms), len(bonds)))
for el, q in atoms:
    print("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0" % (q[0], q[1], q[2], el))
for a, b in bonds:
    print("%3d%3d  1  0" % (a, b))
print("M  END")
print("$$$$")
