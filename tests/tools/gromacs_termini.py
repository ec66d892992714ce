#!/usr/bin/python3
"""Peptides with charged termini as GROMACS's pdb2gmx writes them, with their
amber94 topologies: the files other programs hand a chemist, atom names and
all (H1/H2/H3 on the N-terminus, OC1/OC2 on the C-terminus, HID/HIE/HIP,
ASH, GLH, LYN, CYX), and the oracle the AMBER per-term energies are checked
against.

usage: /usr/bin/python3 tests/tools/gromacs_termini.py
       /usr/bin/python3 tests/tools/gromacs_energies.py term_hid term_mix term_forms term_ss
(writes tests/data/gromacs/term_*.{pdb,top,pdb2gmx.log}, then the .ref files)

  term_hid   NH3+-HID ALA ARG ASN ASP CYS GLN GLU GLY-COO-
  term_mix   NH3+-MET ILE LEU LYS PHE PRO SER THR TRP TYR VAL-COO-
  term_forms NH3+-HIE HIP ASH GLH LYN CYM SER HIP-COO-
  term_ss    NH3+-CYX ALA GLY CYX-COO- (one disulfide bridge)

Heavy atoms are embedded by RDKit (MolFromSequence; the disulfide bond is
added before embedding), named as RDKit names them; "gmx pdb2gmx -ff amber94
-water tip3p -ignh" (charged termini, its default) adds the hydrogens and
writes the topology. Its output PDB is kept as it writes it (names, residue
names, no element columns), only the coordinates replaced by those after
300 OpenMM minimizer steps on the topology (gromacs_peptide.relax).
"""
import os
import subprocess
import tempfile

from rdkit import Chem
from rdkit.Chem import AllChem

import gromacs_peptide as gp

# GROMACS's own names for the residue forms (aminoacids.r2b of amber94).
GMX = {"HID": "HISD", "HIE": "HISE", "HIP": "HISH", "ASH": "ASH", "GLH": "GLH", "LYN": "LYSN",
       "CYX": "CYS2", "CYM": "CYM"}

PEPTIDES = [
    ("term_hid", "HARNDCQEG", ["HID", "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY"], 7, None),
    ("term_mix", "MILKFPSTWYV", ["MET", "ILE", "LEU", "LYS", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"], 3,
     None),
    ("term_forms", "HHDEKCSH", ["HIE", "HIP", "ASH", "GLH", "LYN", "CYM", "SER", "HIP"], 13, None),
    ("term_ss", "CAGC", ["CYX", "ALA", "GLY", "CYX"], 21, (1, 4)),
]


def heavy_atoms(seq, resnames, seed, bridge):
    m = Chem.MolFromSequence(seq)
    if bridge is not None:
        rw = Chem.RWMol(m)
        sg = [a.GetIdx() for a in rw.GetAtoms()
              if a.GetPDBResidueInfo().GetName().strip() == "SG"
              and a.GetPDBResidueInfo().GetResidueNumber() in bridge]
        rw.AddBond(sg[0], sg[1], Chem.BondType.SINGLE)
        m = rw.GetMol()
        Chem.SanitizeMol(m)
    mh = Chem.AddHs(m, addCoords=False, addResidueInfo=True)
    if AllChem.EmbedMolecule(mh, randomSeed=seed) != 0:
        raise SystemExit("embedding failed")
    AllChem.MMFFOptimizeMolecule(mh)
    conf = mh.GetConformer()
    rows = []
    for a in mh.GetAtoms():
        if a.GetAtomicNum() == 1:
            continue
        ri = a.GetPDBResidueInfo()
        p = conf.GetAtomPosition(a.GetIdx())
        res = resnames[ri.GetResidueNumber() - 1]
        rows.append((ri.GetName().strip(), GMX.get(res, res), ri.GetResidueNumber(), "A", p.x, p.y, p.z))
    return rows


def write_pdb(path, rows):
    """GROMACS's own layout: residue names of four characters in columns 18-21."""
    with open(path, "w") as f:
        for n, (name, res, num, chain, x, y, z) in enumerate(rows, 1):
            f.write("ATOM  %5d %-4s %-4s%s%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n" %
                    (n, (" " + name) if len(name) < 4 else name, res, chain, num, x, y, z, name[0]))
        f.write("END\n")


def save_outputs(tmp, stem, log):
    """Keeps pdb2gmx's log, its structure relaxed in the topology and the
    topology with its included chain files in line, as stem.* in gp.OUT."""
    open(os.path.join(gp.OUT, stem + ".pdb2gmx.log"), "w").write(log)
    xyz = gp.relax(tmp)
    with open(os.path.join(gp.OUT, stem + ".pdb"), "w") as out:
        for line in open(os.path.join(tmp, "out.pdb")):
            if line.startswith(("ATOM", "HETATM")):
                x, y, z = xyz.pop(0)
                line = line[:30] + "%8.3f%8.3f%8.3f" % (x, y, z) + line[54:]
            out.write(line)
    top = []
    for line in open(os.path.join(tmp, "topol.top")):
        if line.startswith("#include \"topol_"):
            top.append(open(os.path.join(tmp, line.split('"')[1])).read())
        else:
            top.append(line)
    open(os.path.join(gp.OUT, stem + ".top"), "w").write("".join(top))


def run(stem, rows):
    with tempfile.TemporaryDirectory() as tmp:
        write_pdb(os.path.join(tmp, "in.pdb"), rows)
        r = subprocess.run(["gmx", "pdb2gmx", "-f", "in.pdb", "-o", "out.pdb", "-p", "topol.top", "-ff", "amber94",
                            "-water", "tip3p", "-ignh"], cwd=tmp, capture_output=True, text=True)
        if r.returncode != 0:
            print(r.stdout, r.stderr)
            raise SystemExit(1)
        save_outputs(tmp, stem, r.stderr)

def main():
    for stem, seq, resnames, seed, bridge in PEPTIDES:
        run(stem, heavy_atoms(seq, resnames, seed, bridge))


if __name__ == "__main__":
    main()

