#!/usr/bin/python3
"""Checks that the Ryckaert-Bellemans dihedrals of STEM.ref (written by
tests/tools/gromacs_energies.py, which looks their rows up as grompp does)
are the ones GROMACS's own grompp gives the topology: runs "gmx editconf",
"gmx grompp" and "gmx dump" on tests/data/gromacs/STEM.{top,pdb} and
compares every dihedral's C0..C5.

usage: /usr/bin/python3 tests/tools/grompp_dihedral_check.py STEM [STEM ...]
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "data", "gromacs")
KCAL = 4.184


def grompp_rb(stem):
    """{(i, j, k, l) 1-based, i < l or as written: C0..C5 kcal/mol} from grompp."""
    with tempfile.TemporaryDirectory() as tmp:
        open(os.path.join(tmp, "a.mdp"), "w").write("integrator=md\nnsteps=0\ncutoff-scheme=Verlet\n")
        run = lambda *a: subprocess.run(list(a), cwd=tmp, capture_output=True, text=True, check=True)
        pdb = os.path.join(DATA, stem + ".pdb")
        if not os.path.exists(pdb):
            # A molfile: its coordinates as a PDB file (grompp takes names from the topology).
            lines = open(os.path.join(DATA, stem + ".sdf")).read().splitlines()
            n = int(lines[3][0:3])
            pdb = os.path.join(tmp, "in.pdb")
            with open(pdb, "w") as f:
                for k, l in enumerate(lines[4:4 + n], 1):
                    f.write("ATOM  %5d  X   MOL     1    %8.3f%8.3f%8.3f  1.00  0.00\n" %
                            (k, float(l[0:10]), float(l[10:20]), float(l[20:30])))
        run("gmx", "editconf", "-f", pdb, "-o", "box.gro", "-box", "20", "20", "20")
        run("gmx", "grompp", "-f", "a.mdp", "-c", "box.gro", "-p", os.path.join(DATA, stem + ".top"),
            "-o", "a.tpr", "-maxwarn", "10")
        dump = run("gmx", "dump", "-s", "a.tpr").stdout.splitlines()
    params, blocks, natoms, rb = {}, [], {}, {}
    mol, in_rb = None, False
    for line in dump:
        m = re.match(r"\s+functype\[(\d+)\]=RBDIHS, (.*)", line)
        if m:
            params[int(m.group(1))] = [float(x) / KCAL for x in re.findall(r"rbcA\[\d\]=\s*(\S+?),?(?:\s|$)",
                                                                             m.group(2))]
            continue
        m = re.match(r"\s+moltype\s+= (\d+)", line)
        if m:
            blocks.append([int(m.group(1)), 1])
            continue
        m = re.match(r"\s+#molecules\s+= (\d+)", line)
        if m and blocks:
            blocks[-1][1] = int(m.group(1))
            continue
        m = re.match(r"\s+moltype \((\d+)\):", line)
        if m:
            mol, in_rb = int(m.group(1)), False
            rb[mol], natoms[mol] = [], 0
            continue
        if mol is not None:
            m = re.match(r"\s+atom\[(\d+)\]=\{name", line)
            if m:
                natoms[mol] = max(natoms[mol], int(m.group(1)) + 1)
            if re.match(r"\s+\S.*:\s*$", line) and line.strip() != "iatoms:":
                in_rb = "Ryckaert-Bell." in line
            m = re.match(r"\s+\d+ type=(\d+) \(RBDIHS\)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)", line)
            if m and in_rb:
                rb[mol].append((tuple(int(m.group(k)) for k in range(2, 6)), int(m.group(1))))
    out, base = {}, 0
    for mt, count in blocks:
        for _ in range(count):
            for atoms, t in rb[mt]:
                key = tuple(base + a + 1 for a in atoms)
                out.setdefault(key if key[1] < key[2] else key[::-1], []).append(params[t])
            base += natoms[mt]
    return out


def main(stems):
    worst = 0.0
    for stem in stems:
        ref = {}
        for line in open(os.path.join(DATA, stem + ".ref")):
            f = line.split()
            if f and f[0] == "rbtorsion":
                key = tuple(int(x) for x in f[1:5])
                ref.setdefault(key if key[1] < key[2] else key[::-1], []).append([float(x) for x in f[5:11]])
        got = grompp_rb(stem)
        # OpenMM drops rows whose constants are all zero; grompp keeps them.
        got = {k: v for k, v in got.items() if any(abs(x) > 0 for c in v for x in c)}
        diff = [max(abs(a - b) for a, b in zip(sum(ref[k], []), sum(got[k], []))) for k in ref if k in got]
        missing = len(set(ref) ^ set(got))
        d = max(diff) if diff else 0.0
        worst = max(worst, d if not missing else float("inf"))
        print("%s: %d dihedrals (grompp %d), unmatched %d, largest constant difference %.2e kcal/mol" %
              (stem, len(ref), len(got), missing, d))
    return 0 if worst <= 1e-5 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
