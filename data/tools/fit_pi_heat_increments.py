#!/usr/bin/python3
"""Fits the pi-bond heat-of-formation rows ("PIHF") of the bond-order scheme
of the pi part of the heat of formation to experimental gas-phase enthalpies
of formation at 298 K.

Which molecules the rows serve. The pi part takes its bond-order scheme, the
one that reads "PIHF" rows, only when the pi system holds a bond between
type pairs 6-30, 9-30, 2-41, 7-41, 41-42, 2-42, 3-42, 2-46, 3-48 or 3-66;
every other pi system takes the pi-energy scheme, whose increments are built
in. Under MM3's types two neutral species of the G2 sets reach it: furan
(C-O, MM3 41 furan oxygen) and thiophene (C-S, MM3 42 thiophene sulfur).
Under QFX's types every one of those pairs holds an ion (41 N+, 42 O-, 30
C+, 46 O+, 48 C-, 66 carboxylate O): pyridinium, carbocations, enolates,
carboxylates. The G2 sets hold neutral molecules only, so no QFX row has an
experimental enthalpy to be fitted to, and qfxconst.prm keeps none: such a
pi system lists each of its pi bonds as lacking increments and ends with the
caution line.

Sources of the experimental values:
- training: ASE's G2 sets (python3-ase, ase.data.g2_1 / g2_2, field
  "enthalpy", kcal/mol): furan (C4H4O) -8.3, thiophene (C4H4S) 27.5, with
  their G2 geometries (as fit_heat_increments.py builds them);
- held out (never fitted): 2-methylfuran -76.4 kJ/mol and 2-methylthiophene
  83.5 kJ/mol, gas, 298 K (Pedley, Naylor and Kirby, Thermochemical Data of
  Organic Compounds, 2nd ed., 1986, as listed in the NIST Chemistry WebBook),
  with RDKit geometries (ETKDG, seed 7; the program minimizes them).
  A check on these two values, not used in the fit: MOPAC PM7 (mopac, PM7
  PRECISE from the same RDKit starts) puts the methyl group at -10.7 kcal/mol
  on furan and -10.8 on thiophene, against -10.0 and -7.5 from the values
  above; it puts benzene to toluene at -9.8 against -7.8 by experiment.

The fit. Each molecule is minimized by the program (bench vxcalc --ff mm3
--minimize --pi --heat) with a probe parameter file whose "PIHF" rows are
those below with every value 0, then with every contribution 1. With
aa = bb = cc = 0 the heat of formation is linear in the contributions:

    hf = hf(probe 0) + sum over rows (class count x contribution)

and each row's class count is what the report lists for the row in the two
probes ("Sums from pi bos"), so the contributions follow by least squares on
hf_exp - hf(probe 0) over the training molecules. Each class has one training
molecule, so one value per row is fitted (the contribution; aa, bb and cc
stay 0) and the training error is 0 by construction; the held-out molecules
measure the fit. The row of the carbon-carbon pi bonds (2-2) must be there
for the C-C bonds of the ring to find a row, but its contribution multiplies
the class count of those bonds quartered when the system holds a double
bond, which is 0 for every molecule here (three ring C-C bonds): no molecule
of the set tells its value, it is written as 0.000 and marked not fitted.
The 2-2 bonds still add their built-in share (400 (r - 1.51)^2 and
-35 x bond order each). A fused or vinyl hetero ring (benzofuran,
benzothiophene, 2-vinylfuran) counts 1 or 2 and lacks that share. Fitting it
to benzene through the same terms (benzene itself takes the pi-energy
scheme) gives about 90 kcal/mol, with which styrene and naphthalene come out
about 80 and 30 kcal/mol high: the class count, quartered and truncated, does
not follow the size of the system, so no hydrocarbon can stand in for the
hetero systems that would tell it.

Classes left empty (no row): every class but 2-2, 2-41 and 2-42. They hold
ions (QFX and MM3 30 C+, 48 C-, MM3 46 nitro N), nitro and N-oxide groups
(7-41, 41-42, 41-66) or bonds no G2 molecule with an experimental enthalpy
reaches under these types (2-9, 2-37 and the other neutral pairs take the
pi-energy scheme, so their rows would never be read for them).

These rows are this program's own parameterisation, tied to its own steric
energies and bond increments; they are no published table.

Usage: fit_pi_heat_increments.py --vxcalc build/native/bench/vxcalc [--write]
       (without --write: fit and report only; --write puts the rows at the end
       of mm3.prm in place of the earlier ones)
       fit_pi_heat_increments.py --test-sdf tests/data/calc/pi/pihf_mm3.sdf
       (the four molecules with their experimental enthalpies, for the tests)
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem

import fit_heat_increments as G2

DATA = G2.DATA
PRM = "mm3.prm"
KJ = 4.184

# The rows written, in the order of the classes of the bond-order scheme:
# (t1, t2, name, fitted).
ROWS = [
    (2, 2, "C=C pi (2-2)", False),
    (2, 42, "C-S thiophene pi", True),
    (2, 41, "C-O furan pi", True),
]

# name -> (SMILES, experimental kcal/mol or None for G2's, held out, source)
SPECIES = {
    "C4H4O": ("c1ccoc1", None, False, "G2"),
    "C4H4S": ("c1ccsc1", None, False, "G2"),
    "2-methylfuran": ("Cc1ccco1", -76.4 / KJ, True, "Pedley 1986"),
    "2-methylthiophene": ("Cc1cccs1", 83.5 / KJ, True, "Pedley 1986"),
}

BEGIN = "# --- PIHF pi-bond increments (data/tools/fit_pi_heat_increments.py) ---"
END = "# --- end of PIHF pi-bond increments ---"


def g2_block(name):
    """MOL block and G2 enthalpy of a G2 molecule."""
    (n, sym, pos, hexp), = G2.g2_molecules([name])
    return G2.structure(n, sym, pos), hexp


def rdkit_block(name, smiles):
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    AllChem.EmbedMolecule(mol, randomSeed=7)
    AllChem.MMFFOptimizeMolecule(mol)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    mol.SetProp("_Name", name)
    return Chem.MolToMolBlock(mol, kekulize=True)


def species_records():
    """(name, MOL block, experimental kcal/mol, held out, source)."""
    out = []
    for name, (smiles, hexp, held, source) in SPECIES.items():
        if hexp is None:
            block, hexp = g2_block(name)
        else:
            block = rdkit_block(name, smiles)
        out.append((name, block, hexp, held, source))
    return out


def write_sdf(path, recs, with_exp=False):
    with open(path, "w") as f:
        for name, block, hexp, held, source in recs:
            f.write(block)
            if with_exp:
                f.write("> <EXP_ENTHALPY_KCAL>\n%.2f\n\n> <SOURCE>\n%s%s\n\n" % (
                    hexp, source, " (held out)" if held else " (training)"))
            f.write("$$$$\n")


def row_line(t1, t2, name, v):
    return "PIHF %3d %3d %-20s %9.3f %9.3f %9.3f %9.3f" % (t1, t2, name[:20], *v)


def probe(contribution):
    """A copy of the data folder whose mm3.prm has the rows of ROWS with the
    given contribution (aa = bb = cc = 0), each named by its index."""
    d = tempfile.mkdtemp(prefix="pihfprobe")
    for f in os.listdir(DATA):
        if f.endswith(".prm") or f.endswith(".sst"):
            shutil.copy(os.path.join(DATA, f), d)
    path = os.path.join(d, PRM)
    lines = [l for l in open(path).read().splitlines() if not l.startswith("PIHF")]
    for i, (t1, t2, _, _) in enumerate(ROWS):
        lines.append(row_line(t1, t2, "pirow%d" % i, (contribution, 0.0, 0.0, 0.0)))
    open(path, "w").write("\n".join(lines) + "\n")
    return d


SUM_LINE = re.compile(r"^\s+(\d+)\s+pirow(\d+)\s+(-?\d+\.\d+)\s*$")


def run(vxcalc, datadir, sdf, n):
    """Heat of formation, missing flag and the per-row sums of record n."""
    env = dict(os.environ, VORANEX_DATA=datadir)
    p = subprocess.run([vxcalc, "--ff", "mm3", "--record", str(n), "--minimize", "--pi", "--heat", "--json", sdf],
                       capture_output=True, text=True, env=env)
    rec = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")][0]
    h = rec["heat"]
    sums = np.zeros(len(ROWS))
    for line in h["report"].splitlines():
        m = SUM_LINE.match(line)
        if m:
            sums[int(m.group(2))] += float(m.group(3))
    if "Parameteres for bonds in pi calculations" not in h["report"]:
        raise SystemExit("%s: the pi part did not take the bond-order scheme" % rec["name"])
    return h["heatform"], h["missing"], sums


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc")
    ap.add_argument("--write", action="store_true")
    ap.add_argument("--test-sdf", help="write the molecules with their experimental enthalpies and stop")
    args = ap.parse_args()
    recs = species_records()
    if args.test_sdf:
        write_sdf(args.test_sdf, recs, with_exp=True)
        print("wrote %s" % args.test_sdf)
        return
    if not args.vxcalc:
        raise SystemExit("--vxcalc is needed")
    vxcalc = os.path.abspath(args.vxcalc)
    work = tempfile.mkdtemp(prefix="pihffit")
    sdf = os.path.join(work, "pihf.sdf")
    write_sdf(sdf, recs)
    p0, p1 = probe(0.0), probe(1.0)
    table = []
    for n, (name, _, hexp, held, source) in enumerate(recs, start=1):
        hf0, miss0, s0 = run(vxcalc, p0, sdf, n)
        hf1, miss1, s1 = run(vxcalc, p1, sdf, n)
        if miss0 or miss1:
            raise SystemExit("%s: the report lacks rows with the probe" % name)
        counts = s1 - s0
        if abs((hf1 - hf0) - counts.sum()) > 0.01:
            raise SystemExit("%s: the heat is not linear in the contributions" % name)
        table.append((name, hexp, held, source, hf0, counts))
    shutil.rmtree(p0)
    shutil.rmtree(p1)
    shutil.rmtree(work)

    train = [t for t in table if not t[2]]
    test = [t for t in table if t[2]]
    fitted = [i for i, r in enumerate(ROWS) if r[3]]
    X = np.array([t[5][fitted] for t in train])
    y = np.array([t[1] - t[4] for t in train])
    if np.linalg.matrix_rank(X) < len(fitted):
        raise SystemExit("the training molecules do not tell every fitted row")
    sol = np.linalg.lstsq(X, y, rcond=None)[0]
    contrib = np.zeros(len(ROWS))
    contrib[fitted] = sol
    unfitted_used = [ROWS[i][2] for i in range(len(ROWS)) if not ROWS[i][3] and any(t[5][i] for t in table)]
    if unfitted_used:
        raise SystemExit("a molecule counts an unfitted row: %s" % ", ".join(unfitted_used))

    print("%-18s %-9s %-12s %8s %9s %8s %8s  %s" % ("molecule", "set", "source", "exp", "probe 0", "calc", "error",
                                                  "class counts"))
    errors = {}
    for name, hexp, held, source, hf0, counts in table:
        calc = hf0 + float(counts @ contrib)
        cls = ROWS[int(np.argmax(counts * np.array([r[3] for r in ROWS])))][2]
        errors.setdefault((cls, held), []).append(calc - hexp)
        print("%-18s %-9s %-12s %8.2f %9.2f %8.2f %8.2f  %s" % (name, "held out" if held else "training", source,
                                                               hexp, hf0, calc, calc - hexp,
                                                               " ".join("%g" % c for c in counts)))
    print("\n| class | training MAE (n) | held-out MAE (n) |\n|---|---|---|")
    for i in fitted:
        cls = ROWS[i][2]
        tr, ho = errors.get((cls, False), []), errors.get((cls, True), [])
        print("| %s | %s | %s |" % (cls, "%.2f (%d)" % (np.mean(np.abs(tr)), len(tr)) if tr else "-",
                                    "%.2f (%d)" % (np.mean(np.abs(ho)), len(ho)) if ho else "-"))

    block = [BEGIN,
             "# This program's own parameterisation of the bond-order scheme of the pi part of",
             "# the heat of formation (furan and thiophene rings under MM3 types), fitted over",
             "# the file's BDHF and EVHF rows and the program's own minimized MM3 steric energies",
             "# with the pi calculation. Contribution fitted to one G2 species each (python3-ase,",
             "# ase.data.g2_2 enthalpy at 298 K); aa, bb and cc not fitted (0). Held out, never",
             "# fitted: 2-methylfuran and 2-methylthiophene (Pedley, Naylor and Kirby 1986).",
             "# The 2-2 row is there for the ring C-C bonds to find a row: its contribution",
             "# counts only for four or more C-C pi bonds, which no molecule here has; not fitted.",
             "# A fused or vinyl hetero ring (benzofuran, benzothiophene, 2-vinylfuran) counts it",
             "# and its heat lacks that share: no data here tell its value.",
             "# Every other class has no row: no neutral molecule with an experimental enthalpy",
             "# reaches it (see the script). Regenerate with the script; do not edit by hand."]
    for i, (t1, t2, name, fit) in enumerate(ROWS):
        trained = [t for t in train if t[5][i]]
        held = [t for t in test if t[5][i]]
        if fit:
            block.append("#   %d-%d: fitted to %s; held out %s" % (
                t1, t2, ", ".join("%s (exp %.2f)" % (t[0], t[1]) for t in trained),
                ", ".join("%s (exp %.2f, error %+.2f)" % (t[0], t[1], t[4] + float(t[5] @ contrib) - t[1])
                          for t in held)))
        else:
            block.append("#   %d-%d: not fitted (no molecule of the set counts its contribution)" % (t1, t2))
        block.append(row_line(t1, t2, name, (contrib[i], 0.0, 0.0, 0.0)))
    block.append(END)
    print("\n".join(block))
    if args.write:
        prm = os.path.join(DATA, PRM)
        text = open(prm).read()
        text = re.sub(r"\n" + re.escape(BEGIN) + r".*?" + re.escape(END) + r"\n", "\n", text, flags=re.S)
        open(prm, "w").write(text.rstrip("\n") + "\n" + "\n".join(block) + "\n")
        print("wrote %s" % prm)


if __name__ == "__main__":
    main()
