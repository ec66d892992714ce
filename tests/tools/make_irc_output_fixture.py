#!/usr/bin/env python3
"""Writes the hand-made Gaussian IRC outputs of tests/data/formats/qm.

Neither file is the output of a run (Gaussian is not on this machine, and no
real IRC output was at hand). Each follows only the layout that the program's
IRC reader documents: the "Symbolic Z-matrix:" section with its "Variables:"
line, a "Standard orientation:" block, the "TOTAL number of points:" line and
the "SUMMARY" table whose values sit in 10-character fields from column 21
(energy, reaction coordinate, then the geometry values, five per row, in one
block of rows per group of values). Every number is made up here, so the
tests know them all; each file says in its first lines that it is hand-made.

  make_irc_output_fixture.py DIR          writes irc_zmat.log and irc_cart.log
  make_irc_output_fixture.py DIR --check  also prints what cclib (Debian
                                          python3-cclib 1.6) reads from them:
                                          the atomic numbers and the standard
                                          orientation (it reads no IRC data
                                          from this table)

The Z-matrix path (formaldehyde with a fifth hydrogen moving in, C O H H H)
has nine geometry values per point: R1..R4, A1..A3, D1, D2. The Cartesian
path (four atoms, twelve values) is an HCN-like shift with a spectator.
Values are printed with five decimals; the tests compare with these.
"""
import math
import os
import sys

NPTS = 6   # the stated count: rows are points 0..NPTS


def zmat_to_xyz(rows, vals):
    """rows: (label, bond ref, angle ref, dihedral ref), 1-based refs; vals:
    per line (r, a, d). Returns positions (an independent conversion, used
    only for the standard orientation block)."""
    pos = []
    for i, (_, na, nb, nc) in enumerate(rows):
        r, a, d = vals[i]
        if i == 0:
            pos.append((0.0, 0.0, 0.0))
        elif i == 1:
            pos.append((r, 0.0, 0.0))
        elif i == 2:
            A, B = pos[na - 1], pos[nb - 1]
            u = [B[k] - A[k] for k in range(3)]
            n = math.sqrt(sum(x * x for x in u))
            u = [x / n for x in u]
            v = (-u[1], u[0], 0.0)
            ar = math.radians(a)
            pos.append(tuple(A[k] + r * (math.cos(ar) * u[k] + math.sin(ar) * v[k]) for k in range(3)))
        else:
            A, B, C = pos[na - 1], pos[nb - 1], pos[nc - 1]
            bc = [A[k] - B[k] for k in range(3)]
            n = math.sqrt(sum(x * x for x in bc))
            bc = [x / n for x in bc]
            ab = [B[k] - C[k] for k in range(3)]
            nv = (ab[1] * bc[2] - ab[2] * bc[1], ab[2] * bc[0] - ab[0] * bc[2], ab[0] * bc[1] - ab[1] * bc[0])
            m = math.sqrt(sum(x * x for x in nv))
            nv = [x / m for x in nv]
            mv = (nv[1] * bc[2] - nv[2] * bc[1], nv[2] * bc[0] - nv[0] * bc[2], nv[0] * bc[1] - nv[1] * bc[0])
            ar, dr = math.radians(a), math.radians(d)
            d2 = (-r * math.cos(ar), r * math.sin(ar) * math.cos(dr), r * math.sin(ar) * math.sin(dr))
            pos.append(tuple(A[k] + d2[0] * bc[k] + d2[1] * mv[k] + d2[2] * nv[k] for k in range(3)))
    return pos


DASH = " " + "-" * 69 + "\n"


def orientation(znums, pos):
    s = "                         Standard orientation:\n" + DASH
    s += " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
    s += " Number     Number       Type             X           Y           Z\n" + DASH
    for k, (z, p) in enumerate(zip(znums, pos)):
        s += " %6d %10d %11d %15.6f %11.6f %11.6f\n" % (k + 1, z, 0, p[0], p[1], p[2])
    return s + DASH


def summary(energies, rx, geoms):
    """The table: first block energy, coordinate and values 0-2; then one
    block per further five values; one line between blocks."""
    m = len(geoms[0])
    b = (m + 2) // 5
    s = " SUMMARY table of the path (hand-made layout)\n" + DASH
    s += "      point            energy     coord     values\n" + DASH
    for p in range(len(energies)):
        row = "%8d%13s" % (p, "") + "%10.5f%10.5f" % (energies[p], rx[p])
        for v in geoms[p][0:3]:
            row += "%10.5f" % v
        s += row + "\n"
    for j in range(1, b + 1):
        s += DASH
        for p in range(len(energies)):
            row = "%8d%13s" % (p, "")
            for v in geoms[p][5 * (j - 1) + 3:5 * (j - 1) + 8]:
                row += "%10.5f" % v
            s += row + "\n"
    return s + DASH


HEAD = (" Entering Gaussian System, Link 0=g16\n"
        " Hand-made file for tests (not a Gaussian run): the layout the IRC reader documents.\n"
        " Every number in it is made up by tests/tools/make_irc_output_fixture.py.\n"
        " ******************************************\n #p hf/sto-3g irc\n ------------------\n")


def points():
    # Reaction coordinate and energy of points 0..NPTS: a barrier at point 3.
    rx = [round(-0.6 + 0.2 * p, 5) for p in range(NPTS + 1)]
    e = [round(-114.40000 + 0.01 * (0.36 - rx[p] * rx[p]), 5) for p in range(NPTS + 1)]
    return rx, e


def zmat_file():
    rows = [("C", 0, 0, 0), ("O", 1, 0, 0), ("H", 1, 2, 0), ("H", 1, 2, 3), ("H", 2, 1, 3)]
    rx, e = points()
    geoms, vals0 = [], None
    for p in range(NPTS + 1):
        t = p / NPTS
        R = [1.21 + 0.10 * t, 1.10, 1.10 + 0.01 * t, 1.60 - 0.63 * t]
        A = [121.5, 121.5 - 6.0 * t, 95.0 + 15.0 * t]
        D = [180.0, 90.0 - 80.0 * t]
        geoms.append([round(v, 5) for v in R + A + D])
        if p == 0:
            vals0 = [(0, 0, 0), (R[0], 0, 0), (R[1], A[0], 0), (R[2], A[1], D[0]), (R[3], A[2], D[1])]
    t = HEAD + " Symbolic Z-matrix:\n Charge =  0 Multiplicity = 1\n"
    t += " C\n O                    1    R1\n H                    1    R2       2    A1\n"
    t += " H                    1    R3       2    A2       3    D1       0\n"
    t += " H                    2    R4       1    A3       3    D2       0\n"
    t += "       Variables:\n"
    for name, v in zip(["R1", "R2", "R3", "R4", "A1", "A2", "A3", "D1", "D2"], geoms[0]):
        t += "  %-21s%10.5f\n" % (name, v)
    t += " \n"
    t += orientation([6, 8, 1, 1, 1], zmat_to_xyz(rows, vals0))
    t += " TOTAL number of points:   %d\n" % NPTS
    t += summary(e, rx, geoms)
    return t + " Normal termination of Gaussian 16.\n"


def cart_file():
    rx, e = points()
    e = [round(v + 21.3, 5) for v in e]   # another molecule, another energy
    geoms = []
    for p in range(NPTS + 1):
        t = p / NPTS
        # H moves from C (atom 1) to N (atom 2); atom 4 (He) stays away.
        geoms.append([round(v, 5) for v in [
            0.0, 0.0, 0.0,
            1.16, 0.0, 0.0,
            -1.06 + 2.22 * t, 1.20 * math.sin(math.pi * t), 0.0,
            0.5, 0.0, 3.5]])
    t = HEAD + orientation([6, 7, 1, 2], [geoms[0][3 * k:3 * k + 3] for k in range(4)])
    t += " TOTAL number of points:   %d\n" % NPTS
    t += summary(e, rx, geoms)
    return t + " Normal termination of Gaussian 16.\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, text in (("irc_zmat.log", zmat_file()), ("irc_cart.log", cart_file())):
        with open(os.path.join(out, name), "w") as f:
            f.write(text)
    if "--check" in sys.argv:
        import logging
        from cclib.parser import Gaussian
        for name in ("irc_zmat.log", "irc_cart.log"):
            d = Gaussian(os.path.join(out, name), loglevel=logging.ERROR).parse()
            print(name, "atomnos", list(d.atomnos), "atomcoords", d.atomcoords.tolist())


if __name__ == "__main__":
    main()
