#!/usr/bin/python3
"""Writes tests/data/formats/fused_rings.smi: large fused aromatic systems
(hexagonal flakes, acenes of 10 and 20 rings, sheets of hexagons,
hexabenzocoronene, kekulene, a sheet with pyridine nitrogens, C60 and a
system with a five- and a seven-ring) as RDKit's canonical SMILES.
The flakes are built on the hexagonal lattice and kekulized by RDKit.

  /usr/bin/python3 tests/tools/fused_rings.py

RDKit 2022.09.3 (python3-rdkit).
"""
import math
import os

from rdkit import Chem

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "formats", "fused_rings.smi")


def flake(centres, hetero=()):
    """Carbon sheet of the hexagons with these axial centres; atoms whose
    index is in hetero become pyridine nitrogens."""
    verts, edges = [], set()
    for (q, r) in centres:
        cx, cy = math.sqrt(3) * (q + r / 2.0), 1.5 * r
        ids = []
        for k in range(6):
            a = math.radians(60 * k + 30)
            p = (cx + math.cos(a), cy + math.sin(a))
            for i, v in enumerate(verts):
                if abs(v[0] - p[0]) < 1e-3 and abs(v[1] - p[1]) < 1e-3:
                    ids.append(i)
                    break
            else:
                verts.append(p)
                ids.append(len(verts) - 1)
        for k in range(6):
            edges.add(tuple(sorted((ids[k], ids[(k + 1) % 6]))))
    m = Chem.RWMol()
    for i in range(len(verts)):
        a = Chem.Atom(7 if i in hetero else 6)
        a.SetIsAromatic(True)
        m.AddAtom(a)
    for a, b in sorted(edges):
        m.AddBond(a, b, Chem.BondType.AROMATIC)
        m.GetBondBetweenAtoms(a, b).SetIsAromatic(True)
    mol = m.GetMol()
    Chem.SanitizeMol(mol)
    return Chem.MolToSmiles(mol)


def hexagon(radius):
    return [(q, r) for q in range(-radius, radius + 1) for r in range(-radius, radius + 1) if abs(q + r) <= radius]


def main():
    cases = [
        ("coronene", flake(hexagon(1))),
        ("circumcoronene", flake(hexagon(2))),
        ("hexagonal flake of 37 rings", flake(hexagon(3))),
        ("hexagonal flake of 61 rings", flake(hexagon(4))),
        ("decacene (10 rings in a row)", flake([(q, 0) for q in range(10)])),
        ("20 rings in a row", flake([(q, 0) for q in range(20)])),
        ("sheet of 5 x 5 rings", flake([(q, r) for q in range(5) for r in range(5)])),
        ("sheet of 8 x 8 rings", flake([(q, r) for q in range(8) for r in range(8)])),
        ("zigzag ribbon of 3 x 12 rings", flake([(q, r) for q in range(12) for r in range(3)])),
        ("circumcoronene with two pyridine nitrogens", flake(hexagon(2), hetero=(0, 13))),
        ("hexabenzocoronene", flake(hexagon(1) + [(2, 0), (0, 2), (-2, 2), (-2, 0), (0, -2), (2, -2)])),
        ("kekulene", flake([c for c in hexagon(2) if c not in hexagon(1)])),
        ("buckminsterfullerene", "C12=C3C4=C5C6=C1C7=C8C9=C1C%10=C%11C(=C29)C3=C2C3=C4C4=C5C5=C9C6=C7C6=C7C8=C1C1=C8"
                                 "C%10=C%10C%11=C2C2=C3C3=C4C4=C5C5=C%11C%12=C(C6=C95)C7=C1C1=C%12C5=C%11C4=C3C3=C5"
                                 "C(=C81)C%10=C23"),
        ("fluoranthene-type system with a five-ring", "c1ccc2c(c1)cc1c3ccccc3c3cccc-2c13"),
        ("azulene fused to naphthalene", "c1ccc2cc3cc4cccc4ccc3cc2c1"),
    ]
    with open(OUT, "w") as f:
        for name, s in cases:
            m = Chem.MolFromSmiles(s)
            if m is None:
                raise SystemExit("RDKit does not read %s: %s" % (name, s))
            ri = m.GetRingInfo()
            f.write("%s %s (%d rings)\n" % (Chem.MolToSmiles(m), name.replace(" ", "_"), ri.NumRings()))


if __name__ == "__main__":
    main()
