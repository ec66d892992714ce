#!/usr/bin/python3
"""A single DNA strand for the ribbon tests (tests/data/graphics/dna_strand.pdb):
RDKit builds the 12-mer ACGTACGTACGT from its sequence (DNA flavour), embeds it
(ETKDGv3, seed 17) and writes it as PDB; the residue and atom names are then
written the way this program's PDB reader knows nucleotides (residues A, C,
G, T; primes as "*"; OP1/OP2 as O1P/O2P; thymine's C7 as C5M). Hydrogens are left out.

  /usr/bin/python3 tests/tools/make_dna_strand.py > tests/data/graphics/dna_strand.pdb
"""
from rdkit import Chem
from rdkit.Chem import AllChem

mol = Chem.MolFromSequence("ACGTACGTACGT", flavor=6)
mol = Chem.AddHs(mol, addResidueInfo=True)
params = AllChem.ETKDGv3()
params.randomSeed = 17
params.useRandomCoords = True
if AllChem.EmbedMolecule(mol, params) != 0:
    raise SystemExit("embedding failed")
mol = Chem.RemoveHs(mol)
for atom in mol.GetAtoms():
    info = atom.GetPDBResidueInfo()
    res = info.GetResidueName().strip()
    info.SetResidueName("%-3s" % res[-1])   # one letter, left-justified as the reader takes it
    name = info.GetName().strip().replace("'", "*")
    name = {"OP1": "O1P", "OP2": "O2P", "C7": "C5M"}.get(name, name)
    info.SetName(" %-3s" % name if len(name) < 4 else name)
print(Chem.MolToPDBBlock(mol, flavor=2 | 8), end="")   # no CONECT records
