#!/usr/bin/python3
"""Measures the heats of formation of conjugated molecules with the pi
calculation (bench vxcalc --minimize --pi --heat) under QFX and MM3 against
experimental gas-phase enthalpies of formation at 298 K, and the geometry
the pi calculation gives (the largest twist of a conjugated single bond).

Two sets:
- fitted: the G2 species of fit_heat_increments.py that run with a pi system
  (their G2 geometries and enthalpies, python3-ase); the heat-of-formation
  rows were fitted to these;
- unseen: conjugated molecules no row was fitted to, with their
  experimental values below (kJ/mol, gas, 298 K, J. B. Pedley, R. D. Naylor
  and S. P. Kirby, Thermochemical Data of Organic Compounds, 2nd ed., 1986,
  as the NIST Chemistry WebBook lists them), starting from RDKit geometries
  (ETKDG, seed 7, MMFF94-minimized; the program minimizes them again).

With --terms each molecule's heat is also given term by term as the
report sums it: steric energy, bond and structural increments (BE), the
pi part's built-in terms (-esig, ecomp, ecarb, -eppi; the 2.4 of the
partition function is not shown); then the 1-fold and the 3-fold torsion
energy of the torsions about pi bonds at the final geometry (V1pi: sum of
V1/2 (1 + cos w), V3pi: sum of V3/2 (1 + cos 3w); parts of the steric
energy that follow no bond order and that no increment row of the pi bonds
takes up), and the number of pi carbons that carry an sp3 carbon (alk: each
lowers the carbon's effective nuclear charge in the pi calculation).

Usage: pi_heat_check.py --vxcalc build/native/bench/vxcalc [--ff qfx|mm3 ...]
           [--data DIR] [--sdf OUT] [--terms]   (--sdf: write the unseen set and stop)
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem

import fit_heat_increments as G2

KJ = 4.184

# name -> (SMILES, kJ/mol). Pedley 1986 (NIST WebBook).
UNSEEN = {
    "toluene": ("Cc1ccccc1", 50.1),
    "ethylbenzene": ("CCc1ccccc1", 29.9),
    "p-xylene": ("Cc1ccc(C)cc1", 18.0),
    "styrene": ("C=Cc1ccccc1", 147.9),
    "naphthalene": ("c1ccc2ccccc2c1", 150.6),
    "biphenyl": ("c1ccc(cc1)-c1ccccc1", 181.4),
    "anthracene": ("c1ccc2cc3ccccc3cc2c1", 230.9),
    "isoprene": ("C=CC(C)=C", 75.5),
    "(E)-1,3-pentadiene": ("C/C=C/C=C", 76.1),
    "1,3-cyclopentadiene": ("C1=CCC=C1", 134.3),
    "phenol": ("Oc1ccccc1", -96.4),
    "benzaldehyde": ("O=Cc1ccccc1", -36.7),
    "acetophenone": ("CC(=O)c1ccccc1", -86.7),
}


def unseen_sdf(path):
    with open(path, "w") as f:
        for name, (smi, kj) in UNSEEN.items():
            mol = Chem.AddHs(Chem.MolFromSmiles(smi))
            AllChem.EmbedMolecule(mol, randomSeed=7)
            AllChem.MMFFOptimizeMolecule(mol)
            Chem.Kekulize(mol, clearAromaticFlags=True)
            mol.SetProp("_Name", name)
            f.write(Chem.MolToMolBlock(mol, kekulize=True))
            f.write("> <EXP_HF_KCAL>\n%.2f\n\n$$$$\n" % (kj / KJ))


def fitted_sdf(path):
    """The G2 species with a pi system (their G2 geometries)."""
    names = [n for n, (smi, _) in G2.MOLECULES.items()]
    out = []
    with open(path, "w") as f:
        for name, sym, pos, hexp in G2.g2_molecules(names):
            f.write(G2.structure(name, sym, pos) + "> <EXP_HF_KCAL>\n%.2f\n\n$$$$\n" % hexp)
            out.append((name, hexp))
    return out


def run(vxcalc, sdf, n, ff, data):
    args = [vxcalc, "--ff", ff, "--record", str(n), "--minimize", "--pi", "--heat", "--params", "--json", sdf]
    env = dict(os.environ)
    if data:
        env["VORANEX_DATA"] = data
    p = subprocess.run(args, capture_output=True, text=True, env=env)
    recs = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
    return recs[0] if recs else {}


def twist(rec):
    """The largest deviation from planarity (degrees) of a torsion about a
    pi bond of order below 0.5 (a conjugated single bond): min(|w|, 180-|w|)
    over the heavy-atom torsions, from the minimized coordinates."""
    if "pi" not in rec or "minimize" not in rec:
        return None
    xyz = np.array(rec["minimize"]["xyz"])
    bonds = [(b[0], b[1]) for b in rec["pi"]["bonds"] if b[2] < 0.5]
    types = rec["types"]
    nb = {}
    for b in rec.get("params", {}).get("bonds", []):
        nb.setdefault(b[0], []).append(b[1])
        nb.setdefault(b[1], []).append(b[0])
    worst = 0.0
    for a, b in bonds:
        for i in nb.get(a, []):
            for j in nb.get(b, []):
                if i in (a, b) or j in (a, b) or types[i - 1] == 5 or types[j - 1] == 5:
                    continue
                p = xyz[[i - 1, a - 1, b - 1, j - 1]]
                b0, b1, b2 = p[0] - p[1], p[2] - p[1], p[3] - p[2]
                b1n = b1 / np.linalg.norm(b1)
                v = b0 - np.dot(b0, b1n) * b1n
                w = b2 - np.dot(b2, b1n) * b1n
                ang = abs(np.degrees(np.arctan2(np.dot(np.cross(b1n, v), w), np.dot(v, w))))
                worst = max(worst, min(ang, 180.0 - ang))
    return worst


def dihedral(p):
    b0, b1, b2 = p[0] - p[1], p[2] - p[1], p[3] - p[2]
    b1n = b1 / np.linalg.norm(b1)
    v = b0 - np.dot(b0, b1n) * b1n
    w = b2 - np.dot(b2, b1n) * b1n
    return np.arctan2(np.dot(np.cross(b1n, v), w), np.dot(v, w))


REPORT_TERMS = (("-esig", "strainless  sigma energy (esig)"), ("ecomp", "sigma compression energy (ecomp)"),
                ("ecarb", "heavy atom contribution to delta hf (ecarb)"), ("-eppi", "pople pi energy (eppi)"))


def terms(rec):
    """The report's terms (kcal/mol) of a pi-energy-scheme heat, with V1pi,
    V3pi and alk (see the header); None for the bond-order scheme."""
    rep = rec["heat"]["report"]
    out = {"steric": rec["heat"]["steric"]}
    for line in rep.splitlines():
        if line.strip().startswith("BE="):
            out["BE"] = float(line.split()[0][3:] or line.split()[1])
        for key, text in REPORT_TERMS:
            if line.startswith(text):
                out[key] = float(line.split("=")[-1])
    if any(k not in out for k, _ in REPORT_TERMS) or "BE" not in out:
        return None
    pi = {a for a, _ in rec["pi"]["atoms"]}
    xyz = np.array(rec["minimize"]["xyz"])
    out["V1pi"] = out["V3pi"] = 0.0
    for t in rec["params"]["torsions"]:
        if t[1] in pi and t[2] in pi:
            w = dihedral(xyz[[t[0] - 1, t[1] - 1, t[2] - 1, t[3] - 1]])
            out["V1pi"] += 0.5 * t[4] * (1.0 + np.cos(w))
            out["V3pi"] += 0.5 * t[6] * (1.0 + np.cos(3.0 * w))
    nb = {}
    for b in rec["params"]["bonds"]:
        nb.setdefault(b[0], []).append(b[1])
        nb.setdefault(b[1], []).append(b[0])
    types = rec["types"]
    out["alk"] = sum(1 for a in pi if any(types[j - 1] == 1 for j in nb.get(a, [])))
    out["sum"] = out["BE"] + out["steric"] + 2.4 + sum(out[k] for k, _ in REPORT_TERMS)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc", required=True)
    ap.add_argument("--ff", action="append", default=[])
    ap.add_argument("--data", default=None)
    ap.add_argument("--sdf", default=None)
    ap.add_argument("--terms", action="store_true", help="give each heat term by term")
    args = ap.parse_args()
    if args.sdf:
        unseen_sdf(args.sdf)
        print("wrote %s" % args.sdf)
        return
    work = tempfile.mkdtemp(prefix="piheat")
    fsdf, usdf = os.path.join(work, "fitted.sdf"), os.path.join(work, "unseen.sdf")
    fitted = fitted_sdf(fsdf)
    unseen_sdf(usdf)
    unseen = [(n, kj / KJ) for n, (_, kj) in UNSEEN.items()]
    for ff in args.ff or ["qfx", "mm3"]:
        print("\n== %s" % ff.upper())
        print("%-22s %8s %9s %8s %7s" % ("molecule", "exp", "program", "error", "twist"))
        for tag, sdf, mols in (("fitted (G2, with a pi system)", fsdf, fitted), ("unseen", usdf, unseen)):
            print("-- %s" % tag)
            errs = []
            for k, (name, hexp) in enumerate(mols, 1):
                rec = run(os.path.abspath(args.vxcalc), sdf, k, ff, args.data)
                if "heat" not in rec or "pople pi energy" not in rec["heat"]["report"] and \
                        "pibe" not in rec["heat"]["report"]:
                    if tag == "unseen":
                        print("%-22s %8.2f %9s" % (name, hexp, "no pi heat"))
                    continue
                hf = rec["heat"]["heatform"]
                miss = " (rows missing)" if rec["heat"]["missing"] else ""
                tw = twist(rec)
                if not miss:
                    errs.append(abs(hf - hexp))
                print("%-22s %8.2f %9.2f %8.2f %7s%s" % (name, hexp, hf, hf - hexp,
                                                      "-" if tw is None else "%.1f" % tw, miss))
                t = terms(rec) if args.terms else None
                if t:
                    print("    steric %.2f BE %.2f -esig %.2f ecomp %.2f ecarb %.2f -eppi %.2f"
                          " | V1pi %.2f V3pi %.2f alk %d%s"
                          % (t["steric"], t["BE"], t["-esig"], t["ecomp"], t["ecarb"], t["-eppi"], t["V1pi"],
                             t["V3pi"], t["alk"],
                             "" if abs(t["sum"] - hf) < 0.01 else "  (terms sum to %.3f)" % t["sum"]))
            print("MAE %s: %.2f kcal/mol over %d" % (tag, np.mean(errs) if errs else float("nan"), len(errs)))


if __name__ == "__main__":
    main()
