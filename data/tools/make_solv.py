#!/usr/bin/python3
# Writes data/solv.sst, the solvent library of the solvent box builder: one
# record per solvent in the native structure notation ("{VRX name", "NA n",
# "ATOMTYPES 1", "DENSITY d", one "AT serial type x y z B partner order ..."
# line per atom, "}"). Types are QFX (MM2-numbered) types; every hydrogen is
# written, so a molecule is complete as it stands. Coordinates are in
# Angstrom with the molecule's mass centre at the origin.
#
# Geometries: standard bond lengths and angles, built here from internal
# coordinates (no other program's output is used):
#   water      O-H 0.9572, H-O-H 104.52 (the TIP3P/TIP4P experimental
#              gas-phase geometry; Jorgensen et al., J. Chem. Phys. 79 (1983) 926)
#   methanol   C-O 1.427, O-H 0.956, C-H 1.094, C-O-H 108.5 (microwave
#              structure; Lees and Baker, J. Chem. Phys. 48 (1968) 5299)
#   chloroform C-Cl 1.758, C-H 1.100, H-C-Cl 107.6 (electron diffraction;
#              Jen and Lide, J. Chem. Phys. 36 (1962) 2525)
#   DMSO       S=O 1.485, S-C 1.799, C-H 1.09, O=S-C 106.7, C-S-C 97.4
#              (Feder, Dreizler, Rudolph and Typke, Z. Naturforsch. 24a (1969) 266)
#   benzene    C-C 1.397, C-H 1.084, planar D6h (Herzberg, Electronic
#              Spectra of Polyatomic Molecules, 1966)
#   n-hexane   all-trans, C-C 1.53, C-H 1.09, tetrahedral angles
# Liquid densities at 25 C, g/cm^3 (CRC Handbook of Chemistry and Physics,
# "Density of liquids"/"Physical constants of organic compounds"):
#   water 0.997, methanol 0.787, chloroform 1.479, DMSO 1.095,
#   benzene 0.874, n-hexane 0.655.
#
#     /usr/bin/python3 data/tools/make_solv.py
import math
import os

# Average atomic masses (IUPAC 2013, abridged) for the mass centre.
MASS = {'H': 1.008, 'C': 12.011, 'O': 15.999, 'S': 32.06, 'Cl': 35.45}
TETRA = math.degrees(math.acos(-1.0 / 3.0))   # 109.47


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def add(a, b):
    return [a[i] + b[i] for i in range(3)]


def scale(a, s):
    return [a[i] * s for i in range(3)]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(a):
    n = math.sqrt(sum(x * x for x in a))
    return scale(a, 1.0 / n)


def place(a, b, c, bond, angle, torsion):
    """Atom d bonded to c at `bond`, angle b-c-d, torsion a-b-c-d (degrees)."""
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    th, ph = math.radians(angle), math.radians(torsion)
    d2 = [-bond * math.cos(th), bond * math.sin(th) * math.cos(ph), bond * math.sin(th) * math.sin(ph)]
    return add(c, add(scale(bc, d2[0]), add(scale(m, d2[1]), scale(n, d2[2]))))


class Mol:
    def __init__(self, name, density):
        self.name, self.density = name, density
        self.el, self.type, self.xyz, self.bonds = [], [], [], []

    def atom(self, el, qtype, xyz, partner=None, order=1):
        self.el.append(el)
        self.type.append(qtype)
        self.xyz.append(list(xyz))
        k = len(self.el)
        if partner is not None:
            self.bonds.append((partner, k, order))
        return k

    def bond(self, a, b, order=1):
        self.bonds.append((min(a, b), max(a, b), order))

    def p(self, k):
        return self.xyz[k - 1]


def water():
    m = Mol('Water', 0.997)
    o = m.atom('O', 6, (0, 0, 0))
    m.atom('H', 21, (0.9572, 0, 0), o)
    t = math.radians(104.52)
    m.atom('H', 21, (0.9572 * math.cos(t), 0.9572 * math.sin(t), 0), o)
    return m


def methyl_h(m, centre, back, ref, r, angle, start):
    for k in range(3):
        m.atom('H', 5, place(ref, m.p(back), m.p(centre), r, angle, start + 120 * k), centre)


def methanol():
    m = Mol('Methanol', 0.787)
    c = m.atom('C', 1, (0, 0, 0))
    o = m.atom('O', 6, (1.427, 0, 0), c)
    h = m.atom('H', 21, place((0, 1, 0), m.p(c), m.p(o), 0.956, 108.5, 180.0), o)
    for k in range(3):
        m.atom('H', 5, place(m.p(h), m.p(o), m.p(c), 1.094, TETRA, 60.0 + 120 * k), c)
    return m


def chloroform():
    m = Mol('Chloroform', 1.479)
    c = m.atom('C', 1, (0, 0, 0))
    m.atom('H', 5, (0, 0, 1.100), c)
    t = math.radians(180.0 - 107.6)
    for k in range(3):
        ph = math.radians(120 * k)
        m.atom('Cl', 12, (1.758 * math.sin(t) * math.cos(ph), 1.758 * math.sin(t) * math.sin(ph),
                          -1.758 * math.cos(t)), c)
    return m


def dmso():
    m = Mol('DMSO', 1.095)
    s = m.atom('S', 17, (0, 0, 0))
    o = m.atom('O', 7, (0, 0, 1.485), s, 2)
    # The two carbons: angle O=S-C 106.7, C-S-C 97.4, symmetric about the xz plane.
    ca = math.cos(math.radians(106.7))
    half = math.radians(97.4) / 2.0
    # unit vectors u = (sx, +-sy, ca): u1.u2 = sx^2 - sy^2 + ca^2 = cos(97.4)
    sy = math.sqrt((1.0 - ca * ca - math.cos(2 * half)) / 2.0)
    sx = math.sqrt(1.0 - ca * ca - sy * sy)
    c1 = m.atom('C', 1, (1.799 * sx, 1.799 * sy, 1.799 * ca), s)
    c2 = m.atom('C', 1, (1.799 * sx, -1.799 * sy, 1.799 * ca), s)
    for c in (c1, c2):
        for k in range(3):
            m.atom('H', 5, place(m.p(o), m.p(s), m.p(c), 1.09, TETRA, 180.0 + 120 * k), c)
    return m


def benzene():
    m = Mol('Benzene', 0.874)
    ring = []
    for k in range(6):
        t = math.radians(60 * k)
        ring.append(m.atom('C', 40, (1.397 * math.cos(t), 1.397 * math.sin(t), 0)))
    for k in range(6):
        m.bond(ring[k], ring[(k + 1) % 6], 2 if k % 2 == 0 else 1)
    for k in range(6):
        t = math.radians(60 * k)
        m.atom('H', 5, (2.481 * math.cos(t), 2.481 * math.sin(t), 0), ring[k])
    return m


def hexane():
    m = Mol('Hexane', 0.655)
    cc = 1.53
    half = math.radians(TETRA / 2.0)
    carbons = []
    for k in range(6):
        x = k * cc * math.sin(half)
        y = (k % 2) * cc * math.cos(half)
        carbons.append(m.atom('C', 1, (x, y, 0), carbons[-1] if carbons else None))
    # Hydrogens: the two positions out of the chain plane on each inner
    # carbon, and a third along the chain at each end.
    for k, c in enumerate(carbons):
        # nb-ref: the two chain carbons that fix the torsion frame, bonded
        # in a row ref-nb-c.
        if k <= 1:
            nb, ref = carbons[k + 1], carbons[k + 2]
        else:
            nb, ref = carbons[k - 1], carbons[k - 2]
        # The chain's next carbon sits at torsion 180 in this frame, so an
        # inner carbon's two hydrogens take +-60 and an end carbon's three
        # take 180 and +-60.
        if k == 0 or k == 5:
            tors = (180.0, 60.0, -60.0)
        else:
            tors = (60.0, -60.0)
        for t in tors:
            m.atom('H', 5, place(m.p(ref), m.p(nb), m.p(c), 1.09, TETRA, t), c)
    return m


def centred(m):
    tot = sum(MASS[e] for e in m.el)
    cen = [sum(MASS[e] * p[i] for e, p in zip(m.el, m.xyz)) / tot for i in range(3)]
    return [sub(p, cen) for p in m.xyz], tot


def record(m):
    xyz, tot = centred(m)
    partners = {k: [] for k in range(1, len(m.el) + 1)}
    for a, b, o in m.bonds:
        partners[a].append((b, o))
        partners[b].append((a, o))
    out = ['{VRX %s' % m.name, 'NA %d' % len(m.el), 'ATOMTYPES 1', 'DENSITY %.3f' % m.density]
    for k in range(1, len(m.el) + 1):
        p = [round(v, 5) + 0.0 for v in xyz[k - 1]]   # no '-0.00000'
        line = 'AT %d %d %9.5f %9.5f %9.5f' % (k, m.type[k - 1], p[0], p[1], p[2])
        if partners[k]:
            line += ' B' + ''.join(' %d %d' % (b, o) for b, o in sorted(partners[k]))
        out.append(line)
    out.append('}')
    return out, tot


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = []
    for make in (water, methanol, chloroform, dmso, benzene, hexane):
        rec, _ = record(make())
        lines += rec
    path = os.path.join(here, '..', 'solv.sst')
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
