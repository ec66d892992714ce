#!/usr/bin/python3
"""Reference energies and gradients of the MM3 stretch-torsion and the
projected out-of-plane bending, re-expressed as OpenMM
CustomCompoundBondForce expressions (Reference platform, double precision).

The parameters are the program's own: vxcalc --ff mm3 --params --json prints
every stretch-torsion entry (torsion atoms, k, three-fold sign, r0 of the
central bond), every out-of-plane entry (a1, centre a2, a3, a4, k) and the
unit factors at full precision; the coordinates are those of the SD file.

The out-of-plane angle is written through OpenMM's own angle and dihedral
functions, not through the projection the program uses: the height of the
centre a2 above the plane (a1, a3, a4) over |a4 a2| is
sin(angle(a1, a4, a2)) |sin(dihedral(a3, a1, a4, a2))|.

  make the structures:  /usr/bin/python3 tests/tools/mm3_cross_openmm.py --make-sdf tests/data/mm3/mm3_cross.sdf
  make the references:  /usr/bin/python3 tests/tools/mm3_cross_openmm.py build/native/bench/vxcalc \\
                            tests/data/mm3/mm3_cross.sdf > tests/data/mm3/mm3_cross.ref
(OpenMM 7.7, Debian python3-simtk.) Units written: Angstrom, kcal/mol,
kcal/mol/Angstrom.
"""
import json
import math
import subprocess
import sys

import numpy as np

KJ = 4.184
DEG = 180.0 / math.pi

# Structures: (title, atoms as (element, ref-bond atom, length, ref-angle
# atom, angle, ref-dihedral atom, dihedral), bonds (a, b, order)). Atom
# numbers 1-based; idealised geometry, then a fixed random displacement.
MOLECULES = [
    ("propene",
     [("C",), ("C", 1, 1.34), ("C", 2, 1.50, 1, 124.0), ("H", 1, 1.09, 2, 121.0, 3, 0.0),
      ("H", 1, 1.09, 2, 121.0, 3, 180.0), ("H", 2, 1.09, 1, 119.0, 3, 180.0),
      ("H", 3, 1.10, 2, 111.0, 1, 0.0), ("H", 3, 1.10, 2, 111.0, 1, 120.0), ("H", 3, 1.10, 2, 111.0, 1, -120.0)],
     [(1, 2, 2), (2, 3, 1), (1, 4, 1), (1, 5, 1), (2, 6, 1), (3, 7, 1), (3, 8, 1), (3, 9, 1)]),
    ("acetone",
     [("C",), ("C", 1, 1.51), ("O", 2, 1.21, 1, 121.5), ("C", 2, 1.51, 1, 117.0, 3, 180.0),
      ("H", 1, 1.10, 2, 110.0, 3, 0.0), ("H", 1, 1.10, 2, 110.0, 3, 120.0), ("H", 1, 1.10, 2, 110.0, 3, -120.0),
      ("H", 4, 1.10, 2, 110.0, 3, 0.0), ("H", 4, 1.10, 2, 110.0, 3, 120.0), ("H", 4, 1.10, 2, 110.0, 3, -120.0)],
     [(1, 2, 1), (2, 3, 2), (2, 4, 1), (1, 5, 1), (1, 6, 1), (1, 7, 1), (4, 8, 1), (4, 9, 1), (4, 10, 1)]),
    ("N-methylacetamide",
     [("C",), ("C", 1, 1.51), ("O", 2, 1.22, 1, 121.0), ("N", 2, 1.36, 1, 116.0, 3, 180.0),
      ("C", 4, 1.45, 2, 121.0, 1, 180.0), ("H", 4, 1.01, 2, 119.0, 1, 0.0),
      ("H", 1, 1.10, 2, 110.0, 3, 0.0), ("H", 1, 1.10, 2, 110.0, 3, 120.0), ("H", 1, 1.10, 2, 110.0, 3, -120.0),
      ("H", 5, 1.10, 4, 110.0, 2, 0.0), ("H", 5, 1.10, 4, 110.0, 2, 120.0), ("H", 5, 1.10, 4, 110.0, 2, -120.0)],
     [(1, 2, 1), (2, 3, 2), (2, 4, 1), (4, 5, 1), (4, 6, 1), (1, 7, 1), (1, 8, 1), (1, 9, 1), (5, 10, 1),
      (5, 11, 1), (5, 12, 1)]),
    ("2-butanone",
     [("C",), ("C", 1, 1.53), ("C", 2, 1.52, 1, 113.0), ("O", 3, 1.21, 2, 121.0, 1, 100.0),
      ("C", 3, 1.51, 2, 117.0, 4, 180.0),
      ("H", 1, 1.10, 2, 110.0, 3, 180.0), ("H", 1, 1.10, 2, 110.0, 3, 60.0), ("H", 1, 1.10, 2, 110.0, 3, -60.0),
      ("H", 2, 1.10, 3, 109.0, 4, -20.0), ("H", 2, 1.10, 3, 109.0, 4, -140.0),
      ("H", 5, 1.10, 3, 110.0, 4, 0.0), ("H", 5, 1.10, 3, 110.0, 4, 120.0), ("H", 5, 1.10, 3, 110.0, 4, -120.0)],
     [(1, 2, 1), (2, 3, 1), (3, 4, 2), (3, 5, 1), (1, 6, 1), (1, 7, 1), (1, 8, 1), (2, 9, 1), (2, 10, 1),
      (5, 11, 1), (5, 12, 1), (5, 13, 1)]),
    ("ethanol",
     [("C",), ("C", 1, 1.53), ("O", 2, 1.42, 1, 108.0), ("H", 3, 0.95, 2, 107.0, 1, 70.0),
      ("H", 1, 1.10, 2, 110.0, 3, 180.0), ("H", 1, 1.10, 2, 110.0, 3, 60.0), ("H", 1, 1.10, 2, 110.0, 3, -60.0),
      ("H", 2, 1.10, 3, 109.0, 4, 190.0), ("H", 2, 1.10, 3, 109.0, 4, -50.0)],
     [(1, 2, 1), (2, 3, 1), (3, 4, 1), (1, 5, 1), (1, 6, 1), (1, 7, 1), (2, 8, 1), (2, 9, 1)]),
]


def place(xyz, zrow):
    """Position of a new atom from its bond, angle and dihedral references."""
    n = len(zrow)
    if n == 1:
        return np.zeros(3)
    a = xyz[zrow[1] - 1]
    if n == 3:
        return a + np.array([zrow[2], 0.0, 0.0])
    b = xyz[zrow[3] - 1]
    th = math.radians(zrow[4])
    if n == 5:
        u = (b - a) / np.linalg.norm(b - a)
        w = np.cross(u, [0.0, 0.0, 1.0])
        w /= np.linalg.norm(w)
        perp = np.cross(w, u)
        return a + zrow[2] * (math.cos(th) * u + math.sin(th) * perp)
    c = xyz[zrow[5] - 1]
    ph = math.radians(zrow[6])
    bc = a - b
    bc /= np.linalg.norm(bc)
    nrm = np.cross(b - c, bc)
    nrm /= np.linalg.norm(nrm)
    m = np.array([bc, np.cross(nrm, bc), nrm]).T
    d = np.array([-zrow[2] * math.cos(th), zrow[2] * math.sin(th) * math.cos(ph), zrow[2] * math.sin(th) * math.sin(ph)])
    return a + m @ d


def make_sdf(path):
    rng = np.random.default_rng(20261214)
    out = []
    for title, atoms, bonds in MOLECULES:
        xyz = []
        for zrow in atoms:
            xyz.append(place(xyz, zrow))
        xyz = np.array(xyz) + rng.uniform(-0.08, 0.08, (len(atoms), 3))
        out += [title, "  mm3_cross_openmm.py", ""]
        out.append("%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(atoms), len(bonds)))
        for (el, *_), p in zip(atoms, xyz):
            out.append("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0" % (p[0], p[1], p[2], el))
        for a, b, o in bonds:
            out.append("%3d%3d%3d  0" % (a, b, o))
        out += ["M  END", "$$$$"]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def sdf_coords(path):
    recs, cur, lines = [], None, open(path).read().split("\n")
    i = 0
    while i < len(lines):
        if i + 3 < len(lines) and lines[i + 3].rstrip().endswith("V2000"):
            n = int(lines[i + 3][0:3])
            recs.append((lines[i].strip(), [[float(lines[i + 4 + k][10 * c:10 * c + 10]) for c in range(3)]
                                             for k in range(n)]))
            i += 4 + n
        else:
            i += 1
    return recs


def run(expr, terms, xyz, glob):
    """Energy (kcal/mol) and gradient (kcal/mol/A) of one family."""
    s = mm.System()
    for _ in xyz:
        s.addParticle(1.0)
    f = mm.CustomCompoundBondForce(4, expr)
    f.addPerBondParameter("k")
    f.addPerBondParameter("s3")
    f.addPerBondParameter("r0")
    for g in glob:
        f.addGlobalParameter(g, glob[g])
    for atoms, prm in terms:
        f.addBond([a - 1 for a in atoms], prm)
    s.addForce(f)
    ctx = mm.Context(s, mm.VerletIntegrator(1e-3), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions([mm.Vec3(*[c / 10.0 for c in p]) for p in xyz])
    st = ctx.getState(getEnergy=True, getForces=True)
    e = st.getPotentialEnergy().value_in_unit(mm.unit.kilojoule_per_mole) / KJ
    frc = st.getForces(asNumpy=True).value_in_unit(mm.unit.kilojoule_per_mole / mm.unit.nanometer)
    return e, [[-v / KJ / 10.0 for v in p] for p in frc]


# Energies in kJ/mol from nm: distances times 10, kcal times 4.184.
STRTOR = "4.184*K*k*(10*distance(p2,p3)-r0)*(1+s3*cos(3*dihedral(p1,p2,p3,p4)))"
OOP = ("4.184*U*k*t^2*(1+c3*t+c4*t^2+c5*t^3+c6*t^4);"
       "t=deg*asin(sin(angle(p1,p4,p2))*abs(sin(dihedral(p3,p1,p4,p2))))")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--make-sdf":
        make_sdf(sys.argv[2])
        return
    vxcalc, sdf = sys.argv[1], sys.argv[2]
    recs = sdf_coords(sdf)
    for n, (title, xyz) in enumerate(recs, 1):
        out = subprocess.run([vxcalc, "--ff", "mm3", "--params", "--json", "--record", str(n), sdf],
                             capture_output=True, text=True, env={"VORANEX_DATA": "data"}).stdout
        rec = json.loads(out)
        prm = rec["params"]
        units = prm["units"]
        st = [(t[0:4], [t[4], float(t[5]), t[6]]) for t in prm["strtor"] if t[6] is not None]
        # the out-of-plane k comes with 9 digits: the float it was printed from
        op = [(t[0:4], [float(np.float32(t[4])), 0.0, 0.0]) for t in prm["oop"]]
        print("molecule %s %d" % (title, len(xyz)))
        print("types " + " ".join(str(t) for t in rec["types"]))
        for p in xyz:
            print("atom %.17g %.17g %.17g" % tuple(p))
        for name, expr, terms, glob in (
                ("strtor", STRTOR, st, {"K": units["strtorunit"]}),
                ("oop", OOP, op, {"U": units["angleunit"], "c3": units["angle_cubic"], "c4": units["angle_quartic"],
                                  "c5": units["angle_pentic"], "c6": units["angle_sextic"], "deg": DEG})):
            print("term %s %d" % (name, len(terms)))
            for atoms, p in terms:
                e, _ = run(expr, [(atoms, p)], xyz, glob)
                print("entry %d %d %d %d %.17g %g %.17g %.17e" % (tuple(atoms) + (p[0], p[1], p[2], e)))
            e, g = run(expr, terms, xyz, glob) if terms else (0.0, [[0.0] * 3 for _ in xyz])
            print("energy %.17e" % e)
            for r in g:
                print("grad %.17e %.17e %.17e" % tuple(r))


if __name__ == "__main__":
    if not (len(sys.argv) > 1 and sys.argv[1] == "--make-sdf"):
        import openmm as mm
    main()
