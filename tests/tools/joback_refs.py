#!/usr/bin/python3
"""Group-contribution estimates worked independently for the property tests.

The groups of each molecule are assigned by hand below (a chemist's reading
of the structure, one entry per group); the contributions are the published
ones:
  - Joback, K. G.; Reid, R. C. Chem. Eng. Commun. 57 (1987) 233-243
    (Tc, Pc, Tm, Hf, Gf in kJ/mol, Hv in kJ/mol), as tabulated in Poling,
    Prausnitz and O'Connell, The Properties of Gases and Liquids, 5th ed.,
    Table C-1;
  - Stein, S. E.; Brown, R. L. J. Chem. Inf. Comput. Sci. 34 (1994) 581-587
    (boiling-point increments).
Formulas: Tb = 198.0 + sum(Tb); Tm = 122.0 + sum(Tm) (the program's
constant; Joback's paper has 122.5, see the test note); Hf = 68.29 + sum;
Gf = 53.88 + sum; Hv = 15.30 + sum; Tc = Tb / (0.584 + 0.965 S - S^2);
Pc = 1 / (0.113 + 0.0032 nA - S)^2, nA the number of atoms.

Writes tests/data/analysis/joback.ref: name nA Tb Tm Hf Gf Hv Tc Pc.

    /usr/bin/python3 tests/tools/joback_refs.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "analysis", "joback.ref")

# group: (Tc, Pc, Tm, Hf, Gf, Hv[kJ]) from Joback and Reid; Tb from Stein and Brown.
JOBACK = {
    "CH3": (0.0141, -0.0012, -5.10, -76.45, -43.96, 2.373),
    "CH2": (0.0189, 0.0000, 11.27, -20.64, 8.42, 2.226),
    ">CH-": (0.0164, 0.0020, 12.64, 29.89, 58.36, 1.691),
    "ring CH2": (0.0100, 0.0025, 7.75, -26.80, -3.68, 2.398),
    "ring =CH-": (0.0082, 0.0011, 8.13, 2.09, 11.30, 2.544),
    "ring =C<": (0.0143, 0.0008, 37.02, 46.43, 54.05, 3.059),
    "OH alcohol": (0.0741, 0.0112, 44.45, -208.04, -189.20, 16.826),
    "-O- nonring": (0.0168, 0.0015, 22.23, -132.22, -105.00, 2.410),
    ">C=O nonring": (0.0380, 0.0031, 61.20, -133.22, -120.50, 8.972),
    "O=CH- aldehyde": (0.0379, 0.0030, 36.90, -162.03, -143.48, 9.093),
    "-COOH": (0.0791, 0.0077, 155.50, -426.72, -387.87, 19.537),
    "-COO- ester": (0.0481, 0.0005, 53.60, -337.92, -301.95, 9.633),
    ">N- nonring": (0.0169, 0.0074, 48.84, 123.34, 163.16, 1.896),
    "-CN": (0.0496, -0.0101, 59.89, 88.43, 89.22, 12.851),
    "-Cl": (0.0105, -0.0049, 13.55, -71.55, -64.31, 4.532),
    "OH phenol": (0.0240, 0.0184, 82.83, -221.65, -197.37, 12.499),
}
STEIN_BROWN = {
    "CH3": 21.98, "CH2": 24.22, ">CH-": 11.86, "ring CH2": 26.44, "ring =CH-": 28.03, "ring =C<": 28.19,
    "1-OH": 88.46, "2-OH": 80.63, "-O-": 25.16, ">C=O": 71.53, "-CHO": 83.38, "-COOH": 169.83,
    "-COO-": 78.85, ">N-": 25.78, "-CN": 119.16, "Cl on aromatic C": 36.79,
    "OH on aromatic C": 70.48,
}

# name, number of atoms, [(Joback group, Stein-Brown group, count)]
MOLECULES = [
    ("ethanol", 9, [("CH3", "CH3", 1), ("CH2", "CH2", 1), ("OH alcohol", "1-OH", 1)]),
    ("acetone", 10, [("CH3", "CH3", 2), (">C=O nonring", ">C=O", 1)]),
    ("benzene", 12, [("ring =CH-", "ring =CH-", 6)]),
    ("toluene", 15, [("CH3", "CH3", 1), ("ring =CH-", "ring =CH-", 5), ("ring =C<", "ring =C<", 1)]),
    ("diethyl_ether", 15, [("CH3", "CH3", 2), ("CH2", "CH2", 2), ("-O- nonring", "-O-", 1)]),
    ("acetic_acid", 8, [("CH3", "CH3", 1), ("-COOH", "-COOH", 1)]),
    ("ethyl_acetate", 14, [("CH3", "CH3", 2), ("CH2", "CH2", 1), ("-COO- ester", "-COO-", 1)]),
    ("chlorobenzene", 12, [("ring =CH-", "ring =CH-", 5), ("ring =C<", "ring =C<", 1),
                           ("-Cl", "Cl on aromatic C", 1)]),
    ("cyclohexane", 18, [("ring CH2", "ring CH2", 6)]),
    ("propanal", 10, [("CH3", "CH3", 1), ("CH2", "CH2", 1), ("O=CH- aldehyde", "-CHO", 1)]),
    ("isopropanol", 12, [("CH3", "CH3", 2), (">CH-", ">CH-", 1), ("OH alcohol", "2-OH", 1)]),
    ("trimethylamine", 13, [("CH3", "CH3", 3), (">N- nonring", ">N-", 1)]),
    ("acetonitrile", 6, [("CH3", "CH3", 1), ("-CN", "-CN", 1)]),
    ("phenol", 13, [("ring =CH-", "ring =CH-", 5), ("ring =C<", "ring =C<", 1),
                    ("OH phenol", "OH on aromatic C", 1)]),
]


def main():
    lines = ["# name nA Tb Tm Hf Gf Hv Tc Pc (K, K, kJ/mol, kJ/mol, kJ/mol, K, bar)"]
    for name, na, groups in MOLECULES:
        tb = 198.0 + sum(n * STEIN_BROWN[s] for _, s, n in groups)
        col = lambda k: sum(n * JOBACK[j][k] for j, _, n in groups)
        stc, spc = col(0), col(1)
        tm = 122.0 + col(2)
        hf = 68.29 + col(3)
        gf = 53.88 + col(4)
        hv = 15.30 + col(5)
        tc = tb / (0.584 + 0.965 * stc - stc * stc)
        pc = 1.0 / (0.113 + 0.0032 * na - spc) ** 2
        lines.append("%s %d %.4f %.4f %.4f %.4f %.4f %.4f %.4f" % (name, na, tb, tm, hf, gf, hv, tc, pc))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
