#!/usr/bin/env python3
"""Species of the vibrations of ethylene in D2h by reducing the characters
of the Cartesian displacements (z along C=C, x normal to the plane), minus
translations (B1u, B2u, B3u) and rotations (B1g, B2g, B3g). The expected
set of tests/calc/vibrations_test.cpp.   /usr/bin/python3 ethylene_mode_symmetry.py"""
import numpy as np

X = [(0, 0, 0.667), (0, 0, -0.667), (0, 0.923, 1.238), (0, -0.923, 1.238), (0, 0.923, -1.238), (0, -0.923, -1.238)]
OPS = [np.diag(d) for d in ([1, 1, 1], [-1, -1, 1], [-1, 1, -1], [1, -1, -1], [-1, -1, -1], [1, 1, -1], [1, -1, 1],
                            [-1, 1, 1])]   # E C2z C2y C2x i s(xy) s(xz) s(yz)
TABLE = {"Ag": [1, 1, 1, 1, 1, 1, 1, 1], "B1g": [1, 1, -1, -1, 1, 1, -1, -1], "B2g": [1, -1, 1, -1, 1, -1, 1, -1],
         "B3g": [1, -1, -1, 1, 1, -1, -1, 1], "Au": [1, 1, 1, 1, -1, -1, -1, -1], "B1u": [1, 1, -1, -1, -1, -1, 1, 1],
         "B2u": [1, -1, 1, -1, -1, 1, -1, 1], "B3u": [1, -1, -1, 1, -1, 1, 1, -1]}
chi = [sum(np.allclose(r @ np.array(p), p) for p in X) * np.trace(r) for r in OPS]
red = {k: int(round(np.dot(chi, v) / 8)) for k, v in TABLE.items()}
for k in ("B1u", "B2u", "B3u", "B1g", "B2g", "B3g"):
    red[k] -= 1
print(red)
