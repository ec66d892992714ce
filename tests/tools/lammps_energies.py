#!/usr/bin/env python3
"""LAMMPS's energies of the data files this program writes, term by term, for
tests/formats/lammps_test.cpp, and the dump file the dump-reader test reads.

Needs LAMMPS (Debian: apt-get install lammps; the binary is `lmp`).

Usage:
  python3 tests/tools/lammps_energies.py build/native/voranex_tests
      runs the LammpsData tests with VORANEX_LAMMPS_KEEP set, so that they
      leave their data files in a scratch folder, runs `lmp` with the input
      script below (`run 0`) on each, and prints the C++ rows of
      LAMMPS_TERMS: ebond eangle edihed eimp evdwl ecoul(+elong).
  python3 tests/tools/lammps_energies.py build/native/voranex_tests --dump
      also runs 20 steps of dynamics on ethyl_acetate.data and writes
      tests/data/formats/lammps/dump.ethyl_acetate (a frame every 10 steps,
      columns id type mass x y z).

The input script takes the styles the data file's first line names. The
program's Coulomb constant is 332.05382372751603 kcal A/(mol e^2); LAMMPS's
"real" units use 332.06371, so the script sets LAMMPS's dielectric to their
ratio and both compute the same Coulomb energy.
"""
import os
import re
import subprocess
import sys
import tempfile

PROGRAM_COULOMB = 332.05382372751603
LAMMPS_COULOMB = 332.06371

SCRIPT = """units real
atom_style full
boundary f f f
pair_style lj/cut/coul/cut {vdwcut} {qqcut}
bond_style harmonic
angle_style harmonic
dihedral_style harmonic
improper_style cvff
special_bonds lj 0.0 0.0 {lj14} coul 0.0 0.0 {qq14}
dielectric {dielectric!r}
read_data {data}
neighbor 2.0 bin
neigh_modify one 100000 page 1000000
thermo_style custom step pe ebond eangle edihed eimp evdwl ecoul elong
thermo_modify format float %.10f
{tail}
"""

DUMP_TAIL = """velocity all create 300.0 4928459 dist gaussian
fix 1 all nve
dump 1 all custom 10 {dump} id type mass x y z
dump_modify 1 format float %.8f sort id
timestep 0.5
run 20
"""


def styles(data_path):
    with open(data_path) as f:
        first = f.readline()
    m = re.search(r"lj/cut/coul/cut ([\d.]+) ([\d.]+);.*special_bonds lj 0 0 ([\d.eE+-]+) coul 0 0 ([\d.eE+-]+); "
                  r"dielectric ([\d.eE+-]+)", first)
    if not m:
        sys.exit(f"{data_path}: no styles on the first line")
    return dict(vdwcut=m.group(1), qqcut=m.group(2), lj14=m.group(3), qq14=m.group(4),
                dielectric=float(m.group(5)) * LAMMPS_COULOMB / PROGRAM_COULOMB)


def run_lammps(folder, data, tail="run 0"):
    values = styles(os.path.join(folder, data))
    script = SCRIPT.format(data=data, tail=tail, **values)
    with open(os.path.join(folder, "in.lmp"), "w") as f:
        f.write(script)
    out = subprocess.run(["lmp", "-in", "in.lmp", "-screen", "none", "-echo", "none",
                          "-log", "log.lmp"], cwd=folder, capture_output=True, text=True)
    with open(os.path.join(folder, "log.lmp")) as f:
        log = f.read()
    if out.returncode != 0 or "ERROR" in log:
        sys.exit(f"lmp failed on {data}:\n{log[-2000:]}")
    lines = log.splitlines()
    for k, line in enumerate(lines):
        if line.split()[:2] == ["Step", "PotEng"]:
            v = [float(x) for x in lines[k + 1].split()]
            # step pe ebond eangle edihed eimp evdwl ecoul elong
            return [v[2], v[3], v[4], v[5], v[6], v[7] + v[8]]
    sys.exit(f"no thermo line for {data}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tests = os.path.abspath(sys.argv[1])
    dump = "--dump" in sys.argv[2:]
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, VORANEX_LAMMPS_KEEP=folder)
        subprocess.run([tests, "--gtest_filter=LammpsData.*"], env=env, capture_output=True, text=True)
        names = sorted(n for n in os.listdir(folder) if n.endswith(".data") and n != "e.data")
        if not names:
            sys.exit("the tests left no data files")
        print("    // lammps-refs-begin")
        for name in names:
            e = run_lammps(folder, name)
            print('    {"%s", {%s}},' % (name[:-5], ", ".join("%.6f" % x for x in e)))
        print("    // lammps-refs-end")
        if dump:
            target = os.path.join(here, "..", "data", "formats", "lammps", "dump.ethyl_acetate")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            run_lammps(folder, "ethyl_acetate.data", DUMP_TAIL.format(dump="dump.out"))
            with open(os.path.join(folder, "dump.out")) as src, open(target, "w") as dst:
                dst.write(src.read())
            print(f"wrote {os.path.normpath(target)}")


if __name__ == "__main__":
    main()
