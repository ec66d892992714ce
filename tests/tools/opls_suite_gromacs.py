#!/usr/bin/python3
"""OPLS-AA bond, angle and proper-torsion energies of the program against
OpenMM on a GROMACS topology, over records of an SD file.

usage: VORANEX_DATA=data /usr/bin/python3 tests/tools/opls_suite_gromacs.py \
           --vxcalc build/native/bench/vxcalc [--max N] [--tol 1e-3] FILE.sdf

For each record the program sets up under OPLS-AA with published rows only
(no "Estimated", missing-row or error line), the program's types are turned
into the GROMACS OPLS atom types data/tools/oplsaa_prm.py gave them
(its TYPES table), and a topology on GROMACS's oplsaa.ff (Debian gromacs-data)
lists every bond, angle and proper dihedral (function 3) of the molecule,
with no charges and no impropers. OpenMM (python3-openmm, GromacsTopFile,
NoCutoff, Reference platform) evaluates it at the record's own coordinates;
GROMACS's rules pick the bonded parameters by bond type. Printed: per term
the number of records within --tol kcal/mol and the worst difference.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "data", "tools"))
sys.path.insert(0, HERE)
import gromacs_opls  # noqa: E402
import oplsaa_prm  # noqa: E402

KCAL = 4.184


def records(path):
    block = []
    for line in open(path):
        block.append(line)
        if line.startswith("$$$$"):
            yield "".join(block)
            block = []


def molblock_graph(text):
    lines = text.split("\n")
    n, nb = int(lines[3][0:3]), int(lines[3][3:6])
    xyz = [tuple(float(lines[4 + i][10 * k:10 * k + 10]) for k in range(3)) for i in range(n)]
    bonds = [(int(lines[4 + n + j][0:3]) - 1, int(lines[4 + n + j][3:6]) - 1) for j in range(nb)]
    return xyz, bonds


def topology(types, bonds, n):
    src = {t: s for t, *_r, s in oplsaa_prm.TYPES}
    nbr = [[] for _ in range(n)]
    for i, j in bonds:
        nbr[i].append(j)
        nbr[j].append(i)
    angles, dihed = gromacs_opls.angles_and_dihedrals(n, bonds, [sorted(x) for x in nbr])
    out = ['#include "oplsaa.ff/forcefield.itp"', '', '[ moleculetype ]', 'MOL 3', '', '[ atoms ]']
    for i in range(n):
        out.append("%5d %-9s 1 MOL A%d %3d 0.0" % (i + 1, src[types[i]], i + 1, i + 1))
    out += ["", "[ bonds ]"] + ["%5d %5d 1" % (i + 1, j + 1) for i, j in bonds]
    out += ["", "[ angles ]"] + ["%5d %5d %5d 1" % (i + 1, j + 1, k + 1) for i, j, k in angles]
    out += ["", "[ dihedrals ]"] + ["%5d %5d %5d %5d 3" % (i + 1, j + 1, k + 1, l + 1) for i, j, k, l in dihed]
    out += ["", "[ system ]", "x", "", "[ molecules ]", "MOL 1", ""]
    return "\n".join(out)


def openmm_terms(top_text, xyz):
    import openmm as mm
    import openmm.app as app
    import openmm.unit as u
    with tempfile.NamedTemporaryFile("w", suffix=".top", delete=False) as f:
        f.write(top_text)
        name = f.name
    try:
        top = app.GromacsTopFile(name, includeDir="/usr/share/gromacs/top")
    finally:
        os.unlink(name)
    system = top.createSystem(nonbondedMethod=app.NoCutoff)
    groups = {"HarmonicBondForce": 1, "HarmonicAngleForce": 2, "RBTorsionForce": 3, "PeriodicTorsionForce": 3}
    for f in system.getForces():
        f.setForceGroup(groups.get(f.__class__.__name__, 0))
    ctx = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions([mm.Vec3(*p) * 0.1 for p in xyz] * u.nanometer)
    e = {}
    for name, g in (("bond", 1), ("angle", 2), ("torsion", 3)):
        s = ctx.getState(getEnergy=True, groups={g})
        e[name] = s.getPotentialEnergy().value_in_unit(u.kilojoule_per_mole) / KCAL
    return e


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc", required=True)
    ap.add_argument("--max", type=int, default=100)
    ap.add_argument("--tol", type=float, default=1e-3)
    ap.add_argument("file")
    a = ap.parse_args()
    out = subprocess.run([a.vxcalc, "--ff", "oplsaa", "--all", "--energy", "--params", "--json", a.file],
                         capture_output=True, text=True).stdout.splitlines()
    recs = list(records(a.file))
    worst = {"bond": (0.0, ""), "angle": (0.0, ""), "torsion": (0.0, "")}
    within = {k: 0 for k in worst}
    done = 0
    for line, text in zip(out, recs):
        r = json.loads(line)
        if "error" in r or r.get("missing") or "energy" not in r:
            continue
        xyz, bonds = molblock_graph(text)
        if len(xyz) != r["natom"] or any(t not in {x[0] for x in oplsaa_prm.TYPES} for t in r["types"]):
            continue
        try:
            ref = openmm_terms(topology(r["types"], bonds, len(xyz)), xyz)
        except Exception as ex:  # a bonded type GROMACS itself lacks
            print("skipped %s: %s" % (r["name"], str(ex).split("\n")[0][:100]))
            continue
        done += 1
        for k in worst:
            d = abs(r["energy"][k] - ref[k])
            within[k] += d <= a.tol
            if d > worst[k][0]:
                worst[k] = (d, r["name"])
        if done >= a.max:
            break
    print("%d records compared (published rows only)" % done)
    for k in worst:
        print("  %-8s within %g kcal/mol: %d of %d; worst %.2e (%s)" % (k, a.tol, within[k], done, worst[k][0],
                                                                         worst[k][1]))


if __name__ == "__main__":
    main()
