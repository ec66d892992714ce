#!/usr/bin/env python3
"""Reference numbers for the vibrational analysis tests.

    /usr/bin/python3 tests/tools/vib_refs.py tests/data/calc

writes
  eigen.ref      eigenvalues (numpy eigvalsh) of the formula matrices
                 A[i][j] = sin(1.3 (i+1)(j+1) + 0.7 (i+j)) + (i == j) * 0.1 i
  mmff_freqs.sdf the molecules (topology for the typer)
  mmff_freqs.ref per molecule: RDKit MMFF94 total energy, masses and
                 coordinates (full precision) of the RDKit MMFF94 minimum,
                 and the harmonic frequencies (cm-1, negative = imaginary)
                 of the mass-weighted central-difference Hessian of RDKit's
                 MMFF94 gradient (step 1e-4 A), numpy eigh.
  thermo.ref     ASE IdealGasThermo (RRHO, 298.15 K, 1 atm) for given
                 frequencies, masses, geometry and symmetry number:
                 ZPE, H, S and Cp (dH/dT, central difference of 0.01 K) in
                 kcal/mol and cal/mol/K.
Needs python3-rdkit, python3-numpy and python3-ase (Debian packages).
"""
import math
import sys

import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit.Chem import rdForceFieldHelpers as FH

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
TO_CM = math.sqrt(418.4) / (0.0299792458 * 2.0 * math.pi)

SMILES = [
    ("water", "O"),
    ("ammonia", "N"),
    ("methane", "C"),
    ("ethylene", "C=C"),
    ("ethane", "CC"),
    ("formaldehyde", "C=O"),
    ("methanol", "CO"),
    ("acetonitrile", "CC#N"),
    ("benzene", "c1ccccc1"),
    ("carbon_dioxide", "O=C=O"),
    ("acetylene", "C#C"),
    ("acetic_acid", "CC(=O)O"),
    ("alanine", "C[C@H](N)C(=O)O"),
]


def eigen_refs():
    with open(f"{OUT}/eigen.ref", "w") as f:
        f.write("# n then eigenvalues ascending of A[i][j] = sin(1.3(i+1)(j+1) + 0.7(i+j)) + 0.1 i [i==j]\n")
        for n in (2, 3, 4, 10, 57, 150):
            a = np.array([[math.sin(1.3 * (i + 1) * (j + 1) + 0.7 * (i + j)) + (0.1 * i if i == j else 0.0)
                           for j in range(n)] for i in range(n)])
            w = np.linalg.eigvalsh(a)
            f.write(f"n {n}\n" + " ".join(f"{x:.17g}" for x in w) + "\n")


class Field:
    """RDKit's MMFF94 field of a molecule, evaluated at given coordinates
    by rebuilding it on the conformer (this RDKit's CalcGrad(positions)
    does not return the gradient at the positions handed in)."""

    def __init__(self, mol):
        self.mol = mol
        self.props = FH.MMFFGetMoleculeProperties(mol, mmffVariant="MMFF94")

    def field(self, x=None):
        if x is not None:
            conf = self.mol.GetConformer()
            for i in range(self.mol.GetNumAtoms()):
                conf.SetAtomPosition(i, [float(v) for v in x[3 * i:3 * i + 3]])
        ff = FH.MMFFGetMoleculeForceField(self.mol, self.props, nonBondedThresh=1000.0,
                                          ignoreInterfragInteractions=False)
        ff.Initialize()
        return ff

    def CalcGrad(self, x):
        return self.field(x).CalcGrad()

    def CalcEnergy(self, x):
        return self.field(x).CalcEnergy()


def fd_hessian(ff, x, h=1e-4):
    n = len(x)
    hess = np.zeros((n, n))
    for k in range(n):
        xp = list(x)
        xm = list(x)
        xp[k] += h
        xm[k] -= h
        gp = np.array(ff.CalcGrad(xp))
        gm = np.array(ff.CalcGrad(xm))
        hess[k] = (gp - gm) / (2 * h)
    return 0.5 * (hess + hess.T)


def freq_refs():
    w = Chem.SDWriter(f"{OUT}/mmff_freqs.sdf")
    ref = open(f"{OUT}/mmff_freqs.ref", "w")
    ref.write("# RDKit %s MMFF94; minimized to |grad| < 1e-8; FD Hessian step 1e-4 A\n" % Chem.rdBase.rdkitVersion)
    for name, smi in SMILES:
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=7)
        fld = Field(m)
        ff = fld.field()
        for _ in range(50):
            if ff.Minimize(maxIts=10000, forceTol=1e-10, energyTol=1e-14) == 0:
                break
        x = list(ff.Positions())
        ff = fld
        # A few Newton steps on top of the minimizer, for a tight minimum.
        masses = np.repeat([a.GetMass() for a in m.GetAtoms()], 3)
        for _ in range(4):
            hess = fd_hessian(ff, x)
            g = np.array(ff.CalcGrad(x))
            wv, vv = np.linalg.eigh(hess)
            keep = np.abs(wv) > 1e-3
            step = -(vv[:, keep] @ ((vv[:, keep].T @ g) / wv[keep]))
            x = list(np.array(x) + step)
        g = np.array(ff.CalcGrad(x))
        conf = m.GetConformer()
        for i in range(m.GetNumAtoms()):
            conf.SetAtomPosition(i, x[3 * i:3 * i + 3])
        m.SetProp("_Name", name)
        w.write(m)
        hess = fd_hessian(ff, x)
        mw = hess / np.sqrt(np.outer(masses, masses))
        ev = np.linalg.eigvalsh(mw)[::-1]
        freqs = np.sign(ev) * np.sqrt(np.abs(ev)) * TO_CM
        ref.write(f"mol {name} {m.GetNumAtoms()} {ff.CalcEnergy(x):.10f} {np.abs(g).max():.3e}\n")
        for i, a in enumerate(m.GetAtoms()):
            ref.write(f"atom {a.GetAtomicNum()} {a.GetMass():.6f} {x[3*i]:.12f} {x[3*i+1]:.12f} {x[3*i+2]:.12f}\n")
        ref.write("freq " + " ".join(f"{f:.5f}" for f in freqs) + "\n")
    w.close()
    ref.close()


def thermo_refs():
    from ase import Atoms
    from ase.thermochemistry import IdealGasThermo
    from ase import units
    EV = 23.060547830619   # kcal/mol per eV
    CM = units.invcm       # eV per cm-1
    cases = [
        ("water", "nonlinear", 2, [("O", 15.999, (0, 0, 0.1173)), ("H", 1.008, (0, 0.7572, -0.4692)),
                                    ("H", 1.008, (0, -0.7572, -0.4692))], [3756.0, 3657.0, 1595.0]),
        ("ammonia", "nonlinear", 3, [("N", 14.007, (0, 0, 0.1130)), ("H", 1.008, (0.9377, 0, -0.2637)),
                                      ("H", 1.008, (-0.4689, 0.8121, -0.2637)),
                                      ("H", 1.008, (-0.4689, -0.8121, -0.2637))],
         [3444.0, 3444.0, 3337.0, 1627.0, 1627.0, 950.0]),
        ("carbon_dioxide", "linear", 2, [("O", 15.999, (0, 0, -1.16)), ("C", 12.011, (0, 0, 0)),
                                          ("O", 15.999, (0, 0, 1.16))], [2349.0, 1333.0, 667.0, 667.0]),
        ("lowmodes", "nonlinear", 1, [("C", 12.011, (0, 0, 0)), ("Cl", 35.453, (1.77, 0, 0)),
                                       ("Br", 79.904, (-0.6, 1.8, 0.2)), ("F", 18.998, (-0.5, -0.7, 1.1)),
                                       ("H", 1.008, (-0.4, -0.4, -0.9))],
         [3050.0, 1300.0, 1200.0, 1100.0, 700.0, 600.0, 420.0, 300.0, 35.0]),
    ]
    with open(f"{OUT}/thermo.ref", "w") as f:
        f.write("# ASE %s IdealGasThermo, T 298.15 K, P 101325 Pa, spin 0; kcal/mol, cal/mol/K\n" % __import__("ase").__version__)
        for name, geom, sigma, atoms, freqs in cases:
            at = Atoms([a[0] for a in atoms], positions=[a[2] for a in atoms], masses=[a[1] for a in atoms])
            th = IdealGasThermo([v * CM for v in freqs], geom, potentialenergy=0.0, atoms=at, symmetrynumber=sigma,
                                spin=0)
            t = 298.15
            h = th.get_enthalpy(t, verbose=False) * EV
            s = th.get_entropy(t, 101325.0, verbose=False) * EV * 1000.0
            cp = (th.get_enthalpy(t + 0.01, verbose=False) - th.get_enthalpy(t - 0.01, verbose=False)) / 0.02 * EV * 1000.0
            zpe = th.get_ZPE_correction() * EV
            f.write(f"case {name} {geom} {sigma} {len(atoms)}\n")
            for a in atoms:
                f.write(f"atom {a[1]} {a[2][0]} {a[2][1]} {a[2][2]}\n")
            f.write("freq " + " ".join(str(v) for v in freqs) + "\n")
            f.write(f"ase {zpe:.6f} {h:.6f} {s:.6f} {cp:.6f}\n")


if __name__ == "__main__":
    eigen_refs()
    thermo_refs()
    freq_refs()
