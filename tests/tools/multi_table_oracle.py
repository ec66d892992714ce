#!/usr/bin/env python3
"""The 1,000-conformer SD file of the multi-structure tests and the values
RDKit and numpy measure on it.

Usage: multi_table_oracle.py OUTDIR
Writes OUTDIR/conf1000.ref (one line per record: number, the distances 1-2
and 1-5, the angle 1-2-3, the dihedral 1-2-3-4, the extents in x, y and z)
and packs the SD file into tests/data/packed/conf1000.tar.xz (unpacked by the
build). The conformers are ETKDG embeddings of 1-butanol (explicit
hydrogens, fixed seed); the values are measured on the records as read back
from the written 4-decimal file, so both sides see the same coordinates.
"""
import os
import sys
import tarfile
import tempfile

import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem, rdMolTransforms as T


def main(outdir):
    mol = Chem.AddHs(Chem.MolFromSmiles("OCCCC"))
    params = AllChem.ETKDGv3()
    params.randomSeed = 4242
    params.pruneRmsThresh = -1.0
    ids = AllChem.EmbedMultipleConfs(mol, numConfs=1000, params=params)
    assert len(ids) == 1000
    tmp = tempfile.mkdtemp()
    sdf = os.path.join(tmp, "conf1000.sdf")
    w = Chem.SDWriter(sdf)
    for k, cid in enumerate(ids):
        mol.SetProp("_Name", "butanol conformer %d" % (k + 1))
        w.write(mol, confId=cid)
    w.close()

    lines = ["# n d12 d15 a123 t1234 xdim ydim zdim",
             "# RDKit %s, SDMolSupplier(removeHs=False) on conf1000.sdf" % Chem.rdBase.rdkitVersion]
    for n, m in enumerate(Chem.SDMolSupplier(sdf, removeHs=False), 1):
        c = m.GetConformer()
        xyz = np.array(c.GetPositions())
        ext = xyz.max(axis=0) - xyz.min(axis=0)
        lines.append("%d %.6f %.6f %.5f %.5f %.6f %.6f %.6f" % (
            n, T.GetBondLength(c, 0, 1), T.GetBondLength(c, 0, 4), T.GetAngleDeg(c, 0, 1, 2),
            T.GetDihedralDeg(c, 0, 1, 2, 3), ext[0], ext[1], ext[2]))
    with open(os.path.join(outdir, "conf1000.ref"), "w") as f:
        f.write("\n".join(lines) + "\n")
    packed = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "packed")
    os.makedirs(packed, exist_ok=True)
    with tarfile.open(os.path.join(packed, "conf1000.tar.xz"), "w:xz") as t:
        t.add(sdf, arcname="conf1000.sdf")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/search")
