#!/usr/bin/python3
"""Compares the MMFF94 bonded energies of vxcalc, per term and molecule,
with Halgren's reference listing of the MMFF94 validation suite (both
representations), and, where RDKit is installed, with RDKit's MMFF94 on the
same coordinates.

usage: mmff94_energies.py [--suite DIR] [--vxcalc PATH] [--tol T] [--show N]
                          [--fixtures NAMES_FILE]

DIR (default /work/shared/reference/mmff94-suite) holds MMFF94_dative.sdf,
MMFF94_hypervalent.sdf and MMFF94_reference.log.gz; without it the script
says so and exits 0. A term of a molecule agrees when |vxcalc - listing| <= T
(default 1e-4 kcal/mol); the listing's totals carry 4 decimals. Every miss
is traced, in this order:
- "params": a parameter the term reads differs from the listing's
  (mmff94_params.py's comparison: bonds for the bond term; angles for the
  angle term; stretch-bend constants, angles and bonds for the stretch-bend
  term; out-of-plane constants; torsion constants), or the record got no
  parameters at all: a fault of the parameter assignment, not of the term;
- "coords": RDKit's MMFF94, on the same coordinates, gives the value of
  vxcalc within 1e-4 + 1e-5 |E| (its angle constant is 143.9325 (pi/180)^2
  where the listing's program uses 0.043844): the same function of the same
  coordinates, so the miss comes from the geometry (the SDF files hold 4
  decimals, the listing was made from the unrounded geometry);
- "flat": no z coordinate of the record is above 0.1 A, so the structure
  reader takes it for a flat drawing and lifts it into three dimensions
  (vxcalc's geometry is not the file's);
- the others are printed one by one.

With --fixtures, the molecules named in NAMES_FILE (one a line) are written
with their reference energies to tests/data/forcefield/terms/
(mmff94_energies.sdf and mmff94_energies.ref) for the unit test.
"""

import argparse
import gzip
import math
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import mmff94_params as mp  # noqa: E402  the parameter comparison of the same suite
TERMS = ["bond", "angle", "strbnd", "oop", "torsion"]
TOTALS = {
    "TOTAL BOND STRAIN ENERGY": "bond",
    "TOTAL ANGLE STRAIN ENERGY": "angle",
    "TOTAL STRETCH-BEND STRAIN ENERGY": "strbnd",
    "TOTAL OUT-OF-PLANE STRAIN ENERGY": "oop",
    "TOTAL TORSION STRAIN ENERGY": "torsion",
}
SETS = ["dative", "hypervalent"]
LINEAR = {4, 53, 61}   # MMFF94 types whose angles are linear (the listing's "anglef" centres)


def parse_reference(path):
    """name -> {term: total}; a section the listing leaves out is 0."""
    mols = {}
    lines = gzip.open(path, "rt").read().split("\n")
    cur = None
    for i, line in enumerate(lines):
        if line.startswith("Total ENERGY"):
            k = i - 1
            while not lines[k].strip():
                k -= 1
            cur = {t: 0.0 for t in TERMS}
            cur["total"] = float(line.split()[-1])
            mols[lines[k].strip()] = cur
            continue
        if cur is None:
            continue
        s = line.strip()
        for head, term in TOTALS.items():
            if s.startswith(head):
                cur[term] = float(s.split("=")[1])
    return mols


def run_vxcalc(vxcalc, sdf):
    """[(name, energy object or error string, record)], in record order."""
    proc = subprocess.run([vxcalc, "--ff", "mmff94", "--all", "--params", "--energy", "--json", sdf],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out = []
    for line in proc.stdout.splitlines():
        rec = json.loads(line)
        out.append((rec["name"], rec.get("energy", rec.get("error")), rec))
    return out


# Parameter kinds (mmff94_params.py) each energy term reads.
READS = {"bond": ["bonds"], "angle": ["angles"], "strbnd": ["strbnd", "angles", "bonds"], "oop": ["oop"],
         "torsion": ["torsions"]}


def param_faults(pref, rec, term):
    """Differences of the parameters that term reads, for one molecule."""
    if pref is None or "params" not in rec:
        return []
    got = mp.ours_of(rec)
    out = []
    for kind in READS[term]:
        out += [(kind,) + d for d in mp.compare(kind, pref[kind], got[kind])[2]]
        # terms vxcalc has and the listing has not (the comparison above
        # walks the listing's terms only)
        for key, g in got[kind].items():
            vals = g["v"] if kind == "torsions" else [g.get("k", g.get("koop", g.get("ka", 0.0)))]
            if key not in pref[kind] and any(abs(v) > 0.0005 for v in vals):
                out.append((kind, key, None, g))
    return out


def flat_records(sdf):
    """Names of the records with no |z| above 0.1 A: the reader lifts those as drawings."""
    flat = set()
    for rec in open(sdf).read().split("$$$$\n"):
        lines = rec.split("\n")
        if len(lines) < 4 or not lines[3][:3].strip().isdigit():
            continue
        n = int(lines[3][:3])
        zs = [lines[4 + i][20:30].strip() for i in range(n)]
        if all(abs(float(z)) <= 0.1 for z in zs):
            flat.add(lines[0].strip())
    return flat


def rdkit_energies(sdf):
    """name -> {term: energy} from RDKit's MMFF94, each term alone; None without RDKit."""
    try:
        from rdkit import Chem, RDLogger
        from rdkit.Chem import AllChem, rdMolTransforms
    except ImportError:
        return None
    RDLogger.DisableLog("rdApp.*")
    setters = {"bond": "SetMMFFBondTerm", "angle": "SetMMFFAngleTerm", "strbnd": "SetMMFFStretchBendTerm",
               "oop": "SetMMFFOopTerm", "torsion": "SetMMFFTorsionTerm"}
    out = {}
    for mol in Chem.SDMolSupplier(sdf, removeHs=False):
        if mol is None:
            continue
        name = mol.GetProp("_Name").strip()
        props = AllChem.MMFFGetMoleculeProperties(mol)
        if props is None:
            continue
        e = {}
        # The angle term in the form of the listing's program (0.043844 and
        # cb = -0.4 per radian), with RDKit's parameters, on the same coordinates.
        conf = mol.GetConformer()
        ha = 0.0
        for a in mol.GetAtoms():
            nb = [x.GetIdx() for x in a.GetNeighbors()]
            for i in range(len(nb)):
                for k in range(i + 1, len(nb)):
                    p = props.GetMMFFAngleBendParams(mol, nb[i], a.GetIdx(), nb[k])
                    if p is None:
                        continue
                    th = rdMolTransforms.GetAngleDeg(conf, nb[i], a.GetIdx(), nb[k])
                    ka, t0 = p[1], p[2]
                    if props.GetMMFFAtomType(a.GetIdx()) in LINEAR:
                        ha += 143.9325 * ka * (1.0 + math.cos(math.radians(th)))
                    else:
                        d = th - t0
                        ha += 0.5 * 0.043844 * ka * d * d * (1.0 - 0.006981317 * d)
        e["angle_halgren"] = ha
        for t in TERMS + ["vdw", "ele"]:
            setter = setters.get(t, "SetMMFFVdWTerm" if t == "vdw" else "SetMMFFEleTerm")
            getattr(props, setter)(t in TERMS)
        e["gradient"] = list(AllChem.MMFFGetMoleculeForceField(mol, props).CalcGrad())
        for term in TERMS:
            for t in TERMS + ["vdw", "ele"]:
                setter = setters.get(t, "SetMMFFVdWTerm" if t == "vdw" else "SetMMFFEleTerm")
                getattr(props, setter)(t == term)
            ff = AllChem.MMFFGetMoleculeForceField(mol, props)
            e[term] = ff.CalcEnergy()
        out[name] = e
    return out


def write_fixtures(suite, names_file, refs, rdk):
    names = [n.strip() for n in open(names_file) if n.strip()]
    outdir = os.path.join(ROOT, "tests", "data", "forcefield", "terms")
    recs = open(os.path.join(suite, "MMFF94_dative.sdf")).read().split("$$$$\n")
    by_name = {r.split("\n", 1)[0].strip(): r for r in recs if r.strip()}
    with open(os.path.join(outdir, "mmff94_energies.sdf"), "w") as f:
        for n in names:
            f.write(by_name[n] + "$$$$\n")
    with open(os.path.join(outdir, "mmff94_energies.ref"), "w") as f:
        f.write("# MMFF94 bonded energies (kcal/mol) of the molecules of mmff94_energies.sdf,\n"
                "# cut from Halgren's MMFF94 validation suite by tests/tools/mmff94_energies.py --fixtures.\n"
                "# listing: the reference listing's totals (made from the unrounded geometry);\n"
                "# rdkit: RDKit 2022.09 MMFF94, each term alone, on the SDF coordinates;\n"
                "# halgren-angle: the angle term with RDKit's parameters in the listing's form\n"
                "# (0.043844 ka/2 d^2 (1 - 0.006981317 d); linear centres 143.9325 ka (1 + cos t));\n"
                "# rdkit-gradient: RDKit's gradient of the five terms together, x y z per atom.\n"
                "# name source bond angle strbnd oop torsion\n")
        for n in names:
            f.write("%s listing %s\n" % (n, " ".join("%.4f" % refs[n][t] for t in TERMS)))
            if rdk is not None and n in rdk:
                f.write("%s rdkit %s\n" % (n, " ".join("%.10f" % rdk[n][t] for t in TERMS)))
                f.write("%s halgren-angle %.10f\n" % (n, rdk[n]["angle_halgren"]))
                f.write("%s rdkit-gradient %s\n" % (n, " ".join("%.9g" % g for g in rdk[n]["gradient"])))
    print("wrote %d molecules to %s" % (len(names), outdir))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--suite", default="/work/shared/reference/mmff94-suite")
    ap.add_argument("--vxcalc", default=os.path.join(ROOT, "build", "native", "bench", "vxcalc"))
    ap.add_argument("--tol", type=float, default=1e-4)
    ap.add_argument("--show", type=int, default=40)
    ap.add_argument("--fixtures")
    args = ap.parse_args()
    logpath = os.path.join(args.suite, "MMFF94_reference.log.gz")
    if not os.path.exists(logpath):
        print("no MMFF94 suite in %s: nothing compared" % args.suite)
        return 0
    refs = parse_reference(logpath)
    prefs = mp.parse_reference(logpath)
    data = os.environ.get("VORANEX_DATA", os.path.join(ROOT, "data"))
    for line in open(os.path.join(data, "mmff94.prm")):
        w = line.split()
        if len(w) >= 2 and w[0] == "angle-cubic" and abs(float(w[1]) + 0.006981317) > 1e-9:
            print("note: %s/mmff94.prm has angle-cubic %s; MMFF's cubic bend constant is -0.4 per radian,"
                  " -0.006981317 per degree" % (data, w[1]))

    if args.fixtures:
        write_fixtures(args.suite, args.fixtures, refs,
                       rdkit_energies(os.path.join(args.suite, "MMFF94_dative.sdf")))
        return 0

    unexplained, faults = [], []
    print("MMFF94 suite, bonded energies per term and molecule, tolerance %g kcal/mol" % args.tol)
    print("%-12s %-7s %6s %6s %6s %7s %7s %5s %7s" % ("set", "term", "mols", "agree", "miss", "params", "coords",
                                                      "flat", "others"))
    for set_name in SETS:
        sdf = os.path.join(args.suite, "MMFF94_%s.sdf" % set_name)
        ours = [r for r in run_vxcalc(args.vxcalc, sdf) if r[0] in refs]
        rdk = rdkit_energies(sdf)
        flat = flat_records(sdf)
        per_mol_ok = {n: isinstance(e, dict) for n, e, _ in ours}
        whole = [abs(e["total"] - refs[n]["total"]) for n, e, _ in ours if isinstance(e, dict) and "total" in e]
        totals_line = ("%-12s whole energies within %g kcal/mol: %d of %d (within 0.01: %d)" %
                       (set_name, args.tol, sum(d <= args.tol for d in whole), len(ours),
                        sum(d <= 0.01 for d in whole)))
        for term in TERMS:
            agree = params = coords = flats = 0
            for n, e, rec in ours:
                if not isinstance(e, dict):
                    params += 1   # no parameters: every term of the record is missing
                    continue
                got, want = e.get(term, 0.0), refs[n][term]
                if abs(got - want) <= args.tol:
                    agree += 1
                    continue
                per_mol_ok[n] = False
                pf = param_faults(prefs.get(n), rec, term)
                r = rdk.get(n) if rdk else None
                if pf:
                    params += 1
                    faults.append("%s %s %s: vxcalc %.6f listing %.4f; %d parameter(s) differ, first %s" % (
                        set_name, n, term, got, want, len(pf), pf[0]))
                elif r is not None and abs(r[term] - got) <= 1e-4 + 1e-5 * abs(got):
                    coords += 1
                elif n in flat:
                    flats += 1
                else:
                    unexplained.append("%s %s %s: vxcalc %.6f listing %.4f rdkit %s" % (
                        set_name, n, term, got, want, "%.6f" % r[term] if r is not None else "-"))
            print("%-12s %-7s %6d %6d %6d %7d %7s %5d %7d" % (
                set_name, term, len(ours), agree, len(ours) - agree, params, coords if rdk else "-", flats,
                len(ours) - agree - params - coords - flats))
        all_right = sum(1 for v in per_mol_ok.values() if v)
        print("%-12s all five terms right: %d of %d; records without parameters: %d" % (
            set_name, all_right, len(ours), sum(1 for _, e, _ in ours if not isinstance(e, dict))))
        print(totals_line)
    print("\nmisses from the parameters (%d), first %d:" % (len(faults), min(args.show, len(faults))))
    for f in faults[:args.show]:
        print("  " + f)
    print("\nmisses traced neither to the parameters nor to the coordinates (%d):" % len(unexplained))
    for u in unexplained[:args.show]:
        print("  " + u)
    return 0


if __name__ == "__main__":
    sys.exit(main())
