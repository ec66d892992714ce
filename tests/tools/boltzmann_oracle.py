#!/usr/bin/python3
"""Reference Boltzmann populations and dihedral histograms for the population
report tests, from numpy's closed form.

Populations: p_i = exp(-(E_i - Emin)/RT) / sum, R = 0.001988 kcal/(mol K);
averages of E, Hf (with the Hf populations) and the dipole; S = sum p ln p
(0 ln 0 taken as 0). Histograms: numpy.histogram over 36 bins of 10 degrees
from -180 to 180 (numpy's last bin includes 180), counts and the sum of the
population percentages.

Usage: /usr/bin/python3 tests/tools/boltzmann_oracle.py
Prints the C++ tables pasted into tests/search/boltzmann_test.cpp.
"""
import numpy as np

R = 0.001988


def pops(x, t):
    x = np.asarray(x, dtype=np.float64)
    w = np.exp(-(x - x.min()) / (R * t))
    return w / w.sum()


def case(name, e, hf, dip, t):
    p = pops(e, t)
    q = pops(hf, t)
    s = np.sum(np.where(p > 0, p * np.log(np.where(p > 0, p, 1.0)), 0.0))
    print('    {"%s", %r, {%s}, {%s}, {%s}, {%s},' % (
        name, t, ", ".join("%.6f" % v for v in e), ", ".join("%.6f" % v for v in hf),
        ", ".join("%.6f" % v for v in dip), ", ".join("%.12g" % v for v in p)))
    print('     %.12g, %.12g, %.12g, %.12g, %.12g},' % (
        np.dot(p, e), np.dot(q, hf), np.dot(p, dip), np.dot(p, np.square(dip)), s))


rng = np.random.default_rng(20261215)
print("// populations")
case("two equal", [1.5, 1.5], [-10.0, -10.0], [1.0, 3.0], 300.0)
case("butane anti and gauche", [-5.0760, -4.2940, -4.2940], [-30.1, -29.4, -29.4], [0.0, 0.02, 0.02], 300.0)
e = np.round(rng.uniform(-3.0, 4.0, 9), 4)
hf = np.round(rng.uniform(-60.0, -50.0, 9), 4)
dip = np.round(rng.uniform(0.0, 4.0, 9), 4)
case("nine spread", list(e), list(hf), list(dip), 298.15)
case("underflow", [0.0, 5000.0, 2.0], [0.0, 5000.0, 2.0], [1.0, 9.0, 2.0], 300.0)

print("// histogram")
phi = np.concatenate([np.round(rng.uniform(-180.0, 180.0, 40), 3), [-180.0, 180.0, 170.0, -170.0, 0.0, 179.999, -0.001]])
w = np.round(rng.uniform(0.0, 10.0, phi.size), 4)
print("phi = {%s}" % ", ".join("%.3f" % v for v in phi))
print("w = {%s}" % ", ".join("%.4f" % v for v in w))
edges = np.arange(-180.0, 190.0, 10.0)
counts, _ = np.histogram(phi, bins=edges)
sums, _ = np.histogram(phi, bins=edges, weights=w)
print("counts = {%s}" % ", ".join(str(c) for c in counts))
print("sums = {%s}" % ", ".join("%.4f" % v for v in sums))
