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

def molblock(name, atoms, bonds, charges=(), radicals=()):
    out = [name, "  pi_molecules.py", ""]
    out.append("%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(atoms), len(bonds)))
    for el, (x, y, z) in atoms:
        out.append("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0" % (x, y, z, el))
    for a, b, o in bonds:
        out.append("%3d%3d%3d  0" % (a, b, o))
    for a, c in charges:
        out.append("M  CHG  1 %3d %3d" % (a, c))
    for a, v in radicals:
        out.append("M  RAD  1 %3d %3d" % (a, v))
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

def allyl(charge, marked=False):
    C1 = (0.0, 0.0, 0.0)
    C2 = (1.39, 0.0, 0.0)
    C3 = place(C1, C2, 1.39, 120, 1)
    H = [place(C2, C1, 1.09, 120, 1), place(C2, C1, 1.09, 120, -1), place(C1, C2, 1.09, 120, -1),
         place(C2, C3, 1.09, 120, 1), place(C2, C3, 1.09, 120, -1)]
    atoms = [("C", C1), ("C", C2), ("C", C3)] + [("H", h) for h in H]
    bonds = [(1, 2, 2), (2, 3, 1), (1, 4, 1), (1, 5, 1), (2, 6, 1), (3, 7, 1), (3, 8, 1)]
    name = "allyl-cation" if charge else "allyl-radical"
    if marked:
        # the CH2 end marked as a doublet, as drawing programs write a radical
        return molblock("allyl-radical-marked", atoms, bonds, radicals=[(3, 2)])
    return molblock(name, atoms, bonds, [(3, 1)] if charge else ())

def outward(c, p, length):
    """A point at `length` from p, on the line from c through p."""
    dx, dy = p[0] - c[0], p[1] - c[1]
    d = math.hypot(dx, dy)
    return (p[0] + length * dx / d, p[1] + length * dy / d, 0.0)

def styrene():
    ring_c = ring(6, 1.397)
    C7 = (1.397 + 1.47, 0.0, 0.0)
    C8 = place(ring_c[0], C7, 1.34, 120, 1)
    atoms = [("C", p) for p in ring_c] + [("C", C7), ("C", C8)]
    bonds = [(1, 2, 2), (2, 3, 1), (3, 4, 2), (4, 5, 1), (5, 6, 2), (6, 1, 1), (1, 7, 1), (7, 8, 2)]
    for k in range(1, 6):
        atoms.append(("H", outward((0.0, 0.0), ring_c[k], 1.084)))
        bonds.append((k + 1, len(atoms), 1))
    for h, c in ((place(ring_c[0], C7, 1.09, 120, -1), 7), (place(C7, C8, 1.09, 120, 1), 8),
                 (place(C7, C8, 1.09, 120, -1), 8)):
        atoms.append(("H", h))
        bonds.append((c, len(atoms), 1))
    return molblock("styrene", atoms, bonds)

def naphthalene():
    r = 1.40
    d = r * math.cos(math.pi / 6)
    ca, cb = (-d, 0.0), (d, 0.0)
    def v(c, deg):
        return (c[0] + r * math.cos(math.radians(deg)), c[1] + r * math.sin(math.radians(deg)), 0.0)
    # C1 to C4 on the left ring, C4a, C5 to C8 on the right ring, C8a
    pts = [v(ca, 90), v(ca, 150), v(ca, 210), v(ca, 270), v(ca, 330), v(cb, 270), v(cb, 330), v(cb, 30),
           v(cb, 90), v(ca, 30)]
    atoms = [("C", p) for p in pts]
    bonds = [(1, 2, 2), (2, 3, 1), (3, 4, 2), (4, 5, 1), (5, 6, 1), (6, 7, 2), (7, 8, 1), (8, 9, 2), (9, 10, 1),
             (10, 1, 1), (5, 10, 2)]
    for k, c in ((0, ca), (1, ca), (2, ca), (3, ca), (5, cb), (6, cb), (7, cb), (8, cb)):
        atoms.append(("H", outward(c, pts[k], 1.084)))
        bonds.append((k + 1, len(atoms), 1))
    return molblock("naphthalene", atoms, bonds)

def cyclopentadiene():
    r = 1.42 / (2 * math.sin(math.pi / 5))
    pts = ring(5, r)
    atoms = [("C", p) for p in pts]
    bonds = [(1, 2, 2), (2, 3, 1), (3, 4, 2), (4, 5, 1), (5, 1, 1)]
    for k in range(4):
        atoms.append(("H", outward((0.0, 0.0), pts[k], 1.08)))
        bonds.append((k + 1, len(atoms), 1))
    x, y, _ = outward((0.0, 0.0), pts[4], 0.63)
    for z in (0.89, -0.89):
        atoms.append(("H", (x, y, z)))
        bonds.append((5, len(atoms), 1))
    return molblock("cyclopentadiene", atoms, bonds)

def pyridinium():
    """Pyridine with a proton on the nitrogen (N-H 1.01 A) and a charge of +1."""
    cs = ring(6, 1.397)
    hs = ring(6, 1.397 + 1.084)
    atoms = [("N", cs[0])] + [("C", p) for p in cs[1:]]
    bonds = [(k + 1, (k + 1) % 6 + 1, 2 if k % 2 == 0 else 1) for k in range(6)]
    for k in range(6):
        h = ring(6, 1.397 + 1.01)[0] if k == 0 else hs[k]
        atoms.append(("H", h))
        bonds.append((k + 1, len(atoms), 1))
    return molblock("pyridinium", atoms, bonds, [(1, 1)])

def phenoxide():
    """Benzene with an oxide anion for one hydrogen (C-O 1.30 A)."""
    cs = ring(6, 1.397)
    atoms = [("C", p) for p in cs]
    bonds = [(k + 1, (k + 1) % 6 + 1, 2 if k % 2 == 0 else 1) for k in range(6)]
    atoms.append(("O", ring(6, 1.397 + 1.30)[0]))
    bonds.append((1, 7, 1))
    hs = ring(6, 1.397 + 1.084)
    for k in range(1, 6):
        atoms.append(("H", hs[k]))
        bonds.append((k + 1, len(atoms), 1))
    return molblock("phenoxide", atoms, bonds, [(7, -1)])

records = [benzene(), butadiene(), molblock("ethylene", *ethylene()), benzene(name="pyridine", n_at=0),
           distorted_benzene(), two_ethylenes(), allyl(0), allyl(1), allyl(0, marked=True), styrene(),
           naphthalene(), cyclopentadiene(), pyridinium(), phenoxide()]
with open("tests/data/calc/pi/pi_molecules.sdf", "w") as f:
    f.write("\n".join(records) + "\n")
