#!/usr/bin/python3
"""Reference dipoles and principal moments for the analysis tests.

For the first 20 records of tests/data/formats/mmff_subset.sdf (Halgren's
MMFF94 suite) writes tests/data/analysis/moments.ref: per atom the
coordinates, RDKit's mass, RDKit's MMFF94 and Gasteiger partial charges;
per molecule the charge dipole (numpy: 4.8033324 * sum q (r - c), c the
centre of mass) for each charge set, the principal moments (numpy eigvalsh of
the inertia tensor times 0.16603573088928736) and RDKit's CalcPMI1..3 as a
second opinion.

    /usr/bin/python3 tests/tools/analysis_moments_refs.py
"""
import os
import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem, rdMolDescriptors

HERE = os.path.dirname(os.path.abspath(__file__))
SDF = os.path.join(HERE, "..", "data", "formats", "mmff_subset.sdf")
OUT = os.path.join(HERE, "..", "data", "analysis", "moments.ref")
DEBYE = 4.8033324
INERTIA = 0.16603573088928736


def dipole(xyz, m, q):
    c = (m[:, None] * xyz).sum(0) / m.sum()
    return DEBYE * (q[:, None] * (xyz - c)).sum(0)


def moments(xyz, m):
    c = (m[:, None] * xyz).sum(0) / m.sum()
    r = xyz - c
    t = np.zeros((3, 3))
    for w, (x, y, z) in zip(m, r):
        t += w * np.array([[y * y + z * z, -x * y, -x * z], [-x * y, x * x + z * z, -y * z],
                           [-x * z, -y * z, x * x + y * y]])
    return np.linalg.eigvalsh(t) * INERTIA


def main():
    out = ["# " + " ".join(["RDKit", Chem.rdBase.rdkitVersion, "numpy", np.__version__]),
           "# mol NAME N / atom x y z mass q_mmff94 q_gasteiger / dipole mmff94|gasteiger Dx Dy Dz /",
           "# inertia I1 I2 I3 (numpy) / pmi I1 I2 I3 (RDKit CalcPMI times the factor)"]
    done = 0
    for mol in Chem.SDMolSupplier(SDF, removeHs=False):
        if mol is None:
            continue
        props = AllChem.MMFFGetMoleculeProperties(mol)
        if props is None:
            continue
        AllChem.ComputeGasteigerCharges(mol)
        conf = mol.GetConformer()
        xyz = np.array([list(conf.GetAtomPosition(i)) for i in range(mol.GetNumAtoms())])
        m = np.array([a.GetMass() for a in mol.GetAtoms()])
        qm = np.array([props.GetMMFFPartialCharge(i) for i in range(mol.GetNumAtoms())])
        qg = np.array([float(a.GetProp("_GasteigerCharge")) for a in mol.GetAtoms()])
        out.append("mol %s %d" % (mol.GetProp("_Name"), mol.GetNumAtoms()))
        for i in range(mol.GetNumAtoms()):
            out.append("atom %.4f %.4f %.4f %.6f %.6f %.6f" % (*xyz[i], m[i], qm[i], qg[i]))
        # The fixture keeps 6 decimals of each charge and mass: the references
        # are made from exactly those numbers.
        rd = lambda v, k: np.array([float("%.*f" % (k, x)) for x in v])
        xyz4 = np.array([[float("%.4f" % c) for c in row] for row in xyz])
        m6, qm6, qg6 = rd(m, 6), rd(qm, 6), rd(qg, 6)
        out.append("dipole mmff94 %.10f %.10f %.10f" % tuple(dipole(xyz4, m6, qm6)))
        out.append("dipole gasteiger %.10f %.10f %.10f" % tuple(dipole(xyz4, m6, qg6)))
        out.append("inertia %.10f %.10f %.10f" % tuple(moments(xyz4, m6)))
        pmi = [rdMolDescriptors.CalcPMI1(mol), rdMolDescriptors.CalcPMI2(mol), rdMolDescriptors.CalcPMI3(mol)]
        out.append("pmi %.10f %.10f %.10f" % tuple(p * INERTIA for p in pmi))
        done += 1
        if done == 20:
            break
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", OUT, done, "molecules")


if __name__ == "__main__":
    main()
