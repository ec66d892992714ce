#!/usr/bin/env python3
"""MOPAC runs for the MOPAC reader tests, and what cclib and Open Babel read
from them.

For each molecule: RDKit builds 3D coordinates from SMILES; a PM7
optimisation input is written (Cartesian with the 99 mark in the first
reference column, or a Z-matrix, alternately: the two forms the program's
MOPAC writer produces); MOPAC optimises (job.arc, job.aux, job.out); a second
input "PM7 FORCE AUX" on the optimised geometry gives the frequencies
(jobf.arc, jobf.aux, jobf.out). Then cclib's MOPAC parser (Debian
python3-cclib; called directly, since ccread takes MOPAC 22 files for another
program's) reads the .out files: final geometry (atomcoords[-1]), heat of formation (scfenergies,
eV, turned back into kcal/mol with cclib's own convertor) and vibfreqs; cclib
does not read MOPAC charges or dipoles, so Open Babel's mopout reader
(pybel) gives the charges and the dipole of the FORCE job's .out.

Usage: mopac_runs.py OUTDIR [--table TABLE.h]
  OUTDIR    where the MOPAC files go (one folder per molecule)
  --table   writes the C++ table of the oracle numbers used by
            tests/formats/qm_mopac_test.cpp
Needs: mopac (Debian mopac 22.0.6), python3-cclib 1.6, python3-rdkit, python3-openbabel.
"""
import math
import os
import subprocess
import sys

MOLECULES = [
    ("water", "O"), ("methane", "C"), ("ethanol", "CCO"), ("acetone", "CC(C)=O"),
    ("benzene", "c1ccccc1"), ("pyridine", "c1ccncc1"), ("acetic_acid", "CC(=O)O"),
    ("formamide", "NC=O"), ("acetonitrile", "CC#N"), ("methylamine", "CN"),
    ("chloromethane", "CCl"), ("toluene", "Cc1ccccc1"), ("phenol", "Oc1ccccc1"),
    ("furan", "c1ccoc1"), ("ethylene", "C=C"), ("acetaldehyde", "CC=O"),
    ("dmso", "CS(C)=O"), ("nitromethane", "C[N+](=O)[O-]"), ("methanethiol", "CS"),
    ("fluorobenzene", "Fc1ccccc1"),
]


def gen3d(smiles):
    """3D coordinates from RDKit (ETKDG with a fixed seed, then MMFF94)."""
    from rdkit import Chem
    from rdkit.Chem import AllChem
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    if AllChem.EmbedMolecule(mol, randomSeed=42) != 0:
        sys.exit("RDKit could not embed " + smiles)
    AllChem.MMFFOptimizeMolecule(mol)
    pos = mol.GetConformer().GetPositions()
    return [(a.GetSymbol(), float(pos[k][0]), float(pos[k][1]), float(pos[k][2])) for k, a in enumerate(mol.GetAtoms())]


def dist(p, q):
    return math.sqrt(sum((p[k] - q[k]) ** 2 for k in range(3)))


def angle(p, q, r):
    a = [p[k] - q[k] for k in range(3)]
    b = [r[k] - q[k] for k in range(3)]
    c = sum(a[k] * b[k] for k in range(3)) / (math.sqrt(sum(x * x for x in a)) * math.sqrt(sum(x * x for x in b)))
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def dihedral(p, q, r, s):
    b0 = [q[k] - p[k] for k in range(3)]
    b1 = [r[k] - q[k] for k in range(3)]
    b2 = [s[k] - r[k] for k in range(3)]

    def cross(u, v):
        return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]

    n1, n2 = cross(b0, b1), cross(b1, b2)
    m = cross(n1, [x / math.sqrt(sum(y * y for y in b1)) for x in b1])
    x = sum(n1[k] * n2[k] for k in range(3))
    y = sum(m[k] * n2[k] for k in range(3))
    return -math.degrees(math.atan2(y, x))


def zmatrix_lines(atoms):
    """Z-matrix by numbering order: atom i measured from i-1, i-2, i-3, with
    the nearest earlier atom as the bond reference."""
    pos = [a[1:] for a in atoms]
    lines = []
    for i, a in enumerate(atoms):
        if i == 0:
            lines.append("%2s%12.6f%3d%12.6f%3d%12.6f%3d %3d %3d %3d \n" % (a[0], 0, 0, 0, 0, 0, 0, 0, 0, 0))
            continue
        na = min(range(i), key=lambda j: dist(pos[i], pos[j]))
        others = [j for j in range(i) if j != na]
        others.sort(key=lambda j: dist(pos[na], pos[j]))
        nb = others[0] if others else 0
        rest = [j for j in others[1:] if 5.0 < angle(pos[na], pos[nb], pos[j]) < 175.0] if len(others) > 1 else []
        nc = rest[0] if rest else (others[1] if len(others) > 1 else 0)
        r = dist(pos[i], pos[na])
        if i == 1:
            lines.append("%2s%12.6f%3d%12.6f%3d%12.6f%3d %3d %3d %3d \n" % (a[0], r, 1, 0, 0, 0, 0, na + 1, 0, 0))
        elif i == 2:
            th = angle(pos[i], pos[na], pos[nb])
            lines.append("%2s%12.6f%3d%12.6f%3d%12.6f%3d %3d %3d %3d \n" %
                         (a[0], r, 1, th, 1, 0, 0, na + 1, nb + 1, 0))
        else:
            th = angle(pos[i], pos[na], pos[nb])
            ph = dihedral(pos[i], pos[na], pos[nb], pos[nc])
            lines.append("%2s%12.6f%3d%12.6f%3d%12.6f%3d %3d %3d %3d \n" %
                         (a[0], r, 1, th, 1, ph, 1, na + 1, nb + 1, nc + 1))
    return lines


def cartesian_lines(atoms):
    return ["%2s %12.6f  1 %12.6f  1 %12.6f  1 %3s  0  0\n" % (a[0], a[1], a[2], a[3], "99" if k == 0 else "  0")
            for k, a in enumerate(atoms)]


def last_coords(data):
    """cclib's atomcoords[-1]; a file with one geometry block may come back 2-D."""
    import numpy
    c = numpy.array(data.atomcoords)
    return (c if c.ndim == 2 else c[-1]).tolist()


def run_mopac(folder, name, keywords, title, geometry):
    path = os.path.join(folder, name + ".mop")
    with open(path, "w") as f:
        f.write(keywords + "\n" + title + "\n\n")
        f.writelines(geometry)
        f.write("\n")
    subprocess.run(["mopac", name + ".mop"], cwd=folder, capture_output=True, check=True)
    out = open(os.path.join(folder, name + ".out")).read()
    if "HEAT OF FORMATION" not in out or "Error and normal termination" in out:
        sys.exit("MOPAC failed on " + path)


def printed_dipole(path):
    """The x, y, z and total of the last "SUM" line under a DIPOLE heading, as
    MOPAC prints it (no oracle tool reads MOPAC dipoles)."""
    dip = None
    lines = open(path).read().splitlines()
    for k, line in enumerate(lines):
        w = line.split()
        if w[:1] == ["DIPOLE"] and w[1:] == ["X", "Y", "Z", "TOTAL"]:
            for follow in lines[k + 1:k + 5]:
                v = follow.split()
                if v[:1] == ["SUM"]:
                    dip = tuple(float(x) for x in v[1:5])
    return dip


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    top = sys.argv[1]
    table = sys.argv[sys.argv.index("--table") + 1] if "--table" in sys.argv else None
    import cclib
    from cclib.parser.utils import convertor
    from openbabel import pybel
    rows = []
    for k, (name, smi) in enumerate(MOLECULES):
        folder = os.path.join(top, name)
        os.makedirs(folder, exist_ok=True)
        atoms = gen3d(smi)
        zmat = k % 2 == 1 and len(atoms) >= 4
        run_mopac(folder, name, "PM7 AUX", name, zmatrix_lines(atoms) if zmat else cartesian_lines(atoms))
        out = os.path.join(folder, name + ".out")
        opt = cclib.parser.MOPAC(out).parse()
        ob = next(pybel.readfile("mopout", out))
        # cclib takes the geometry from the 8-decimal Cartesian block, which
        # MOPAC prints for Cartesian jobs only; for a Z-matrix job Open
        # Babel's mopout reader gives the last "CARTESIAN COORDINATES" block.
        coords = last_coords(opt) if hasattr(opt, "atomcoords") else [list(a.coords) for a in ob.atoms]
        final = [(atoms[i][0],) + tuple(coords[i]) for i in range(len(atoms))]
        run_mopac(folder, name + "f", "PM7 FORCE AUX", name, cartesian_lines(final))
        frc = cclib.parser.MOPAC(os.path.join(folder, name + "f.out")).parse()
        rows.append(dict(name=name, zmat=zmat, atomnos=[a.atomicnum for a in ob.atoms], coords=coords,
                         geom_by="cclib" if hasattr(opt, "atomcoords") else "openbabel",
                         heat=convertor(opt.scfenergies[-1], "eV", "kcal/mol"),
                         freqs=list(frc.vibfreqs), charges=[a.partialcharge for a in ob.atoms],
                         dipole=printed_dipole(out)))
        print("%-14s %s atoms %2d  HOF %10.5f  freqs %d  dipole %s" %
              (name, "zmat" if zmat else "cart", len(atoms), rows[-1]["heat"], len(frc.vibfreqs), rows[-1]["dipole"]))
    if table:
        with open(table, "w") as f:
            f.write("// Made by tests/tools/mopac_runs.py (MOPAC 22.0.6 PM7, cclib 1.6, Open Babel 3.1 pybel).\n")
            f.write("// Do not edit by hand.\n#pragma once\n\n")
            f.write("struct MopacOracle {\n    const char* name;\n    bool zmatrix;        // the optimisation input was a Z-matrix\n"
                    "    bool geom_by_cclib;  // geometry from cclib (else Open Babel mopout: the last CARTESIAN COORDINATES block)\n    int natom;\n"
                    "    const int* atnum;\n    const double* xyz;   // final geometry of the optimisation\n"
                    "    double heat;         // cclib scfenergies[-1] of the optimisation, in kcal/mol\n"
                    "    const double* charges;  // Open Babel mopout partial charges of the optimisation\n"
                    "    double dipole[4];    // the optimisation's printed dipole (SUM line): x, y, z, total\n"
                    "    int nfreq;\n    const double* freqs;  // cclib vibfreqs of the FORCE job, cm-1\n};\n\n")
            for r in rows:
                n = r["name"]
                f.write("constexpr int %s_z[] = {%s};\n" % (n, ", ".join(str(z) for z in r["atomnos"])))
                f.write("constexpr double %s_xyz[] = {\n" % n)
                for c in r["coords"]:
                    f.write("    %.8f, %.8f, %.8f,\n" % tuple(c))
                f.write("};\n")
                f.write("constexpr double %s_freqs[] = {%s};\n" % (n, ", ".join("%.2f" % v for v in r["freqs"])))
                f.write("constexpr double %s_charges[] = {%s};\n" % (n, ", ".join("%.6f" % v for v in r["charges"])))
            f.write("\nconstexpr MopacOracle MOPAC_ORACLE[] = {\n")
            for r in rows:
                n = r["name"]
                f.write("    {\"%s\", %s, %s, %d, %s_z, %s_xyz, %.5f, %s_charges, {%.3f, %.3f, %.3f, %.3f}, %d, %s_freqs},\n"
                        % (n, "true" if r["zmat"] else "false", "true" if r["geom_by"] == "cclib" else "false",
                           len(r["atomnos"]), n, n, r["heat"], n, *r["dipole"], len(r["freqs"]), n))
            f.write("};\n")


if __name__ == "__main__":
    main()
