#!/usr/bin/python3
"""The conformer search against RDKit on the molecules of
tests/data/kqfx/*.rdkit.json (made by kqfx_rdkit_oracle.py).

For each molecule: the program's default search (vxcalc --search, MMFF94,
seed 71277) from the molecule's starting structure, and in the same run
RDKit's ETKDG (300 conformers) + MMFF94 optimisation, timed. Compared:
- the global minimum: the program's lowest energy against RDKit's lowest
  MMFF94 energy (pass: at most 0.05 kcal/mol above it);
- the conformers within 3 kcal/mol: RDKit's within-window conformers (the
  reference file's coordinates) minimized again in the program's MMFF94
  (vxcalc --minimize), deduplicated and kept within 3 kcal/mol of the lower
  of the two minima; each counts as found when a conformer of the program's
  result lies within 0.25 A heavy-atom RMSD of it (RDKit's GetBestRMS, so
  symmetric groups count once);
- speed (processor seconds, so that other work on the machine does not
  count): minimizations per second of the program's search (its first cycle
  and second cycle together) against RDKit's conformers per second; the
  minimization at which the program's first cycle found its lowest energy.

Usage: /usr/bin/python3 tests/tools/kqfx_benchmark.py VXCALC [NAME ...] > table
"""
import json
import os
import subprocess
import sys
import tempfile
import time

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdMolAlign
from rdkit.Geometry import Point3D

RDLogger.DisableLog("rdApp.*")
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "kqfx")


def vxcalc(exe, args):
    out = subprocess.run([exe, "--ff", "mmff94", "--json"] + args, capture_output=True, text=True,
                         env=dict(os.environ, VORANEX_DATA=os.path.join(HERE, "..", "..", "data")))
    return [json.loads(l) for l in out.stdout.splitlines() if l.strip()]


def with_coords(mol, xyz_list):
    m = Chem.Mol(mol)
    m.RemoveAllConformers()
    for xyz in xyz_list:
        conf = Chem.Conformer(m.GetNumAtoms())
        for i, p in enumerate(xyz):
            conf.SetAtomPosition(i, Point3D(*p))
        m.AddConformer(conf, assignId=True)
    return m


def rdkit_rate(smiles):
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    t0 = time.process_time()
    p = AllChem.ETKDGv3()
    p.randomSeed = 0xF00D
    cids = AllChem.EmbedMultipleConfs(mol, 300, p)
    AllChem.MMFFOptimizeMoleculeConfs(mol, mmffVariant="MMFF94", maxIters=2000)
    return len(cids) / (time.process_time() - t0)


def main():
    exe = sys.argv[1]
    only = set(sys.argv[2:])
    import glob
    ref = {"molecules": [json.load(open(p)) for p in sorted(glob.glob(os.path.join(DATA, "*.rdkit.json")))]}
    print("%-16s %3s %9s %9s %9s %7s %6s %6s %6s %7s %7s %7s %8s" % (
        "molecule", "rot", "E_rdkit", "E_ours", "E_ours_rd", "dE", "found", "rdk3", "ours3", "minim", "low_at",
        "cpu_s", "ours/s rdkit/s"))
    for m in ref["molecules"]:
        name = m["name"]
        if only and name not in only:
            continue
        mol = Chem.AddHs(Chem.MolFromSmiles(m["smiles"]))
        rec = vxcalc(exe, ["--search", os.path.join(DATA, name + ".sdf")])[0]
        s = rec["search"]
        ours = [c["energy"] for c in s["conformers"]]
        e_ours = min(ours) if ours else float("nan")
        # RDKit's window conformers in the program's force field.
        with tempfile.TemporaryDirectory() as tmp:
            sdf = os.path.join(tmp, "rdk.sdf")
            w = Chem.SDWriter(sdf)
            rm = with_coords(mol, [c["xyz"] for c in m["within_window"]])
            for cid in range(rm.GetNumConformers()):
                w.write(rm, confId=cid)
            w.close()
            remin = vxcalc(exe, ["--minimize", "--all", sdf])
        rd_e = [r["minimize"]["energy"] for r in remin]
        rd_xyz = [r["minimize"]["xyz"] for r in remin]
        base = min([e_ours] + rd_e)
        rdset = with_coords(mol, rd_xyz)
        hv_r = Chem.RemoveHs(rdset)
        # RDKit's conformers, deduplicated, within 3 kcal/mol.
        order = sorted(range(len(rd_e)), key=lambda k: rd_e[k])
        keep = []
        for k in order:
            if rd_e[k] - base > 3.0:
                continue
            if all(rdMolAlign.GetBestRMS(hv_r, hv_r, j, k) >= 0.25 for j in keep):
                keep.append(k)
        ourset = with_coords(mol, [c["xyz"] for c in s["conformers"]])
        # RDKit's MMFF94 energy of the program's lowest conformer: the two
        # force fields' agreement on the geometry the search returned.
        e_check = float("nan")
        if ours:
            props = AllChem.MMFFGetMoleculeProperties(ourset, mmffVariant="MMFF94")
            low = min(range(len(ours)), key=lambda k: ours[k])
            e_check = AllChem.MMFFGetMoleculeForceField(ourset, props, confId=low).CalcEnergy()
        hv_o = Chem.RemoveHs(ourset)
        ours3 = [k for k, e in enumerate(ours) if e - base <= 3.0]
        found = 0
        for k in keep:
            probe = Chem.Mol(hv_r, confId=k)
            for j in ours3:
                if rdMolAlign.GetBestRMS(hv_o, probe, j, k) < 0.25:
                    found += 1
                    break
        rate = rdkit_rate(m["smiles"])
        secs = s["cpu_seconds"]
        total = s["first_cycle"]["minimized"] + s["minimized"]
        print("%-16s %3d %9.4f %9.4f %9.4f %7.4f %6d %6d %6d %7d %7d %7.1f %8.1f %7.1f" % (
            name, m["rotatable_bonds"], m["emin"], e_ours, e_check, e_ours - m["emin"], found, len(keep), len(ours3),
            total, s["first_cycle"]["lowest_at"], secs, total / secs if secs > 0 else 0.0, rate))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
