#!/usr/bin/python3
"""Fits the heat-of-formation increment rows ("BDHF" bond increments and
"EVHF" structural increments) of a force field to experimental gas-phase
enthalpies of formation at 298 K.

Source of the experimental values and geometries: the G2 molecule sets of
ASE (python3-ase, ase.data.g2_1 and ase.data.g2_2, field "enthalpy",
kcal/mol). The closed-shell molecules of carbon, hydrogen, nitrogen, oxygen,
fluorine, chlorine and sulfur are taken; their bond orders come from the SMILES table below, their
starting coordinates from ASE.

Each molecule is minimized by the program itself (bench vxcalc --minimize
--heat), as the program runs it both ways: without the pi calculation, and,
for a molecule with a pi system, with it (--pi: Mark > Pi Atoms and the
QFX pi calculation). The heat of formation the program reports is

    hf = offset + sum over rows (count x increment)

where offset is the steric energy + 2.4, and with the pi calculation also
the pi part's built-in terms (pi energy, sigma energy and compression of
the pi bonds, heavy-atom increments; the pi bonds themselves take no bond
row). Both offset and the counts of every row are read from the report of a
probe file whose rows are all zero, so the increments follow by linear least
squares on hf_exp - offset, over both ways at once: a row such as the vinyl
C-H serves both, so it is fitted to both. A small ridge term keeps the directions that the data
cannot tell apart (a C-H bond increment against a CH3 structural increment)
near zero; its weights are chosen by leave-one-out cross-validation over
the training molecules. Molecules of the held-out list are left out of the fit and used to
measure its error; the shipped rows come from the same fit over every molecule, the
held-out ones included, so that each has the rows of its bonds.

The strainless increments are fitted the same way on the training molecules
without small rings (their strain taken as zero); the entropy increments are
not fitted (999.0: none).

These increments are this program's own parameterisation, tied to its own
steric energies; they are no published table.

Usage: fit_heat_increments.py --vxcalc build/native/bench/vxcalc [--ff qfx]
       [--write]   (without --write: fit and report only; --write puts the
                    rows at the end of the force field's parameter file)
       fit_heat_increments.py --vxcalc X --test-sdf tests/data/calc/heat_g2_heldout.sdf
       fit_heat_increments.py --vxcalc X --g2-sdf tests/data/calc/heat_g2_all.sdf
       fit_heat_increments.py --vxcalc X [--ff mm3] --keep-rows --write
       fit_heat_increments.py --vxcalc X [--ff mm3] --mixed --write

--keep-rows keeps every row already in the parameter file at its value and
fits only the bond rows it lacks (bonds of molecules added to the set after
the rows were fitted), each to the molecules that have that bond, over the
rows already there. The rows shipped are the least-squares fit above, made
when the set held the molecules of carbon, hydrogen, nitrogen, oxygen,
fluorine, chlorine and sulfur but water, hydrogen peroxide, ozone, ammonia,
hydrazine, N2 and N2O; the rows of the bonds only those have (O-O, N-N,
N#N, the bonds of ozone and N2O, and under MM3 CO2's C=O) were added this
way, so the earlier rows, and every heat of formation they gave, stay as
they were.

--mixed (the rows shipped now) holds the rows the hydrocarbons count at the
values in the file (the least-squares rows above: the heats of benzene,
butadiene, styrene and naphthalene with and without the pi calculation rest
on them alone, and a fit that moved them made those much worse) and fits
every other row, the nitrogen, oxygen, halogen and sulfur bonds and the
structural rows no hydrocarbon counts, over them by the Huber loss (a
molecule the rows cannot describe, such as acrylonitrile, whose C(sp2)-C(sp)
single bond takes the allene C=C row, or cyanogen, whose single bond takes
the C#C row, pulls them linearly, not quadratically) with a prior toward the
plain least-squares rows. The Huber width and the prior weights are chosen
by leave-one-out over the training molecules. Its held-out error is that of
the same two stages run on the training molecules only (the hydrocarbon rows
then from the least-squares fit of the training molecules); it also prints
the error with the file's hydrocarbon rows, which flatters it, since those
rows were fitted with the held-out molecules in the set.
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

import numpy as np
from ase.data import g2_1, g2_2
from ase.symbols import string2symbols
from rdkit import Chem

DATA = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# G2 name -> (SMILES, class). Classes: alkane (saturated hydrocarbons,
# rings included), alkene (unsaturated non-aromatic hydrocarbons), aromatic,
# oxygen, nitrogen (compounds with N, with or without O), halogen (with F or
# Cl), sulfur (with S). These are every closed-shell G2 species of C, H, N,
# O, F, Cl and S but four that no force field here can set up: CS (carbon
# monosulfide, a formal C#S triple bond the typing has no type for), ClF3
# (hypervalent chlorine), singlet CH2 (a carbene) and H2 (no H-H stretch row).
MOLECULES = {
    "CH4": ("C", "alkane"),
    "C2H6": ("CC", "alkane"),
    "C3H8": ("CCC", "alkane"),
    "trans-butane": ("CCCC", "alkane"),
    "isobutane": ("CC(C)C", "alkane"),
    "C3H6_D3h": ("C1CC1", "alkane"),
    "cyclobutane": ("C1CCC1", "alkane"),
    "C5H8": ("C1CC12CC2", "alkane"),
    "bicyclobutane": ("C1C2CC12", "alkane"),
    "C2H4": ("C=C", "alkene"),
    "C3H6_Cs": ("C=CC", "alkene"),
    "isobutene": ("C=C(C)C", "alkene"),
    "butadiene": ("C=CC=C", "alkene"),
    "C3H4_D2d": ("C=C=C", "alkene"),
    "C3H4_C2v": ("C1=CC1", "alkene"),
    "cyclobutene": ("C1=CCC1", "alkene"),
    "methylenecyclopropane": ("C=C1CC1", "alkene"),
    "C2H2": ("C#C", "alkene"),
    "C3H4_C3v": ("C#CC", "alkene"),
    "2-butyne": ("CC#CC", "alkene"),
    "C6H6": ("c1ccccc1", "aromatic"),
    "CH3OH": ("CO", "oxygen"),
    "CH3CH2OH": ("CCO", "oxygen"),
    "C2H6CHOH": ("CC(C)O", "oxygen"),
    "CH3OCH3": ("COC", "oxygen"),
    "CH3CH2OCH3": ("CCOC", "oxygen"),
    "CH2OCH2": ("C1CO1", "oxygen"),
    "H2CO": ("C=O", "oxygen"),
    "CH3CHO": ("CC=O", "oxygen"),
    "CH3COCH3": ("CC(C)=O", "oxygen"),
    "OCHCHO": ("O=CC=O", "oxygen"),
    "HCOOH": ("OC=O", "oxygen"),
    "CH3COOH": ("CC(O)=O", "oxygen"),
    "HCOOCH3": ("COC=O", "oxygen"),
    "H2CCO": ("C=C=O", "oxygen"),
    "C4H4O": ("c1ccoc1", "oxygen"),
    "CO": ("[C-]#[O+]", "oxygen"),
    "CO2": ("O=C=O", "oxygen"),
    "H2O": ("O", "oxygen"),
    "H2O2": ("OO", "oxygen"),
    "O3": ("[O-][O+]=O", "oxygen"),
    "H3CNH2": ("CN", "nitrogen"),
    "CH3CH2NH2": ("CCN", "nitrogen"),
    "C2H6NH": ("CNC", "nitrogen"),
    "C3H9N": ("CN(C)C", "nitrogen"),
    "CH2NHCH2": ("C1CN1", "nitrogen"),
    "HCN": ("C#N", "nitrogen"),
    "CH3CN": ("CC#N", "nitrogen"),
    "H2CCHCN": ("C=CC#N", "nitrogen"),
    "NCCN": ("N#CC#N", "nitrogen"),
    "CH3CONH2": ("CC(N)=O", "nitrogen"),
    "C4H4NH": ("c1cc[nH]c1", "nitrogen"),
    "C5H5N": ("c1ccncc1", "nitrogen"),
    "CH3NO2": ("C[N+]([O-])=O", "nitrogen"),
    "CH3ONO": ("CON=O", "nitrogen"),
    "NH3": ("N", "nitrogen"),
    "N2H4": ("NN", "nitrogen"),
    "N2": ("N#N", "nitrogen"),
    "N2O": ("[N-]=[N+]=O", "nitrogen"),
    # halogen: compounds with F or Cl (and C, H, N, O)
    "CH3Cl": ("CCl", "halogen"),
    "CH3CH2Cl": ("CCCl", "halogen"),
    "C3H7Cl": ("CCCCl", "halogen"),
    "H2CCl2": ("ClCCl", "halogen"),
    "HCCl3": ("ClC(Cl)Cl", "halogen"),
    "CCl4": ("ClC(Cl)(Cl)Cl", "halogen"),
    "H2CCHCl": ("C=CCl", "halogen"),
    "C2Cl4": ("ClC(Cl)=C(Cl)Cl", "halogen"),
    "CH3COCl": ("CC(Cl)=O", "halogen"),
    "H2CF2": ("FCF", "halogen"),
    "HCF3": ("FC(F)F", "halogen"),
    "CF4": ("FC(F)(F)F", "halogen"),
    "H2CCHF": ("C=CF", "halogen"),
    "C2F4": ("FC(F)=C(F)F", "halogen"),
    "CH3COF": ("CC(F)=O", "halogen"),
    "COF2": ("O=C(F)F", "halogen"),
    "CF3CN": ("FC(F)(F)C#N", "halogen"),
    "HF": ("F", "halogen"),
    "HCl": ("Cl", "halogen"),
    "F2": ("FF", "halogen"),
    "Cl2": ("ClCl", "halogen"),
    "ClF": ("FCl", "halogen"),
    "HOCl": ("OCl", "halogen"),
    "F2O": ("FOF", "halogen"),
    "NF3": ("FN(F)F", "halogen"),
    "ClNO": ("ClN=O", "halogen"),
    # sulfur: compounds with S
    "SH2": ("S", "sulfur"),
    "CH3SH": ("CS", "sulfur"),
    "CH3CH2SH": ("CCS", "sulfur"),
    "CH3SCH3": ("CSC", "sulfur"),
    "CH2SCH2": ("C1CS1", "sulfur"),
    "C4H4S": ("c1ccsc1", "sulfur"),
    "C2H6SO": ("CS(C)=O", "sulfur"),
    "SO2": ("O=S=O", "sulfur"),
    "CS2": ("S=C=S", "sulfur"),
    "OCS": ("O=C=S", "sulfur"),
}

# Left out of the fit; their error measures it. About one in four of each
# class that has more than two members, chosen before any fit was run.
HELD_OUT = {
    "C3H8", "cyclobutane",
    "C3H6_Cs", "cyclobutene", "C3H4_C3v",
    "CH3CH2OH", "CH3CH2OCH3", "CH3CHO", "HCOOCH3",
    "CH3CH2NH2", "CH3CN",
    "CH3CH2Cl", "HCCl3", "H2CF2", "H2CCHF", "CH3COCl",
    "CH3CH2SH", "CH3SCH3",
}


COVALENT = {"H": 0.31, "C": 0.76, "N": 0.71, "O": 0.66, "F": 0.64, "S": 1.05, "Cl": 1.02}

# --test-sdf: held-out molecules for the program's own test of the shipped
# rows, and chloromethane, whose C-Cl bond has no row.
TEST_SDF = ["C3H8", "C3H6_Cs", "CH3CH2OH", "CH3CHO", "CH3CN", "CH3Cl"]
EXTRA = {"CH3Cl": ("CCl", "other")}


def write_g2_sdf(path):
    """Every molecule of the set with its G2 enthalpy (--g2-sdf), for the
    test that every one of them gets a heat of formation."""
    with open(path, "w") as f:
        for name, sym, pos, hexp in g2_molecules():
            f.write(structure(name, sym, pos) + "> <G2_ENTHALPY_KCAL>\n%.1f\n\n$$$$\n" % hexp)


def g2_molecules(names=MOLECULES):
    """(name, symbols, positions, enthalpy) of the named molecules."""
    out = []
    for mod in (g2_1, g2_2):
        for name, d in mod.data.items():
            if name in names and d.get("enthalpy") is not None:
                out.append((name, string2symbols(d["symbols"]), np.array(d["positions"], float), float(d["enthalpy"])))
    missing = set(names) - {m[0] for m in out}
    if missing:
        raise SystemExit("not in the G2 sets: %s" % ", ".join(sorted(missing)))
    return sorted(out, key=lambda m: list(names).index(m[0]))


def skeleton(mol):
    """A copy with every bond single and no charges: for matching atoms."""
    m = Chem.RWMol(mol)
    for a in m.GetAtoms():
        a.SetFormalCharge(0)
        a.SetIsAromatic(False)
        a.SetNoImplicit(True)
    for b in m.GetBonds():
        b.SetBondType(Chem.BondType.SINGLE)
        b.SetIsAromatic(False)
    return m.GetMol()


def structure(name, symbols, pos):
    """The molecule from its SMILES with the ASE coordinates, as a MOL block."""
    smiles = {**MOLECULES, **EXTRA}[name][0]
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    Chem.Kekulize(mol, clearAromaticFlags=True)
    if mol.GetNumAtoms() != len(symbols):
        raise SystemExit("%s: %d atoms from SMILES, %d in G2" % (name, mol.GetNumAtoms(), len(symbols)))
    geo = Chem.RWMol()
    for s in symbols:
        geo.AddAtom(Chem.Atom(s))
    for i in range(len(symbols)):
        for j in range(i + 1, len(symbols)):
            if np.linalg.norm(pos[i] - pos[j]) < 1.2 * (COVALENT[symbols[i]] + COVALENT[symbols[j]]):
                geo.AddBond(i, j, Chem.BondType.SINGLE)
    match = skeleton(geo).GetSubstructMatch(skeleton(mol))
    if not match or geo.GetNumBonds() != mol.GetNumBonds():
        raise SystemExit("%s: the G2 geometry does not match %s" % (name, smiles))
    conf = Chem.Conformer(mol.GetNumAtoms())
    for k, g in enumerate(match):
        conf.SetAtomPosition(k, pos[g].tolist())
    mol.AddConformer(conf, assignId=True)
    mol.SetProp("_Name", name)
    return Chem.MolToMolBlock(mol, kekulize=True)


def run_vxcalc(vxcalc, datadir, sdf, ff, minimize, nrec, pi=False):
    """One vxcalc run per record: each molecule starts from a fresh program
    (under MM3 a run over all records carries state from one record into the
    next and gives other energies). pi: with the pi calculation."""
    recs = []
    for n in range(1, nrec + 1):
        args = [vxcalc, "--ff", ff, "--record", str(n), "--params", "--heat", "--json", sdf]
        if minimize:
            args.insert(-1, "--minimize")
        if pi:
            args.insert(-1, "--pi")
        env = dict(os.environ, VORANEX_DATA=datadir)
        p = subprocess.run(args, capture_output=True, text=True, env=env)
        recs += [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
    return recs


def neighbours(rec):
    nb = {i: [] for i in range(1, rec["natom"] + 1)}
    for b in rec["params"]["bonds"]:
        nb[b[0]].append(b[1])
        nb[b[1]].append(b[0])
    return nb


# Structural keys the report builds from fixed rules (centre, a, b, c, d).
FIXED_KEYS = [
    (8, 0, 1, 1, 23), (8, 0, 1, 1, 1), (4, 1, 5, 5, 5), (29, 0, 1, 5, 5), (29, 0, 1, 1, 5),
    (29, 0, 1, 1, 1), (30, 0, 1, 1, 5), (30, 0, 1, 1, 1), (2, 0, 2, 2, 41), (2, 0, 1, 1, 2),
    (1, 0, 0, 6, 6), (1, 0, 0, 11, 11), (1, 5, 5, 5, 22), (1, 1, 5, 5, 5), (1, 1, 1, 1, 2),
    (1, 4, 5, 5, 5), (301, 1, 1, 1, 5), (301, 1, 1, 1, 1),
    (0, 0, 22, 22, 22), (0, 56, 56, 56, 56), (0, 1, 1, 1, 1), (0, 0, 2, 22, 37), (0, 0, 2, 22, 22),
    (0, 0, 2, 2, 22), (22, 22, 22, 22, 22),
    (0, 1, 1, 2, 2), (0, 6, 1, 1, 6), (0, 6, 1, 1, 8), (0, 8, 1, 1, 8), (0, 2, 2, 2, 2), (0, 15, 1, 1, 15),
]


def candidate_rows(recs):
    """Bond keys of every bond and structural keys the report can build.
    The per-carbon keys of the report use the QFX type column; here they are
    made from the active types, which for most C, H, N and O types are the
    same numbers under QFX and MM3; a structural row the report never builds
    is never counted and so never fitted (only bond rows are required)."""
    bonds, strct = set(), set(FIXED_KEYS)
    for rec in recs:
        if "types" not in rec or "params" not in rec:
            continue
        t = [0] + rec["types"]
        nb = neighbours(rec)
        for b in rec["params"]["bonds"]:
            a, c = sorted((t[b[0]], t[b[1]]))
            bonds.add((a, c))
        for i in range(1, rec["natom"] + 1):
            if t[i] in (1, 56):
                k = sorted((t[j] for j in nb[i][:4])) + [0] * 4
                k = sorted(k[:4])
                strct.add((1, *k))
    return sorted(bonds), sorted(strct)


def probe_dir(base, ff, bonds, strct):
    """A copy of the data folder whose parameter file has every candidate row
    at zero, each row named by its index."""
    d = tempfile.mkdtemp(prefix="hfprobe")
    for f in os.listdir(base):
        if f.endswith(".prm") or f.endswith(".sst"):
            shutil.copy(os.path.join(base, f), d)
    prm = os.path.join(d, PRM[ff])
    lines = [l for l in open(prm).read().splitlines() if not l.startswith(("BDHF", "EVHF"))]
    for i, (a, b) in enumerate(bonds):
        lines.append("BDHF %3d %3d bd%-18d %9.3f %9.3f %9.3f" % (a, b, i, 0.0, 0.0, 999.0))
    for i, k in enumerate(strct):
        lines.append("EVHF %3d %3d %3d %3d %3d ev%-18d %9.3f %9.3f" % (*k, i, 0.0, 0.0))
    open(prm, "w").write("\n".join(lines) + "\n")
    return d


RING_KEYS = {(0, 0, 22, 22, 22), (0, 56, 56, 56, 56), (22, 22, 22, 22, 22)}
PRM = {"qfx": "qfxconst.prm", "mm3": "mm3.prm"}
ROW_LINE = re.compile(r"^(\d+)\s+(bd|ev)(\d+)\s")


def counts_of(rec, nb, ns):
    """Count vectors (bond rows, structural rows) read from the report."""
    cb, cs = np.zeros(nb), np.zeros(ns)
    for line in rec["heat"]["report"].splitlines():
        m = ROW_LINE.match(line)
        if m:
            (cb if m.group(2) == "bd" else cs)[int(m.group(3))] += int(m.group(1))
    return cb, cs


def fit(X, y, lam):
    """Least squares with a ridge term: lam holds one weight per column."""
    A = np.vstack([X, np.diag(np.sqrt(lam))])
    b = np.concatenate([y, np.zeros(len(lam))])
    return np.linalg.lstsq(A, b, rcond=None)[0]


def target(rows):
    return np.array([r[2] - r[3] for r in rows])


def ridge_vector(cols, nb, lam):
    return np.array([lam[0] if c < nb else lam[1] for c in cols])


def predict_with(r, values, cols, nb):
    """The heat of formation from the rows in cols; None when the molecule
    has a bond whose row is not among them."""
    c = r[4]
    fitted = set(int(x) for x in cols)
    if any(c[k] > 0 and k not in fitted for k in range(nb)):
        return None
    return r[3] + float(c[cols] @ values)


def leave_one_out(train, used, nb, lam):
    """Each training molecule predicted by the fit on the others (both ways
    of the molecule left out), keyed by (name, way)."""
    out = {}
    for r in train:
        rest = [q for q in train if q[0] != r[0]]
        X = np.array([q[4][used] for q in rest])
        cols = used[X.sum(axis=0) > 0]
        vals = fit(np.array([q[4][cols] for q in rest]), target(rest), ridge_vector(cols, nb, lam))
        p = predict_with(r, vals, cols, nb)
        if p is not None:
            out[(r[0], r[7])] = p
    return out


def choose_ridge(train, used, nb):
    """The ridge weights (bond rows, structural rows) of a small grid with the
    lowest leave-one-out median absolute error over the training runs. (The
    median: a molecule that is the only one of its kind, such as furan with
    the pi calculation or allene, cannot be predicted without itself, and a
    mean would let those few choose the weights alone.)"""
    best = None
    for lb in (1e-4, 1e-2, 0.1, 1.0):
        for ls in (1e-2, 0.1, 1.0, 10.0):
            loo = leave_one_out(train, used, nb, (lb, ls))
            errs = [abs(loo[(r[0], r[7])] - r[2]) for r in train if (r[0], r[7]) in loo]
            if errs and (best is None or np.median(errs) < best[0]):
                best = (np.median(errs), (lb, ls))
    return best[1]


def row_name(prefix, text):
    """The name field of an increment row holds 20 characters; a longer name
    would run into the value and the reader would take its tail for it."""
    name = "%s %s" % (prefix, text)
    return name if len(name) <= 20 else ("%s %s" % (prefix[:3], text))[:20]


def file_rows(ff):
    """The increment rows already in the force field's parameter file:
    {(a, b): (increment, strainless)} and {(centre, a, b, c, d): increment}."""
    bond, strc = {}, {}
    for line in open(os.path.join(DATA, PRM[ff])).read().splitlines():
        t = line.split()
        if line.startswith("BDHF"):
            bond[tuple(sorted((int(t[1]), int(t[2]))))] = (float(t[-3]), float(t[-2]))
        elif line.startswith("EVHF"):
            strc[tuple(int(x) for x in t[1:6])] = float(t[-2])
    return bond, strc


def uncounted_lines(ff, bonds, strct):
    """The increment lines of the file whose keys are among neither the
    candidate bond rows nor the structural rows: kept as written."""
    out = []
    for line in open(os.path.join(DATA, PRM[ff])).read().splitlines():
        t = line.split()
        if line.startswith("BDHF") and tuple(sorted((int(t[1]), int(t[2])))) not in bonds:
            out.append(line)
        elif line.startswith("EVHF") and tuple(int(x) for x in t[1:6]) not in strct:
            out.append(line)
    return out


def file_header(ff):
    """The comment lines that head the file's increment block."""
    text = open(os.path.join(DATA, PRM[ff])).read()
    start = text.find("# --- heat-of-formation increments")
    if start < 0:
        return []
    out = []
    for line in text[start:].splitlines():
        if not line.startswith("#"):
            break
        out.append(line)
    return out


def keep_rows(ff, rows, bonds, strct):
    """The rows of the file kept at their values, and the bond rows it lacks
    fitted over them (see --keep-rows): (used columns, increments,
    strainless increments)."""
    nb = len(bonds)
    fb, fs = file_rows(ff)
    fixed = {}
    for i, b in enumerate(bonds):
        if tuple(sorted(b)) in fb:
            fixed[i] = fb[tuple(sorted(b))]
    for i, k in enumerate(strct):
        if k in fs:
            fixed[nb + i] = (fs[k], 0.0)
    # A row of the file whose key no molecule of the set counts any longer
    # (a type the typing no longer gives them) is kept as it is: it still
    # serves molecules outside the set.
    A = np.array([r[4] for r in rows])
    new = [c for c in range(nb) if c not in fixed and A[:, c].sum() > 0]
    cols = sorted(fixed) + new
    inc = np.array([fixed[c][0] for c in sorted(fixed)] + [0.0] * len(new))
    sl = np.array([fixed[c][1] for c in sorted(fixed)] + [0.0] * len(new))
    if new:
        group = [r for r in rows if r[4][new].sum() > 0]
        known = np.array([sum(r[4][c] * fixed[c][0] for c in fixed) for r in group])
        # A tiny ridge settles two rows that only one molecule has (ozone).
        lam = np.full(len(new), 1e-4)
        v = fit(np.array([r[4][new] for r in group]), target(group) - known, lam)
        inc[len(fixed):] = v
        unstr = [r for r in group if not r[5] and r[7] == "sigma"]
        if unstr:
            be = np.array([float(r[4][cols] @ inc) + r[6] - sum(r[4][c] * fixed[c][1] for c in fixed)
                           for r in unstr])
            sl[len(fixed):] = fit(np.array([r[4][new] for r in unstr]), be, lam)
        for c, x in zip(new, v):
            print("added row %s: %.3f" % (bonds[c], x))
    order = np.argsort(cols, kind="stable")
    return np.array(cols)[order], inc[order], sl[order]


HYDROCARBON = ("alkane", "alkene", "aromatic")


def held_columns(rows):
    """The rows the hydrocarbons count (bond rows between carbon and hydrogen
    types, the per-carbon, ring and path rows they use): the mixed fit holds
    them. The heats of the conjugated hydrocarbons with and without the pi
    calculation rest on these alone."""
    A = np.array([r[4] for r in rows if r[1] in HYDROCARBON])
    return set(np.nonzero(A.sum(axis=0) > 0)[0].tolist())


def huber_fit(X, y, prior, lam, delta):
    """Minimizes the Huber loss of the residuals (quadratic up to delta
    kcal/mol, linear beyond) plus lam x (value - prior)^2 per column, by
    iteratively reweighted least squares."""
    w = np.ones(len(y))
    x = prior.copy()
    for _ in range(100):
        sw = np.sqrt(w)
        A = np.vstack([X * sw[:, None], np.diag(np.sqrt(lam))])
        b = np.concatenate([y * sw, np.sqrt(lam) * prior])
        xn = np.linalg.lstsq(A, b, rcond=None)[0]
        r = np.abs(X @ xn - y)
        w = np.where(r <= delta, 1.0, delta / np.maximum(r, 1e-12))
        done = np.max(np.abs(xn - x)) < 1e-7
        x = xn
        if done:
            break
    return x


def mixed_fit(data, base, held, nb, setting):
    """The held columns keep their values in base ({column: value}; a
    structural row base lacks counts 0); every other column that a run of
    data counts is fitted with the Huber loss and a prior toward its base
    value (0 where base has none). setting = (delta, bond prior weight,
    structural prior weight). Returns {column: value}. A run that counts a
    held bond row base lacks cannot be used."""
    delta, lb, ls = setting
    A = np.array([r[4] for r in data])
    usable = [i for i, r in enumerate(data)
              if not any(r[4][c] > 0 and c < nb and c not in base for c in held)]
    data = [data[i] for i in usable]
    A = A[usable]
    hcols = sorted(c for c in held if c in base)
    free = [c for c in range(A.shape[1]) if c not in held and A[:, c].sum() > 0]
    y = target(data) - A[:, hcols] @ np.array([base[c] for c in hcols])
    prior = np.array([base.get(c, 0.0) for c in free])
    lam = np.array([lb if c < nb else ls for c in free])
    x = huber_fit(A[:, free], y, prior, lam, delta)
    out = {c: base[c] for c in hcols}
    out.update(zip(free, x))
    return out


def predict_from(r, values, nb):
    """The heat of formation from {column: value}; None when the molecule
    has a bond whose row has no value."""
    c = r[4]
    if any(c[k] > 0 and k not in values for k in range(nb)):
        return None
    return r[3] + sum(c[k] * v for k, v in values.items())


MIXED_GRID = [(d, lb, ls) for d in (1.0, 2.0, 4.0) for lb in (0.01, 0.1, 1.0) for ls in (0.01, 0.1, 1.0)]


def stage_one(train, nb, lam):
    """The plain least-squares rows over the given runs (as the full fit
    makes them): {column: value}."""
    T = np.array([r[4] for r in train])
    seen = (T > 0).sum(axis=0)
    used = np.array([c for c in range(T.shape[1]) if (c < nb and seen[c] > 0) or (c >= nb and seen[c] >= 2)])
    v = fit(np.array([r[4][used] for r in train]), target(train), ridge_vector(used, nb, lam))
    return dict(zip(used.tolist(), v))


def choose_mixed(train, held, nb, lam):
    """The setting of MIXED_GRID with the lowest leave-one-out median absolute
    error over the training runs of molecules with N, O, F, Cl or S (the
    setting does not change the hydrocarbons); each molecule left out of both
    stages."""
    best = None
    folds = []
    for name in sorted({r[0] for r in train}):
        rest = [q for q in train if q[0] != name]
        folds.append((name, rest, stage_one(rest, nb, lam)))
    for setting in MIXED_GRID:
        errs = []
        for name, rest, base in folds:
            vals = mixed_fit(rest, base, held, nb, setting)
            for r in train:
                if r[0] == name and r[1] not in HYDROCARBON:
                    p = predict_from(r, vals, nb)
                    if p is not None:
                        errs.append(abs(p - r[2]))
        m = np.median(errs)
        if best is None or m < best[0]:
            best = (m, setting)
    return best[1]


def heat_class(name):
    """C/H, N, O, F, Cl or S: the element classes the errors are stated by
    (a molecule with F is F; with Cl but no F, Cl; then S, N, O)."""
    el = set(re.findall(r"Cl|[A-Z]", MOLECULES[name][0].replace("[nH]", "N").upper().replace("CL", "Cl")))
    for e in ("F", "Cl", "S", "N", "O"):
        if e in el:
            return e
    return "C/H"


def file_base(ff, bonds, strct, strict=True):
    """The rows of the parameter file as {column: (increment, strainless)}."""
    fb, fs = file_rows(ff)
    out = {}
    for i, b in enumerate(bonds):
        if tuple(sorted(b)) in fb:
            out[i] = fb[tuple(sorted(b))]
    for i, k in enumerate(strct):
        if k in fs:
            out[len(bonds) + i] = (fs[k], 0.0)
    if strict and len(out) != len(fb) + len(fs):
        raise SystemExit("the file has rows whose keys no molecule of the set counts")
    return out


def class_table(title, groups, nb):
    """MAE by element class of each (label, runs, values)."""
    print("\n%s" % title)
    print("| fit | way | " + " | ".join(CLASSES + ("all",)) + " |")
    print("|---|---|" + "---|" * (len(CLASSES) + 1))
    for label, runs, vals in groups:
        for way in ("sigma", "pi"):
            cells = []
            for cls in CLASSES + ("all",):
                g = [r for r in runs if r[7] == way and cls in (heat_class(r[0]), "all")]
                e = [abs(p - r[2]) for r in g for p in [predict_from(r, vals, nb)] if p is not None]
                cells.append("%.2f (%d of %d)" % (np.mean(e), len(e), len(g)) if e else ("-" if not g else
                                                                                        "- (0 of %d)" % len(g)))
            if any(c != "-" for c in cells):
                print("| %s | %s | %s |" % (label, way, " | ".join(cells)))


CLASSES = ("C/H", "N", "O", "F", "Cl", "S")


def report_mixed(args, rows, train, test, bonds, strct, lam):
    """The mixed fit (--mixed): the rows the hydrocarbons count stay as they
    are; the nitrogen, oxygen, halogen and sulfur rows (bonds and structural
    rows no hydrocarbon counts) are fitted by the Huber loss with a prior
    toward the plain least-squares rows. Its error on the held-out molecules:
    both stages on the training runs only (the plain least-squares rows of
    the training runs held in place of the file's); also shown with the
    file's hydrocarbon rows held, which were fitted when the held-out
    molecules were in the set and so flatter it. The shipped rows: the file's
    hydrocarbon rows held, the others fitted over every run with the prior
    toward the plain least-squares rows over every run (so a second run of
    the script writes the same rows)."""
    nb = len(bonds)
    held = held_columns(rows)
    fbase = file_base(args.ff, bonds, strct)

    def with_file_held(base):
        out = {c: v for c, v in base.items() if c not in held}
        out.update((c, v[0]) for c, v in fbase.items() if c in held)
        return out

    base1 = stage_one(train, nb, lam)
    setting = choose_mixed(train, held, nb, lam)
    vals = mixed_fit(train, base1, held, nb, setting)
    vals_file = mixed_fit(train, with_file_held(base1), held, nb, setting)
    shipped = mixed_fit(rows, with_file_held(stage_one(rows, nb, lam)), held, nb, setting)
    print("\nmixed fit: Huber delta %g, prior weights (bond rows, structural rows) %g, %g; %d rows held"
          % (setting + (len(held),)))
    print("%-22s %-5s %-4s %8s %8s %8s %8s %8s" % ("molecule", "way", "cls", "exp", "steric", "heldout",
                                                 "filebase", "shipped"))
    for tag, group in (("training", train), ("held out", test)):
        print("-- %s" % tag)
        for r in group:
            cells = []
            for v in (vals, vals_file, shipped):
                p = predict_from(r, v, nb)
                cells.append("-" if p is None else "%.2f" % (p - r[2]))
            print("%-22s %-5s %-4s %8.2f %8.2f %8s %8s %8s" % (r[0], r[7], heat_class(r[0]), r[2], r[6], *cells))
    class_table("Held-out MAE by class (kcal/mol), mean (predicted of runs)",
                [("training runs only", test, vals), ("file's hydrocarbon rows", test, vals_file)], nb)
    class_table("Training MAE by class (kcal/mol)", [("training runs only", train, vals)], nb)
    class_table("Shipped rows over every run (kcal/mol)", [("shipped", rows, shipped)], nb)

    # Strainless increments of the refitted bond rows: the molecules without
    # small rings carry no strain (SL = BE + steric), with a small ridge
    # toward 0; the held rows keep the file's.
    cols = sorted(shipped)
    fitted = [c for c in cols if c < nb and c not in held]
    slv = {c: fbase[c][1] if c in fbase and c in held else 0.0 for c in cols}
    unstr = [r for r in rows if not r[5] and r[7] == "sigma" and r[4][fitted].sum() > 0]
    if fitted and unstr:
        X = np.array([r[4][fitted] for r in unstr])
        be = np.array([predict_from(r, shipped, nb) - r[3] + r[6] - sum(r[4][c] * slv[c] for c in cols
                                                                         if c < nb and c not in fitted)
                       for r in unstr])
        prior = np.array([slv[c] for c in fitted])
        A = np.vstack([X, np.diag(np.full(len(fitted), np.sqrt(0.1)))])
        slv.update(zip(fitted, np.linalg.lstsq(A, np.concatenate([be, np.sqrt(0.1) * prior]), rcond=None)[0]))
    block = ["# --- heat-of-formation increments (data/tools/fit_heat_increments.py) ---",
             "# This program's own parameterisation: bond and structural increments fitted",
             "# to experimental gas-phase enthalpies of formation at 298 K of the G2",
             "# molecule sets (python3-ase, ase.data.g2_1 and g2_2) over the program's own",
             "# minimized %s steric energies, with and without the pi calculation (with it," % args.ff.upper(),
             "# over the pi part's built-in terms). The rows the hydrocarbons count are the",
             "# earlier least-squares rows; the nitrogen, oxygen, halogen and sulfur rows are",
             "# fitted over them (--mixed: Huber loss, prior toward the least-squares rows).",
             "# Strainless increments are fitted to the molecules without small rings;",
             "# entropy increments are not fitted (999.0: none). Regenerate with the script;",
             "# do not edit by hand."]
    emit_rows(args, block, [(c, shipped[c], slv[c]) for c in cols], bonds, strct)


def emit_rows(args, block, values, bonds, strct, kept=()):
    """Prints the header lines of block and the rows of values ((column,
    increment, strainless) in column order), then the lines of kept as they
    are, and with --write puts them at the end of the force field's
    parameter file in place of the earlier ones."""
    nb = len(bonds)
    block = list(block)
    for c, inc, sl in values:
        if c < nb:
            a, b = bonds[c]
            block.append("BDHF %3d %3d %-20s %9.3f %9.3f %9.3f" % (a, b, row_name("bond", "%d-%d" % (a, b)),
                                                                    inc, sl, 999.0))
    for c, inc, _ in values:
        if c >= nb:
            k = strct[c - nb]
            block.append("EVHF %3d %3d %3d %3d %3d %-20s %9.3f %9.3f" % (*k, row_name("struct", "%d:%d %d %d %d" % k),
                                                                          inc, 0.0))
    block += list(kept)
    block.append("# --- end of heat-of-formation increments ---")
    print("\n".join(block))
    if args.write:
        prm = os.path.join(DATA, PRM[args.ff])
        text = open(prm).read()
        text = re.sub(r"\n# --- heat-of-formation increments.*?# --- end of heat-of-formation increments ---\n",
                      "\n", text, flags=re.S)
        open(prm, "w").write(text.rstrip("\n") + "\n" + "\n".join(block) + "\n")
        print("wrote %s" % prm)


def refit_type_rows(args, rows, bonds, strct):
    """--refit-type T: the rows that name type T (bond rows with T at an
    end, structural rows with T in their key) fitted again by linear least
    squares over the runs that count them, every other row of the file held
    at its value. As in the full fit, every such bond row is fitted and a
    structural row only when two runs or more count it (one seen once keeps
    the file's value); the ridge weights are the full fit's choice. Each run
    is also predicted by the same refit without that molecule (leave one
    out), and the held-out molecules of the set are left out of the fit
    whose error is reported for them; the rows written come from the fit
    over every run."""
    nb = len(bonds)
    base = file_base(args.ff, bonds, strct, strict=False)
    types = set(args.refit_type)
    A = np.array([r[4] for r in rows])
    seen = (A > 0).sum(axis=0)

    def names(c):
        # a structural row's centre code is the centre's type
        return bool(set(bonds[c] if c < nb else strct[c - nb]) & types)
    free = [c for c in range(A.shape[1]) if names(c) and seen[c] > 0 and (c < nb or seen[c] >= 2)]
    held = {c: v for c, v in base.items() if c not in free}
    group = [r for r in rows if r[4][free].sum() > 0]
    for r in group:
        if any(r[4][c] > 0 and c < nb and c not in held and c not in free for c in range(nb)):
            raise SystemExit("%s counts a bond row that has no value" % r[0])
    lam = np.array([1e-2 if c < nb else 0.1 for c in free])

    def solve(runs):
        X = np.array([r[4][free] for r in runs])
        y = target(runs) - np.array([sum(r[4][c] * held[c][0] for c in held) for r in runs])
        cols = [j for j in range(len(free)) if X[:, j].sum() > 0]
        v = np.zeros(len(free))
        v[cols] = fit(X[:, cols], y, lam[cols])
        return v

    def predict(r, v):
        return r[3] + sum(r[4][c] * held[c][0] for c in held) + float(r[4][free] @ v)

    allv = solve(group)
    trainv = solve([r for r in group if r[0] not in HELD_OUT])
    old = {c: v[0] for c, v in base.items()}
    print("refitted rows: %s" % ", ".join("%s %.3f (was %s)" % (
        "bond %d-%d" % bonds[c] if c < nb else "struct %d:%d %d %d %d" % strct[c - nb], x,
        "%.3f" % old[c] if c in old else "none") for c, x in zip(free, allv)))
    print("%-22s %-5s %8s %9s %9s %9s" % ("molecule", "way", "exp", "file rows", "refit", "left out"))
    errs = {"file rows": [], "refit": [], "left out": []}
    for r in group:
        rest = [q for q in group if q[0] != r[0]]
        lo = predict(r, trainv if r[0] in HELD_OUT else solve(rest))
        was = predict_from(r, old, nb)
        now = predict(r, allv)
        for k, p in (("file rows", was), ("refit", now), ("left out", lo)):
            if p is not None:
                errs[k].append(abs(p - r[2]))
        print("%-22s %-5s %8.2f %9s %9.2f %9.2f%s" % (r[0], r[7], r[2], "-" if was is None else "%.2f" % was, now, lo,
                                                   "  (held out)" if r[0] in HELD_OUT else ""))
    print("mean absolute error over these %d runs: file rows %.2f, refit %.2f, each left out of its refit %.2f"
          % (len(group), np.mean(errs["file rows"]), np.mean(errs["refit"]), np.mean(errs["left out"])))
    values = dict(old)
    values.update(zip(free, allv))
    # strainless increments of the refitted bond rows: the unstrained runs
    # that count them carry no strain (SL = BE + steric), the others held
    sl = {c: v[1] for c, v in base.items()}
    fb = [c for c in free if c < nb]
    unstr = [r for r in group if not r[5] and r[7] == "sigma" and r[4][fb].sum() > 0]
    if fb and unstr:
        X = np.array([r[4][fb] for r in unstr])
        y = np.array([predict(r, allv) - r[3] + r[6] - sum(r[4][c] * sl.get(c, 0.0) for c in range(nb)
                                                           if c not in fb and r[4][c] > 0) for r in unstr])
        sl.update(zip(fb, fit(X, y, np.full(len(fb), 1e-2))))
    for c in free:
        sl.setdefault(c, 0.0)
    note = "# The rows that name type%s %s were refitted by least squares over the others (--refit-type)." % (
        "s" if len(types) > 1 else "", " and ".join(str(t) for t in sorted(types)))
    block = file_header(args.ff)
    if note not in block:
        block.append(note)
    cols = sorted(values)
    emit_rows(args, block, [(c, values[c], sl[c]) for c in cols], bonds, strct,
              uncounted_lines(args.ff, bonds, strct))


def check_file_rows(args, vxcalc, sdf, mols, rows, bonds, strct):
    """--check: the program's own heat of formation with the file's rows
    (one run per molecule, without and with the pi calculation) against what
    the fit takes it to be: offset + counts x the file's rows. They differ
    only where the program and the fit add different terms."""
    nb = len(bonds)
    vals = {c: v[0] for c, v in file_base(args.ff, bonds, strct, strict=False).items()}
    real = {"sigma": run_vxcalc(vxcalc, DATA, sdf, args.ff, True, len(mols)),
            "pi": run_vxcalc(vxcalc, DATA, sdf, args.ff, True, len(mols), pi=True)}
    index = {m[0]: i for i, m in enumerate(mols)}
    worst = 0.0
    print("%-22s %-5s %8s %9s %9s %8s" % ("molecule", "way", "exp", "program", "fit sum", "differ"))
    for r in rows:
        rec = real[r[7]][index[r[0]]]
        p = predict_from(r, vals, nb)
        if "heat" not in rec or p is None:
            print("%-22s %-5s %8.2f %9s %9s" % (r[0], r[7], r[2], "-", "-" if p is None else "%.3f" % p))
            continue
        d = rec["heat"]["heatform"] - p
        worst = max(worst, abs(d))
        print("%-22s %-5s %8.2f %9.3f %9.3f %8.3f" % (r[0], r[7], r[2], rec["heat"]["heatform"], p, d))
    print("largest difference between the program and the fit's sum: %.3f kcal/mol over %d runs" % (worst, len(rows)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc", required=True)
    ap.add_argument("--ff", default="qfx", choices=sorted(PRM))
    ap.add_argument("--write", action="store_true")
    ap.add_argument("--test-sdf", help="write the test molecules (G2 geometries) to this SDF file and stop")
    ap.add_argument("--g2-sdf", help="write every molecule of the set (G2 geometries and enthalpies) to this SDF "
                                     "file and stop")
    ap.add_argument("--keep-rows", action="store_true",
                    help="keep the rows already in the parameter file and fit only the bond rows it lacks")
    ap.add_argument("--check", action="store_true",
                    help="compare, for every molecule and both ways, the heat of formation the program reports "
                         "with the file's rows against the sum the fit makes of the same rows")
    ap.add_argument("--refit-type", type=int, action="append", default=[],
                    help="refit by least squares only the rows that name this type (repeatable), "
                         "every other row of the file held")
    ap.add_argument("--mixed", action="store_true",
                    help="hold the hydrocarbon rows of the file and refit the others robustly (see mixed_fit)")
    args = ap.parse_args()
    if args.g2_sdf:
        write_g2_sdf(args.g2_sdf)
        print("wrote %s" % args.g2_sdf)
        return
    if args.test_sdf:
        with open(args.test_sdf, "w") as f:
            for name, sym, pos, hexp in g2_molecules(TEST_SDF):
                f.write(structure(name, sym, pos) + "> <G2_ENTHALPY_KCAL>\n%.1f\n\n$$$$\n" % hexp)
        print("wrote %s" % args.test_sdf)
        return
    vxcalc = os.path.abspath(args.vxcalc)

    mols = g2_molecules()
    work = tempfile.mkdtemp(prefix="hffit")
    sdf = os.path.join(work, "g2.sdf")
    with open(sdf, "w") as f:
        for name, sym, pos, _ in mols:
            f.write(structure(name, sym, pos) + "$$$$\n")

    # Pass 1: types and bonds, for the candidate rows.
    recs = run_vxcalc(vxcalc, DATA, sdf, args.ff, False, len(mols))
    bonds, strct = candidate_rows(recs)
    probe = probe_dir(DATA, args.ff, bonds, strct)
    # Pass 2: minimized, with the counts of every candidate row; without and
    # with the pi calculation.
    recs = run_vxcalc(vxcalc, probe, sdf, args.ff, True, len(mols))
    recs_pi = run_vxcalc(vxcalc, probe, sdf, args.ff, True, len(mols), pi=True)
    shutil.rmtree(probe)
    if len(recs) != len(mols) or len(recs_pi) != len(mols):
        raise SystemExit("vxcalc gave %d and %d records for %d molecules" % (len(recs), len(recs_pi), len(mols)))

    # (name, class, hf_exp, offset, counts, small ring, steric, way); offset
    # is the probe's heat of formation (its rows are all zero).
    rows = []
    for (name, _, _, hexp), rec, rpi in zip(mols, recs, recs_pi):
        for way, r in (("sigma", rec), ("pi", rpi)):
            if way == "pi" and ("heat" not in r or "pople pi energy" not in r["heat"]["report"]):
                continue   # no pi system (or no pi bond): the same as without
            if "heat" not in r:
                print("left out %-22s %-5s %s" % (name, way, r.get("error", "no heat block")))
                continue
            if r["heat"]["missing"]:
                print("left out %-22s %-5s the report lacks rows (unknown keys)" % (name, way))
                continue
            cb, cs = counts_of(r, len(bonds), len(strct))
            ring = any(cs[i] > 0 for i, k in enumerate(strct) if k in RING_KEYS)
            rows.append((name, MOLECULES[name][1], hexp, r["heat"]["heatform"], np.concatenate([cb, cs]), ring,
                         r["heat"]["steric"], way))

    nb = len(bonds)
    if args.check:
        check_file_rows(args, vxcalc, sdf, mols, rows, bonds, strct)
        shutil.rmtree(work)
        return
    if args.refit_type:
        refit_type_rows(args, rows, bonds, strct)
        shutil.rmtree(work)
        return
    train = [r for r in rows if r[0] not in HELD_OUT]
    test = [r for r in rows if r[0] in HELD_OUT]
    # Rows fitted: every bond row a training molecule uses (a bond without
    # its row makes the report incomplete), and the structural rows that at
    # least two training molecules use (a structural row is a correction;
    # one seen in a single molecule would only absorb that molecule's error).
    T = np.array([r[4] for r in train])
    seen = (T > 0).sum(axis=0)
    used = np.array([c for c in range(T.shape[1]) if (c < nb and seen[c] > 0) or (c >= nb and seen[c] >= 2)])
    lam = choose_ridge(train, used, nb)
    if args.mixed:
        report_mixed(args, rows, train, test, bonds, strct, lam)
        shutil.rmtree(work)
        return
    inc = fit(np.array([r[4][used] for r in train]), target(train), ridge_vector(used, nb, lam))
    # Strainless increments: the same rows fitted so that the training
    # molecules without small rings have SL = BE + steric (no strain).
    unstr = [r for r in train if not r[5] and r[7] == "sigma"]
    Xs = np.array([r[4][used] for r in unstr])
    sl = fit(Xs, np.array([float(v @ inc) + r[6] for v, r in zip(Xs, unstr)]), ridge_vector(used, nb, lam))

    def predict(r, values=inc, cols=used):
        return predict_with(r, values, cols, nb)

    print("\nridge weights (bond rows, structural rows): %g, %g" % lam)
    print("%-22s %-5s %-9s %8s %8s %8s %8s %8s" % ("molecule", "way", "class", "exp", "steric", "calc", "error",
                                                 "loo"))
    loo = leave_one_out(train, used, nb, lam)
    for tag, group in (("training", train), ("held out", test)):
        print("-- %s" % tag)
        for r in group:
            p = predict(r)
            q = loo.get((r[0], r[7]))
            print("%-22s %-5s %-9s %8.2f %8.2f %8s %8s %8s" % (r[0], r[7], r[1], r[2], r[6],
                  "-" if p is None else "%.2f" % p, "-" if p is None else "%.2f" % (p - r[2]),
                  "" if q is None else "%.2f" % (q - r[2])))
    print("\nMean absolute error by class (kcal/mol): held-out molecules with the fit without them")
    print("rows; and each training molecule predicted by a fit without it (leave one out)")
    print("| class | way | held out | MAE held out | leave-one-out | MAE leave-one-out |")
    print("|---|---|---|---|---|---|")
    for way in ("sigma", "pi"):
        for cls in ("alkane", "alkene", "aromatic", "oxygen", "nitrogen", "halogen", "sulfur", "all"):
            g = [r for r in test if r[7] == way and cls in (r[1], "all")]
            t = [r for r in train if r[7] == way and cls in (r[1], "all")]
            if not g and not t:
                continue
            errs = [abs(predict(r) - r[2]) for r in g if predict(r) is not None]
            l = [abs(loo[(r[0], way)] - r[2]) for r in t if loo.get((r[0], way)) is not None]
            print("| %s | %s | %d of %d | %s | %d of %d | %s |" % (
                cls, way, len(errs), len(g), "%.2f" % np.mean(errs) if errs else "-",
                len(l), len(t), "%.2f" % np.mean(l) if l else "-"))
    tr = [abs(predict(r) - r[2]) for r in train]
    print("training MAE %.2f kcal/mol over %d molecule runs, %d rows fitted" % (np.mean(tr), len(tr), len(used)))

    # The shipped rows: the same fit over every molecule, the held-out ones
    # included, so that each of them has the rows of its bonds; their errors
    # above are those of the fit without them.
    A = np.array([r[4] for r in rows])
    seen = (A > 0).sum(axis=0)
    used = np.array([c for c in range(A.shape[1]) if (c < nb and seen[c] > 0) or (c >= nb and seen[c] >= 2)])
    inc = fit(np.array([r[4][used] for r in rows]), target(rows), ridge_vector(used, nb, lam))
    unstr = [r for r in rows if not r[5] and r[7] == "sigma"]
    Xs = np.array([r[4][used] for r in unstr])
    sl = fit(Xs, np.array([float(v @ inc) + r[6] for v, r in zip(Xs, unstr)]), ridge_vector(used, nb, lam))
    if args.keep_rows:
        used, inc, sl = keep_rows(args.ff, rows, bonds, strct)
    allerr = [abs(predict(r, inc, used) - r[2]) for r in rows]
    print("shipped rows (fit over all %d molecule runs): MAE %.2f kcal/mol, %d rows" % (len(rows), np.mean(allerr),
                                                                                      len(used)))

    block = ["# --- heat-of-formation increments (data/tools/fit_heat_increments.py) ---",
             "# This program's own parameterisation: bond and structural increments fitted",
             "# by linear least squares to experimental gas-phase enthalpies of formation",
             "# at 298 K of the G2 molecule sets (python3-ase, ase.data.g2_1 and g2_2) over",
             "# the program's own minimized %s steric energies, with and without the pi" % args.ff.upper(),
             "# calculation (with it, over the pi part's built-in terms). Strainless increments are",
             "# fitted to the molecules without small rings; entropy increments are not",
             "# fitted (999.0: none). Regenerate with the script; do not edit by hand."]
    kept = []
    if args.keep_rows:
        note = "# Bond rows the fit lacked were added later (--keep-rows), the others held."
        block = file_header(args.ff) or block
        if note not in block:
            block.append(note)
        kept = uncounted_lines(args.ff, bonds, strct)
    emit_rows(args, block, [(int(c), inc[j], sl[j]) for j, c in enumerate(used)], bonds, strct, kept)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
