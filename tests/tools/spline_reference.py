#!/usr/bin/python3
"""Reference values for the ribbon splines (tests/graphics/backbone_test.cpp):
SciPy's CubicSpline with first-derivative end conditions, the ribbon's end
slopes 0.5 and 20.0, through the knots t = 1..n of fixed value sets.

  tests/tools/spline_reference.py > tests/data/graphics/spline_reference.txt

Per case: "case N" with its count, the values, then the second derivatives
at the knots, then samples "x y" at eight points per knot interval."""
import numpy as np
from scipy.interpolate import CubicSpline

CASES = [
    [0.0, 1.5, 0.7, 2.2, 3.0, 2.1, 4.4],
    [3.8 * k + 0.9 * np.sin(1.7 * k) for k in range(12)],
    [1.0, -2.0, 0.5],
]

for values in CASES:
    n = len(values)
    t = np.arange(1, n + 1, dtype=float)
    s = CubicSpline(t, values, bc_type=((1, 0.5), (1, 20.0)))
    print("case %d" % n)
    print(" ".join("%.9g" % v for v in values))
    print(" ".join("%.9g" % v for v in s(t, 2)))
    for j in range((n - 1) * 8 + 1):
        x = 1.0 + j / 8.0
        print("%.9g %.9g" % (x, s(x)))
