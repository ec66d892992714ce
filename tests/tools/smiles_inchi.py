#!/usr/bin/python3
"""Stereo of SMILES read, embedded and written, judged by InChI against
RDKit's reading of the same line, on a held-out set of public SMILES.

  /usr/bin/python3 tests/tools/smiles_inchi.py list [OUT]
      writes tests/data/formats/smiles2000.smi: 2,000 lines (RDKit's
      isomeric canonical SMILES, a blank, the source and record number)
      that are not in smiles1000.smi (the set the reader was tuned on).
      Lines with stereo marks first (every one the sources hold, in
      source order), then lines without, in source order. Left out:
      strings RDKit cannot read back, isotopes, more than 10 fragments,
      fewer than 2 or more than 80 heavy atoms.
  /usr/bin/python3 tests/tools/smiles_inchi.py compare BUILD_DIR [SMILES_FILE]
      runs BUILD_DIR/bench/vx_smiles_tool on the file (default
      smiles2000.smi) and compares, line by line, the standard InChI
      (stereo layers included) of
        3-D: our SD record (every atom, hydrogens included) read by RDKit,
             which takes its stereo from the coordinates,
        written: our canonical SMILES read back by RDKit,
      with the InChI of RDKit's reading of the input line: the InChI
      without its stereo layers equal, and every double bond and centre
      that the input's InChI defines with its parity (the 3-D structure
      has a handedness at every centre, also where the line leaves it
      open; the writer writes what the structure has). Prints the counts,
      also of InChIs equal as a whole, and every line that differs.

Sources (public data of Debian's rdkit-data 202209.3-1 and the MMFF94
validation suite); the list made with RDKit 2022.09.3 (python3-rdkit).
Debian's RDKit has no InChI: the InChIs come from RDKit's own
WebAssembly build, @rdkit/rdkit 2026.09.1 from npm, through
smiles_inchi.js (`npm install @rdkit/rdkit` in a folder named by
RDKIT_JS, default /tmp/rdjs).
"""
import json
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "formats")
SMI = os.path.join(DATA, "smiles2000.smi")
TUNED = os.path.join(DATA, "smiles1000.smi")

SOURCES = [
    ("mmff94", "/work/shared/reference/mmff94-suite/MMFF94_dative.sdf"),
    ("pubchem200", "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf"),
    ("egfr", "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf"),
    ("cdk2", "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"),
    ("bzr", "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf"),
    ("nci200", "/usr/share/RDKit/Data/NCI/first_200.props.sdf"),
    ("chembl2321810", "/usr/share/RDKit/Contrib/FreeWilson/data/CHEMBL2321810.smi"),
    ("chembl11265", "/usr/share/RDKit/Contrib/fraggle/data/ChEMBL_11265_actives.smi"),
    ("chembl24", "/usr/share/RDKit/Contrib/NIBRSubstructureFilters/examples/chembl24_structs_randomtestSample_100.csv"),
    ("pubchem-nibr", "/usr/share/RDKit/Contrib/NIBRSubstructureFilters/SubstructureFilter_HitTriaging_wPubChemExamples.csv"),
    ("wehi", "/usr/share/RDKit/Data/Pains/test_data/wehi_mols.csv"),
    ("nci5k", "/usr/share/RDKit/Data/NCI/first_5K.smi"),
]


def molecules(name, path):
    """(record number, molecule) of a source; None for what RDKit cannot read."""
    if path.endswith(".sdf"):
        for k, m in enumerate(Chem.SDMolSupplier(path, removeHs=True)):
            yield k + 1, m
    elif name == "chembl24":
        with open(path) as f:
            for k, line in enumerate(f):
                parts = line.strip().split(",")
                if k > 0 and len(parts) >= 2:
                    yield k + 1, Chem.MolFromSmiles(parts[1])
    elif name == "pubchem-nibr":
        # The example columns EX1..EX4 of each filter row (PubChem compounds).
        import csv
        with open(path) as f:
            for k, row in enumerate(csv.DictReader(f)):
                for col in ("EX1", "EX2", "EX3", "EX4"):
                    s = row.get(col) or ""
                    if s:
                        yield k + 2, Chem.MolFromSmiles(s)
    elif name == "wehi":
        with open(path) as f:
            for k, line in enumerate(f):
                s = line.split(",")[0].strip().strip('"')
                yield k + 1, Chem.MolFromSmiles(s)
    else:
        with open(path) as f:
            for k, line in enumerate(f):
                words = line.split()
                if not words or words[0].lower() == "smiles":
                    continue
                yield k + 1, Chem.MolFromSmiles(words[0])


def has_stereo(m):
    if any(a.GetChiralTag() != Chem.ChiralType.CHI_UNSPECIFIED for a in m.GetAtoms()):
        return True
    return any(b.GetStereo() != Chem.BondStereo.STEREONONE for b in m.GetBonds())


def make_list(out):
    tuned = set()
    with open(TUNED) as f:
        for line in f:
            if line.strip():
                tuned.add(line.split()[0])
    seen = set(tuned)
    stereo, plain = [], []
    for name, path in SOURCES:
        if not os.path.exists(path):
            print("missing source %s" % path)
            continue
        for k, m in molecules(name, path):
            if m is None or any(a.GetIsotope() for a in m.GetAtoms()):
                continue
            n = m.GetNumHeavyAtoms()
            if n < 2 or n > 80:
                continue
            s = Chem.MolToSmiles(m, isomericSmiles=True)
            if s.count(".") > 9 or s in seen:
                continue
            back = Chem.MolFromSmiles(s)
            if back is None:
                continue
            seen.add(s)
            (stereo if has_stereo(back) else plain).append("%s %s:%d" % (s, name, k))
    lines = (stereo + plain)[:2000]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d with stereo marks, %d without (after the %d tuned lines); wrote %d lines to %s"
          % (len(stereo), len(plain), len(tuned), len(lines), out))


def layers(inchi):
    """The InChI without its stereo layers, and its stereo: each double bond
    (/b) and each centre (/t, its parity made absolute with /m) of each
    component, keyed by component and atoms, valued "+", "-" or "?"."""
    if not inchi:
        return None, {}
    parts = inchi.split("/")
    main, b, t, m = [], "", "", ""
    for p in parts:
        if p[:1] == "b":
            b = p[1:]
        elif p[:1] == "t":
            t = p[1:]
        elif p[:1] == "m":
            m = p[1:]
        elif p[:1] in ("s", "i", "f", "r") and len(main) > 1:
            continue
        else:
            main.append(p)
    stereo = {}
    for comp, text in enumerate(b.split(";")):
        for e in filter(None, text.split(",")):
            stereo[("b", comp, e[:-1])] = e[-1]
    flags = m.split(".")
    for comp, text in enumerate(t.split(";")):
        inv = comp < len(flags) and flags[comp] == "1"
        for e in filter(None, text.split(",")):
            sign = e[-1]
            if inv and sign in "+-":
                sign = "+" if sign == "-" else "-"
            stereo[("t", comp, e[:-1])] = sign
    return "/".join(main), stereo


def agrees(want, got):
    """Whether got is the molecule of want with every stereo element that
    want defines, as want has it (elements want leaves open may be either)."""
    wmain, wst = layers(want)
    gmain, gst = layers(got)
    if wmain is None or wmain != gmain:
        return False
    return all(sign not in "+-" or gst.get(key) == sign for key, sign in wst.items())


def compare(build, smi):
    tool = os.path.join(build, "bench", "vx_smiles_tool")
    # VX_INCHI_OUTPUTS names the folder of an earlier run's out.sdf and
    # out.smi to judge again without running the tool.
    work = os.environ.get("VX_INCHI_OUTPUTS") or tempfile.mkdtemp(prefix="vx_inchi_")
    out_sdf, out_smi = os.path.join(work, "out.sdf"), os.path.join(work, "out.smi")
    if not os.environ.get("VX_INCHI_OUTPUTS"):
        run = subprocess.run([tool, os.path.join(HERE, "..", "..", "data"), smi, out_sdf, out_smi],
                             capture_output=True, text=True)
        for l in run.stdout.splitlines():
            if l.startswith(("lines ", "bonds ", "seconds", "processor seconds")):
                print(l)
        print("outputs in %s" % work)
    js = subprocess.run(["node", os.path.join(HERE, "smiles_inchi.js"), smi, out_sdf, out_smi],
                        capture_output=True, text=True,
                        env=dict(os.environ, NODE_PATH=os.path.join(
                            os.environ.get("RDKIT_JS", "/tmp/rdjs"), "node_modules")))
    if js.returncode != 0:
        print(js.stderr)
        sys.exit(1)
    rows = [json.loads(l) for l in js.stdout.splitlines() if l.startswith("{")]
    n = len(rows)
    no_ref = d3 = dw = e3 = ew = stereo_lines = 0
    misses = []
    for r in rows:
        if has_stereo(Chem.MolFromSmiles(r["smiles"])):
            stereo_lines += 1
        if not r["want"]:
            no_ref += 1
            continue
        e3 += r["got3"] == r["want"]
        ew += r["gotw"] == r["want"]
        if agrees(r["want"], r["got3"]):
            d3 += 1
        else:
            misses.append(("3-D", r["line"], r["smiles"], r["got3"], r["want"]))
        if agrees(r["want"], r["gotw"]):
            dw += 1
        else:
            misses.append(("written", r["line"], r["smiles"], r["written"], r["gotw"]))
    print("lines %d (%d with stereo marks, %d without an InChI of their own)" % (n, stereo_lines, no_ref))
    print("3-D structure with the input's InChI and every stereo element the input defines: %d of %d "
          "(the InChI itself equal: %d; the rest have stereo the input leaves open)" % (d3, n - no_ref, e3))
    print("written SMILES likewise: %d of %d (the InChI itself equal: %d)" % (dw, n - no_ref, ew))
    for kind, line, s, got, other in misses:
        print("  miss %-8s line %4d  %s  ->  %s  [%s]" % (kind, line, s, got, other))
    return rows


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "list":
        make_list(sys.argv[2] if len(sys.argv) > 2 else SMI)
    elif len(sys.argv) >= 3 and sys.argv[1] == "compare":
        compare(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else SMI)
    else:
        print(__doc__)
        sys.exit(2)
