#!/usr/bin/python3
"""Superposition oracle: 50 pairs of paired point sets and numpy's SVD
(Kabsch, with the determinant sign correction so the turn is proper) RMSD
after centring both sets.

Cases: a turned copy with noise, sets 1,000 A and 10,000 A apart, mirror
images (the best proper turn leaves a deviation), large turns near 180
degrees, two and three pairs, and many pairs.

Usage: /usr/bin/python3 tests/tools/superpose_refs.py > tests/data/analysis/superpose.ref
Format: "pair NAME N RMSD" then N lines "fx fy fz mx my mz".
"""
import numpy as np


def kabsch_rmsd(f, m):
    f = f - f.mean(axis=0)
    m = m - m.mean(axis=0)
    h = m.T @ f
    u, s, vt = np.linalg.svd(h)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, 1.0, d]) @ u.T
    diff = f - (r @ m.T).T
    return float(np.sqrt((diff * diff).sum() / len(f)))


def random_rotation(rng, angle=None):
    axis = rng.normal(size=3)
    axis /= np.linalg.norm(axis)
    a = rng.uniform(0, np.pi) if angle is None else angle
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return np.eye(3) + np.sin(a) * k + (1 - np.cos(a)) * (k @ k)


def main():
    rng = np.random.default_rng(20261215)
    cases = []
    for i in range(50):
        kind = i % 5
        n = [2, 3, 8, 20, 60, 150][i % 6]
        f = rng.normal(scale=3.0, size=(n, 3))
        if kind == 0:      # turned copy with noise
            m = (random_rotation(rng) @ f.T).T + rng.normal(scale=0.2, size=(n, 3))
            name = "turned"
        elif kind == 1:    # far apart
            shift = rng.normal(size=3)
            shift *= (1000.0 if i % 2 else 10000.0) / np.linalg.norm(shift)
            m = (random_rotation(rng) @ f.T).T + shift + rng.normal(scale=0.1, size=(n, 3))
            name = "far"
        elif kind == 2:    # mirror image, turned
            mirror = f * np.array([-1.0, 1.0, 1.0])
            m = (random_rotation(rng) @ mirror.T).T + rng.normal(scale=0.05, size=(n, 3))
            name = "mirror"
        elif kind == 3:    # a turn close to 180 degrees
            m = (random_rotation(rng, np.pi - rng.uniform(0, 0.01)) @ f.T).T + rng.normal(scale=0.3, size=(n, 3))
            name = "half-turn"
        else:              # unrelated sets
            m = rng.normal(scale=3.0, size=(n, 3)) + rng.normal(scale=50.0, size=3)
            name = "unrelated"
        cases.append((name, f, m))
    for name, f, m in cases:
        print(f"pair {name} {len(f)} {kabsch_rmsd(f, m):.10f}")
        for a, b in zip(f, m):
            print(" ".join(f"{v:.8f}" for v in (*a, *b)))


if __name__ == "__main__":
    main()
