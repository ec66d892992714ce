#!/usr/bin/env python3
"""Builds the starting structure of the docking fixture: 18-crown-6 as a
closed ring of ideal bonds (C-O 1.42, C-C 1.51 A, all angles alike, gauche
torsions alternating in sign) with K+ at the centre of its six oxygens.

  python3 tests/tools/crown_k_fixture.py > /tmp/ring.xyz
  obabel -ixyz /tmp/ring18.xyz -osdf -O /tmp/r18.sdf    (the 18 ring atoms)
  # blank the valence columns of the atom lines, then
  obabel /tmp/r18b.sdf -h -osdf -O /tmp/r18h.sdf        (hydrogens added)

and K+ appended with "M  CHG" +1: tests/data/search/crown18_6_k.sdf.
tests/data/search/crown18_6_k.vrx is that structure, K+ moved 6.9 A off the
ring, docked by the program's own Auto Dock under MMFF94 (E 66.4957
kcal/mol): the crown folds round the ion in the first minimization.
"""
import math


def sub(a, b): return [a[i] - b[i] for i in range(3)]
def add(a, b): return [a[i] + b[i] for i in range(3)]
def mul(a, s): return [x * s for x in a]
def dot(a, b): return sum(a[i] * b[i] for i in range(3))
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
def norm(a): return math.sqrt(dot(a, a))
def unit(a): return mul(a, 1 / norm(a))


def place(a, b, c, bond, ang, tor):
    ang, tor = math.radians(ang), math.radians(tor)
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    d = [-bond * math.cos(ang), bond * math.sin(ang) * math.cos(tor), bond * math.sin(ang) * math.sin(tor)]
    return add(add(add(c, mul(bc, d[0])), mul(m, d[1])), mul(n, d[2]))


ELS = ['O', 'C', 'C'] * 6
BL = {('O', 'C'): 1.42, ('C', 'O'): 1.42, ('C', 'C'): 1.51}


def ring(ang, g, phase):
    tors = []
    for k in range(6):
        t = [180, 180, 180]
        t[phase] = g if k % 2 == 0 else -g
        tors += t
    x = [[0., 0, 0], [1.42, 0, 0]]
    x.append(add(x[1], mul([math.cos(math.radians(180 - ang)), math.sin(math.radians(180 - ang)), 0], 1.51)))
    for i in range(3, 18):
        x.append(place(x[i - 3], x[i - 2], x[i - 1], BL[(ELS[i - 1], ELS[i])], ang, tors[i - 3]))
    return x


def main():
    # The angle, gauche torsion and pattern that close the ring best.
    best = min(((abs(norm(sub(r[17], r[0])) - 1.42), r)
                for ai in range(40) for g in range(50, 90) for ph in range(3)
                for r in [ring(106 + ai * 0.25, g, ph)]), key=lambda t: t[0])
    x = best[1]
    oxygens = [x[i] for i in range(18) if ELS[i] == 'O']
    c = mul([sum(o[k] for o in oxygens) for k in range(3)], 1 / 6)
    print("19\n18-crown-6 K+")
    for e, p in zip(ELS, x):
        print("%s %.4f %.4f %.4f" % (e, *p))
    print("K %.4f %.4f %.4f" % tuple(c))


if __name__ == "__main__":
    main()
