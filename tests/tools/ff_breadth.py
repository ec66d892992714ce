#!/usr/bin/python3
"""How many records of a structure file each force field sets up without a
missing bond, angle or torsion row.

    ff_breadth.py --vxcalc build/native/bench/vxcalc [--ff qfx,mm3,...]
                  [--top N] [--scope] [--require PERCENT] FILE.sdf ...

Runs `vxcalc --ff FF --all --energy --params --json FILE` once per force field and
file and counts, per force field, the records that set up with no "Bond",
"Angle" or "Torsion" line in voran.err (the records' "missing"), the records
refused, and the commonest missing rows (types, not atom numbers).

--scope counts OPLS-AA and OPLS-UA also over the records their types cover
(decided with RDKit from the SD file, see `scope()`), as the coverage of those
force fields is stated: OPLS-AA over the records made only of H, C, N, O, F,
Cl, Br, I, S, P without charged or hypervalent groups other than carboxylate
and ammonium, OPLS-UA over the hydrocarbons, alcohols, ethers, amines,
carbonyl compounds and halides (C, H, N, O and halogens, no aromatic
heteroatoms, nitro groups, nitriles or charges).
"""
import argparse
import collections
import json
import re
import subprocess
import sys

KINDS = ("Bond", "Angle", "Angle3", "Angle4", "Specific Angle", "PI Angle", "Torsion")


def bonded_missing(text):
    out = []
    for line in (text or "").split("\n"):
        line = line.strip()
        if not line:
            continue
        if line.startswith(("Bond constants", "Specific Angle", "Angle3", "Angle4", "PI Angle", "Torsion constants",
                            "Error pi bond")):
            # keep the types, drop atom numbers
            line = re.sub(r"(bond|angle)\s+[\d -]+ of type", r"\1 of type", line)
            line = re.sub(r"angle [\d-]+, types", "angle, types", line)
            line = re.sub(r"angle: [\d ]+ types", "types", line)
            out.append(line)
    return out


def run(vxcalc, ff, path, env=None):
    p = subprocess.run([vxcalc, "--ff", ff, "--all", "--energy", "--params", "--json", path], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, universal_newlines=True, env=env)
    recs = []
    for line in p.stdout.splitlines():
        line = line.strip()
        if line.startswith("{"):
            recs.append(json.loads(line))
    return recs


def scope(path):
    """Per record (in file order): (in OPLS-AA's scope, in OPLS-UA's scope)."""
    from rdkit import Chem
    from rdkit import RDLogger
    RDLogger.DisableLog("rdApp.*")
    aa_el = {1, 6, 7, 8, 9, 16, 17, 35, 53, 15}
    ua_el = {1, 6, 7, 8, 9, 17, 35, 53}
    bad_aa = [Chem.MolFromSmarts(s) for s in ("[S;X3,X4;!$(S(=O)(=O))]", "[P;!X4]", "[N+;!$([NX4+]);!$([N+](=O)[O-])]",
                                               "[#7]~[#7]~[#7]", "[N+](=O)[O-]")]
    ua_bad = [Chem.MolFromSmarts(s) for s in ("[n,o,s]", "[N+](=O)[O-]", "C#N", "[+,-]", "[N]=[N]", "[N]=[C]",
                                              "[#7][#8]", "[#7][#7]", "[#8][#8]")]
    out = []
    for m in Chem.SDMolSupplier(path, sanitize=False, removeHs=False):
        if m is None:
            out.append((False, False))
            continue
        try:
            Chem.SanitizeMol(m)
        except Exception:
            out.append((False, False))
            continue
        els = {a.GetAtomicNum() for a in m.GetAtoms()}
        aa = els <= aa_el and not any(m.HasSubstructMatch(p) for p in bad_aa)
        ua = els <= ua_el and not any(m.HasSubstructMatch(p) for p in ua_bad)
        out.append((aa, ua))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vxcalc", required=True)
    ap.add_argument("--ff", default="qfx,mm3,mm2test,mmff94,oplsaa,oplsua")
    ap.add_argument("--top", type=int, default=10)
    ap.add_argument("--scope", action="store_true")
    ap.add_argument("--require", type=float, default=None,
                    help="exit 1 when a force field sets up fewer records than this percentage")
    ap.add_argument("files", nargs="+")
    a = ap.parse_args()
    scopes = {}
    short = []
    if a.scope:
        for f in a.files:
            scopes[f] = scope(f)
    for ff in a.ff.split(","):
        total = ok = refused = 0
        causes = collections.Counter()
        sc_total = sc_ok = 0
        for f in a.files:
            recs = run(a.vxcalc, ff, f)
            for i, r in enumerate(recs):
                total += 1
                miss = bonded_missing(r.get("missing"))
                good = "error" not in r and not miss
                if "error" in r:
                    refused += 1
                ok += good
                for m in set(miss):
                    causes[m] += 1
                if "error" in r and not miss:
                    causes["(refused) " + r["error"][:70]] += 1
                if ff in ("oplsaa", "oplsua") and f in scopes and i < len(scopes[f]):
                    if scopes[f][i][0 if ff == "oplsaa" else 1]:
                        sc_total += 1
                        sc_ok += good
        line = "%-8s %5d of %5d records set up with every bond, angle and torsion row (%.1f %%); %d refused" % (
            ff, ok, total, 100.0 * ok / max(total, 1), refused)
        if sc_total:
            line += "; in scope: %d of %d (%.1f %%)" % (sc_ok, sc_total, 100.0 * sc_ok / sc_total)
        print(line)
        if a.require is not None and 100.0 * ok / max(total, 1) < a.require:
            short.append(ff)
        for k, v in causes.most_common(a.top):
            print("    %5d  %s" % (v, k))
    sys.stdout.flush()
    if short:
        print("below %.1f %%: %s" % (a.require, ", ".join(short)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
