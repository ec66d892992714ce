#!/usr/bin/python3
"""Writes the angle and stretch-bend constants RDKit's MMFF94 gives every
angle of the molecules of an SD file, in the form of
tests/data/assign/mmff94_params.ref ("MOL name", "angle a c b ka theta0"
with a < b, "strbnd a c b kacb" for each direction; atoms numbered from 1).

  /usr/bin/python3 tests/tools/mmff94_stepdown_refs.py IN.sdf OUT.sdf OUT.ref

The molecules (records of IN.sdf, picked from the held-out set of
heldout_druglike.py) are copied to OUT.sdf unchanged. The constants are
those of RDKit 2022.09 (python3-rdkit), printed to three decimals like the
suite's reference listing.
"""
import sys

from rdkit import Chem
from rdkit.Chem import AllChem


def main():
    src, out_sdf, out_ref = sys.argv[1:4]
    w = Chem.SDWriter(out_sdf)
    lines = ["# MMFF94 angle and stretch-bend constants of the molecules of %s," % out_sdf.split("/")[-1],
             "# from RDKit %s; written by tests/tools/mmff94_stepdown_refs.py" % Chem.rdBase.rdkitVersion]
    for m in Chem.SDMolSupplier(src, removeHs=False):
        w.write(m)
        mp = AllChem.MMFFGetMoleculeProperties(m)
        lines.append("MOL " + m.GetProp("_Name"))
        angles, strbnds = [], []
        for c in m.GetAtoms():
            nb = sorted(n.GetIdx() for n in c.GetNeighbors())
            j = c.GetIdx()
            for x in range(len(nb)):
                for y in range(x + 1, len(nb)):
                    i, k = nb[x], nb[y]
                    p = mp.GetMMFFAngleBendParams(m, i, j, k)
                    if p is None:
                        continue
                    angles.append("angle %d %d %d %.3f %.3f" % (i + 1, j + 1, k + 1, p[1], p[2]))
                    s = mp.GetMMFFStretchBendParams(m, i, j, k)
                    if s is not None and (s[1] != 0.0 or s[2] != 0.0):
                        strbnds.append("strbnd %d %d %d %.3f" % (i + 1, j + 1, k + 1, s[1]))
                        strbnds.append("strbnd %d %d %d %.3f" % (k + 1, j + 1, i + 1, s[2]))
        lines += angles + strbnds
    w.close()
    with open(out_ref, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
