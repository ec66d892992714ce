#!/usr/bin/env python3
"""Writes the hand-made quantum-chemistry files of tests/data/formats/qm.

None of them is the output of a run: Gaussian, GAMESS, HONDO, ADF, PQS,
Q-Chem and Jaguar are not on this machine. Each file has the layout of the
program's output (its headings and row shapes) around made-up water
geometries, so that the readers' tests know every number in them; each says
so in its first lines.

  make_qm_fixtures.py DIR           writes the files into DIR
  make_qm_fixtures.py DIR --check   also prints what cclib (Debian
                                    python3-cclib) reads from the Gaussian
                                    files, for comparison with the tests
"""
import os
import sys

B = 0.529177210903
W = [("O", 8, 0.0, 0.0, 0.117790), ("H", 1, 0.0, 0.755453, -0.471161), ("H", 1, 0.0, -0.755453, -0.471161)]
W2 = [("O", 8, 0.0, 0.0, 0.118500), ("H", 1, 0.0, 0.757000, -0.474000), ("H", 1, 0.0, -0.757000, -0.474000)]
NOTE = " Hand-made minimal file for tests (not a run of the program): the layout of its output.\n"


def gaussian_log():
    dash = " " + "-" * 69 + "\n"

    def orient(kind, rows):
        s = "                         %s orientation:\n" % kind + dash
        s += " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
        s += " Number     Number       Type             X           Y           Z\n" + dash
        for k, (z, x, y, zz) in enumerate(rows):
            s += " %6d %10d %11d %15.6f %11.6f %11.6f\n" % (k + 1, z, 0, x, y, zz)
        return s + dash

    geoms = [[(8, 0.0, 0.0, 0.120000), (1, 0.0, 0.760000, -0.480000), (1, 0.0, -0.760000, -0.480000)],
             [(8, 0.0, 0.0, 0.118500), (1, 0.0, 0.757000, -0.474000), (1, 0.0, -0.757000, -0.474000)],
             [(8, 0.0, 0.0, 0.117790), (1, 0.0, 0.755453, -0.471161), (1, 0.0, -0.755453, -0.471161)]]
    energies = [-74.9651234567, -74.9658765432, -74.9659011643]
    t = " Entering Gaussian System, Link 0=g16\n Hand-made minimal file for tests (not a Gaussian run): the layout of a Gaussian output.\n"
    t += " Gaussian, Inc.  All Rights Reserved.\n"
    t += " ******************************************\n #p hf/sto-3g opt freq\n ------------------\n"
    for k, g in enumerate(geoms):
        t += orient("Input", [(z, x + 1.0, y, zz) for z, x, y, zz in g])
        if k == 0:
            t += " Stoichiometry    H2O\n"
        t += orient("Standard", g)
        t += " SCF Done:  E(RHF) =  %.10f     A.U. after    5 cycles\n" % energies[k]
        t += (" Dipole moment (field-independent basis, Debye):\n    X=              0.0000    Y=              0.0000"
              "    Z=             %.4f  Tot=             %.4f\n" % (1.70 + 0.01 * k, 1.70 + 0.01 * k))
    t += " Harmonic frequencies (cm**-1), IR intensities (KM/Mole), Raman scattering\n"
    t += "                      1                      2                      3\n"
    t += "                     A1                     A1                     B2\n"
    t += " Frequencies --   2170.0193              4140.0883              4391.0420\n"
    t += " Normal termination of Gaussian 16.\n"
    return t


def scal(name, t, v):
    return "%-40s   %s   %12s\n" % (name, t, v) if t != 'R' else "%-40s   %s     %22.15E\n" % (name, t, v)


def arr(name, t, vals):
    s = "%-40s   %s   N=%12d\n" % (name, t, len(vals))
    per = 6 if t == 'I' else 5
    for k in range(0, len(vals), per):
        s += "".join(("%12d" % v) if t == 'I' else ("%16.8E" % v) for v in vals[k:k + per]) + "\n"
    return s


def fchk():
    bohr = [c / B for (_, _, x, y, z) in W for c in (x, y, z)]
    t = "Water single point (hand-made minimal file for tests, not a Gaussian run)\n"
    t += "SP        RHF                                                         STO-3G\n"
    t += scal("Number of atoms", "I", 3) + scal("Charge", "I", 0) + scal("Multiplicity", "I", 1)
    t += arr("Atomic numbers", "I", [8, 1, 1]) + arr("Nuclear charges", "R", [8.0, 1.0, 1.0])
    t += arr("Current cartesian coordinates", "R", bohr) + scal("Total Energy", "R", -74.9659011643)
    t += arr("Mulliken Charges", "R", [-0.366, 0.183, 0.183]) + arr("Dipole Moment", "R", [0.0, 0.0, 0.6767])
    return t


def irc_fchk():
    """A made-up path of seven points stored as two paths (forward from the
    top, then reverse), reaction coordinates not in order."""
    pts = []
    for k in range(7):
        d = 0.95 + 0.05 * abs(k - 3)
        pts.append((-75.0 + 0.002 * (9 - (k - 3) ** 2), (k - 3) * 0.15,
                    [(0.0, 0.0, 0.0), (d, 0.0, 0.0), (-0.3 + 0.1 * k, 0.9, 0.0)]))
    fwd, rev = [pts[3], pts[4], pts[5], pts[6]], [pts[2], pts[1], pts[0]]
    t = "IRC path (hand-made minimal file for tests, not a Gaussian run)\n"
    t += "IRC       RHF                                                         STO-3G\n"
    t += scal("Number of atoms", "I", 3) + arr("Atomic numbers", "I", [8, 1, 1])
    t += arr("Current cartesian coordinates", "R", [c / B for p in pts[6][2] for c in p])
    t += arr("IRC Number of geometries", "I", [len(fwd), len(rev)])
    t += scal("IRC Num geometry variables", "I", 9) + scal("IRC Num results per geometry", "I", 2)
    for path, pp in ((1, fwd), (2, rev)):
        t += arr("IRC point       %d Results for each geome" % path, "R", [v for p in pp for v in (p[0], p[1])])
        t += arr("IRC point       %d Geometries" % path, "R", [c / B for p in pp for a in p[2] for c in a])
    return t


def others():
    files = {}
    t = " GAMESS VERSION = 30 SEP 2021 (R2)\n" + NOTE
    t += " ATOM      ATOMIC                      COORDINATES (BOHR)\n           CHARGE         X                   Y                   Z\n"
    for s, z, x, y, zz in W2:
        t += " %-10s %5.1f %19.10f %19.10f %19.10f\n" % (s, z, x / B, y / B, zz / B)
    t += "\n"
    for step, g in ((0, W2), (1, W)):
        t += ("1NSERCH=  %d\n\n COORDINATES OF ALL ATOMS ARE (ANGS)\n   ATOM   CHARGE       X              Y              Z\n"
              " ------------------------------------------------------------\n" % step)
        for s, z, x, y, zz in g:
            t += " %-8s %5.1f %15.10f %15.10f %15.10f\n" % (s, z, x, y, zz)
        t += "\n NSERCH:   %d  E=      -74.9659011643  GRAD. MAX=  0.0000100  R.M.S.=  0.0000050\n\n" % step
    files["h2o_gamess.out"] = t
    t = " GAMESS VERSION = 30 SEP 2021 (R2)\n" + NOTE
    t += " ATOM      ATOMIC                      COORDINATES (BOHR)\n           CHARGE         X                   Y                   Z\n"
    for s, z, x, y, zz in W:
        t += " %-10s %5.1f %19.10f %19.10f %19.10f\n" % (s, z, x / B, y / B, zz / B)
    files["h2o_gamess_sp.out"] = t + "\n     INTERNUCLEAR DISTANCES (ANGS.)\n"
    t = " HONDO 2008\n" + NOTE
    for k, g in enumerate((W2, W)):
        t += " POINT %d\n ---------\n ATOM        X              Y              Z\n ------------------------------------------\n" % (k + 1)
        for i, (s, z, x, y, zz) in enumerate(g):
            t += " %3d %-4s %14.8f %14.8f %14.8f\n" % (i + 1, s, x / B, y / B, zz / B)
        t += "\n"
    files["h2o_hondo.out"] = t
    t = " Amsterdam Density Functional  (ADF 2019)\n" + NOTE
    for g in (W2, W):
        t += (" Coordinates (Cartesian, in Input Orientation)\n =============================================\n\n"
              " Atom                      bohr                                 angstrom                 Geometric Variables\n"
              "                   X           Y           Z              X           Y           Z       (0:frozen, *:LT par.)\n"
              " --------------------------------------------------------------------------------------------------------------\n")
        for i, (s, z, x, y, zz) in enumerate(g):
            t += " %3d %-4s %11.6f %11.6f %11.6f %14.6f %11.6f %11.6f\n" % (i + 1, s, x / B, y / B, zz / B, x, y, zz)
        t += "\n"
    files["h2o_adf.out"] = t
    t = " PQS  Parallel Quantum Solutions\n" + NOTE
    for g in (W2, W):
        t += "  Coordinates (Angstroms)\n  ATOM              X              Y              Z\n"
        for i, (s, z, x, y, zz) in enumerate(g):
            t += "  %3d %-4s %14.8f %14.8f %14.8f\n" % (i + 1, s, x, y, zz)
        t += "  Point  Group: c2v\n\n"
    files["h2o_pqs.out"] = t
    t = " Welcome to Q-Chem\n" + NOTE
    for g in (W2, W):
        t += ("             Standard Nuclear Orientation (Angstroms)\n    I     Atom           X                Y                Z\n"
              " ----------------------------------------------------------------\n")
        for i, (s, z, x, y, zz) in enumerate(g):
            t += "    %d      %-2s %17.10f %16.10f %16.10f\n" % (i + 1, s, x, y, zz)
        t += " ----------------------------------------------------------------\n"
    files["h2o_qchem.out"] = t

    def jag(head, g):
        s = "  %s\n                 angstroms\n  atom               x                 y                 z\n" % head
        for i, (sym, z, x, y, zz) in enumerate(g):
            s += "  %-5s %17.10f %17.10f %17.10f\n" % (sym + str(i + 1), x, y, zz)
        return s + "\n"

    head = " Jaguar version 6.0\n" + NOTE
    files["h2o_jaguar6.out"] = head + jag("Input geometry:", W2) + jag("new geometry:", W2) + jag(
        "new geometry:", W2) + jag("new geometry:", W2) + jag("final geometry:", W)
    files["h2o_jaguar.log"] = head + jag("Input geometry:", W2) + jag("new geometry:", W2) + jag(
        "final geometry:", W) + jag("new geometry:", W2)
    files["h2o_jaguar_in.log"] = head + jag("Input geometry:", W)
    t = "JOB: JOBNAME\nDIR: EXEDIR TMPDIR\n$zmat\n"
    for i, (s, z, x, y, zz) in enumerate(W):
        t += "%s%d %f %f %f\n" % (s, i + 1, x, y, zz)
    files["h2o_jaguar.in"] = t + "$\n"
    return files


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    top = sys.argv[1]
    files = others()
    files["h2o_opt.log"] = gaussian_log()
    files["h2o.fchk"] = fchk()
    files["irc_path.fchk"] = irc_fchk()
    for name, text in files.items():
        with open(os.path.join(top, name), "w") as f:
            f.write(text)
    if "--check" in sys.argv:
        import cclib
        from cclib.parser.utils import convertor
        d = cclib.io.ccread(os.path.join(top, "h2o_opt.log"))
        print("h2o_opt.log atomcoords", d.atomcoords.tolist())
        print("h2o_opt.log scfenergies (hartree)", [convertor(e, "eV", "hartree") for e in d.scfenergies])
        print("h2o_opt.log moments", [m.tolist() for m in d.moments], "vibfreqs", d.vibfreqs.tolist())
        d = cclib.io.ccread(os.path.join(top, "h2o.fchk"))
        print("h2o.fchk atomcoords", d.atomcoords.tolist())


if __name__ == "__main__":
    main()
