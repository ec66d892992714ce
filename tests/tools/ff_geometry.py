#!/usr/bin/python3
"""Quality of the QFX and MM3 rows: minimized geometries against MMFF94's and
against reference gas-phase structures.

    /usr/bin/python3 tests/tools/ff_geometry.py --vxcalc build/native/bench/vxcalc \
        [--suite ../shared/reference/mmff94-suite] [--out tests/data/forcefield/geometry_quality.txt]

1. Halgren's suite (MMFF94_hypervalent.sdf, 761 molecules): each molecule is
   minimized by the program under MMFF94, QFX and MM3 from the suite's own
   coordinates (`vxcalc --ff FF --all --minimize --json`). QFX and MM3 are
   compared with MMFF94: heavy-atom RMSD after the best superposition (median
   and the worst 1 %), bond lengths by element pair and angles by centre
   element (mean signed and mean absolute difference). A molecule counts as
   broken when a bond is stretched more than 0.3 A beyond its MMFF94 length or
   a tetrahedral centre with four neighbours is inverted (the sign of the
   volume of its first three neighbours changed from the start).
2. Twenty small molecules of ASE's G2 set (python3-ase; its reference
   structures, MP2/6-31G(d) geometries that stand in for the experimental
   gas-phase ones, within about 0.01 A and 1 degree of them for such
   molecules), minimized from those structures under the three force fields:
   bond length and angle errors per molecule against the reference.
The figures are printed and, with --out, written to the file.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from rdkit import Chem
from rdkit import RDLogger

RDLogger.DisableLog("rdApp.*")
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "data", "tools"))
sys.dont_write_bytecode = True

FFS = ("mmff94", "qfx", "mm3")
SMALL = ["CH4", "C2H6", "C3H8", "C2H4", "C2H2", "C6H6", "CH3OH", "CH3OCH3", "H2CO", "CH3CHO", "CH3COCH3",
         "HCOOH", "CH3COOH", "H3CNH2", "CH3CN", "C5H5N", "CH3CONH2", "CH3Cl", "CH3SH", "CH3SCH3"]


def minimize(vxcalc, ff, sdf):
    p = subprocess.run([vxcalc, "--ff", ff, "--all", "--minimize", "--json", sdf], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, universal_newlines=True)
    return [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]


def kabsch_rmsd(a, b):
    a = a - a.mean(axis=0)
    b = b - b.mean(axis=0)
    u, s, vt = np.linalg.svd(a.T @ b)
    d = np.sign(np.linalg.det(u @ vt))
    s[-1] *= d
    e = (a * a).sum() + (b * b).sum() - 2.0 * s.sum()
    return float(np.sqrt(max(e, 0.0) / len(a)))


def angle(x, i, j, k):
    u, v = x[i] - x[j], x[k] - x[j]
    c = np.dot(u, v) / (np.linalg.norm(u) * np.linalg.norm(v))
    return float(np.degrees(np.arccos(np.clip(c, -1.0, 1.0))))


def chiral_volume(x, c, nb):
    a, b, d = (x[n] - x[c] for n in nb[:3])
    return float(np.dot(a, np.cross(b, d)))


def molecules(path):
    out = []
    for m in Chem.SDMolSupplier(path, sanitize=False, removeHs=False):
        if m is None:
            out.append(None)
            continue
        el = [a.GetSymbol() for a in m.GetAtoms()]
        bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in m.GetBonds()]
        out.append((m.GetProp("_Name") if m.HasProp("_Name") else "", el, bonds,
                    np.array(m.GetConformer().GetPositions())))
    return out


def coords(rec, n):
    if "minimize" not in rec:
        return None
    x = np.array(rec["minimize"]["xyz"], float)
    return x[:n] if len(x) >= n else None


def compare_suite(vxcalc, sdf, lines):
    mols = molecules(sdf)
    res = {ff: minimize(vxcalc, ff, sdf) for ff in FFS}
    for ff in ("qfx", "mm3"):
        rmsd, broken, nboth = [], [], 0
        bond_d, ang_d = {}, {}
        for i, m in enumerate(mols):
            if m is None or i >= len(res[ff]) or i >= len(res["mmff94"]):
                continue
            name, el, bonds, start = m
            n = len(el)
            xr, xf = coords(res["mmff94"][i], n), coords(res[ff][i], n)
            if xr is None or xf is None:
                continue
            nboth += 1
            heavy = [k for k in range(n) if el[k] != "H"]
            if len(heavy) >= 2:
                rmsd.append((kabsch_rmsd(xf[heavy], xr[heavy]), name))
            nb = {k: [] for k in range(n)}
            why = []
            for a, b in bonds:
                nb[a].append(b)
                nb[b].append(a)
                lf, lr = np.linalg.norm(xf[a] - xf[b]), np.linalg.norm(xr[a] - xr[b])
                key = "-".join(sorted((el[a], el[b])))
                bond_d.setdefault(key, []).append(lf - lr)
                if lf - lr > 0.3:
                    why.append("bond %s%d-%s%d %.2f A (MMFF94 %.2f)" % (el[a], a + 1, el[b], b + 1, lf, lr))
            for c in range(n):
                for p in range(len(nb[c])):
                    for q in range(p + 1, len(nb[c])):
                        ang_d.setdefault(el[c], []).append(angle(xf, nb[c][p], c, nb[c][q]) -
                                                           angle(xr, nb[c][p], c, nb[c][q]))
                if len(nb[c]) == 4 and el[c] in ("C", "N", "Si", "P", "S"):
                    v0, v1 = chiral_volume(start, c, nb[c]), chiral_volume(xf, c, nb[c])
                    if abs(v0) > 0.3 and v0 * v1 < 0:
                        why.append("centre %s%d inverted" % (el[c], c + 1))
            if why:
                broken.append((name, why))
        r = sorted(rmsd)
        worst = r[int(0.99 * len(r)):] if r else []
        lines.append("%s against MMFF94, both minimized from the suite's coordinates (%d molecules minimized by both)"
                     % (ff.upper(), nboth))
        lines.append("  heavy-atom RMSD: median %.3f A, 99th percentile %.3f A; worst 1 %% (%d): %s" % (
            np.median([x for x, _ in r]), r[int(0.99 * len(r))][0] if r else 0.0, len(worst),
            ", ".join("%s %.2f" % (nm, x) for x, nm in worst)))
        lines.append("  bond lengths by element pair (n, mean signed, mean absolute difference, A):")
        for k in sorted(bond_d, key=lambda k: -len(bond_d[k])):
            d = np.array(bond_d[k])
            if len(d) >= 10:
                lines.append("    %-6s %6d %+8.4f %8.4f" % (k, len(d), d.mean(), np.abs(d).mean()))
        lines.append("  angles by centre element (n, mean signed, mean absolute difference, degrees):")
        for k in sorted(ang_d, key=lambda k: -len(ang_d[k])):
            d = np.array(ang_d[k])
            if len(d) >= 10:
                lines.append("    %-6s %6d %+8.3f %8.3f" % (k, len(d), d.mean(), np.abs(d).mean()))
        lines.append("  broken structures: %d%s" % (len(broken), "".join(
            "\n    %s: %s" % (nm, "; ".join(w)) for nm, w in broken)))
        lines.append("")
    refused = {ff: sum(1 for r in res[ff] if "minimize" not in r) for ff in FFS}
    lines.append("not minimized (set-up refused): " + ", ".join("%s %d" % (ff, refused[ff]) for ff in FFS))
    lines.append("")


def compare_g2(vxcalc, lines):
    import fit_heat_increments as H
    extra = {"CH3Cl": ("CCl", "other"), "CH3SH": ("CS", "other"), "CH3SCH3": ("CSC", "other")}
    for k, v in extra.items():
        H.MOLECULES.setdefault(k, v)
    mols = H.g2_molecules(SMALL)
    work = tempfile.mkdtemp(prefix="g2geo")
    sdf = os.path.join(work, "g2.sdf")
    with open(sdf, "w") as f:
        for name, sym, pos, _ in mols:
            f.write(H.structure(name, sym, pos) + "$$$$\n")
    ref = molecules(sdf)
    res = {ff: minimize(vxcalc, ff, sdf) for ff in FFS}
    lines.append("Twenty small molecules minimized from ASE's G2 reference structures: mean absolute error of the "
                 "bond lengths (A) and angles (degrees) against them")
    lines.append("  %-10s" % "molecule" + "".join("  %-16s" % ff for ff in FFS))
    tot = {ff: ([], []) for ff in FFS}
    for i, (name, el, bonds, x0) in enumerate(ref):
        row = "  %-10s" % name
        for ff in FFS:
            x = coords(res[ff][i], len(el)) if i < len(res[ff]) else None
            if x is None:
                row += "  %-16s" % "not set up"
                continue
            db = [abs(np.linalg.norm(x[a] - x[b]) - np.linalg.norm(x0[a] - x0[b])) for a, b in bonds]
            nb = {k: [] for k in range(len(el))}
            for a, b in bonds:
                nb[a].append(b)
                nb[b].append(a)
            da = [abs(angle(x, nb[c][p], c, nb[c][q]) - angle(x0, nb[c][p], c, nb[c][q]))
                  for c in range(len(el)) for p in range(len(nb[c])) for q in range(p + 1, len(nb[c]))]
            tot[ff][0].extend(db)
            tot[ff][1].extend(da)
            row += "  %6.4f %6.2f   " % (np.mean(db), np.mean(da) if da else 0.0)
        lines.append(row)
    lines.append("  %-10s" % "all" + "".join("  %6.4f %6.2f   " % (np.mean(tot[ff][0]), np.mean(tot[ff][1]))
                                             for ff in FFS))
    lines.append("")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc", required=True)
    ap.add_argument("--suite", default=os.path.join(HERE, "..", "..", "..", "shared", "reference", "mmff94-suite"))
    ap.add_argument("--out")
    a = ap.parse_args()
    lines = ["# Minimized geometries: QFX and MM3 against MMFF94 and against G2 reference structures.",
             "# Made by: /usr/bin/python3 tests/tools/ff_geometry.py --vxcalc build/native/bench/vxcalc "
             "--out tests/data/forcefield/geometry_quality.txt", ""]
    compare_suite(os.path.abspath(a.vxcalc), os.path.join(a.suite, "MMFF94_hypervalent.sdf"), lines)
    compare_g2(os.path.abspath(a.vxcalc), lines)
    text = "\n".join(lines) + "\n"
    print(text)
    if a.out:
        open(a.out, "w").write(text)


if __name__ == "__main__":
    main()
