#!/usr/bin/python3
"""Multi-structure fixture of the movie player (tests/data/graphics/):
five ETKDG conformers (seed 5) of 2-methylbutan-1-ol written as one SD file,
conformers.sdf, and what RDKit reads back from that file, conformers.ref:
per record "frame F N" and N lines "x y z" (RDKit's coordinates of the
record, removeHs=False).

  /usr/bin/python3 tests/tools/make_movie_fixture.py tests/data/graphics
"""
import sys
from rdkit import Chem
from rdkit.Chem import AllChem

out = sys.argv[1]
mol = Chem.AddHs(Chem.MolFromSmiles("CCC(C)CO"))
ids = AllChem.EmbedMultipleConfs(mol, numConfs=5, randomSeed=5)
w = Chem.SDWriter(out + "/conformers.sdf")
for k, cid in enumerate(ids):
    mol.SetProp("_Name", "conformer %d" % (k + 1))
    w.write(mol, confId=cid)
w.close()
with open(out + "/conformers.ref", "w") as ref:
    for f, m in enumerate(Chem.SDMolSupplier(out + "/conformers.sdf", removeHs=False), start=1):
        pos = m.GetConformer().GetPositions()
        ref.write("frame %d %d\n" % (f, m.GetNumAtoms()))
        for x, y, z in pos:
            ref.write("%.4f %.4f %.4f\n" % (x, y, z))
