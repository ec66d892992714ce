#!/usr/bin/python3
# Writes tests/data/calc/pi/pi_molecules.sdf: small conjugated molecules with
# plain textbook geometries built from bond lengths and 120-degree angles
# (no force field), for the pi-electron tests. Run from the repository root:
#   python3 tests/tools/pi_molecules.py
import math

def ring(n_atoms, r, z=0.0, phase=0.0):
    return [(r * math.cos(phase + 2 * math.pi * k / n_atoms), r * math.sin(phase + 2 * math.pi * k / n_atoms), z)
            for k in range(n_atoms)]

def place(a, b, length, angle_deg, sign=1):
    """A point at `length` from b, making angle a-b-new in the xy plane."""
    ax, ay = a[0] - b[0], a[1] - b[1]
    d = math.hypot(ax, ay)
    ux, uy = ax / d, ay / d
    t = math.radians(angle_deg) * sign
    vx = ux * math.cos(t) - uy * math.sin(t)
    vy = ux * math.sin(t) + uy * math.cos(t)
    return (b[0] + length * vx, b[1] + length * vy, 0.0)

def molblock(name, atoms, bonds, charges=()):
    out = [name, "  pi_molecules.py", ""]
    out.append("%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(atoms), len(bonds)))
    for el, (x, y, z) in atoms:
        out.append("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0" % (x, y, z, el))
    for a, b, o in bonds:
        out.append("%3d%3d%3d  0" % (a, b, o))
    for a, c in charges:
        out.append("M  CHG  1 %3d %3d" % (a, c))
    out.append("M  END")
    out.append("$$$$")
    return "\n".join(out)

def benzene(cc=1.397, name="benzene", n_at=None):
    cs = ring(6, cc)
    hs = ring(6, cc + 1.084)
    atoms = [("C", p) for p in cs]
    if n_at is not None:
        atoms[n_at] = ("N", cs[n_at])
    bonds = [(k + 1, (k + 1) % 6 + 1, 2 if k % 2 == 0 else 1) for k in range(6)]
    for k in range(6):
        if k == n_at:
            continue
        atoms.append(("H", hs[k]))
        bonds.append((k + 1, len(atoms), 1))
    return molblock(name, atoms, bonds)

def distorted_benzene():
    # Kekule-like alternation 1.33 / 1.47 A, still planar.
    cs = []
    r = 1.40
    for k in range(6):
        ang = 2 * math.pi * k / 6 + (0.03 if k % 2 else -0.03)
        cs.append((r * math.cos(ang), r * math.sin(ang), 0.0))
    hs = [(x * (1 + 1.084 / r), y * (1 + 1.084 / r), 0.0) for x, y, _ in cs]
    atoms = [("C", p) for p in cs] + [("H", p) for p in hs]
    bonds = [(k + 1, (k + 1) % 6 + 1, 2 if k % 2 == 0 else 1) for k in range(6)]
    bonds += [(k + 1, k + 7, 1) for k in range(6)]
    return molblock("benzene-kekule", atoms, bonds)

def butadiene(c1=1.40, c2=1.40):
    # s-trans, every bond 1.40 A so that any alternation comes from the calculation.
    C1 = (0.0, 0.0, 0.0)
    C2 = (c1, 0.0, 0.0)
    C3 = place(C1, C2, c2, 120, 1)
    C4 = place(C2, C3, c1, 120, -1)
    H = [place(C2, C1, 1.09, 120, 1), place(C2, C1, 1.09, 120, -1), place(C1, C2, 1.09, 120, -1),
         place(C4, C3, 1.09, 120, -1), place(C3, C4, 1.09, 120, 1), place(C3, C4, 1.09, 120, -1)]
    atoms = [("C", C1), ("C", C2), ("C", C3), ("C", C4)] + [("H", h) for h in H]
    bonds = [(1, 2, 2), (2, 3, 1), (3, 4, 2), (1, 5, 1), (1, 6, 1), (2, 7, 1), (3, 8, 1), (4, 9, 1), (4, 10, 1)]
    return molblock("butadiene", atoms, bonds)

def ethylene(name="ethylene", shift=(0.0, 0.0, 0.0)):
    C1 = (0.0, 0.0, 0.0)
    C2 = (1.34, 0.0, 0.0)
    H = [place(C2, C1, 1.09, 120, 1), place(C2, C1, 1.09, 120, -1), place(C1, C2, 1.09, 120, 1),
         place(C1, C2, 1.09, 120, -1)]
    pts = [C1, C2] + H
    pts = [(x + shift[0], y + shift[1], z + shift[2]) for x, y, z in pts]
    atoms = [("C", pts[0]), ("C", pts[1])] + [("H", p) for p in pts[2:]]
    bonds = [(1, 2, 2), (1, 3, 1), (1, 4, 1), (2, 5, 1), (2, 6, 1)]
    return atoms, bonds

def two_ethylenes():
    a1, b1 = ethylene()
    a2, b2 = ethylene(shift=(0.0, 0.0, 6.0))
    off = len(a1)
    return molblock("two-ethylenes", a1 + a2, b1 + [(a + off, b + off, o) for a, b, o in b2])

def allyl(charge):
    C1 = (0.0, 0.0, 0.0)
    C2 = (1.39, 0.0, 0.0)
    C3 = place(C1, C2, 1.39, 120, 1)
    H = [place(C2, C1, 1.09, 120, 1), place(C2, C1, 1.09, 120, -1), place(C1, C2, 1.09, 120, -1),
         place(C2, C3, 1.09, 120, 1), place(C2, C3, 1.09, 120, -1)]
    atoms = [("C", C1), ("C", C2), ("C", C3)] + [("H", h) for h in H]
    bonds = [(1, 2, 2), (2, 3, 1), (1, 4, 1), (1, 5, 1), (2, 6, 1), (3, 7, 1), (3, 8, 1)]
    name = "allyl-cation" if charge else "allyl-radical"
    return molblock(name, atoms, bonds, [(3, 1)] if charge else ())

records = [benzene(), butadiene(), molblock("ethylene", *ethylene()), benzene(name="pyridine", n_at=0),
           distorted_benzene(), two_ethylenes(), allyl(0), allyl(1)]
with open("tests/data/calc/pi/pi_molecules.sdf", "w") as f:
    f.write("\n".join(records) + "\n")
