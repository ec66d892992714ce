#!/usr/bin/python3
"""MMFF94 partial charges of Halgren's validation suite from RDKit, and their
comparison with vxcalc.

  refs SUITE_DIR OUT      RDKit's MMFF94 type and partial charge of every atom
                          of both sets (MMFF94_dative.sdf, MMFF94_hypervalent.sdf)
  cut SUITE_DIR SET OUT NAME...
                          copy the named molecules of one set into a fixture SDF
  compare SUITE_DIR REFS VXCALC
                          vxcalc --ff mmff94 --charges on both sets (its own
                          typing) against REFS, per atom within 1e-4 e

The unit test Mmff94Charges.WholeSuite reads the refs file
(tests/data/assign/mmff94_charges.ref, made with
"/usr/bin/python3 tests/tools/mmff94_charges.py refs SUITE_DIR
tests/data/assign/mmff94_charges.ref", RDKit 2022.09.3) and gives each atom
RDKit's type, so that only the charge step is compared.

Refs file: one line per molecule, "SET NAME type:charge ...", atoms in file
order; a molecule RDKit cannot type is left out.
"""
import json
import os
import subprocess
import sys

SETS = ["MMFF94_dative.sdf", "MMFF94_hypervalent.sdf"]
TOL = 1e-4


def rdkit_refs(suite):
    from rdkit import Chem
    from rdkit.Chem import AllChem
    from rdkit import RDLogger
    RDLogger.DisableLog("rdApp.*")
    out = []
    for s in SETS:
        for m in Chem.SDMolSupplier(os.path.join(suite, s), removeHs=False):
            if m is None:
                continue
            props = AllChem.MMFFGetMoleculeProperties(m)
            if props is None:
                continue
            atoms = [(props.GetMMFFAtomType(i), props.GetMMFFPartialCharge(i)) for i in range(m.GetNumAtoms())]
            out.append((s, m.GetProp("_Name").strip(), atoms))
    return out


def write_refs(refs, path):
    with open(path, "w") as f:
        f.write("# RDKit 2022.09.3 MMFF94 types and partial charges of Halgren's suite;\n")
        f.write("# written by tests/tools/mmff94_charges.py refs\n")
        for s, name, atoms in refs:
            f.write(f"{s} {name} " + " ".join(f"{t}:{q:.6f}" for t, q in atoms) + "\n")


def read_refs(path):
    refs = {}
    for line in open(path):
        if line.startswith("#") or not line.strip():
            continue
        tok = line.split()
        refs[(tok[0], tok[1])] = [(int(a.split(":")[0]), float(a.split(":")[1])) for a in tok[2:]]
    return refs


def compare(suite, refpath, vxcalc):
    refs = read_refs(refpath)
    for s in SETS:
        run = subprocess.run([vxcalc, "--ff", "mmff94", "--charges", "--all", "--json", os.path.join(suite, s)],
                             capture_output=True, text=True)
        mols = atoms = atoms_ok = mols_ok = typed_same = typed_same_ok = failed = 0
        worst = []
        for line in run.stdout.splitlines():
            r = json.loads(line)
            ref = refs.get((s, r["name"]))
            if ref is None:
                continue
            mols += 1
            if "charges" not in r:
                failed += 1
                continue
            same_types = r["types"] == [t for t, _ in ref]
            bad = [i for i, (q, (_, qr)) in enumerate(zip(r["charges"], ref)) if abs(q - qr) > TOL]
            atoms += len(ref)
            atoms_ok += len(ref) - len(bad)
            mols_ok += not bad
            typed_same += same_types
            typed_same_ok += same_types and not bad
            if bad and same_types:
                worst.append((r["name"], [(i + 1, r["charges"][i], ref[i][1]) for i in bad[:3]]))
        print(f"{s}: {mols} molecules with an RDKit reference, {failed} without charges (set-up failed); "
              f"atoms within {TOL}: {atoms_ok}/{atoms}; molecules all within: {mols_ok}; "
              f"molecules typed as RDKit: {typed_same}, of which all within: {typed_same_ok}")
        for w in worst[:10]:
            print("  same types, differs:", w)
    return 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "refs":
        write_refs(rdkit_refs(argv[2]), argv[3])
        return 0
    if len(argv) >= 5 and argv[1] == "cut":
        text = open(os.path.join(argv[2], argv[3])).read()
        recs = {r.splitlines()[0].strip(): r for r in text.split("$$$$\n") if r.strip()}
        with open(argv[4], "w") as out:
            for n in argv[5:]:
                out.write(recs[n] + "$$$$\n")
        return 0
    if len(argv) >= 5 and argv[1] == "compare":
        return compare(argv[2], argv[3], argv[4])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
