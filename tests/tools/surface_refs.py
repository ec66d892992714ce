#!/usr/bin/python3
"""Oracle numbers for the analytical molecular surface.

For 30 small molecules (RDKit ETKDG conformers with hydrogens, fixed seed)
and two proteins (RDKit's aurka_protein_2c6e.pdb and 5dpv.pdb), with radii
by element (table RADII below) and a probe of 1.4 A:
  vdw_area   FreeSASA 2.1 (Lee-Richards, resolution 200 slices) probe 0.001
  sas_area   FreeSASA, the radii, probe 1.4 (the accessible surface)
  vdw_vol    union of the spheres, grid count (spacing h)
  sas_vol    union of the spheres grown by the probe, grid count
  ses_vol    solvent-excluded volume: grid points farther than the probe from
             every allowed probe centre (the allowed region's boundary, the
             accessible surface, sampled at 0.07 A and searched with a k-d tree)
  ses_area   marching cubes (scikit-image) over that distance field

Usage: /usr/bin/python3 tests/tools/surface_refs.py OUT_DIR
Writes OUT_DIR/surface_molecules.ref (one "mol NAME N h vdw_area sas_area
vdw_vol sas_vol ses_area ses_vol" header and N "x y z r Z" lines each) and
OUT_DIR/surface_proteins.ref in the same form.
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from rdkit import Chem
from rdkit.Chem import AllChem
from scipy.spatial import cKDTree
from skimage import measure

RADII = {"H": 1.10, "C": 1.70, "N": 1.55, "O": 1.52, "F": 1.47, "P": 1.80, "S": 1.80, "Cl": 1.75,
         "Br": 1.85, "I": 1.98}
PROBE = 1.4

SMILES = [
    ("water", "O"), ("methane", "C"), ("ethanol", "CCO"), ("acetone", "CC(=O)C"),
    ("benzene", "c1ccccc1"), ("toluene", "Cc1ccccc1"), ("phenol", "Oc1ccccc1"),
    ("pyridine", "c1ccncc1"), ("acetic_acid", "CC(=O)O"), ("glycine", "NCC(=O)O"),
    ("alanine_dipeptide", "CC(=O)NC(C)C(=O)NC"), ("cyclohexane", "C1CCCCC1"),
    ("naphthalene", "c1ccc2ccccc2c1"), ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C"),
    ("aspirin", "CC(=O)Oc1ccccc1C(=O)O"), ("ibuprofen", "CC(C)Cc1ccc(cc1)C(C)C(=O)O"),
    ("chloroform", "ClC(Cl)Cl"), ("bromobenzene", "Brc1ccccc1"), ("dmso", "CS(C)=O"),
    ("trifluoroethanol", "OCC(F)(F)F"), ("octane", "CCCCCCCC"), ("adamantane", "C1C2CC3CC1CC(C2)C3"),
    ("glucose", "OCC1OC(O)C(O)C(O)C1O"), ("paracetamol", "CC(=O)Nc1ccc(O)cc1"),
    ("nicotine", "CN1CCCC1c1cccnc1"), ("indole", "c1ccc2[nH]ccc2c1"),
    ("trimethylphosphate", "COP(=O)(OC)OC"), ("iodobenzene", "Ic1ccccc1"),
    ("cholesterol_core", "CC12CCC3C(CCC4CC(O)CCC34C)C1CCC2"), ("tryptophan", "NC(Cc1c[nH]c2ccccc12)C(=O)O"),
]


def molecule_atoms(smi):
    mol = Chem.AddHs(Chem.MolFromSmiles(smi))
    AllChem.EmbedMolecule(mol, randomSeed=47)
    AllChem.MMFFOptimizeMolecule(mol)
    pos = mol.GetConformer().GetPositions()
    rad = np.array([RADII[a.GetSymbol()] for a in mol.GetAtoms()])
    z = [a.GetAtomicNum() for a in mol.GetAtoms()]
    return np.round(pos, 5), rad, z


def protein_atoms(path):
    pos, rad, z = [], [], []
    table = Chem.GetPeriodicTable()
    for line in open(path):
        if not line.startswith(("ATOM", "HETATM")):
            continue
        el = line[76:78].strip() or line[12:14].strip()
        el = el[0] + el[1:].lower()
        if el not in RADII:
            continue
        pos.append([float(line[30:38]), float(line[38:46]), float(line[46:54])])
        rad.append(RADII[el])
        z.append(table.GetAtomicNumber(el))
    return np.array(pos), np.array(rad), z


def freesasa_area(pos, rad, probe):
    with tempfile.TemporaryDirectory() as d:
        pdb = os.path.join(d, "m.pdb")
        with open(pdb, "w") as f:
            for k, (p, r) in enumerate(zip(pos, rad)):
                f.write("HETATM%5d  C   MOL A   1    %8.3f%8.3f%8.3f%6.2f  0.00           C\n"
                        % (k % 100000, p[0], p[1], p[2], r))
            f.write("END\n")
        out = subprocess.run(["freesasa", "--lee-richards", "--resolution=200", "--radius-from-occupancy",
                              "--hetatm", "--hydrogen", "--probe-radius=%g" % probe, "--format=json", pdb],
                             capture_output=True, text=True, check=True).stdout
    return json.loads(out)["results"][0]["structure"][0]["area"]["total"]


def grid_for(pos, rad, grow, h):
    lo = pos.min(axis=0) - rad.max() - grow - 2 * h
    hi = pos.max(axis=0) + rad.max() + grow + 2 * h
    shape = np.ceil((hi - lo) / h).astype(int) + 1
    return lo, shape


def union_grid(pos, rad, h, lo, shape):
    inside = np.zeros(shape, dtype=bool)
    for p, r in zip(pos, rad):
        i0 = np.maximum(np.floor((p - r - lo) / h).astype(int), 0)
        i1 = np.minimum(np.ceil((p + r - lo) / h).astype(int) + 1, shape)
        ax = [lo[k] + h * np.arange(i0[k], i1[k]) - p[k] for k in range(3)]
        d2 = ax[0][:, None, None] ** 2 + ax[1][None, :, None] ** 2 + ax[2][None, None, :] ** 2
        inside[i0[0]:i1[0], i0[1]:i1[1], i0[2]:i1[2]] |= d2 <= r * r
    return inside


def union_volume(pos, rad, h):
    lo, shape = grid_for(pos, rad, 0.0, h)
    return union_grid(pos, rad, h, lo, shape).sum() * h ** 3


def sas_surface_points(pos, rad, spacing):
    """Points of the accessible surface (spheres r + probe, not inside another)."""
    big = rad + PROBE
    tree = cKDTree(pos)
    pts = []
    for i, (p, r) in enumerate(zip(pos, big)):
        n = max(int(4 * np.pi * r * r / (spacing * spacing)), 50)
        k = np.arange(n) + 0.5
        phi = np.arccos(1 - 2 * k / n)
        th = np.pi * (1 + 5 ** 0.5) * k
        s = np.stack([np.cos(th) * np.sin(phi), np.sin(th) * np.sin(phi), np.cos(phi)], axis=1) * r + p
        keep = np.ones(n, dtype=bool)
        for j in tree.query_ball_point(p, r + big.max()):
            if j != i:
                keep &= ((s - pos[j]) ** 2).sum(axis=1) >= big[j] ** 2 - 1e-9
        pts.append(s[keep])
    return np.concatenate(pts)


def ses(pos, rad, h):
    surf = cKDTree(sas_surface_points(pos, rad, 0.07))
    lo, shape = grid_for(pos, rad, PROBE, h)
    inside = union_grid(pos, rad + PROBE, h, lo, shape)
    idx = np.nonzero(inside)
    pts = np.stack([lo[k] + h * idx[k] for k in range(3)], axis=1)
    dd, _ = surf.query(pts, distance_upper_bound=2 * PROBE, workers=4)
    field = np.full(shape, -PROBE, dtype=np.float32)   # distance to the allowed region minus the probe
    field[idx] = np.minimum(dd, 2 * PROBE) - PROBE
    volume = (field >= 0).sum() * h ** 3
    verts, faces, _, _ = measure.marching_cubes(field, 0.0, spacing=(h, h, h))
    area = measure.mesh_surface_area(verts, faces)
    return area, volume


def record(name, pos, rad, z, h, f):
    vdw_area = freesasa_area(pos, rad, 0.001)
    sas_area = freesasa_area(pos, rad, PROBE)
    vdw_vol = union_volume(pos, rad, h)
    sas_vol = union_volume(pos, rad + PROBE, h)
    ses_area, ses_vol = ses(pos, rad, h)
    f.write("mol %s %d %g %.4f %.4f %.4f %.4f %.4f %.4f\n" % (name, len(pos), h, vdw_area, sas_area, vdw_vol,
                                                             sas_vol, ses_area, ses_vol))
    for p, r, e in zip(pos, rad, z):
        f.write("%.5f %.5f %.5f %.2f %d\n" % (p[0], p[1], p[2], r, e))
    f.flush()
    print(name, len(pos), vdw_area, sas_area, vdw_vol, sas_vol, ses_area, ses_vol, file=sys.stderr)


def main():
    out = sys.argv[1]
    which = sys.argv[2] if len(sys.argv) > 2 else "all"
    if which in ("all", "molecules"):
        with open(os.path.join(out, "surface_molecules.ref"), "w") as f:
            for name, smi in SMILES:
                pos, rad, z = molecule_atoms(smi)
                record(name, pos, rad, z, 0.1, f)
    if which in ("all", "proteins"):
        base = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/"
        with open(os.path.join(out, "surface_proteins.ref"), "w") as f:
            for name in ("5dpv", "aurka_protein_2c6e"):
                pos, rad, z = protein_atoms(base + name + ".pdb")
                record(name, pos, rad, z, 0.2, f)


if __name__ == "__main__":
    main()
