#!/usr/bin/python3
"""Every amino acid at a charged N-terminus, at a charged C-terminus and
between ACE/NME caps, in the residue forms amber94 has, as pdb2gmx writes
them, with their amber94 topologies: the breadth fixtures of the AMBER
per-term comparison.

usage: /usr/bin/python3 tests/tools/gromacs_breadth.py
       /usr/bin/python3 tests/tools/gromacs_energies.py ends_a ends_b capped_a capped_b opls_ends_a
(writes tests/data/gromacs/{ends,capped}_*.{pdb,top,pdb2gmx.log}, then the .ref files)

  ends_a    ten chains NH3+-X ALA Y-COO-: X = ALA ARG ASN ASP CYS GLN GLU GLY HID ILE,
            Y = LEU LYS MET PHE PRO SER THR TRP TYR VAL
  ends_b    the same with X and Y exchanged
  capped_a  thirteen chains ACE-X-NME: X = ALA ARG ASN ASP CYS GLN GLU GLY HID HIE HIP ILE LEU
  capped_b  thirteen chains ACE-X-NME: X = MET PHE PRO SER THR TRP TYR VAL LYS LYN ASH GLH CYM
  opls_ends_a  ends_a under "-ff oplsaa"

Each chain's heavy atoms are embedded by RDKit (MolFromSequence, MMFF94
minimised, one seed per chain), named as RDKit names them (the glycine ends
of a capped chain renamed to ACE and NME, as tests/tools/gromacs_peptide.py
does), and the chains are laid on a grid 18 A apart so that no bond forms
between them; "gmx pdb2gmx -ff amber94 -water tip3p -ignh -chainsep ter
-merge no" adds the hydrogens (charged termini for ends_*, no termini for
capped_*: "-ter", answer "None"). Histidine and the other forms go in under
GROMACS's names (HISD, HISE, HISH, LYSN, ASH, GLH, CYM). The output PDB is
kept as pdb2gmx writes it, only the coordinates replaced by those after 300
OpenMM minimizer steps on the topology (gromacs_peptide.relax).
"""
import os
import subprocess
import tempfile

from rdkit import Chem
from rdkit.Chem import AllChem

import gromacs_peptide as gp
from gromacs_termini import GMX, save_outputs, write_pdb

AA = ["ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HID", "ILE",
      "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"]
ONE = {"ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C", "GLN": "Q", "GLU": "E", "GLY": "G",
       "HID": "H", "HIE": "H", "HIP": "H", "ILE": "I", "LEU": "L", "LYS": "K", "LYN": "K", "MET": "M",
       "PHE": "F", "PRO": "P", "SER": "S", "THR": "T", "TRP": "W", "TYR": "Y", "VAL": "V", "ASH": "D",
       "GLH": "E", "CYM": "C"}
CHAINS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
SPACING = 18.0


def chain_rows(resnames, capped, seed, chain, shift):
    seq = ("G" if capped else "") + "".join(ONE[r] for r in resnames) + ("G" if capped else "")
    m = Chem.AddHs(Chem.MolFromSequence(seq))
    if AllChem.EmbedMolecule(m, randomSeed=seed) != 0:
        raise SystemExit("embedding failed: " + seq)
    AllChem.MMFFOptimizeMolecule(m)
    conf = m.GetConformer()
    last = len(seq)
    rows = []
    for a in m.GetAtoms():
        if a.GetAtomicNum() == 1:
            continue
        ri = a.GetPDBResidueInfo()
        name, num = ri.GetName().strip(), ri.GetResidueNumber()
        p = conf.GetAtomPosition(a.GetIdx())
        if capped and num == 1:
            if name == "N":
                continue
            name, res = {"CA": "CH3"}.get(name, name), "ACE"
        elif capped and num == last:
            if name in ("C", "O", "OXT"):
                continue
            name, res = {"CA": "CH3"}.get(name, name), "NME"
        else:
            r = resnames[num - 2] if capped else resnames[num - 1]
            res = GMX.get(r, r)
        rows.append((name, res, num, chain, p.x + shift[0], p.y + shift[1], p.z + shift[2]))
    return rows


def write_chains_pdb(path, rows):
    """The rows as write_pdb writes them, with a TER record between chains,
    so that pdb2gmx keeps them apart."""
    write_pdb(path, rows)
    lines, out, prev = open(path).read().splitlines(), [], None
    for line in lines:
        if line.startswith("ATOM") and prev is not None and line[21] != prev:
            out.append("TER")
        if line.startswith("ATOM"):
            prev = line[21]
        out.append(line)
    open(path, "w").write("\n".join(out) + "\n")


def run(stem, chains, capped, ff="amber94"):
    rows = []
    for k, resnames in enumerate(chains):
        shift = ((k % 4) * SPACING, (k // 4) * SPACING, 0.0)
        rows += chain_rows(resnames, capped, 31 + k, CHAINS[k], shift)
    with tempfile.TemporaryDirectory() as tmp:
        write_chains_pdb(os.path.join(tmp, "in.pdb"), rows)
        cmd = ["gmx", "pdb2gmx", "-f", "in.pdb", "-o", "out.pdb", "-p", "topol.top", "-ff", ff,
               "-water", "tip3p", "-ignh", "-chainsep", "ter", "-merge", "no"]
        answers = None
        if capped:
            cmd.append("-ter")
            answers = "2\n2\n" * len(chains)
        r = subprocess.run(cmd, cwd=tmp, input=answers, capture_output=True, text=True)
        if r.returncode != 0:
            print(r.stdout, r.stderr)
            raise SystemExit(1)
        save_outputs(tmp, stem, r.stderr)

def main():
    first, second = AA[:10], AA[10:]
    run("ends_a", [[x, "ALA", y] for x, y in zip(first, second)], False)
    run("ends_b", [[y, "ALA", x] for x, y in zip(first, second)], False)
    capped = AA[:9] + ["HIE", "HIP"] + AA[9:] + ["LYN", "ASH", "GLH", "CYM"]
    capped.remove("LYS")
    capped.insert(capped.index("LYN"), "LYS")
    run("capped_a", [[x] for x in capped[:13]], True)
    run("capped_b", [[x] for x in capped[13:]], True)
    # The same ends under OPLS-AA (oplsaa.ff): the figures of what the
    # program's OPLS-AA typing does with a peptide.
    run("opls_ends_a", [[x, "ALA", y] for x, y in zip(first, second)], False, "oplsaa")


if __name__ == "__main__":
    main()
