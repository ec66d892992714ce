#!/usr/bin/python3
"""Excluded volume of a few spheres whose probe positions overlap, counted on
a fine grid with the exact distance to the accessible surface.

A point inside the union of the spheres grown by the probe is inside the
excluded surface when it lies at least the probe radius from that union's
boundary. The nearest boundary point is the radial foot on a sphere, the
nearest point of a circle where two spheres meet, or a point where three
meet, whichever lies on no other sphere: this is exact for any count of
spheres (the candidates below cover up to three, as the fixtures need).
The count is averaged over several grid offsets.

Usage: /usr/bin/python3 tests/tools/surface_overlap_ref.py [NAME...]
(prints the volume of each fixture of CASES, or of those named, and the
spread over offsets).
"""
import itertools
import sys

import numpy as np

PROBE = 1.4

# Three atoms of RDKit's aurka_protein_2c6e.pdb (two hydrogens 2.6 A apart
# and a carbonyl oxygen 5 A from both): the two probe positions touching all
# three lie 1.39 A apart, each 0.70 A from the atoms' plane.
CASES = {
    "two_h_one_o": ([(-0.608, 14.450, 43.697), (-0.851, 12.481, 38.954), (-1.746, 12.129, 43.731)],
                    [1.10, 1.52, 1.10]),
    # Three hydrogens and a carbon of the same protein whose probe positions
    # overlap in a pocket.
    "three_h_one_c": ([(-3.205, 18.605, 47.742), (-6.233, 19.790, 45.262), (-7.750, 19.026, 43.919),
                       (-6.597, 15.958, 47.692)],
                      [1.10, 1.10, 1.70, 1.10]),
}


def boundary_distance(x, c, R):
    """Distance from points x (n,3) to the boundary of the union of spheres."""
    n, m = len(x), len(c)
    best = np.full(n, np.inf)

    def on_no_other(q, skip):
        ok = np.ones(len(q), dtype=bool)
        for k in range(m):
            if k not in skip:
                ok &= ((q - c[k]) ** 2).sum(axis=1) >= R[k] ** 2 - 1e-12
        return ok

    for i in range(m):
        v = x - c[i]
        l = np.linalg.norm(v, axis=1)
        l[l == 0] = 1e-300
        q = c[i] + (R[i] / l)[:, None] * v
        d = np.abs(R[i] - l)
        ok = on_no_other(q, (i,))
        best = np.where(ok, np.minimum(best, d), best)
    for i, j in itertools.combinations(range(m), 2):
        dij = np.linalg.norm(c[j] - c[i])
        if dij >= R[i] + R[j] or dij <= abs(R[i] - R[j]):
            continue
        u = (c[j] - c[i]) / dij
        a = (dij * dij + R[i] ** 2 - R[j] ** 2) / (2 * dij)
        o = c[i] + a * u
        rc = np.sqrt(R[i] ** 2 - a * a)
        v = x - o
        w = v - np.outer(v @ u, u)
        l = np.linalg.norm(w, axis=1)
        # Any point of the circle is nearest to a point on its axis.
        e = np.cross(u, [1.0, 0.0, 0.0] if abs(u[0]) < 0.9 else [0.0, 1.0, 0.0])
        e /= np.linalg.norm(e)
        w = np.where(l[:, None] > 0, w / np.maximum(l, 1e-300)[:, None], e)
        q = o + rc * w
        d = np.linalg.norm(x - q, axis=1)
        ok = on_no_other(q, (i, j))
        best = np.where(ok, np.minimum(best, d), best)
    for i, j, k in itertools.combinations(range(m), 3):
        for q in triple_points(c[i], c[j], c[k], R[i], R[j], R[k]):
            if on_no_other(q[None, :], (i, j, k))[0]:
                best = np.minimum(best, np.linalg.norm(x - q, axis=1))
    return best


def triple_points(p1, p2, p3, r1, r2, r3):
    ex = p2 - p1
    d = np.linalg.norm(ex)
    ex = ex / d
    i = ex @ (p3 - p1)
    ey = p3 - p1 - i * ex
    ey = ey / np.linalg.norm(ey)
    ez = np.cross(ex, ey)
    j = ey @ (p3 - p1)
    x = (r1 * r1 - r2 * r2 + d * d) / (2 * d)
    y = (r1 * r1 - r3 * r3 + i * i + j * j) / (2 * j) - i / j * x
    z2 = r1 * r1 - x * x - y * y
    if z2 < 0:
        return []
    z = np.sqrt(z2)
    return [p1 + x * ex + y * ey + z * ez, p1 + x * ex + y * ey - z * ez]


def excluded_volume(c, r, h, offset):
    c, r = np.asarray(c, float), np.asarray(r, float)
    R = r + PROBE
    lo = c.min(axis=0) - R.max() + offset * h
    hi = c.max(axis=0) + R.max()
    axes = [np.arange(lo[k], hi[k], h) for k in range(3)]
    count = 0
    for xv in axes[0]:
        g = np.stack(np.meshgrid([xv], axes[1], axes[2], indexing="ij"), axis=-1).reshape(-1, 3)
        inside = np.zeros(len(g), dtype=bool)
        for ci, Ri in zip(c, R):
            inside |= ((g - ci) ** 2).sum(axis=1) < Ri * Ri
        g = g[inside]
        if len(g):
            count += int((boundary_distance(g, c, R) >= PROBE).sum())
    return count * h ** 3


def main():
    rng = np.random.default_rng(47)
    for name, (c, r) in CASES.items():
        if len(sys.argv) > 1 and name not in sys.argv[1:]:
            continue
        vols = [excluded_volume(c, r, 0.04, rng.uniform(0, 1, 3)) for _ in range(4)]
        print("%s excluded volume %.3f A^3 (offsets: %s)" % (name, np.mean(vols), " ".join("%.3f" % v for v in vols)))


if __name__ == "__main__":
    main()
