"""The 20 molecules the quantum-chemistry input checks write (mopac_inputs.py,
qm_inputs_obabel.py), made 3D by RDKit. Needs python3-rdkit."""

SMILES = [
    "CCO", "CC(=O)O", "c1ccccc1", "Cc1ccccc1", "CC(=O)N", "CN(C)C", "C1CCCCC1", "CC#N", "C=CC=C",
    "OC(=O)c1ccccc1O", "CCOC(=O)C", "c1ccncc1", "CS(=O)C", "CCS", "ClCCl", "FC(F)(F)C", "CC(C)CO",
    "O=C1CCCC1", "NCC(=O)O", "c1ccc2ccccc2c1",
]


def make_sdf(path):
    """The molecules with hydrogens, 3D by RDKit's ETKDG (seed 42) and MMFF."""
    from rdkit import Chem
    from rdkit.Chem import AllChem
    w = Chem.SDWriter(path)
    for s in SMILES:
        m = Chem.AddHs(Chem.MolFromSmiles(s))
        AllChem.EmbedMolecule(m, randomSeed=42)
        AllChem.MMFFOptimizeMolecule(m)
        m.SetProp("_Name", s)
        w.write(m)
    w.close()
