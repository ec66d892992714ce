#!/usr/bin/python3
"""Fixtures and reference numbers of the exchange-format tests, and the run
over the whole MMFF94 suite and Debian's rdkit-data files.

Needs RDKit and Open Babel (apt-get install openbabel python3-rdkit rdkit-data)
and the system Python (/usr/bin/python3).

  format_refs.py cut SUITE_DIR      cut the fixtures from the MMFF94 suite
  format_refs.py refs               write the reference files beside the fixtures
  format_refs.py suite SUITE_DIR TOOL   compare vx_format_tool with RDKit and
                                    Open Babel on every file at hand
"""
import glob
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data", "formats"))
RDKIT_DATA = "/usr/share/RDKit"
PDB_FIXTURES = ["3m11_AKI.pdb", "1d4i_BEG.pdb", "docked_2c6e_AKI_pH74_netcharge1.pdb"]


def records(path):
    text = open(path, errors="replace").read()
    recs = text.split("$$$$\n")
    return [r + "$$$$\n" for r in recs if r.strip()]


def cut(suite_dir):
    dative = records(os.path.join(suite_dir, "MMFF94_dative.sdf"))
    hyper = records(os.path.join(suite_dir, "MMFF94_hypervalent.sdf"))
    with open(os.path.join(DATA, "mmff_subset.sdf"), "w") as f:
        f.writelines(dative[0::21])           # 36 records
    with open(os.path.join(DATA, "perceive_set.sdf"), "w") as f:
        f.writelines(hyper[7::25])            # 30 records
    for name in PDB_FIXTURES:
        src = os.path.join(RDKIT_DATA, "Contrib", "CalcLigRMSD", "data", name)
        with open(src) as s, open(os.path.join(DATA, name), "w") as d:
            d.write(s.read())
    # A cut of a protein: the residues numbered up to 185, every HETATM record and the CONECT records.
    src = os.path.join(RDKIT_DATA, "Contrib", "CalcLigRMSD", "data", "5dpv.pdb")
    out = []
    for line in open(src):
        if line.startswith("ATOM") and int(line[22:26]) > 185:
            continue
        if line.startswith(("ATOM", "HETATM", "CONECT", "TER", "END", "HEADER", "COMPND")):
            out.append(line)
    with open(os.path.join(DATA, "protein.pdb"), "w") as f:
        f.writelines(out)
    # The two ACP 501 ligands of 6c83 (chain A, then chain B) with their CONECT records.
    src = os.path.join(RDKIT_DATA, "Contrib", "CalcLigRMSD", "data", "6c83.pdb")
    lines = open(src).readlines()
    het = [l for l in lines if l.startswith("HETATM") and l[17:20] == "ACP"]
    serials = set(int(l[6:11]) for l in het)
    conect = [l for l in lines if l.startswith("CONECT") and int(l[6:11]) in serials]
    with open(os.path.join(DATA, "acp_two_chains.pdb"), "w") as f:
        f.writelines(het + conect + ["END\n"])


def sdf_dump(path, out):
    """Atoms (atomic number, formal charge) and bonds (order; dative 9) as RDKit reads them."""
    supp = Chem.SDMolSupplier(path, sanitize=False, removeHs=False)
    lines = []
    for r, m in enumerate(supp, 1):
        lines.append("REC %d %d" % (r, m.GetNumAtoms()))
        for a in m.GetAtoms():
            lines.append("A %d %d" % (a.GetAtomicNum(), a.GetFormalCharge()))
        bonds = []
        for b in m.GetBonds():
            i, j = sorted((b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1))
            t = b.GetBondType()
            order = {Chem.BondType.SINGLE: 1, Chem.BondType.DOUBLE: 2, Chem.BondType.TRIPLE: 3,
                     Chem.BondType.DATIVE: 9}.get(t, 1)
            bonds.append((i, j, order))
        for i, j, o in sorted(bonds):
            lines.append("B %d %d %d" % (i, j, o))
    with open(out, "w") as f:
        f.write("# RDKit %s: Chem.SDMolSupplier(%s, sanitize=False, removeHs=False)\n"
                % (Chem.rdBase.rdkitVersion, os.path.basename(path)))
        f.write("\n".join(lines) + "\n")


def pdb_dump(path):
    m = Chem.MolFromPDBFile(path, sanitize=False, removeHs=False)
    lines = []
    res = 0
    prev = None
    for a in m.GetAtoms():
        info = a.GetPDBResidueInfo()
        key = (info.GetChainId(), info.GetResidueNumber(), info.GetInsertionCode())
        if key != prev:
            res += 1
            prev = key
    lines.append("ATOMS %d RESIDUES %d" % (m.GetNumAtoms(), res))
    for a in m.GetAtoms():
        lines.append("A %d %d %s" % (a.GetIdx() + 1, a.GetAtomicNum(),
                                     a.GetPDBResidueInfo().GetResidueName().strip()))
    for i, j in sorted(tuple(sorted((b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1))) for b in m.GetBonds()):
        lines.append("C %d %d" % (i, j))
    return lines


def obabel_connectivity(path):
    """Bonds Open Babel perceives from the coordinates alone (each record as XYZ)."""
    lines = []
    supp = Chem.SDMolSupplier(path, sanitize=False, removeHs=False)
    for r, m in enumerate(supp, 1):
        conf = m.GetConformer()
        xyz = "%d\n%s\n" % (m.GetNumAtoms(), "rec%d" % r)
        for a in m.GetAtoms():
            p = conf.GetAtomPosition(a.GetIdx())
            xyz += "%s %.4f %.4f %.4f\n" % (a.GetSymbol(), p.x, p.y, p.z)
        res = subprocess.run(["obabel", "-ixyz", "-osdf"], input=xyz, capture_output=True, text=True)
        mb = Chem.MolFromMolBlock(res.stdout, sanitize=False, removeHs=False)
        lines.append("REC %d %d" % (r, mb.GetNumAtoms()))
        for i, j in sorted(tuple(sorted((b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1))) for b in mb.GetBonds()):
            lines.append("C %d %d" % (i, j))
    return lines


def obabel_version():
    return subprocess.run(["obabel", "-V"], capture_output=True, text=True).stdout.strip()


def refs():
    sdf_dump(os.path.join(DATA, "mmff_subset.sdf"), os.path.join(DATA, "mmff_subset.rdkit"))
    for name in PDB_FIXTURES + ["protein.pdb", "acp_two_chains.pdb"]:
        with open(os.path.join(DATA, name + ".rdkit"), "w") as f:
            f.write("# RDKit %s: Chem.MolFromPDBFile(%s, sanitize=False, removeHs=False)\n"
                    % (Chem.rdBase.rdkitVersion, name))
            f.write("\n".join(pdb_dump(os.path.join(DATA, name))) + "\n")
    with open(os.path.join(DATA, "perceive_set.obabel"), "w") as f:
        f.write("# %s: each record of perceive_set.sdf as XYZ (symbol x y z), obabel -ixyz -osdf\n"
                % obabel_version())
        f.write("\n".join(obabel_connectivity(os.path.join(DATA, "perceive_set.sdf"))) + "\n")


def run_tool(tool, *args):
    res = subprocess.run([tool] + list(args), capture_output=True, text=True)
    return res.stdout.splitlines(), res.stderr


def canonical(path, *opts):
    res = subprocess.run(["obabel", "-isdf", path, "-ocan"] + list(opts), capture_output=True, text=True)
    return [l.split("\t")[0] for l in res.stdout.splitlines()]


def suite(suite_dir, tool):
    sdfs = sorted(glob.glob(os.path.join(suite_dir, "*.sdf")))
    sdfs += sorted(p for p in glob.glob(RDKIT_DATA + "/**/*", recursive=True)
                   if p.endswith((".sdf", ".mol")))
    total_fail = 0
    for path in sdfs:
        with tempfile.TemporaryDirectory() as tmp:
            ref = os.path.join(tmp, "ref")
            sdf_dump(path, ref)
            want = [l for l in open(ref).read().splitlines() if not l.startswith("#")]
            got, err = run_tool(tool, "dump-sdf", path)
            bad = sum(1 for a, b in zip(want, got) if a != b) + abs(len(want) - len(got))
            out = os.path.join(tmp, "out.sdf")
            run_tool(tool, "roundtrip-sdf", path, out)
            src, back = canonical(path), canonical(out)
            smi_bad = sum(1 for a, b in zip(src, back) if a != b) + abs(len(src) - len(back))
            # Without stereo marks: a flat drawing is lifted into 3-D on reading,
            # and Open Babel then finds chirality in the written coordinates.
            src0, back0 = canonical(path, "-xi"), canonical(out, "-xi")
            smi0_bad = sum(1 for a, b in zip(src0, back0) if a != b) + abs(len(src0) - len(back0))
            print("%-60s records %4d  RDKit lines differing %4d  canonical SMILES differing %4d of %d"
                  " (%d without stereo marks)"
                  % (os.path.relpath(path, "/"), len(src), bad, smi_bad, len(src), smi0_bad))
            total_fail += bad + smi0_bad
    for path in sorted(glob.glob(RDKIT_DATA + "/**/*.pdb", recursive=True)):
        want = pdb_dump(path)
        got, err = run_tool(tool, "dump-pdb", path)
        gb = set(l for l in got if l.startswith("B "))
        wb = set("B " + l[2:] for l in want if l.startswith("C "))
        gb = set(" ".join(l.split()[:3]) for l in gb)
        head_ok = got[:1] == want[:1]
        names_bad = sum(1 for a, b in zip(want[1:], got[1:]) if a.startswith("A ") and a.split()[:3] != b.split()[:3])
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.pdb")
            run_tool(tool, "roundtrip-pdb", path, out)
            back = Chem.MolFromPDBFile(out, sanitize=False, removeHs=False, proximityBonding=False)
            bb = set() if back is None else set(
                "B %d %d" % tuple(sorted((b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1))) for b in back.GetBonds())
            ob = subprocess.run(["obabel", "-ipdb", out, "-osdf"], capture_output=True, text=True).stdout
            obm = Chem.MolFromMolBlock(ob, sanitize=False, removeHs=False)
            obb = set() if obm is None else set(
                "B %d %d" % tuple(sorted((b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1))) for b in obm.GetBonds())
        print("%-60s %s vs %s  atoms/elements differing %d  bonds: RDKit only %d, ours only %d; "
              "written file read back: by RDKit differs in %d bonds, by Open Babel in %d"
              % (os.path.relpath(path, "/"), got[:1], want[:1], names_bad, len(wb - gb), len(gb - wb),
                 len(bb ^ gb), len(obb ^ gb)))
        if err:
            print("   ", err.strip().replace("\n", "\n    "))
    return 0 if total_fail == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "cut":
        cut(sys.argv[2])
    elif len(sys.argv) >= 2 and sys.argv[1] == "refs":
        refs()
    elif len(sys.argv) >= 4 and sys.argv[1] == "suite":
        sys.exit(suite(sys.argv[2], sys.argv[3]))
    else:
        print(__doc__)
        sys.exit(2)
