#!/usr/bin/python3
"""Gasteiger-Marsili charges with the published valence states, for the
Gasteiger test fixture.

usage: gasteiger_states.py STEM

Reads STEM.sdf (made by gasteiger_refs.py) and writes STEM.states: for each
molecule the charges of the Gasteiger-Marsili iteration computed here, on Open
Babel's atom typing (obabel -isdf -omol2), with the published orbital
electronegativities of the valence state of each atom. Open Babel's own
charges are reproduced first, with its own choice of state, to check the
iteration and the rows (the largest deviation is printed: 1.5e-4 e for the
fixture, against the 4 decimals of its output); then the two places where its
choice differs from the published states are changed:

- a nitrogen with three single bonds in an aromatic ring (pyrrole, indole,
  uracil NH): Open Babel takes the imine row; its lone pair is in the pi
  system (trigonal, two pi electrons), the amide state;
- a nitrogen with its own double bond next to a carbonyl (acylimine):
  Open Babel types it an amide and takes the amide row; with its double bond
  it is an imine nitrogen.

The iteration stops when no charge changes by more than 0.001 or after six
iterations (Open Babel always runs six; the difference stays below 1e-3 e).
"""
import collections
import subprocess
import sys

from gasteiger_refs import records

# (a, b, c): chi(q) = a + b q + c q^2.
ROWS = {
    "H": (7.17, 6.24, -0.56),
    "C.3": (7.98, 9.18, 1.88), "C.2": (8.79, 9.32, 1.51), "C.1": (10.39, 9.45, 0.73),
    "N.3": (11.54, 10.82, 1.36), "N.planar": (12.32, 11.20, 1.34), "N.2": (12.87, 11.15, 0.85),
    "N.1": (15.68, 11.70, -0.27),
    "O.3": (14.18, 12.92, 1.39), "O.2": (17.07, 13.79, 0.47),
    "F": (14.66, 13.85, 2.31), "Cl": (11.00, 9.69, 1.35), "Br": (10.08, 8.47, 1.16), "I": (9.90, 7.96, 0.96),
    "S.3": (10.14, 9.13, 1.38), "S.O2": (12.00, 10.81, 1.20), "P.3": (8.90, 8.24, 0.96),
}
# Open Babel's mol2 type -> row, with its own choice of state.
OB_STATE = {"C.ar": "C.2", "N.ar": "N.2", "N.am": "N.planar", "N.pl3": "N.planar", "S.2": "S.3", "S.O": "S.3"}


def mol2(rec):
    run = subprocess.run(["obabel", "-isdf", "-omol2", "--partialcharge", "gasteiger"], input=rec,
                         capture_output=True, text=True)
    atoms, bonds, section = [], [], None
    for line in run.stdout.splitlines():
        if line.startswith("@<TRIPOS>"):
            section = line[9:]
            continue
        f = line.split()
        if section == "ATOM" and f:
            atoms.append((f[5], float(f[8])))
        elif section == "BOND" and f:
            bonds.append((int(f[1]) - 1, int(f[2]) - 1, f[3]))
    return atoms, bonds


def states(atoms, bonds, published):
    nb = collections.defaultdict(list)
    double = collections.Counter()
    for i, j, order in bonds:
        nb[i].append(j)
        nb[j].append(i)
        if order == "2":
            double[i] += 1
            double[j] += 1
    out = []
    for k, (t, _) in enumerate(atoms):
        s = OB_STATE.get(t, t)
        # A divalent oxygen beside a carbon or nitrogen with a pi bond
        # (ester, phenol): the trigonal row, in both.
        if t == "O.3" and any(atoms[e][0].split(".")[0] in ("C", "N") and
                              atoms[e][0].split(".")[-1] in ("2", "1", "ar") for e in nb[k]):
            s = "O.2"
        if published and t == "N.ar" and len(nb[k]) == 3:
            s = "N.planar"
        if published and t == "N.am" and double[k] == 1:
            s = "N.2"
        out.append(s)
    return out


def iterate(atoms, bonds, state, stop):
    n = len(atoms)
    nb = [[] for _ in range(n)]
    for i, j, _ in bonds:
        nb[i].append(j)
        nb[j].append(i)
    rows = [ROWS[s] for s in state]
    q = [0.0] * n
    chi = [r[0] for r in rows]
    chiplus = [sum(r) for r in rows]
    f = 1.0
    for _ in range(6):
        f *= 0.5
        dq = [0.0] * n
        for j in range(n):
            for e in nb[j]:
                low = j if chi[e] > chi[j] else e
                d = 20.02 if atoms[low][0] == "H" else chiplus[low]
                dq[j] += (chi[e] - chi[j]) / d * f
        for j in range(n):
            q[j] += dq[j]
            a, b, c = rows[j]
            chi[j] = a + b * q[j] + c * q[j] * q[j]
        if stop and max(abs(x) for x in dq) <= 0.001:
            break
    return q


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    stem = argv[1]
    worst, lines = 0.0, []
    for rec in records(stem + ".sdf"):
        name = rec.splitlines()[0].strip()
        atoms, bonds = mol2(rec)
        own = iterate(atoms, bonds, states(atoms, bonds, False), False)
        worst = max([worst] + [abs(x - ob) for x, (_, ob) in zip(own, atoms)])
        q = iterate(atoms, bonds, states(atoms, bonds, True), True)
        lines.append(name + " " + " ".join(f"{x:.4f}" for x in q))
    print(f"Open Babel's charges reproduced within {worst:.5f} e")
    with open(stem + ".states", "w") as f:
        f.write("# Gasteiger-Marsili charges with the published valence states on Open Babel 3.1.1's typing;\n")
        f.write("# written by tests/tools/gasteiger_states.py\n")
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
