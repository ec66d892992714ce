#!/usr/bin/python3
"""Reference energies and gradients of the directional non-bonded terms,
re-expressed as OpenMM CustomCompoundBondForce expressions and evaluated on
the Reference platform (double precision): explicit hydrogen bonds,
hydrogen-bond pairs of the MM3 van der Waals, coordinated bonds to a pi
ligand with its plane and to a lone-pair ligand. Each case in its own
regime (long range or contact) with the switches and contact forms the
program uses.

Run: /usr/bin/python3 tests/tools/directional_openmm.py > tests/data/forcefield/nonbonded/directional_openmm.ref
(OpenMM 7.7, Debian python3-simtk). Units written: Angstrom, kcal/mol,
kcal/mol/Angstrom.
"""
import numpy as np
import openmm as mm

A, B, C = 184000.0, 12.0, 2.25
KJ = 4.184


def f32(x):
    return float(np.float32(x))


def run(name, expr, params, xyz):
    n = len(xyz)
    s = mm.System()
    for _ in range(n):
        s.addParticle(1.0)
    f = mm.CustomCompoundBondForce(n, expr)
    for k in params:
        f.addGlobalParameter(k, params[k])
    f.addBond(list(range(n)), [])
    s.addForce(f)
    ctx = mm.Context(s, mm.VerletIntegrator(1e-3), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions([mm.Vec3(*[c / 10.0 for c in p]) for p in xyz])
    st = ctx.getState(getEnergy=True, getForces=True)
    e = st.getPotentialEnergy().value_in_unit(mm.unit.kilojoule_per_mole) / KJ
    frc = st.getForces(asNumpy=True).value_in_unit(mm.unit.kilojoule_per_mole / mm.unit.nanometer)
    print("case %s %d" % (name, n))
    for p in xyz:
        print("atom %.10f %.10f %.10f" % tuple(p))
    print("energy %.12e" % e)
    for p in frc:
        # gradient = -force; kJ/mol/nm -> kcal/mol/A
        print("grad %.12e %.12e %.12e" % tuple(-v / KJ / 10.0 for v in p))




def coords(n):
    out = []
    for i in range(1, n + 1):
        out += ["X%d=10*x%d; Y%d=10*y%d; Z%d=10*z%d" % (i, i, i, i, i, i)]
    return "; ".join(out)


# Hydrogen bond: particles H, L, D, A.
HB = ("4.184*select(step(rho-3), econ, elong);"
      "elong = eps*(a*exp(-b*r/R) - kap*rho);"
      "econ = eps*(a*exp(-b/sqrt(3)) - 3*kap)*(rho/3)^2;"
      "kap = 0.25*n*d^3; d = s - r; rho = R^2/r^2;"
      "r = 10*distance(p1,p2); s = 10*distance(p3,p4)")
hbp = dict(a=A, b=B, R=f32(1.9), eps=f32(1.1), n=3.0)
run("hbond-long", HB, hbp, [(0.96, 0.05, 0.0), (2.4, 0.15, 0.3), (0.0, 0.0, 0.0), (2.9, 0.1, 0.05)])
run("hbond-contact", HB, hbp, [(0.96, 0.05, 0.0), (1.75, 0.1, 0.15), (0.0, 0.0, 0.0), (2.9, 0.1, 0.05)])

# MM3 hydrogen-bond pair: particles H, X (host), Y (a heavy partner).
MM3 = ("4.184*select(step(p2-4), econ, elong);"
       "elong = eps*(a*exp(-b*sqrt(r2)/R) - n*c*p2^3*g);"
       "econ = eps*(a*exp(-b/2) - 64*n*c*g)/4096*p2^6;"
       "p2 = R^2/r2;"
       "r2 = (X2+f*(X1-X2)-X3)^2 + (Y2+f*(Y1-Y2)-Y3)^2 + (Z2+f*(Z1-Z2)-Z3)^2;"
       "g = ((X1-X2)*(X3-X2) + (Y1-Y2)*(Y3-Y2) + (Z1-Z2)*(Z3-Z2)) / (l0*sqrt((X3-X2)^2+(Y3-Y2)^2+(Z3-Z2)^2));"
       + coords(3))
mp = dict(a=A, b=B, c=C, R=f32(1.8), eps=f32(4.0) / 1.5, n=1.0, f=0.923, l0=f32(1.53))
run("mm3hb-long", MM3, mp, [(0.95, 0.1, 0.0), (0.0, 0.0, 0.0), (2.85, 0.2, 0.3)])
run("mm3hb-contact", MM3, mp, [(0.95, 0.1, 0.0), (0.0, 0.0, 0.0), (1.6, 0.3, 0.1)])
run("mm3hb-behind", MM3, mp, [(0.95, 0.1, 0.0), (0.0, 0.0, 0.0), (-1.2, 0.9, 0.4)])

# Coordinated bond to a pi ligand: particles metal, ligand, plane atoms 1, 2.
CP = ("4.184*select(step(rho-14), econ, elong);"
      "elong = eps*(15*a*exp(-b*r/R) - k*rho);"
      "econ = eps*(15*a*exp(-b/sqrt(14)) - 14*k)*(rho/14)^6;"
      "k = n*(nd^2/(nn*r^2)); rho = R^2/r^2; r = 10*distance(p1,p2);"
      "nd = NX*(X1-X2) + NY*(Y1-Y2) + NZ*(Z1-Z2); nn = NX^2+NY^2+NZ^2;"
      "NX = UY*VZ-UZ*VY; NY = UZ*VX-UX*VZ; NZ = UX*VY-UY*VX;"
      "UX=X3-X2; UY=Y3-Y2; UZ=Z3-Z2; VX=X4-X2; VY=Y4-Y2; VZ=Z4-Z2;" + coords(4))
cp = dict(a=A, b=B, R=2.2, eps=0.3, n=4.0)
run("coord-plane-long", CP, cp, [(0.1, 0.05, -0.1), (0.0, 0.2, -2.0), (1.4, 0.1, -2.2), (-0.7, 1.4, -1.9)])
run("coord-plane-contact", CP, cp, [(0.1, 0.05, -0.1), (0.1, 0.1, -0.45), (1.5, 0.0, -0.7), (-0.6, 1.3, -0.4)])

# Coordinated bond through a lone pair: particles metal, ligand, lone pair.
CL = ("4.184*select(step(rho-14), econ, elong);"
      "elong = eps*(15*a*exp(-b*r/R) - k*rho);"
      "econ = eps*(15*a*exp(-b/sqrt(14)) - 14*k)*(rho/14)^6;"
      "k = 2*n*r/rp; rho = R^2/r^2; r = 10*distance(p1,p2); rp = 10*distance(p1,p3)")
cl = dict(a=A, b=B, R=2.0, eps=0.25, n=3.0)
run("coord-lonepair-long", CL, cl, [(0.1, 0.05, -0.1), (2.0, 0.3, 0.2), (1.45, 0.25, 0.05)])
run("coord-lonepair-contact", CL, cl, [(0.1, 0.05, -0.1), (0.55, 0.1, 0.0), (0.3, -0.35, 0.1)])
