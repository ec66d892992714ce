#!/usr/bin/python3
"""SMILES to 3-D with every hydrogen: the program beside RDKit (ETKDGv3,
AddHs, MMFF94 clean-up), speed and quality on 400 drug-like SMILES.

  /usr/bin/python3 tests/tools/embed_speed.py list [OUT]
      writes bench/embed400.smi: 400 lines (RDKit's isomeric canonical
      SMILES, a blank, the source and record number), none of them in
      tests/data/formats/smiles1000.smi (the set the embedding is tuned
      on): the first 100 drug-like lines with stereo marks of the held-out
      stereo set smiles2000.smi, in its order, then 300 drug-like WEHI
      screening compounds (/usr/share/RDKit/Data/Pains/test_data/
      wehi_mols.csv, lines 5, 14, 23, ..., which no other set of the
      project takes). Drug-like here: one fragment, 12 to 45 heavy atoms,
      only H C N O S P F Cl Br I, MMFF94 parameters in RDKit for the
      molecule with its hydrogens, and an ETKDGv3 embedding.
  /usr/bin/python3 tests/tools/embed_speed.py list OUT K
      a confirmation set: 400 drug-like WEHI lines K+1, K+10, K+19, ...
      (K = 7: a set that nothing was tuned on or looked at while tuning).
  /usr/bin/python3 tests/tools/embed_speed.py rdkit IN.smi OUT.sdf
      the peer: every line read, AddHs, EmbedMolecule with ETKDGv3
      (randomSeed 42), MMFFOptimizeMolecule (its defaults: MMFF94, 200
      iterations), written as an SD record. Prints the processor time of the
      loop.
  /usr/bin/python3 tests/tools/embed_speed.py check IN.smi OUT.sdf
      judges an SD file of one record per line (either program's): the
      hydrogens (every one that RDKit's AddHs gives), "not clean" and the
      stereo. A structure is "not clean" when a bond length or a 1-3
      distance lies 0.3 A or more off both of two yardsticks, the same for
      both programs and made from the molecule read from the SMILES line
      with AddHs:
        - the bounds of RDKit's own distance geometry (rdDistGeom.
          GetMoleculeBoundsMatrix: bond lengths and ring-aware angles);
        - MMFF94's ideal: the bond's reference length r0 and, for an angle
          i-j-k, the distance that the two bonds' r0 make at the angle's
          reference theta0 (RDKit's MMFF94 parameters).
      Each alone is also counted. Neither alone is fair: RDKit's own
      MMFF94 minima lie up to 0.42 A from MMFF94's ideal in fused lactone
      rings, whose reference angles cannot all be met at once, and up to
      0.33 A outside its distance-geometry bounds at divalent sulfur,
      whose bounds take another angle than MMFF94. Stereo: every centre and double bond
      that the line marks has, in the record's coordinates (RDKit's
      AssignStereochemistryFrom3D), the CIP label that the line gives it.
  /usr/bin/python3 tests/tools/embed_speed.py rounds BUILD_DIR ROUNDS [IN.smi]
      the timing: ROUNDS rounds, each the program (BUILD_DIR/bench/
      vx_smiles_tool DATA IN.smi OUT.sdf OUT.smi) then the peer script,
      each pinned to core 5 (taskset -c 5), one after the other; per run the
      processor time (user + system) and the peak resident memory of the
      whole process (GNU time), then the checks of both outputs.

RDKit 2022.09.3 (python3-rdkit), data of rdkit-data 202209.3-1.
"""
import csv
import os
import subprocess
import sys
import tempfile
import time

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
from rdkit.Chem import rdForceFieldHelpers
from rdkit.ForceField import rdForceField  # noqa: F401 (MMFF parameter objects)

RDLogger.DisableLog("rdApp.*")
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FORMATS = os.path.join(ROOT, "tests", "data", "formats")
DEFAULT_SMI = os.path.join(ROOT, "bench", "embed400.smi")
ELEMENTS = {1, 6, 7, 8, 9, 15, 16, 17, 35, 53}


def druglike(m):
    if m is None or len(Chem.GetMolFrags(m)) != 1:
        return False
    if not 12 <= m.GetNumHeavyAtoms() <= 45:
        return False
    if any(a.GetAtomicNum() not in ELEMENTS or a.GetIsotope() for a in m.GetAtoms()):
        return False
    h = Chem.AddHs(m)
    if not rdForceFieldHelpers.MMFFHasAllMoleculeParams(h):
        return False
    p = AllChem.ETKDGv3()
    p.randomSeed = 42
    return AllChem.EmbedMolecule(h, p) == 0


def wehi_lines(rows, count, seen, accept=None):
    """Up to count lines "SMILES wehi:N" of RDKit's WEHI list: the rows N-1
    that rows(N-1) keeps, drug-like by accept (druglike by default), and not
    in seen (canonical SMILES, with and without stereo); seen grows."""
    accept = accept or druglike
    lines = []
    with open("/usr/share/RDKit/Data/Pains/test_data/wehi_mols.csv") as f:
        for n, row in enumerate(csv.reader(f)):
            if len(lines) >= count:
                break
            if not rows(n) or not row:
                continue
            m = Chem.MolFromSmiles(row[0])
            if not accept(m):
                continue
            s = Chem.MolToSmiles(m, isomericSmiles=True)
            if s in seen or Chem.MolToSmiles(m) in seen:
                continue
            seen.add(s)
            lines.append("%s wehi:%d" % (s, n + 1))
    return lines


def make_list(out, offset=None):
    tuned = set()
    with open(os.path.join(FORMATS, "smiles1000.smi")) as f:
        tuned = {line.split()[0] for line in f if line.strip()}
    lines, seen = [], set(tuned)
    stereo = 0
    with open(os.path.join(FORMATS, "smiles2000.smi")) as f:
        candidates = [line.split() for line in f if line.strip()]
    for k, (s, src) in enumerate(candidates):
        if offset is not None or stereo >= 100 or not any(c in s for c in "@/\\"):
            continue
        m = Chem.MolFromSmiles(s)
        if s in seen or not druglike(m):
            continue
        seen.add(s)
        stereo += 1
        lines.append("%s %s" % (s, src))
    with open("/usr/share/RDKit/Data/Pains/test_data/wehi_mols.csv") as f:
        for n, row in enumerate(csv.reader(f)):
            if len(lines) >= 400:
                break
            if n % 9 != (4 if offset is None else offset) or not row:
                continue
            m = Chem.MolFromSmiles(row[0])
            if not druglike(m):
                continue
            s = Chem.MolToSmiles(m, isomericSmiles=True)
            if s in seen:
                continue
            seen.add(s)
            lines.append("%s wehi:%d" % (s, n + 1))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d lines with stereo marks, %d in all, to %s" % (stereo, len(lines), out))


def read_lines(path):
    with open(path) as f:
        return [line.split()[0] for line in f if line.strip()]


def run_peer(smi, out):
    lines = read_lines(smi)
    w = Chem.SDWriter(out)
    t0 = time.process_time()
    failed = 0
    for s in lines:
        m = Chem.AddHs(Chem.MolFromSmiles(s))
        p = AllChem.ETKDGv3()
        p.randomSeed = 42
        if AllChem.EmbedMolecule(m, p) != 0:
            failed += 1
        else:
            AllChem.MMFFOptimizeMolecule(m)
        w.write(m)
    w.close()
    print("rdkit lines %d embedding-failed %d loop-cpu %.3f s" % (len(lines), failed, time.process_time() - t0))


def bounded_pairs(m):
    """(i, j, lower, upper) of every bond and 1-3 pair of m (with its
    hydrogens): the distance bounds of RDKit's own distance geometry."""
    from rdkit.Chem import rdDistGeom
    bm = rdDistGeom.GetMoleculeBoundsMatrix(m)
    pairs = set()
    for b in m.GetBonds():
        pairs.add(tuple(sorted((b.GetBeginAtomIdx(), b.GetEndAtomIdx()))))
    for a in m.GetAtoms():
        nb = [x.GetIdx() for x in a.GetNeighbors()]
        for p in range(len(nb)):
            for q in range(p + 1, len(nb)):
                pairs.add(tuple(sorted((nb[p], nb[q]))))
    # The matrix holds the upper bound above the diagonal, the lower below.
    return {(i, j): (bm[j][i], bm[i][j]) for i, j in sorted(pairs)}


def ideal_pairs(m):
    """{(i, j): ideal distance} of every bond and 1-3 pair of m (with its
    hydrogens) from MMFF94's reference lengths r0 and angles theta0."""
    import math
    props = rdForceFieldHelpers.MMFFGetMoleculeProperties(m)
    r0, out = {}, {}
    for b in m.GetBonds():
        i, j = sorted((b.GetBeginAtomIdx(), b.GetEndAtomIdx()))
        r0[(i, j)] = r0[(j, i)] = out[(i, j)] = props.GetMMFFBondStretchParams(m, i, j)[2]
    for a in m.GetAtoms():
        j = a.GetIdx()
        nb = [x.GetIdx() for x in a.GetNeighbors()]
        for p in range(len(nb)):
            for q in range(p + 1, len(nb)):
                i, k = sorted((nb[p], nb[q]))
                th = math.radians(props.GetMMFFAngleBendParams(m, i, j, k)[2])
                a1, a2 = r0[(i, j)], r0[(j, k)]
                out[(i, k)] = math.sqrt(a1 * a1 + a2 * a2 - 2 * a1 * a2 * math.cos(th))
    return out


def cip_marks(m):
    """CIP labels of the centres and double bonds of m, keyed by heavy-atom
    indices (legacy stereo perception on a copy without hydrogens)."""
    h = Chem.RemoveHs(m, sanitize=True)
    Chem.AssignStereochemistry(h, cleanIt=True, force=True)
    marks = {}
    for a in h.GetAtoms():
        if a.HasProp("_CIPCode"):
            marks[("c", a.GetIdx())] = a.GetProp("_CIPCode")
    for b in h.GetBonds():
        st = b.GetStereo()
        if st in (Chem.BondStereo.STEREOE, Chem.BondStereo.STEREOZ):
            key = ("b", min(b.GetBeginAtomIdx(), b.GetEndAtomIdx()), max(b.GetBeginAtomIdx(), b.GetEndAtomIdx()))
            marks[key] = "E" if st == Chem.BondStereo.STEREOE else "Z"
    return marks


def check(smi, sdf, quiet=False):
    lines = read_lines(smi)
    recs = list(Chem.SDMolSupplier(sdf, removeHs=False, sanitize=False))
    res = {"lines": len(lines), "records": len(recs), "all_h": 0, "not_clean": 0, "stereo_ok": 0,
           "stereo_lines": 0, "worst": 0.0,
           "off_dg": 0, "off_mmff": 0}
    for k, s in enumerate(lines):
        want = Chem.MolFromSmiles(s)
        ref = Chem.AddHs(want)
        got = recs[k] if k < len(recs) else None
        if got is None or got.GetNumAtoms() == 0:
            print("line %d: no record" % (k + 1))
            continue
        nh = sum(1 for a in got.GetAtoms() if a.GetAtomicNum() == 1)
        if got.GetNumAtoms() == ref.GetNumAtoms() and nh == ref.GetNumAtoms() - want.GetNumAtoms():
            res["all_h"] += 1
        elif not quiet:
            print("line %d: %d atoms, %d hydrogens; RDKit's AddHs %d atoms" % (k + 1, got.GetNumAtoms(), nh,
                                                                               ref.GetNumAtoms()))
        # The record's coordinates on RDKit's molecule: heavy atoms in the
        # order written, then each heavy atom's hydrogens, matched by bonds.
        try:
            got.UpdatePropertyCache(strict=False)
            Chem.SanitizeMol(got)
        except Exception:
            pass
        match = ref.GetSubstructMatch(got) if got.GetNumAtoms() == ref.GetNumAtoms() else ()
        if not match:
            # Match on the graph alone (charges and aromaticity written differently).
            q = Chem.RWMol(got)
            for a in q.GetAtoms():
                a.SetFormalCharge(0)
            p = Chem.AdjustQueryParameters.NoAdjustments()
            ref0 = Chem.RWMol(ref)
            for a in ref0.GetAtoms():
                a.SetFormalCharge(0)
            for b in list(q.GetBonds()) + list(ref0.GetBonds()):
                b.SetBondType(Chem.BondType.SINGLE)
                b.SetIsAromatic(False)
            for a in list(q.GetAtoms()) + list(ref0.GetAtoms()):
                a.SetIsAromatic(False)
            match = ref0.GetSubstructMatch(q) if got.GetNumAtoms() == ref.GetNumAtoms() else ()
        if not match:
            print("line %d: the record is not the line's molecule" % (k + 1))
            res["not_clean"] += 1
            continue
        conf = Chem.Conformer(ref.GetNumAtoms())
        gc = got.GetConformer()
        for qi, ri in enumerate(match):
            conf.SetAtomPosition(ri, gc.GetAtomPosition(qi))
        placed = Chem.Mol(ref)
        placed.RemoveAllConformers()
        placed.AddConformer(conf, assignId=True)
        worst = 0.0
        pos = placed.GetConformer().GetPositions()
        ideal = ideal_pairs(ref)
        worst_dg = worst_mmff = 0.0
        for (i, j), (lo, up) in bounded_pairs(ref).items():
            d = ((pos[i] - pos[j]) ** 2).sum() ** 0.5
            off_dg = max(0.0, lo - d, d - up)
            off_mmff = abs(d - ideal[(i, j)])
            worst_dg, worst_mmff = max(worst_dg, off_dg), max(worst_mmff, off_mmff)
            if min(off_dg, off_mmff) > worst:
                worst = min(off_dg, off_mmff)
                where = "%s%d-%s%d %.2f A, bounds %.2f-%.2f, MMFF94 %.2f" % (
                    ref.GetAtomWithIdx(i).GetSymbol(), i + 1, ref.GetAtomWithIdx(j).GetSymbol(), j + 1, d, lo, up,
                    ideal[(i, j)])
        res["off_dg"] += worst_dg >= 0.3
        res["off_mmff"] += worst_mmff >= 0.3
        res["worst"] = max(res["worst"], worst)
        if worst >= 0.3:
            res["not_clean"] += 1
            if not quiet:
                print("line %d: not clean, %.3f A off (%s): %s" % (k + 1, worst, where, s))
        want_marks = cip_marks(want)
        if want_marks:
            res["stereo_lines"] += 1
            Chem.AssignStereochemistryFrom3D(placed)
            got_marks = cip_marks(placed)
            if all(got_marks.get(key) == v for key, v in want_marks.items()):
                res["stereo_ok"] += 1
            elif not quiet:
                print("line %d: stereo %s, line %s: %s" % (k + 1, got_marks, want_marks, s))
    print("records %(records)d of %(lines)d lines; every hydrogen %(all_h)d; not clean %(not_clean)d "
          "(worst %(worst).3f A; 0.3 A off RDKit's bounds %(off_dg)d, off MMFF94's ideal %(off_mmff)d); stereo as written %(stereo_ok)d of %(stereo_lines)d lines with marks" % res)
    return res


def timed(cmd):
    """Processor time (user + system, s) and peak resident memory (MiB) of
    the whole process, from GNU time (a child of this script would carry
    the script's own memory into its peak until it executes), its wall time
    and its output."""
    t0 = time.time()
    run = subprocess.run(["/usr/bin/time", "-f", "VXTIME %U %S %M"] + cmd, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    wall = time.time() - t0
    line = [l for l in run.stdout.splitlines() if l.startswith("VXTIME")][-1].split()
    return float(line[1]) + float(line[2]), float(line[3]) / 1024.0, wall, run.stdout


def rounds(build, n, smi):
    work = tempfile.mkdtemp(prefix="vx_embed_")
    tool = os.path.join(build, "bench", "vx_smiles_tool")
    ours = ["taskset", "-c", "5", tool, os.path.join(ROOT, "data"), smi, os.path.join(work, "vx.sdf"),
            os.path.join(work, "vx.smi")]
    peer = ["taskset", "-c", "5", "/usr/bin/python3", os.path.abspath(__file__), "rdkit", smi,
            os.path.join(work, "rdkit.sdf")]
    print("load before: %s" % open("/proc/loadavg").read().strip())
    print("round  ours-cpu  peer-cpu  ratio  ours-MiB  peer-MiB  (wall ours/peer)")
    ratios = []
    for r in range(n):
        a = timed(ours)
        b = timed(peer)
        ratios.append(a[0] / b[0])
        print("%5d  %8.2f  %8.2f  %5.3f  %8.1f  %8.1f  (%.2f / %.2f)  load %s"
              % (r + 1, a[0], b[0], a[0] / b[0], a[1], b[1], a[2], b[2],
                 open("/proc/loadavg").read().split()[0]))
        if r == 0:
            summary = [l for l in a[3].splitlines() if l.startswith(("lines", "processor seconds"))]
            print("  " + "\n  ".join(summary))
            print("  " + b[3].strip().splitlines()[-1])
    ratios.sort()
    print("ratio min %.3f median %.3f max %.3f" % (ratios[0], ratios[len(ratios) // 2], ratios[-1]))
    print("ours:")
    check(smi, os.path.join(work, "vx.sdf"))
    print("RDKit:")
    check(smi, os.path.join(work, "rdkit.sdf"))


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "list":
        make_list(sys.argv[2] if len(sys.argv) > 2 else DEFAULT_SMI,
                  int(sys.argv[3]) if len(sys.argv) > 3 else None)
    elif len(sys.argv) == 4 and sys.argv[1] == "rdkit":
        run_peer(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 4 and sys.argv[1] == "rounds":
        rounds(sys.argv[2], int(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else DEFAULT_SMI)
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
