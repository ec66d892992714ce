#!/usr/bin/python3
"""Writes COPIES copies of the capped tripeptide fixture
(tests/data/gromacs/tripeptide.pdb, 62 atoms) as one PDB file, for the memory
and time figures of minimizing a protein-sized structure under AMBER
(vxcalc --ff amber --minimize):

  peptide_copies.py COPIES OUT.pdb [--compact [--contact A] [--trials T] [--sweeps S] [--seed N]]
                    [--spacing A] [--neutral] [--fixture PDB]

Two arrangements:

- the cubic grid (default): copies SPACING A apart (default 16 A: the fixture
  spans 13.6 A), all in the same orientation. 82 copies span more than 100 A
  corner to corner, so pairs cross the 100 A charge cut-off as the structure
  moves; it is not shaped like a protein.

- --compact: a protein-sized stand-in, packed as densely as rigid copies of
  an extended tripeptide allow. The copies are packed one after another into
  a globule: each copy gets a random orientation and is slid in from the
  centre along a random direction until no atom of it comes closer than
  CONTACT A (default 2.5 A) to an atom of a copy placed before; of TRIALS
  (default 12) such orientation/direction pairs the one that ends nearest the
  centre is kept. Then SWEEPS (default 60) rounds of rigid moves push each
  copy towards the centre (a step inwards with a small random turn), each
  move kept when it makes no contact closer than CONTACT. 5,002 atoms: about
  71 A across, radius of gyration 23 A (a 320-residue globular protein: about
  20 A), so every charge pair lies well inside the 100 A charge cut-off and
  only van der Waals pairs meet their 10 A cut-off. The rigid extended copies
  jam at about 0.05 atoms/A^3, half the density of a folded protein with its
  hydrogens (about 0.1): each atom has about half a protein's van der Waals
  neighbours, and the copies still have room to move towards each other as
  the structure is minimized. The same seed gives the same file.

The script prints the closest contact between atoms of different copies, the
largest extent (greatest distance between two atoms), the radius of
gyration, and the atom density inside a sphere of radius 15 A about the
centre of mass (a folded protein with its hydrogens: about 0.1 atoms/A^3).

Each copy is a chain of its own (TER after it), residues numbered on, so no
bond joins two copies. The fixture's lysine carries a charge (+1 a copy, so
the copies would push each other apart for as long as a minimizer runs);
--neutral writes it as the neutral lysine LYN (HZ3 left out, 61 atoms a
copy): 41 / 82 / 164 neutral copies give 2,501 / 5,002 / 10,004 atoms."""
import argparse
import math
import os

import numpy as np


def random_rotation(rng):
    """A rotation matrix uniform over orientations (unit quaternion)."""
    q = rng.normal(size=4)
    q /= np.linalg.norm(q)
    w, x, y, z = q
    return np.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
    ])


class Packing:
    """Copies placed so far: their atoms, centres and the contact limit."""

    def __init__(self, radius, contact):
        self.radius = radius      # largest atom distance from a copy's centre
        self.contact = contact
        self.centres = np.zeros((0, 3))
        self.copies = []

    def clashes(self, xyz):
        """True when an atom of xyz comes closer than contact to a placed atom."""
        if not self.copies:
            return False
        centre = xyz.mean(axis=0)
        near = np.nonzero(np.linalg.norm(self.centres - centre, axis=1) < 2 * self.radius + self.contact)[0]
        if near.size == 0:
            return False
        other = np.concatenate([self.copies[k] for k in near])
        d2 = ((xyz[:, None, :] - other[None, :, :]) ** 2).sum(axis=2)
        return bool(d2.min() < self.contact * self.contact)

    def slide_in(self, body, u):
        """Distance from the centre along u at which body first fits (to 0.1 A)."""
        t, step = 0.0, 2.0
        while self.clashes(body + t * u):
            t += step
        lo, hi = max(0.0, t - step), t
        if hi == 0.0:
            return 0.0
        while hi - lo > 0.1:
            mid = 0.5 * (lo + hi)
            if self.clashes(body + mid * u):
                lo = mid
            else:
                hi = mid
        return hi

    def add(self, xyz):
        self.copies.append(xyz)
        self.centres = np.vstack([self.centres, xyz.mean(axis=0)])

    def compress(self, sweeps, rng):
        """Rigid moves of one copy at a time towards the centre of the
        globule (a step of up to 1 A inwards with a small random turn and
        shift), each kept when it makes no contact closer than the limit."""
        for _ in range(sweeps):
            centre = self.centres.mean(axis=0)
            for k in rng.permutation(len(self.copies)):
                xyz = self.copies[k]
                c = xyz.mean(axis=0)
                inward = centre - c
                dist = np.linalg.norm(inward)
                if dist < 1e-9:
                    continue
                axis = rng.normal(size=3)
                axis /= np.linalg.norm(axis)
                angle = rng.normal(scale=0.08)
                kx = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
                turn = np.eye(3) + math.sin(angle) * kx + (1 - math.cos(angle)) * kx @ kx
                shift = inward / dist * min(1.0, dist) * rng.uniform(0.2, 1.0) + rng.normal(scale=0.2, size=3)
                moved = (xyz - c) @ turn.T + c + shift
                saved = self.centres[k].copy()
                self.centres[k] = 1e9   # leave the copy itself out of the test
                if self.clashes(moved):
                    self.centres[k] = saved
                else:
                    self.copies[k] = moved
                    self.centres[k] = moved.mean(axis=0)


def compact_positions(base, copies, contact, trials, sweeps, seed):
    """Coordinates of every copy (a list of arrays) packed into a globule."""
    rng = np.random.default_rng(seed)
    body0 = base - base.mean(axis=0)
    pack = Packing(float(np.linalg.norm(body0, axis=1).max()), contact)
    for _ in range(copies):
        best = None
        for _ in range(trials):
            body = body0 @ random_rotation(rng).T
            u = rng.normal(size=3)
            u /= np.linalg.norm(u)
            t = pack.slide_in(body, u)
            if best is None or t < best[0]:
                best = (t, body + t * u)
            if t == 0.0:
                break
        pack.add(best[1])
    pack.compress(sweeps, rng)
    return pack.copies


def closest_contact(copies, radius):
    """Shortest distance between atoms of two different copies."""
    centres = np.array([c.mean(axis=0) for c in copies])
    best = math.inf
    for i in range(len(copies)):
        for j in range(i + 1, len(copies)):
            if np.linalg.norm(centres[i] - centres[j]) > 2 * radius + best:
                continue
            d2 = ((copies[i][:, None, :] - copies[j][None, :, :]) ** 2).sum(axis=2)
            best = min(best, math.sqrt(d2.min()))
    return best


def largest_extent(xyz):
    """Greatest distance between two atoms."""
    best = 0.0
    for s in range(0, len(xyz), 1000):
        d2 = ((xyz[s:s + 1000, None, :] - xyz[None, :, :]) ** 2).sum(axis=2)
        best = max(best, float(d2.max()))
    return math.sqrt(best)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser()
    p.add_argument("copies", type=int)
    p.add_argument("out")
    p.add_argument("--spacing", type=float, default=16.0)
    p.add_argument("--compact", action="store_true")
    p.add_argument("--contact", type=float, default=2.5)
    p.add_argument("--trials", type=int, default=12)
    p.add_argument("--sweeps", type=int, default=60)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--neutral", action="store_true")
    p.add_argument("--fixture", default=os.path.join(here, "..", "tests", "data", "gromacs", "tripeptide.pdb"))
    a = p.parse_args()
    atoms = [l.rstrip("\n") for l in open(a.fixture) if l.startswith(("ATOM", "HETATM"))]
    if a.neutral:
        atoms = [l.replace("LYS", "LYN") for l in atoms if not (l[17:20] == "LYS" and l[12:16].strip() == "HZ3")]
    nres = len({l[22:26] for l in atoms})
    base = np.array([[float(l[30:38]), float(l[38:46]), float(l[46:54])] for l in atoms])
    if a.compact:
        copies = compact_positions(base, a.copies, a.contact, a.trials, a.sweeps, a.seed)
    else:
        side = max(1, math.ceil(a.copies ** (1.0 / 3.0)))
        copies = [base + a.spacing * np.array([c % side, (c // side) % side, c // (side * side)])
                  for c in range(a.copies)]
    chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    serial = 0
    with open(a.out, "w") as out:
        out.write("TITLE     %d copies of the capped tripeptide\n" % a.copies)
        for c, xyz in enumerate(copies):
            for l, (x, y, z) in zip(atoms, xyz):
                serial += 1
                res = int(l[22:26]) + nres * c
                out.write("%s%5d%s%s%4d%s%8.3f%8.3f%8.3f%s\n" % (
                    l[:6], serial % 100000, l[11:21], chains[c % len(chains)], res % 10000, l[26:30], x, y, z,
                    l[54:]))
            out.write("TER\n")
        out.write("END\n")
    # Figures of the coordinates as written (rounded to 0.001 A).
    allxyz = np.round(np.concatenate(copies), 3)
    copies = [allxyz[k * len(atoms):(k + 1) * len(atoms)] for k in range(len(copies))]
    radius = float(np.linalg.norm(base - base.mean(axis=0), axis=1).max())
    com = allxyz.mean(axis=0)
    r = np.linalg.norm(allxyz - com, axis=1)
    inner = int((r < 15.0).sum())
    print("%d atoms in %d copies" % (len(allxyz), len(copies)))
    if len(copies) > 1:
        print("closest contact between copies: %.3f A" % closest_contact(copies, radius))
    print("largest extent: %.1f A" % largest_extent(allxyz))
    print("radius of gyration: %.1f A" % math.sqrt((r * r).mean()))
    print("density within 15 A of the centre: %.3f atoms/A^3" % (inner / (4.0 / 3.0 * math.pi * 15.0 ** 3)))


if __name__ == "__main__":
    main()
