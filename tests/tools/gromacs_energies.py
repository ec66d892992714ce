#!/usr/bin/python3
"""Per-atom types and charges, bonded parameters and per-term energies of a
GROMACS topology, as OpenMM evaluates it, for the AMBER/OPLS-AA oracle tests.

usage: /usr/bin/python3 tests/tools/gromacs_energies.py STEM [STEM ...]
(reads tests/data/gromacs/STEM.top and STEM.pdb, or STEM.sdf where there is
no STEM.pdb; writes STEM.ref)

OpenMM 7.7 (python3-openmm) reads the topology with GromacsTopFile
(includeDir /usr/share/gromacs/top), NoCutoff, Reference platform, double
precision. Each term is its own force group; the periodic torsions are split
into propers (i-j-k-l bonded in a row) and impropers. The non-bonded force is
evaluated twice, once with the charges zeroed (van der Waals) and once with
the depths zeroed (Coulomb). Under OPLS-AA's geometric combination rule
OpenMM puts the van der Waals pairs in a CustomNonbondedForce and the 1-4
ones in a CustomBondForce; those two are then the van der Waals energy and
the non-bonded force holds the charges alone. Ryckaert-Bellemans torsions
count with the proper torsions; each takes the row grompp takes
(grompp_dihedrals), where OpenMM's own look-up may take another. Units written: kcal/mol, Angstrom, degrees.

Two conventions are converted so the numbers are those of the program's own
definitions: the Coulomb energies use the program's constant
332.05382372751603 kcal A/(mol e^2) instead of OpenMM's (measured below), and
1-4 charge pairs are scaled by the inverse of the parameter file's
chg-14-scale (1.2 for AMBER, 2.0 for OPLS-AA): 1/fudgeQQ rounded to one
decimal, since amber94 writes fudgeQQ 0.8333 for 1/1.2. Both raw OpenMM numbers are written too.

Lines:
  atom I TYPE CHARGE BONDTYPE           (GROMACS type name, e, bond type name)
  bond I J K R0                         (E = K (r - R0)^2; kcal/mol/A^2, A)
  angle I J K KA THETA0                 (E = KA (theta - THETA0)^2, rad^-2, deg)
  torsion I J K L N V PHASE             (E = V (1 + cos(N phi - PHASE)); one line per periodicity)
  improper I J K L N V PHASE
  rbtorsion I J K L C0 C1 C2 C3 C4 C5   (E = sum Cn cos^n(phi - 180), kcal/mol)
  energy TERM VALUE                     (bond angle torsion improper vdw vdw_cut elec elec_raw)

"vdw" is the van der Waals energy over all pairs; "vdw_cut" leaves out the
pairs 10 A or more apart, as the program's van der Waals cut-off does.
"""
import math
import os
import sys

import openmm as mm
import openmm.app as app
import openmm.unit as u

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(ROOT, "tests", "data", "gromacs")
KCAL = 4.184
OUR_COULOMB = 332.05382372751603
VDWCUT = 10.0


def openmm_coulomb():
    """OpenMM's Coulomb constant in kcal A/(mol e^2), from two unit charges 1 nm apart."""
    s = mm.System()
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.NoCutoff)
    for _ in range(2):
        s.addParticle(1.0)
        nb.addParticle(1.0, 0.1, 0.0)
    s.addForce(nb)
    ctx = mm.Context(s, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions([[0, 0, 0], [1.0, 0, 0]])
    return ctx.getState(getEnergy=True).getPotentialEnergy().value_in_unit(u.kilojoule_per_mole) * 10.0 / KCAL


def group_energy(system, positions, group):
    ctx = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions(positions)
    e = ctx.getState(getEnergy=True, groups={group}).getPotentialEnergy()
    return e.value_in_unit(u.kilocalorie_per_mole)


def sdf_positions(path):
    """Coordinates of a V2000 molfile, in nm."""
    lines = open(path).read().splitlines()
    n = int(lines[3][0:3])
    return [mm.Vec3(float(l[0:10]), float(l[10:20]), float(l[20:30])) * 0.1 for l in lines[4:4 + n]] * u.nanometer


def grompp_dihedrals(top):
    """Gives each Ryckaert-Bellemans dihedral (function 3) that has no
    parameters of its own the [ dihedraltypes ] row grompp gives it: the
    first, in file order, that names the most atoms (not X), matched in
    either direction. OpenMM's own look-up takes the last matching wildcard
    row instead; in oplsaa.ff that is "X CW NA X" for histidine's H-NA-CW-CT,
    where grompp takes "H NA CW X" (checked with gmx grompp and gmx dump)."""
    rows = [(k, v[0]) for k, v in top._dihedralTypes.items() if k[4] == "3"]
    for mt in top._moleculeTypes.values():
        bt = [top._atomTypes[a[1]][1] or a[1] for a in mt.atoms]
        for n, fields in enumerate(mt.dihedrals):
            if fields[4] != "3" or len(fields) > 10:
                continue
            types = [bt[int(x) - 1] for x in fields[:4]]
            best, most = None, -1
            for key, params in rows:
                named = sum(a != "X" for a in key[:4])
                if named <= most:
                    continue
                if any(all(a == b or a == "X" for a, b in zip(key[:4], t)) for t in (types, types[::-1])):
                    best, most = params, named
            if best is not None:
                mt.dihedrals[n] = list(fields[:5]) + list(best[5:11])


def run(stem):
    top = app.GromacsTopFile(os.path.join(DATA, stem + ".top"), includeDir="/usr/share/gromacs/top")
    grompp_dihedrals(top)
    system = top.createSystem(nonbondedMethod=app.NoCutoff, constraints=None, rigidWater=False)
    if os.path.exists(os.path.join(DATA, stem + ".pdb")):
        pos = app.PDBFile(os.path.join(DATA, stem + ".pdb")).positions
    else:
        pos = sdf_positions(os.path.join(DATA, stem + ".sdf"))
    bonded = set()
    out = ["# %s: GROMACS topology %s.top evaluated by OpenMM %s; written by tests/tools/gromacs_energies.py" %
           (stem, stem, mm.__version__)]
    types = [a.id for a in top.topology.atoms()]
    atom_types = []
    # The topology's own type names, from the [ atoms ] sections in order.
    for mol_name, count in top._molecules:
        mt = top._moleculeTypes[mol_name]
        for _ in range(count):
            for fields in mt.atoms:
                atom_types.append(fields[1])
    forces = {type(f).__name__: f for f in system.getForces()}
    nb = forces["NonbondedForce"]
    for i in range(system.getNumParticles()):
        q, sig, eps = nb.getParticleParameters(i)
        bond_type = top._atomTypes[atom_types[i]][1] or atom_types[i]
        out.append("atom %d %s %.6f %s" % (i + 1, atom_types[i], q.value_in_unit(u.elementary_charge), bond_type))
    hb = forces.get("HarmonicBondForce")
    for n in range(hb.getNumBonds() if hb else 0):
        i, j, r0, k = hb.getBondParameters(n)
        bonded.add((min(i, j), max(i, j)))
        out.append("bond %d %d %.6f %.6f" % (i + 1, j + 1, k.value_in_unit(u.kilojoule_per_mole / u.nanometer ** 2) /
                                             (2 * KCAL * 100), r0.value_in_unit(u.angstrom)))
    ha = forces.get("HarmonicAngleForce")
    for n in range(ha.getNumAngles() if ha else 0):
        i, j, k, t0, ka = ha.getAngleParameters(n)
        out.append("angle %d %d %d %.6f %.6f" % (i + 1, j + 1, k + 1, ka.value_in_unit(u.kilojoule_per_mole /
                                                 u.radian ** 2) / (2 * KCAL), t0.value_in_unit(u.degree)))
    # Split the periodic torsions into propers and impropers, groups 2 and 3.
    pt = forces.get("PeriodicTorsionForce")
    if pt is None:
        pt = mm.PeriodicTorsionForce()
        system.addForce(pt)
    imp = mm.PeriodicTorsionForce()
    for n in range(pt.getNumTorsions()):
        i, j, k, l, per, ph, kk = pt.getTorsionParameters(n)
        proper = all((min(a, b), max(a, b)) in bonded for a, b in ((i, j), (j, k), (k, l)))
        word = "torsion" if proper else "improper"
        out.append("%s %d %d %d %d %d %.6f %.4f" % (word, i + 1, j + 1, k + 1, l + 1, per,
                                                     kk.value_in_unit(u.kilojoule_per_mole) / KCAL,
                                                     ph.value_in_unit(u.degree)))
        if not proper:
            imp.addTorsion(i, j, k, l, per, ph, kk)
            pt.setTorsionParameters(n, i, j, k, l, per, ph, 0.0)
    rb = forces.get("RBTorsionForce")
    for n in range(rb.getNumTorsions() if rb else 0):
        i, j, k, l, *c = rb.getTorsionParameters(n)
        out.append("rbtorsion %d %d %d %d %s" % (i + 1, j + 1, k + 1, l + 1, " ".join(
            "%.6f" % (x.value_in_unit(u.kilojoule_per_mole) / KCAL) for x in c)))
    system.addForce(imp)
    hb.setForceGroup(0)
    ha.setForceGroup(1)
    pt.setForceGroup(2)
    imp.setForceGroup(3)
    nb.setForceGroup(4)
    if rb:
        rb.setForceGroup(2)
    lj = forces.get("CustomNonbondedForce")
    lj14 = forces.get("CustomBondForce")
    for f in (lj, lj14):
        if f:
            f.setForceGroup(5)
    for f in system.getForces():
        if type(f).__name__ not in ("HarmonicBondForce", "HarmonicAngleForce", "PeriodicTorsionForce",
                                    "NonbondedForce", "RBTorsionForce", "CustomNonbondedForce",
                                    "CustomBondForce"):
            f.setForceGroup(31) if f is not imp else None
    energies = {}
    energies["bond"] = group_energy(system, pos, 0)
    energies["angle"] = group_energy(system, pos, 1)
    energies["torsion"] = group_energy(system, pos, 2)
    energies["improper"] = group_energy(system, pos, 3)
    # van der Waals alone: charges and exception charge products zeroed.
    saved_p = [nb.getParticleParameters(i) for i in range(nb.getNumParticles())]
    saved_e = [nb.getExceptionParameters(n) for n in range(nb.getNumExceptions())]
    fudge_qq = None
    for i, (q, s, e) in enumerate(saved_p):
        nb.setParticleParameters(i, 0.0, s, e)
    for n, (i, j, qq, s, e) in enumerate(saved_e):
        nb.setExceptionParameters(n, i, j, 0.0, s, e)
    energies["vdw"] = group_energy(system, pos, 4) + (group_energy(system, pos, 5) if lj else 0.0)
    # The same with the program's fixed van der Waals cut-off: pairs at
    # r >= 10 A left out, no switch, no shift (the 1-4 pairs are exceptions
    # and always counted; all of them lie well inside 10 A).
    nb.setNonbondedMethod(mm.NonbondedForce.CutoffNonPeriodic)
    nb.setCutoffDistance(VDWCUT * u.angstrom)
    nb.setUseSwitchingFunction(False)
    if lj:
        lj.setNonbondedMethod(mm.CustomNonbondedForce.CutoffNonPeriodic)
        lj.setCutoffDistance(VDWCUT * u.angstrom)
        lj.setUseSwitchingFunction(False)
        lj.setUseLongRangeCorrection(False)
    energies["vdw_cut"] = group_energy(system, pos, 4) + (group_energy(system, pos, 5) if lj else 0.0)
    nb.setNonbondedMethod(mm.NonbondedForce.NoCutoff)
    # Coulomb alone, raw (OpenMM constant, fudgeQQ as written) and converted.
    for i, (q, s, e) in enumerate(saved_p):
        nb.setParticleParameters(i, q, s, 0.0)
    for n, (i, j, qq, s, e) in enumerate(saved_e):
        nb.setExceptionParameters(n, i, j, qq, s, 0.0)
    energies["elec_raw"] = group_energy(system, pos, 4)
    for n, (i, j, qq, s, e) in enumerate(saved_e):
        qi, qj = saved_p[i][0], saved_p[j][0]
        full = (qi * qj).value_in_unit(u.elementary_charge ** 2)
        v = qq.value_in_unit(u.elementary_charge ** 2)
        if full != 0.0 and v != 0.0:
            fudge_qq = v / full
            v = full / round(1.0 / fudge_qq, 1)
        nb.setExceptionParameters(n, i, j, v, s, 0.0)
    energies["elec"] = group_energy(system, pos, 4) * OUR_COULOMB / openmm_coulomb()
    out.append("# fudgeQQ read from the 1-4 pairs: %r; OpenMM Coulomb constant %.7f kcal A/(mol e^2)" %
               (fudge_qq, openmm_coulomb()))
    for key in ("bond", "angle", "torsion", "improper", "vdw", "vdw_cut", "elec", "elec_raw"):
        out.append("energy %s %.6f" % (key, energies[key]))
    open(os.path.join(DATA, stem + ".ref"), "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    for stem in sys.argv[1:]:
        run(stem)
