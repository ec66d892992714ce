#!/usr/bin/python3
"""Compares the SMILES reader, embedding and canonical writer with RDKit on
tests/data/formats/smiles1000.smi, and writes the reference file the unit
tests read (tests/data/formats/smiles1000.ref).

  /usr/bin/python3 tests/tools/smiles_refs.py compare BUILD_DIR [SMILES_FILE]
      runs BUILD_DIR/bench/vx_smiles_tool (10 renumberings per line), then
      reading: our SD record (heavy atoms in SMILES order, then the bracket
        hydrogens) read by RDKit with stereo from the 3-D coordinates, against
        RDKit's reading of the SMILES: canonical SMILES without stereo (graph,
        charges, aromaticity) and with it; CIP labels of every centre and E/Z
        of every double bond that RDKit's reading has;
      writing: our canonical SMILES read by RDKit against RDKit's reading of
        the line (canonical SMILES without and with stereo);
      (SMILES_FILE in place of smiles1000.smi: e.g. fused_rings.smi, the
      large fused ring systems);
      speed: RDKit MolFromSmiles + EmbedMolecule (seed 51277) on the same
        lines, heavy atoms only as ours and with AddHs.
  /usr/bin/python3 tests/tools/smiles_refs.py ref
      writes smiles1000.ref: per line the heavy atoms (atomic number, formal
      charge, aromatic 0/1), the bonds (i j order, 4 aromatic) and the stereo
      of RDKit's reading: per centre the sign of the triple product of its
      three lowest-numbered heavy neighbours about it, per stereo double bond
      whether the lowest-numbered heavy neighbours of its ends lie cis, both
      taken from an RDKit embedding (EmbedMolecule, AddHs, seed 1).

RDKit 2022.09.3 (python3-rdkit).
"""
import os
import subprocess
import sys
import time

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
from rdkit.Chem import rdMolTransforms

RDLogger.DisableLog("rdApp.*")
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "formats")
SMI = os.path.join(DATA, "smiles1000.smi")


def lines(smi=SMI):
    with open(smi) as f:
        return [l.split()[0] for l in f if l.strip()]


def cip(m):
    Chem.AssignStereochemistry(m, cleanIt=True, force=True)
    centres = dict(Chem.FindMolChiralCenters(m, includeUnassigned=False, useLegacyImplementation=True))
    ez = {}
    for b in m.GetBonds():
        st = b.GetStereo()
        if st in (Chem.BondStereo.STEREOE, Chem.BondStereo.STEREOZ):
            ez[tuple(sorted((b.GetBeginAtomIdx(), b.GetEndAtomIdx())))] = "E" if st == Chem.BondStereo.STEREOE else "Z"
    return centres, ez


def compare(build, smi=SMI):
    tool = os.path.join(build, "bench", "vx_smiles_tool")
    out_sdf, out_smi = "/tmp/vx_smiles_out.sdf", "/tmp/vx_smiles_out.smi"
    t0 = time.time()
    run = subprocess.run([tool, os.path.join(HERE, "..", "..", "data"), smi, out_sdf, out_smi, "10"],
                         capture_output=True, text=True)
    wall = time.time() - t0
    print(run.stdout.strip().splitlines()[-2])
    print(run.stdout.strip().splitlines()[-1], "(wall %.1f s for the whole tool run)" % wall)
    for l in run.stdout.splitlines()[:-2]:
        print("  tool:", l)
    smiles = lines(smi)
    ours = Chem.SDMolSupplier(out_sdf, removeHs=False, sanitize=True)
    ours = [m for m in ours]
    written = open(out_smi).read().split("\n")
    n = len(smiles)
    flat_same = iso_same = wflat = wiso = 0
    centres_total = centres_ok = bonds_total = bonds_ok = 0
    misses = []
    k = 0
    for i, s in enumerate(smiles):
        ref = Chem.MolFromSmiles(s)
        rflat = Chem.MolToSmiles(ref, isomericSmiles=False)
        riso = Chem.MolToSmiles(ref)
        m = ours[i] if i < len(ours) else None
        if m is not None:
            Chem.AssignStereochemistryFrom3D(m)
            params = Chem.RemoveHsParameters()
            params.removeDefiningBondStereo = True
            m = Chem.RemoveHs(m, params)
            Chem.AssignStereochemistry(m, cleanIt=True, force=True)
            if Chem.MolToSmiles(m, isomericSmiles=False) == rflat:
                flat_same += 1
            else:
                misses.append(("read-graph", i + 1, s, Chem.MolToSmiles(m, isomericSmiles=False)))
            if Chem.MolToSmiles(m) == riso:
                iso_same += 1
            rc, rez = cip(Chem.Mol(ref))
            oc, oez = cip(m)
            for a, lab in rc.items():
                centres_total += 1
                if oc.get(a) == lab:
                    centres_ok += 1
                else:
                    misses.append(("centre", i + 1, s, "atom %d %s ours %s" % (a + 1, lab, oc.get(a))))
            for b, lab in rez.items():
                bonds_total += 1
                if oez.get(b) == lab:
                    bonds_ok += 1
                else:
                    misses.append(("double bond", i + 1, s, "atoms %d-%d %s ours %s" % (b[0] + 1, b[1] + 1, lab, oez.get(b))))
        w = Chem.MolFromSmiles(written[i]) if i < len(written) and written[i] else None
        if w is not None and Chem.MolToSmiles(w, isomericSmiles=False) == rflat:
            wflat += 1
        else:
            misses.append(("write", i + 1, s, written[i] if i < len(written) else ""))
        if w is not None and Chem.MolToSmiles(w) == riso:
            wiso += 1
        elif w is not None:
            misses.append(("write-stereo", i + 1, s, written[i]))
    print("reading: graph, charges and aromaticity as RDKit's %d of %d; with stereo %d of %d" % (flat_same, n, iso_same, n))
    print("embedding: stereocentres with RDKit's CIP label %d of %d (%.2f %%); double bonds with its E/Z %d of %d (%.2f %%)"
          % (centres_ok, centres_total, 100.0 * centres_ok / max(1, centres_total), bonds_ok, bonds_total,
             100.0 * bonds_ok / max(1, bonds_total)))
    print("writing: our canonical SMILES read by RDKit give its molecule %d of %d; with stereo %d of %d" % (wflat, n, wiso, n))
    for kind, line, s, got in misses:
        print("  miss %-12s line %4d  %s  ->  %s" % (kind, line, s, got))
    # RDKit's speed on the same lines.
    for hs in (False, True):
        t0 = time.time()
        failed = 0
        for s in smiles:
            m = Chem.MolFromSmiles(s)
            if hs:
                m = Chem.AddHs(m)
            try:
                AllChem.EmbedMolecule(m, randomSeed=51277)
            except RuntimeError:
                failed += 1
        print("RDKit MolFromSmiles + EmbedMolecule%s: %.2f s for %d lines (%d raised an error)"
              % (" (AddHs)" if hs else "", time.time() - t0, n, failed))


def sign(x):
    return 1 if x > 0 else -1


def ref():
    out = []
    for i, s in enumerate(lines()):
        m = Chem.MolFromSmiles(s)
        heavy = m.GetNumAtoms()
        atoms = " ".join("%d,%d,%d" % (a.GetAtomicNum(), a.GetFormalCharge(), int(a.GetIsAromatic())) for a in m.GetAtoms())
        bonds = " ".join("%d,%d,%d" % (b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1,
                                       4 if b.GetIsAromatic() else int(b.GetBondTypeAsDouble()))
                         for b in m.GetBonds())
        mh = Chem.AddHs(m)
        stereo = []
        if AllChem.EmbedMolecule(mh, randomSeed=1) == 0:
            conf = mh.GetConformer()
            Chem.AssignStereochemistry(m, cleanIt=True, force=True)
            for a in m.GetAtoms():
                if a.GetChiralTag() == Chem.ChiralType.CHI_UNSPECIFIED or not a.HasProp("_CIPCode"):
                    continue
                nb = sorted(x.GetIdx() for x in a.GetNeighbors())
                if len(nb) < 3:
                    continue
                c = conf.GetAtomPosition(a.GetIdx())
                p = [conf.GetAtomPosition(j) - c for j in nb[:3]]
                t = p[0].DotProduct(p[1].CrossProduct(p[2]))
                stereo.append("c%d,%d" % (a.GetIdx() + 1, sign(t)))
            for b in m.GetBonds():
                if b.GetStereo() not in (Chem.BondStereo.STEREOE, Chem.BondStereo.STEREOZ):
                    continue
                x, y = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
                rx = min(n.GetIdx() for n in b.GetBeginAtom().GetNeighbors() if n.GetIdx() != y)
                ry = min(n.GetIdx() for n in b.GetEndAtom().GetNeighbors() if n.GetIdx() != x)
                phi = rdMolTransforms.GetDihedralDeg(conf, rx, x, y, ry)
                stereo.append("d%d,%d,%d,%d,%d" % (rx + 1, x + 1, y + 1, ry + 1, 1 if abs(phi) < 90 else 0))
        out.append("%d | %s | %s | %s" % (heavy, atoms, bonds, " ".join(stereo)))
    with open(os.path.join(DATA, "smiles1000.ref"), "w") as f:
        f.write("# made by tests/tools/smiles_refs.py ref (RDKit 2022.09.3) from smiles1000.smi\n")
        f.write("\n".join(out) + "\n")
    print("wrote %d lines" % len(out))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "compare":
        compare(sys.argv[2], *(sys.argv[3:4]))
    elif len(sys.argv) >= 2 and sys.argv[1] == "ref":
        ref()
    else:
        print(__doc__)
        sys.exit(2)
