#!/usr/bin/python3
"""Compares vxcalc's MMFF94 energy, term by term, and its angle and
stretch-bend constants with RDKit's MMFF94 on every record of an SD file
(e.g. the held-out set of heldout_druglike.py).

  /usr/bin/python3 tests/tools/mmff94_rdkit_terms.py SET.sdf [--vxcalc PATH]
                   [--tol T] [--show N] [--constants]

RDKit evaluates each term alone (MMFFMolProperties' term switches) with
dielectric 1; van der Waals pairs within 10 A, the program's cut-off, and
charge pairs within 100 A (RDKit's default, beyond any of these molecules).
The ions of a salt interact (RDKit leaves out the pairs between fragments
unless told otherwise). Each set-up works on a fresh copy of the record: RDKit's MMFF94 set-up
rewrites the aromatic flags of the molecule it is given, and a second set-up
on the same molecule can type it differently (a 1,2,4-triazepine's C=N-N
becomes an anion's N-N-).
A molecule differs when any term differs by more than T (default 1e-3
kcal/mol); for each such molecule the atoms typed differently, the angles
whose ka or theta0 differ (ka by 1e-3, theta0 by 1e-2 degrees) and the
torsions whose V1, V2 or V3 differ by 1e-3 (RDKit's torsion type beside them)
are printed with their MMFF94 types. With --constants a molecule whose
energies agree but whose torsion constants differ (a planar torsion adds
nothing whatever its V2) is counted and shown as well. A record vxcalc refuses, or one RDKit has
no MMFF94 type for (an iodide, a selenide), is counted among the errors.
"""
import argparse
import collections
import json
import os
import subprocess
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TERMS = ["bond", "angle", "strbnd", "oop", "torsion", "vdw", "elec"]
SWITCH = {"bond": "SetMMFFBondTerm", "angle": "SetMMFFAngleTerm", "strbnd": "SetMMFFStretchBendTerm",
          "oop": "SetMMFFOopTerm", "torsion": "SetMMFFTorsionTerm", "vdw": "SetMMFFVdWTerm",
          "elec": "SetMMFFEleTerm"}


def rdkit_terms(m):
    out = {}
    for t in TERMS:
        mol = Chem.Mol(m)
        mp = AllChem.MMFFGetMoleculeProperties(mol)
        for s, f in SWITCH.items():
            getattr(mp, f)(s == t)
        ff = AllChem.MMFFGetMoleculeForceField(mol, mp, nonBondedThresh=10.0 if t == "vdw" else 100.0,
                                               ignoreInterfragInteractions=False)
        out[t] = ff.CalcEnergy()
    return out


def torsion_lines(m, v):
    """The torsions whose V1, V2 or V3 differ from RDKit's by more than 1e-3."""
    m = Chem.Mol(m)
    mp = AllChem.MMFFGetMoleculeProperties(m)
    rtypes = [mp.GetMMFFAtomType(x) for x in range(m.GetNumAtoms())]
    tors = []
    for i, j, k, l, *vv in v["params"]["torsions"]:
        p = mp.GetMMFFTorsionParams(m, i - 1, j - 1, k - 1, l - 1)
        ref_v = p[1:4] if p is not None else (0.0, 0.0, 0.0)   # no term: all 0
        if any(abs(x - y) > 1e-3 for x, y in zip(vv[:3], ref_v)):
            ty = "-".join(str(rtypes[x - 1]) for x in (i, j, k, l))
            tors.append("   torsion %d-%d-%d-%d types %s: vx %s rdkit %s (torsion type %s)"
                        % (i, j, k, l, ty, " ".join("%.3f" % x for x in vv[:3]),
                           " ".join("%.3f" % x for x in ref_v), p[0] if p is not None else "-"))
    return tors


def torsions_differ(m, v):
    return bool(torsion_lines(m, v))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sdf")
    ap.add_argument("--vxcalc", default=os.path.join(ROOT, "build", "release", "bench", "vxcalc"))
    ap.add_argument("--tol", type=float, default=1e-3)
    ap.add_argument("--show", type=int, default=20)
    ap.add_argument("--constants", action="store_true",
                    help="also count the molecules whose energies agree but whose torsion constants differ")
    a = ap.parse_args()
    RDLogger.DisableLog("rdApp.*")
    mols = [m for m in Chem.SDMolSupplier(a.sdf, removeHs=False)]
    run = subprocess.run([a.vxcalc, "--ff", "mmff94", "--all", "--params", "--energy", "--json", a.sdf],
                         capture_output=True, text=True)
    vx = [json.loads(l) for l in run.stdout.splitlines() if l.startswith("{")]
    if len(vx) != len(mols):
        sys.exit("vxcalc gave %d records for %d molecules" % (len(vx), len(mols)))
    bad = 0
    hidden = 0
    errors = 0
    per_term = collections.Counter()
    centres = collections.Counter()
    shown = 0
    for m, v in zip(mols, vx):
        if m is None or "error" in v:
            errors += 1
            print("ERROR", v.get("name"), v.get("error"))
            continue
        if AllChem.MMFFGetMoleculeProperties(Chem.Mol(m)) is None:
            # RDKit has no MMFF94 type for an atom (iodide, selenium): nothing to compare with.
            errors += 1
            print("NO RDKIT TYPES", v.get("name"))
            continue
        ref = rdkit_terms(m)
        e = v["energy"]
        got = {t: e.get(t, 0.0) for t in TERMS}
        got["vdw"] += e.get("vdw14", 0.0)
        diff = {t: got[t] - ref[t] for t in TERMS if abs(got[t] - ref[t]) > a.tol}
        if not diff and a.constants and torsions_differ(m, v):
            # A torsion of a planar bond adds nothing with either constant.
            hidden += 1
            print(v["name"], v.get("smiles", m.GetProp("SMILES") if m.HasProp("SMILES") else ""),
                  "energies equal, torsion constants differ")
            print("\n".join(torsion_lines(m, v)[:8]))
            continue
        if not diff:
            continue
        bad += 1
        for t in diff:
            per_term[t] += 1
        m = Chem.Mol(m)
        mp = AllChem.MMFFGetMoleculeProperties(m)
        lines = []
        for i, j, k, ka, th, *_ in v["params"]["angles"]:
            p = mp.GetMMFFAngleBendParams(m, i - 1, j - 1, k - 1)
            if p is None:
                continue
            if abs(p[1] - ka) > 1e-3 or abs(p[2] - th) > 1e-2:
                ty = tuple(mp.GetMMFFAtomType(x - 1) for x in (i, j, k))
                centres["%d-%d-%d" % (min(ty[0], ty[2]), ty[1], max(ty[0], ty[2]))] += 1
                lines.append("   angle %d-%d-%d types %s: vx %.4f %.3f rdkit %.4f %.3f"
                             % (i, j, k, "-".join(map(str, ty)), ka, th, p[1], p[2]))
        rtypes = [mp.GetMMFFAtomType(x) for x in range(m.GetNumAtoms())]
        typed = ["   type atom %d %s: vx %d rdkit %d" % (x + 1, m.GetAtomWithIdx(x).GetSymbol(), t, r)
                 for x, (t, r) in enumerate(zip(v["types"], rtypes)) if t != r]
        tors = torsion_lines(m, v)
        if shown < a.show:
            shown += 1
            print(v["name"], v.get("smiles", m.GetProp("SMILES") if m.HasProp("SMILES") else ""),
                  " ".join("%s %+.4f" % (t, d) for t, d in diff.items()))
            print("\n".join(typed[:8] + lines[:8] + tors[:8]))
    n = len(mols) - errors
    print("molecules compared: %d, differing (any term > %g): %d, errors: %d" % (n, a.tol, bad, errors))
    if a.constants:
        print("energies equal but torsion constants differing: %d" % hidden)
    print("per term:", dict(per_term))
    print("angle type keys differing:", centres.most_common(25))


if __name__ == "__main__":
    main()
