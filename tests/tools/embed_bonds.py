#!/usr/bin/python3
"""Bond lengths of structures read from SMILES against their MMFF94 minimum.

  /usr/bin/python3 tests/tools/embed_bonds.py list [OUT]
      writes the held-out set (default tests/data/formats/embed_bonds300.smi):
      300 drug-like lines of the WEHI screening compounds of rdkit-data
      (Data/Pains/test_data/wehi_mols.csv, every 9th line from the third:
      lines 3, 12, 21, ...), RDKit's isomeric canonical SMILES, that are in
      none of the program's other SMILES lists (smiles1000.smi, the set the
      reader and embedding were tuned on, smiles2000.smi, bench/embed400.smi).
      Drug-like as in embed_speed.py: one fragment, 12-45 heavy atoms, H C N
      O S P F Cl Br I, MMFF94 parameters in RDKit, ETKDG embeds it.
  /usr/bin/python3 tests/tools/embed_bonds.py check BUILD_DIR [IN.smi] [--rdkit]
      reads every line with BUILD_DIR/bench/vx_smiles_tool (the reader as
      File > Open runs it: hydrogens, embedding, SD record), minimizes each
      record with the program's MMFF94 (BUILD_DIR/bench/vxcalc --ff mmff94
      --minimize --all --json) and counts the structures whose every bond
      (hydrogens included) is within 0.1 A of its length in the minimum;
      prints the bond kinds most often off. --rdkit: the same with RDKit's
      MMFF94 minimum of our embedded structure (MMFFOptimizeMolecule,
      maxIters 2000), and RDKit's own embedding (AddHs, ETKDGv3, seed 42)
      against its MMFF94 minimum, for comparison.

RDKit 2022.09.3 (python3-rdkit), data of rdkit-data 202209.3-1.
"""
import collections
import csv
import json
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from embed_speed import druglike, wehi_lines  # noqa: E402

RDLogger.DisableLog("rdApp.*")
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FORMATS = os.path.join(ROOT, "tests", "data", "formats")
DEFAULT_SMI = os.path.join(FORMATS, "embed_bonds300.smi")
TOLERANCE = 0.1


def make_list(out):
    seen = set()
    for path in (os.path.join(FORMATS, "smiles1000.smi"), os.path.join(FORMATS, "smiles2000.smi"),
                 os.path.join(ROOT, "bench", "embed400.smi")):
        with open(path) as f:
            for line in f:
                if line.strip():
                    m = Chem.MolFromSmiles(line.split()[0])
                    seen.add(Chem.MolToSmiles(m) if m is not None else line.split()[0])
    lines = wehi_lines(lambda n: n % 9 == 2, 300, seen)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d lines to %s" % (len(lines), out))


def bond_lengths(m, conf_xyz):
    out = []
    for b in m.GetBonds():
        i, j = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
        p, q = conf_xyz[i], conf_xyz[j]
        d = sum((p[k] - q[k]) ** 2 for k in range(3)) ** 0.5
        out.append((i, j, d))
    return out


def kind(m, i, j):
    a, b = m.GetAtomWithIdx(i), m.GetAtomWithIdx(j)
    s = sorted([a.GetSymbol() + ("ar" if a.GetIsAromatic() else ""), b.GetSymbol() + ("ar" if b.GetIsAromatic() else "")])
    bond = m.GetBondBetweenAtoms(i, j)
    return "%s-%s %s" % (s[0], s[1], str(bond.GetBondType()).lower())


def xyz_of(m):
    c = m.GetConformer()
    return [tuple(c.GetAtomPosition(k)) for k in range(m.GetNumAtoms())]


def compare(label, pairs):
    """pairs: (name, mol, embedded xyz, minimized xyz) per structure."""
    good, worst_kinds, total = 0, collections.Counter(), 0
    offenders = []
    for name, m, e, mn in pairs:
        total += 1
        de = bond_lengths(m, e)
        dm = bond_lengths(m, mn)
        bad = [(i, j, a[2], b[2]) for (i, j, _), a, b in zip(de, de, dm) if abs(a[2] - b[2]) > TOLERANCE]
        if not bad:
            good += 1
        else:
            worst = max(bad, key=lambda t: abs(t[2] - t[3]))
            offenders.append((name, kind(m, worst[0], worst[1]), worst[2], worst[3]))
            for i, j, a, b in bad:
                worst_kinds[kind(m, i, j)] += 1
    print("%s: %d of %d structures with every bond within %.1f A of the MMFF94 minimum" % (label, good, total, TOLERANCE))
    for k, n in worst_kinds.most_common(12):
        print("   %4d bonds %s" % (n, k))
    for name, k, a, b in offenders[:15]:
        print("   %s: %s embedded %.3f, minimum %.3f" % (name, k, a, b))
    return good, total


def check(build, smi, with_rdkit):
    tool = os.path.join(build, "bench", "vx_smiles_tool")
    vxcalc = os.path.join(build, "bench", "vxcalc")
    data = os.path.join(ROOT, "data")
    with open(smi) as f:
        lines = [line.split() for line in f if line.strip()]
    with tempfile.TemporaryDirectory() as tmp:
        sdf = os.path.join(tmp, "out.sdf")
        subprocess.run([tool, data, smi, sdf, os.path.join(tmp, "out.smi")], check=True, stdout=subprocess.DEVNULL)
        run = subprocess.run([vxcalc, "--ff", "mmff94", "--minimize", "--all", "--json", sdf], capture_output=True,
                             text=True)
        records = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
        mols = [m for m in Chem.SDMolSupplier(sdf, removeHs=False, sanitize=False)]
    ours, rd = [], []
    for k, m in enumerate(mols):
        name = lines[k][1] if k < len(lines) and len(lines[k]) > 1 else str(k + 1)
        if m is None or k >= len(records) or "minimize" not in records[k]:
            print("%s: no record or no minimum" % name)
            continue
        xyz = records[k]["minimize"]["xyz"]
        if len(xyz) != m.GetNumAtoms():
            print("%s: %d atoms minimized, %d in the record" % (name, len(xyz), m.GetNumAtoms()))
            continue
        ours.append((name, m, xyz_of(m), [tuple(p) for p in xyz]))
        if with_rdkit:
            r = Chem.Mol(m)
            try:
                Chem.SanitizeMol(r)
                AllChem.MMFFOptimizeMolecule(r, maxIters=2000)
                rd.append((name, m, xyz_of(m), xyz_of(r)))
            except Exception as exc:  # noqa: BLE001 (a record RDKit cannot type)
                print("%s: RDKit MMFF94: %s" % (name, exc))
    compare("ours, against vxcalc's MMFF94 minimum", ours)
    if with_rdkit:
        compare("ours, against RDKit's MMFF94 minimum", rd)
        peer = []
        for s, name in ((t[0], t[1] if len(t) > 1 else "") for t in lines):
            h = Chem.AddHs(Chem.MolFromSmiles(s))
            p = AllChem.ETKDGv3()
            p.randomSeed = 42
            if AllChem.EmbedMolecule(h, p) != 0:
                print("%s: RDKit cannot embed" % name)
                continue
            e = xyz_of(h)
            r = Chem.Mol(h)
            AllChem.MMFFOptimizeMolecule(r, maxIters=2000)
            peer.append((name, h, e, xyz_of(r)))
        compare("RDKit's ETKDGv3 embedding, against its MMFF94 minimum", peer)


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "list":
        make_list(sys.argv[2] if len(sys.argv) > 2 else DEFAULT_SMI)
    elif len(sys.argv) >= 3 and sys.argv[1] == "check":
        rest = [a for a in sys.argv[3:] if a != "--rdkit"]
        check(sys.argv[2], rest[0] if rest else DEFAULT_SMI, "--rdkit" in sys.argv)
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
