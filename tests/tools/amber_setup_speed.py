#!/usr/bin/python3
"""Time to read a protein-sized PDB file and set it up for an AMBER
calculation: the program's vxcalc beside OpenMM's ForceField.createSystem.

usage: /usr/bin/python3 bench/peptide_copies.py 322 /tmp/p20k.pdb
       /usr/bin/python3 tests/tools/amber_setup_speed.py build/release/bench/vxcalc /tmp/p20k.pdb [REPEATS]

The structure: 322 copies of the capped tripeptide ACE-HID-CYS-LYS-NME
(tests/data/gromacs/tripeptide.pdb), 19,964 atoms with hydrogens (the
program holds at most 19,999 atoms), on
peptide_copies.py's cubic grid.

Program: "vxcalc --ff amber --charges --json FILE", wall time of the whole
run (process start, reading the PDB file with its residue and atom names,
typing, the AMBER residue templates and charges, and the full calculation
set-up: parameter file, bonded lists and parameters, non-bonded lists).

OpenMM 7.7 (python3-openmm): app.PDBFile(FILE), then
ForceField("amber99sb.xml").createSystem(topology, nonbondedMethod=NoCutoff,
constraints=None) (OpenMM ships no amber94; amber99sb has the same residue
templates to match), timed inside one Python process (the interpreter and
module start-up not counted), reading and createSystem separately.

Each is run REPEATS times (default 5); the median is printed.
"""
import statistics
import subprocess
import sys
import time


def program(vxcalc, path):
    t = time.perf_counter()
    r = subprocess.run([vxcalc, "--ff", "amber", "--charges", "--json", path], capture_output=True, text=True)
    dt = time.perf_counter() - t
    if r.returncode != 0 or '"error"' in r.stdout.splitlines()[0]:
        raise SystemExit("vxcalc failed: " + r.stdout[:300] + r.stderr[:300])
    return dt


def openmm(path):
    import openmm.app as app
    t = time.perf_counter()
    pdb = app.PDBFile(path)
    t_read = time.perf_counter() - t
    ff = app.ForceField("amber99sb.xml")
    t = time.perf_counter()
    system = ff.createSystem(pdb.topology, nonbondedMethod=app.NoCutoff, constraints=None)
    t_create = time.perf_counter() - t
    assert system.getNumParticles() == pdb.topology.getNumAtoms()
    return t_read, t_create


def main():
    vxcalc, path = sys.argv[1], sys.argv[2]
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    prog = [program(vxcalc, path) for _ in range(repeats)]
    omm = [openmm(path) for _ in range(repeats)]
    read = statistics.median(o[0] for o in omm)
    create = statistics.median(o[1] for o in omm)
    print("program read + type + AMBER set-up (whole vxcalc run): median %.3f s (%s)" %
          (statistics.median(prog), " ".join("%.3f" % x for x in prog)))
    print("OpenMM PDBFile: median %.3f s; ForceField.createSystem: median %.3f s; together %.3f s" %
          (read, create, statistics.median(o[0] + o[1] for o in omm)))


if __name__ == "__main__":
    main()
