#!/usr/bin/python3
"""Combined Lennard-Jones pair parameters of the AMBER and OPLS-AA parameter
files as GROMACS combines them, for the pair-parameter test.

usage: /usr/bin/python3 tests/tools/vdw_gromacs_refs.py amber
       /usr/bin/python3 tests/tools/vdw_gromacs_refs.py oplsaa
(writes tests/data/forcefield/vdw/<name>_pairs.ref)

Needs gmx (Debian gromacs). Every type of the file's "vdw" lines becomes a
GROMACS atom type with the same values (AMBER: R-MIN radius R and depth e as
sigma = 2R / 2^(1/6), combination rule 2; OPLS-AA: sigma and depth as
written, combination rule 3), one atom per type in one molecule. grompp builds
the run input and "gmx dump" prints its c6/c12 matrix; each type pair is then
written as "t1 t2 Rmin eps" with Rmin = (2 c12 / c6)^(1/6) in Angstrom and
eps = c6^2 / (4 c12) in kcal/mol ("nan 0" when GROMACS gives c6 = c12 = 0).
"""

import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
KJ = 4.184
MDP = """integrator = md
nsteps = 0
cutoff-scheme = Verlet
rvdw = 1.0
rcoulomb = 1.0
"""


def read_vdw(path):
    rows = []
    for line in open(path):
        f = line.split()
        if len(f) >= 4 and f[0] == "vdw":
            rows.append((int(f[1]), float(f[2]), float(f[3])))
    return rows


def main():
    name = sys.argv[1]
    comb = {"amber": 2, "oplsaa": 3}[name]
    rows = read_vdw(os.path.join(ROOT, "data", name + ".prm"))
    with tempfile.TemporaryDirectory() as tmp:
        top = ["[ defaults ]", "1 %d no 1.0 1.0" % comb, "", "[ atomtypes ]"]
        for t, r, e in rows:
            sigma = 2.0 * r / 2 ** (1.0 / 6.0) / 10.0 if name == "amber" else r / 10.0
            top.append("T%d 6 12.0 0.0 A %.10e %.10e" % (t, sigma, e * KJ))
        top += ["", "[ moleculetype ]", "ALL 3", "", "[ atoms ]"]
        for n, (t, _, _) in enumerate(rows):
            top.append("%d T%d 1 RES A%d %d 0.0 12.0" % (n + 1, t, n + 1, n + 1))
        top += ["", "[ system ]", "pairs", "", "[ molecules ]", "ALL 1", ""]
        open(os.path.join(tmp, "topol.top"), "w").write("\n".join(top))
        gro = ["types", "%5d" % len(rows)]
        for n in range(len(rows)):
            x, y, z = (n % 10) * 0.5, (n // 10 % 10) * 0.5, (n // 100) * 0.5
            gro.append("%5d%-5s%5s%5d%8.3f%8.3f%8.3f" % (1, "RES", "A", (n + 1) % 100000, x, y, z))
        gro.append("%10.5f%10.5f%10.5f" % (6.0, 6.0, 6.0))
        open(os.path.join(tmp, "conf.gro"), "w").write("\n".join(gro) + "\n")
        open(os.path.join(tmp, "run.mdp"), "w").write(MDP)
        subprocess.run(["gmx", "grompp", "-f", "run.mdp", "-c", "conf.gro", "-p", "topol.top", "-o", "run.tpr",
                        "-maxwarn", "5"], cwd=tmp, check=True, capture_output=True)
        dump = subprocess.run(["gmx", "dump", "-s", "run.tpr"], cwd=tmp, check=True, capture_output=True,
                              text=True).stdout
        version = subprocess.run(["gmx", "--version"], capture_output=True, text=True).stdout
    version = re.search(r"GROMACS version:\s*(\S+)", version).group(1)
    atnr = int(re.search(r"atnr=(\d+)", dump).group(1))
    lj = [(float(a), float(b)) for a, b in
          re.findall(r"functype\[\d+\]=LJ_SR, c6=\s*(\S+), c12=\s*(\S+)", dump)][:atnr * atnr]
    atomtype = [int(t) for t in re.findall(r"atom\[\s*\d+\]=\{type=\s*(\d+)", dump)]
    assert len(atomtype) == len(rows) and len(lj) == atnr * atnr
    out = open(os.path.join(ROOT, "tests", "data", "forcefield", "vdw", name + "_pairs.ref"), "w")
    out.write("# %s.prm van der Waals pairs combined by GROMACS %s (rule %d): t1 t2 Rmin eps;\n" %
              (name, version, comb))
    out.write("# written by tests/tools/vdw_gromacs_refs.py %s\n" % name)
    for a in range(len(rows)):
        for b in range(a, len(rows)):
            c6, c12 = lj[atomtype[a] * atnr + atomtype[b]]
            if c6 == 0.0 or c12 == 0.0:
                out.write("%d %d nan 0\n" % (rows[a][0], rows[b][0]))
                continue
            rmin = (2.0 * c12 / c6) ** (1.0 / 6.0) * 10.0
            eps = c6 * c6 / (4.0 * c12) / KJ
            out.write("%d %d %.9g %.9g\n" % (rows[a][0], rows[b][0], rmin, eps))


if __name__ == "__main__":
    main()
