#!/usr/bin/python3
"""RDKit's CIP labels (R/S of every stereocentre, E/Z of every stereo double
bond) of a structure, and of every conformer a distance-geometry search
found from it: the labels are perceived from the 3-D coordinates of each
conformer (the atoms and bonds of the starting SD file) and compared with
the start's.

Usage: /usr/bin/python3 tests/tools/dg_stereo_rdkit.py --start FILE.sdf
       /usr/bin/python3 tests/tools/dg_stereo_rdkit.py VXCALC FILE.sdf [FILE.sdf ...]
(the second form runs VXCALC --ff mmff94 --search --search-kind dg --json on
each file and prints, per molecule, the conformers whose labels equal the
start's).
"""
import json
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger
from rdkit.Chem import rdCIPLabeler

RDLogger.DisableLog("rdApp.*")


def labels(mol):
    Chem.AssignStereochemistryFrom3D(mol)
    rdCIPLabeler.AssignCIPLabels(mol)
    out = []
    for a in mol.GetAtoms():
        if a.HasProp("_CIPCode"):
            out.append("atom %d %s" % (a.GetIdx() + 1, a.GetProp("_CIPCode")))
    for b in mol.GetBonds():
        if b.HasProp("_CIPCode"):
            out.append("bond %d=%d %s" % (b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1, b.GetProp("_CIPCode")))
    return out


def start_labels(path):
    mol = Chem.MolFromMolFile(path, removeHs=False)
    return mol, labels(Chem.Mol(mol))


def main(argv):
    if argv[0] == "--start":
        for path in argv[1:]:
            print(path, start_labels(path)[1])
        return 0
    vxcalc, files = argv[0], argv[1:]
    bad = 0
    for path in files:
        mol, want = start_labels(path)
        with tempfile.TemporaryDirectory() as d:
            res = subprocess.run([vxcalc, "--ff", "mmff94", "--search", "--search-kind", "dg", "--outdir", d,
                                  "--json", path], capture_output=True, text=True, check=True)
        rec = json.loads([l for l in res.stdout.splitlines() if l.startswith("{")][0])
        confs = rec["search"]["conformers"]
        same = 0
        for c in confs:
            m = Chem.Mol(mol)
            conf = m.GetConformer()
            for i, p in enumerate(c["xyz"]):
                conf.SetAtomPosition(i, p)
            got = labels(m)
            same += got == want
            if got != want:
                print("  differs:", got, file=sys.stderr)
        bad += len(confs) - same
        print("%s start %s: %d of %d conformers with the same labels" % (path, want, same, len(confs)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
