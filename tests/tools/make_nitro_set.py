#!/usr/bin/python3
# Writes tests/data/forcefield/nitro_set.sdf: nitro compounds, C-nitro and one nitrate, from their
# SMILES (PubChem isomeric SMILES for the drugs), embedded by RDKit ETKDG (seed 7) and pre-optimised
# with MMFF94. Usage: /usr/bin/python3 tests/tools/make_nitro_set.py tests/data/forcefield/nitro_set.sdf
import sys
from rdkit import Chem
from rdkit.Chem import AllChem
mols = [
    ("nitromethane", "C[N+](=O)[O-]"),
    ("2-nitropropane", "CC(C)[N+](=O)[O-]"),
    ("nitrobenzene", "c1ccc(cc1)[N+](=O)[O-]"),
    ("methyl nitrate", "CO[N+](=O)[O-]"),
    ("metronidazole", "Cc1ncc(n1CCO)[N+](=O)[O-]"),
    ("nitrofurantoin", "C1C(=O)NC(=O)N1/N=C/c2ccc(o2)[N+](=O)[O-]"),
    ("chloramphenicol", "c1cc(ccc1[C@H]([C@@H](CO)NC(=O)C(Cl)Cl)O)[N+](=O)[O-]"),
    ("nifedipine", "CC1=C(C(C(=C(N1)C)C(=O)OC)c2ccccc2[N+](=O)[O-])C(=O)OC"),
    ("nitrazepam", "c1ccc(cc1)C2=NCC(=O)Nc3c2cc(cc3)[N+](=O)[O-]"),
]
w = Chem.SDWriter(sys.argv[1])
for name, smi in mols:
    m = Chem.AddHs(Chem.MolFromSmiles(smi))
    assert AllChem.EmbedMolecule(m, randomSeed=7) == 0, name
    AllChem.MMFFOptimizeMolecule(m)
    m.SetProp("_Name", name)
    Chem.Kekulize(m, clearAromaticFlags=True)
    w.write(m, )
w.close()
