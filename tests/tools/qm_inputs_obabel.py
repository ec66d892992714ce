#!/usr/bin/python3
"""Checks the quantum-chemistry input writers against Open Babel for 20
molecules. Where Open Babel reads the format (GAMESS input, Gaussian
Z-matrix, PQS, Jaguar) the written file is read back and its coordinates
(Z-matrix: every interatomic distance) compared with the molecule's; where
Open Babel only writes the format (Gaussian Cartesian input, ADF, Q-Chem) the
program's file and Open Babel's own file for the same molecule are split into
their sections and the geometry blocks compared atom by atom.

Usage: qm_inputs_obabel.py BUILD_DIR [WORK_DIR]
Needs: python3-rdkit and obabel (Debian openbabel). Prints failures and "N passed, M failed".
"""
import itertools
import math
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qm_molecules import SMILES, make_sdf  # noqa: E402



def sdf_atoms(block):
    lines = block.splitlines()
    n = int(lines[3][:3])
    return [(l[31:34].strip(), float(l[:10]), float(l[10:20]), float(l[20:30])) for l in lines[4:4 + n]]


def xyz_atoms(text):
    lines = text.splitlines()
    n = int(lines[0])
    out = []
    for l in lines[2:2 + n]:
        w = l.split()
        out.append((w[0], float(w[1]), float(w[2]), float(w[3])))
    return out


def obabel_xyz(path, fmt):
    r = subprocess.run(["obabel", f"-i{fmt}", path, "-oxyz"], capture_output=True, text=True)
    if not r.stdout.strip():
        raise ValueError(f"obabel -i{fmt} read nothing: {r.stderr.strip()}")
    return xyz_atoms(r.stdout)


def same_coordinates(a, b, tol=1e-5):
    if len(a) != len(b):
        return f"{len(a)} atoms, expected {len(b)}"
    for k, (p, q) in enumerate(zip(a, b)):
        if p[0].capitalize() != q[0].capitalize():
            return f"atom {k + 1}: {p[0]} vs {q[0]}"
        if max(abs(p[i] - q[i]) for i in (1, 2, 3)) > tol:
            return f"atom {k + 1}: {p} vs {q}"
    return ""


def same_distances(a, b, tol=1e-4):
    if len(a) != len(b):
        return f"{len(a)} atoms, expected {len(b)}"
    worst = 0.0
    for i, j in itertools.combinations(range(len(a)), 2):
        da = math.dist(a[i][1:], a[j][1:])
        db = math.dist(b[i][1:], b[j][1:])
        worst = max(worst, abs(da - db))
    return "" if worst <= tol else f"distances differ by {worst:.2e}"


def geometry_rows(text, pattern):
    """Rows of (element, x, y, z) of the lines that match pattern."""
    rows = []
    for l in text.splitlines():
        m = re.match(pattern, l)
        if m:
            rows.append((m.group(1), float(m.group(2)), float(m.group(3)), float(m.group(4))))
    return rows


ELEMENTS = ["H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl"]
ROW = r"\s*([A-Z][a-z]?)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s*$"


def sections(text, heads):
    """The section headings of a file, in order, among heads."""
    found = []
    for l in text.splitlines():
        w = l.strip().split()
        if w and w[0].lower().lstrip("$") in heads:
            found.append(w[0].lower())
    return found


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/native"
    tool = os.path.abspath(os.path.join(build, "bench", "vx_qm_input_tool"))
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="vx_qmob_")
    os.makedirs(work, exist_ok=True)
    sdf = os.path.join(work, "molecules.sdf")
    make_sdf(sdf)
    blocks = [b for b in open(sdf).read().split("$$$$\n") if b.strip()]
    good = bad = 0

    def check(name, n, why):
        nonlocal good, bad
        if why:
            bad += 1
            print(f"FAIL {SMILES[n - 1]} {name}: {why}")
        else:
            good += 1

    for n, block in enumerate(blocks, 1):
        ref = sdf_atoms(block)
        one = os.path.join(work, f"m{n:02d}.sdf")
        open(one, "w").write(block + "$$$$\n")

        def write(fmt, out, *settings):
            path = os.path.join(work, out)
            subprocess.run([tool, sdf, str(n), fmt, path, *settings], check=True)
            return path, open(path).read()

        def ob_write(fmt):
            return subprocess.run(["obabel", "-isdf", one, f"-o{fmt}"], capture_output=True, text=True).stdout

        # Read back by Open Babel.
        p, _ = write("gamess", f"m{n:02d}.gamin")
        try:
            check("GAMESS", n, same_coordinates(obabel_xyz(p, "gamin"), ref))
        except ValueError as e:
            check("GAMESS", n, str(e))
        p, _ = write("pqs", f"m{n:02d}.pqs")
        try:
            check("PQS", n, same_coordinates(obabel_xyz(p, "pqs"), ref))
        except ValueError as e:
            check("PQS", n, str(e))
        # Open Babel's Jaguar reader knows only the "&" section marks;
        # Jaguar takes "$" as well, which the program writes.
        p, text = write("jaguar", f"m{n:02d}.in")
        q = os.path.join(work, f"m{n:02d}_amp.in")
        open(q, "w").write(re.sub(r"^\$", "&", text, flags=re.M))
        try:
            check("Jaguar", n, same_coordinates(obabel_xyz(q, "jin"), ref))
        except ValueError as e:
            check("Jaguar", n, str(e))
        # Gaussian Z-matrix: Open Babel's reader wants blanks for commas and
        # truly empty separator lines.
        p, text = write("gaussian", f"m{n:02d}_z.gjf", "gau.zmat=1")
        norm = "\n".join("" if not l.strip() else l.replace(",", " ") for l in text.splitlines()) + "\n\n"
        q = os.path.join(work, f"m{n:02d}_z.gzmat")
        open(q, "w").write(norm)
        try:
            check("Gaussian Z-matrix", n, same_distances(obabel_xyz(q, "gzmat"), ref))
        except ValueError as e:
            check("Gaussian Z-matrix", n, str(e))
        # Write-only formats: sections and coordinates against Open Babel's file.
        _, text = write("gaussian", f"m{n:02d}.gjf")
        ob = ob_write("gjf")
        mine, theirs = geometry_rows(text, ROW), geometry_rows(ob, ROW)
        why = same_coordinates(mine, theirs, 1e-4) or same_coordinates(mine, ref)
        route = [l for l in text.splitlines() if l.startswith("#")]
        if not why and (len(route) != 1 or text.splitlines().index(route[0]) != 0 or
                        not any(l.startswith("#") for l in ob.splitlines())):
            why = "no route line (a first line beginning with #)"
        check("Gaussian Cartesian", n, why)
        _, text = write("adf", f"m{n:02d}.adf")
        ob = ob_write("adf")
        why = same_coordinates(geometry_rows(text, ROW), geometry_rows(ob, ROW), 1e-4)
        if not why and "atoms" not in sections(ob, {"atoms"}) or sections(text, {"atoms"}) != ["atoms"]:
            why = why or "no ATOMS block"
        check("ADF", n, why)
        _, text = write("qchem", f"m{n:02d}.qcin")
        ob = ob_write("qcin")
        # Open Babel writes atomic numbers where the program writes symbols.
        theirs = [(ELEMENTS[int(w[0]) - 1], float(w[1]), float(w[2]), float(w[3]))
                  for w in (l.split() for l in ob.splitlines()) if len(w) == 4 and w[0].isdigit()]
        why = same_coordinates(geometry_rows(text, ROW), theirs, 1e-4)
        heads = {"molecule", "rem"}
        if not why and sorted(sections(text, heads)) != sorted(sections(ob, heads)):
            why = f"sections {sections(text, heads)} vs Open Babel's {sections(ob, heads)}"
        if not why and text.count("$end") != len(sections(text, heads)):
            why = "a section without its $end"
        check("Q-Chem", n, why)
    print(f"{good} passed, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
