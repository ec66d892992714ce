#!/usr/bin/python3
"""Open Babel fixtures and figures of the exchange formats of the second set
(Mol2, Sybyl MOL, XYZ, Tinker, Chem-3D, Alchemy, TurboMole, CML, Schakal).

Needs Open Babel and RDKit (apt-get install openbabel python3-rdkit) and the
system Python.

  exchange_refs.py fixtures     Open Babel writes every source molecule in
                                each format into tests/data/formats/obabel/
  exchange_refs.py arrays       only the CML files with atom and bond arrays
                                and the older forms (-x1, -x1 -xa), and the
                                CML without hydrogen atoms (-d: hydrogenCount)
  exchange_refs.py suite TOOL   figures: our writers read back by Open Babel
                                and our readers of Open Babel's files, both
                                compared by canonical SMILES with the source
                                (TOOL is build/native/bench/vx_format_tool)

Sources: the 37 records of mmff_subset.sdf (MMFF94 suite) and the three
ligand PDB files of the PDB tests, converted once by Open Babel into
ligands.sdf (obabel -ipdb LIGAND -osdf).
"""
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data", "formats"))
OUT = os.path.join(DATA, "obabel")
LIGANDS = ["3m11_AKI.pdb", "1d4i_BEG.pdb", "docked_2c6e_AKI_pH74_netcharge1.pdb"]
# Open Babel format name -> (file extension, our format name in vx_format_tool)
PER_RECORD = {"xyz": ("xyz", "xyz"), "txyz": ("txyz", "txyz"), "c3d1": ("cc1", "c3d"),
              "alc": ("alc", "alc"), "tmol": ("tmol", "tmol")}
MULTI = {"mol2": ("mol2", "mol2"), "cml": ("cml", "cml")}
# Open Babel's CML with atoms and bonds as attribute arrays (obabel -ocml -xa).
ARRAYS = ("xa.cml", "cml")
# The other CML forms Open Babel writes: extension -> obabel options. x1: the
# older form, values in <string builtin=...> children; x1a: its arrays as
# stringArray/floatArray children; noh: hydrogens left out (-d), each atom's
# count in hydrogenCount.
CML_FORMS = {"x1.cml": ["-x1"], "x1a.cml": ["-x1", "-xa"], "noh.cml": ["-d"]}
# Our writers and the Open Babel reader of their output.
WRITERS = {"mol2": "mol2", "cml": "cml", "txyz": "txyz", "c3d": "c3d1", "alc": "alc", "tmol": "tmol",
           "sybyl": None, "schakal": None}


def ob(*args, inp=None):
    return subprocess.run(["obabel"] + list(args), input=inp, capture_output=True, text=True)


def sources():
    return [os.path.join(DATA, "mmff_subset.sdf"), os.path.join(DATA, "ligands.sdf")]


def records(path):
    text = open(path).read()
    return [r + "$$$$\n" for r in text.split("$$$$\n") if r.strip()]


def all_records():
    recs = []
    for s in sources():
        recs += records(s)
    return recs


def dump(path, out):
    supp = Chem.SDMolSupplier(path, sanitize=False, removeHs=False)
    lines = []
    for r, m in enumerate(supp, 1):
        lines.append("REC %d %d" % (r, m.GetNumAtoms()))
        for a in m.GetAtoms():
            lines.append("A %d %d" % (a.GetAtomicNum(), a.GetFormalCharge()))
        bonds = []
        for b in m.GetBonds():
            i, j = sorted((b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1))
            o = {Chem.BondType.SINGLE: 1, Chem.BondType.DOUBLE: 2, Chem.BondType.TRIPLE: 3}.get(b.GetBondType(), 1)
            bonds.append((i, j, o))
        for i, j, o in sorted(bonds):
            lines.append("B %d %d %d" % (i, j, o))
    with open(out, "w") as f:
        f.write("# RDKit %s: Chem.SDMolSupplier(%s, sanitize=False, removeHs=False)\n"
                % (Chem.rdBase.rdkitVersion, os.path.basename(path)))
        f.write("\n".join(lines) + "\n")


def fixtures():
    with open(os.path.join(DATA, "ligands.sdf"), "w") as f:
        for name in LIGANDS:
            f.write(ob("-ipdb", os.path.join(DATA, name), "-osdf").stdout)
    dump(os.path.join(DATA, "ligands.sdf"), os.path.join(DATA, "ligands.rdkit"))
    os.makedirs(OUT, exist_ok=True)
    version = ob("-V").stdout.strip()
    with open(os.path.join(OUT, "README"), "w") as f:
        f.write("Written by tests/tools/exchange_refs.py fixtures with %s:\n" % version)
        f.write("  obabel -isdf SOURCE -oFMT (mol2 and cml: one file of all records per source;\n")
        f.write("  NAME.xa.cml: obabel -isdf SOURCE -ocml -xa, atoms and bonds as attribute arrays;\n")
        f.write("  NAME.x1.cml, NAME.x1a.cml, NAME.noh.cml: obabel -isdf SOURCE -ocml with -x1, -x1 -xa, -d)\n")
        f.write("  obabel -isdf RECORD -oFMT > NAME_NN.EXT (the other formats: one file per record)\n")
        f.write("Sources: mmff_subset.sdf (37 records) and ligands.sdf (3 records).\n")
    for src in sources():
        stem = os.path.splitext(os.path.basename(src))[0]
        for fmt, (ext, _) in MULTI.items():
            with open(os.path.join(OUT, "%s.%s" % (stem, ext)), "w") as f:
                f.write(ob("-isdf", src, "-o" + fmt).stdout)
        write_arrays(src)
        for r, rec in enumerate(records(src), 1):
            for fmt, (ext, _) in PER_RECORD.items():
                with open(os.path.join(OUT, "%s_%02d.%s" % (stem, r, ext)), "w") as f:
                    f.write(ob("-isdf", "-o" + fmt, inp=rec).stdout)


def write_arrays(src):
    stem = os.path.splitext(os.path.basename(src))[0]
    with open(os.path.join(OUT, "%s.%s" % (stem, ARRAYS[0])), "w") as f:
        f.write(ob("-isdf", src, "-ocml", "-xa").stdout)
    for ext, opts in CML_FORMS.items():
        with open(os.path.join(OUT, "%s.%s" % (stem, ext)), "w") as f:
            f.write(ob("-isdf", src, "-ocml", *opts).stdout)


def can(path, fmt):
    res = ob("-i" + fmt, path, "-ocan")
    return [l.split("\t")[0].strip() for l in res.stdout.splitlines() if l.strip()]


def suite(tool):
    """Per format: records whose canonical SMILES equal the source's."""
    src_can = []
    for s in sources():
        src_can += can(s, "sdf")
    total = len(src_can)
    failed = 0
    print("Open Babel %s; %d source molecules" % (ob("-V").stdout.split()[2], total))
    # Writers: source read by our SDF reader, written by ours, read by Open Babel.
    for ours, obfmt in WRITERS.items():
        if obfmt is None:
            continue
        same = 0
        bad = []
        with tempfile.TemporaryDirectory() as tmp:
            k = 0
            for s in sources():
                for r in range(1, len(records(s)) + 1):
                    out = os.path.join(tmp, "out%d" % k)
                    subprocess.run([tool, "convert", "sdf", s, str(r), ours, out], capture_output=True)
                    got = can(out, obfmt)
                    want = src_can[k]
                    if got[:1] == [want]:
                        same += 1
                    else:
                        bad.append((k + 1, want, got[:1]))
                    k += 1
        failed += total - same
        print("writer %-6s -> obabel -i%-5s: canonical SMILES equal %d of %d" % (ours, obfmt, same, total))
        for b in bad[:5]:
            print("    record %d: source %s, written %s" % b)
    # Readers: Open Babel's fixtures read by ours, written as SDF, read by Open Babel.
    cml_forms = [("cml " + " ".join(o), (e, "cml")) for e, o in CML_FORMS.items()]
    for obfmt, (ext, ours) in list(MULTI.items()) + [("cml -xa", ARRAYS)] + cml_forms + list(PER_RECORD.items()):
        same = 0
        bad = []
        with tempfile.TemporaryDirectory() as tmp:
            k = 0
            for s in sources():
                stem = os.path.splitext(os.path.basename(s))[0]
                for r in range(1, len(records(s)) + 1):
                    if obfmt in MULTI or ext == ARRAYS[0] or ext in CML_FORMS:
                        path, n = os.path.join(OUT, "%s.%s" % (stem, ext)), r
                    else:
                        path, n = os.path.join(OUT, "%s_%02d.%s" % (stem, r, ext)), 1
                    out = os.path.join(tmp, "out%d.sdf" % k)
                    subprocess.run([tool, "convert", ours, path, str(n), "sdf", out], capture_output=True)
                    got = can(out, "sdf")
                    if got[:1] == [src_can[k]]:
                        same += 1
                    else:
                        bad.append((k + 1, src_can[k], got[:1]))
                    k += 1
        failed += total - same
        print("reader %-6s of obabel -o%-5s: canonical SMILES equal %d of %d" % (ours, obfmt, same, total))
        for b in bad[:5]:
            print("    record %d: source %s, read %s" % b)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "fixtures":
        fixtures()
    elif len(sys.argv) >= 2 and sys.argv[1] == "arrays":
        for s in sources():
            write_arrays(s)
    elif len(sys.argv) >= 3 and sys.argv[1] == "suite":
        sys.exit(suite(sys.argv[2]))
    else:
        print(__doc__)
        sys.exit(2)
