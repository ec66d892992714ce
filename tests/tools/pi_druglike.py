#!/usr/bin/python3
"""Drug-like molecules for the pi calculation under QFX and MM3: how many the
program refuses with pi atoms marked, and why.

  /usr/bin/python3 tests/tools/pi_druglike.py list [OUT]
      writes tests/data/calc/pi/druglike_pi.smi: 1,200 lines (RDKit's
      isomeric canonical SMILES, a blank, the source line), the drug-like
      WEHI screening compounds of /usr/share/RDKit/Data/Pains/test_data/
      wehi_mols.csv (python3-rdkit) on lines 3, 12, 21, ... and 7, 16, 25,
      ... (offsets 2 and 6 of nine, which no other set of the project takes),
      none of them in any other SMILES list of the tests. Drug-like: one
      fragment, 12 to 45 heavy atoms, only H C N O S F Cl Br I, MMFF94
      parameters in RDKit, an ETKDGv3 embedding. No parameter row, pi row or
      increment of the program was made from or tuned on these molecules.
  /usr/bin/python3 tests/tools/pi_druglike.py sdf IN.smi OUT.sdf
      each line with hydrogens, embedded by ETKDGv3 (seed 42) and given at
      most 200 MMFF94 steps, as an SD record named by its source line.
  /usr/bin/python3 tests/tools/pi_druglike.py run VXCALC IN.sdf [--ff qfx|mm3] [--jobs 3] [--energy]
      every record through `vxcalc --ff FF --record N --minimize --pi --json`
      (the reproducer's command), one process per record; prints the number
      refused and, for each refusal, the message and the missing rows of
      voran.err; the tally by reason last. --energy: `--energy` in place of
      `--minimize` (the same set-up, which is where a refusal comes; the run
      takes a fraction of the time).
"""
import csv
import glob
import json
import os
import subprocess
import sys
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdForceFieldHelpers

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from embed_speed import wehi_lines  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WEHI = "/usr/share/RDKit/Data/Pains/test_data/wehi_mols.csv"
ELEMENTS = {1, 6, 7, 8, 9, 16, 17, 35, 53}
OFFSETS = (2, 6)
COUNT = 1200


def druglike(m):
    if m is None or len(Chem.GetMolFrags(m)) != 1:
        return False
    if not 12 <= m.GetNumHeavyAtoms() <= 45:
        return False
    if any(a.GetAtomicNum() not in ELEMENTS or a.GetIsotope() or a.GetNumRadicalElectrons() for a in m.GetAtoms()):
        return False
    h = Chem.AddHs(m)
    if not rdForceFieldHelpers.MMFFHasAllMoleculeParams(h):
        return False
    p = AllChem.ETKDGv3()
    p.randomSeed = 42
    return AllChem.EmbedMolecule(h, p) == 0


def other_lists():
    """Canonical SMILES of every other SMILES list of the tests."""
    seen = set()
    for path in glob.glob(os.path.join(ROOT, "tests", "data", "**", "*.smi"), recursive=True) + \
            glob.glob(os.path.join(ROOT, "bench", "*.smi")):
        if path.endswith("druglike_pi.smi"):
            continue
        with open(path, errors="replace") as f:
            for line in f:
                w = line.split()
                if not w:
                    continue
                m = Chem.MolFromSmiles(w[0])
                if m is not None:
                    seen.add(Chem.MolToSmiles(m))
    return seen


def make_list(out):
    RDLogger.DisableLog("rdApp.*")
    seen = other_lists()
    lines = wehi_lines(lambda n: n % 9 in OFFSETS, COUNT, seen, druglike)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d lines to %s" % (len(lines), out))


def make_sdf(smi, out):
    RDLogger.DisableLog("rdApp.*")
    w = Chem.SDWriter(out)
    w.SetKekulize(True)
    n = 0
    with open(smi) as f:
        for line in f:
            t = line.split()
            if not t:
                continue
            m = Chem.AddHs(Chem.MolFromSmiles(t[0]))
            p = AllChem.ETKDGv3()
            p.randomSeed = 42
            if AllChem.EmbedMolecule(m, p) != 0:
                raise SystemExit("%s: no embedding" % t[1])
            AllChem.MMFFOptimizeMolecule(m, maxIters=200)
            m.SetProp("_Name", t[1] if len(t) > 1 else t[0])
            m.SetProp("SMILES", t[0])
            w.write(m)
            n += 1
    w.close()
    print("%d records to %s" % (n, out))


def names_of(sdf):
    out = []
    with open(sdf) as f:
        first = True
        for line in f:
            if first:
                out.append(line.strip())
                first = False
            if line.startswith("$$$$"):
                first = True
    return out


def run_one(vxcalc, sdf, ff, n, energy=False):
    """(record, refused, message, voran.err lines) of one record."""
    args = [vxcalc, "--ff", ff, "--record", str(n), "--energy" if energy else "--minimize", "--pi", "--json", sdf]
    p = subprocess.run(args, capture_output=True, text=True)
    recs = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
    if not recs:
        return n, True, "no output (exit %d): %s" % (p.returncode, p.stderr.strip()[-200:]), []
    r = recs[0]
    err = [l for l in (r.get("missing") or "").splitlines() if l.strip()]
    return n, "error" in r or ("energy" if energy else "minimize") not in r, r.get("error", ""), err


def run(vxcalc, sdf, ff, jobs, energy=False):
    names = names_of(sdf)
    with ThreadPoolExecutor(max_workers=jobs) as ex:
        res = list(ex.map(lambda n: run_one(vxcalc, sdf, ff, n, energy), range(1, len(names) + 1)))
    refused = [r for r in res if r[1]]
    reasons = Counter()
    for n, _, msg, err in refused:
        rows = sorted({l for l in err if "Estimated" not in l})
        print("%-14s %s | %s" % (names[n - 1], msg.replace("\n", " / "), " ; ".join(rows) or "(voran.err: none)"))
        for l in rows or ["(no missing row named) " + msg.split("\n")[0]]:
            reasons[l.split(" of type ")[-1] if " of type " in l else l] += 1
    print("\n%s with pi atoms: %d of %d refused" % (ff.upper(), len(refused), len(res)))
    for k, v in reasons.most_common():
        print("%5d  %s" % (v, k))


def main():
    a = sys.argv[1:]
    if not a:
        sys.exit(__doc__)
    if a[0] == "list":
        make_list(a[1] if len(a) > 1 else os.path.join(ROOT, "tests", "data", "calc", "pi", "druglike_pi.smi"))
    elif a[0] == "sdf":
        make_sdf(a[1], a[2])
    elif a[0] == "run":
        ff = a[a.index("--ff") + 1] if "--ff" in a else "qfx"
        jobs = int(a[a.index("--jobs") + 1]) if "--jobs" in a else 3
        run(os.path.abspath(a[1]), os.path.abspath(a[2]), ff, jobs, "--energy" in a)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
