#!/usr/bin/python3
"""Helix geometry of the nucleic-acid builder.

measure FILE.xyz ...
    Rise and twist of every strand in XYZ files written by vx_nucleic_tool
    (bench/nucleic_tool.cpp), from a least-squares helix fitted through the
    strand's P atoms and, separately, through its C1' atoms (bonds found from
    the distances; C1' is the carbon bonded to one O, one N, one C and one H).
    A Z-form strand is fitted per dinucleotide (every second atom).

      build/release/bench/vx_nucleic_tool data single dna A AAAAAAAAAAAA /tmp/a.xyz
      /usr/bin/python3 tests/tools/nucleic_helix.py measure /tmp/a.xyz

fit [WEIGHT [FORM ...]]
    Derives the builder's backbone torsions. Written with the builder's bond
    lengths and angles, the published torsions of the fibre models give
    A-DNA a rise of 2.09 A per step (fibre 2.56) and Z-DNA a twist of -55.4
    degrees per dinucleotide (fibre -60), and complementary strands that do
    not meet at Watson-Crick distances. The fit changes alpha, beta, gamma,
    epsilon, zeta and chi as little as possible (regularised least squares,
    WEIGHT per degree, default 0.2) so that the strand has the fibre model's
    rise and twist and the two strands of a 12-mer, paired as rigid bodies
    under the builder's restraints (facing P atoms, the two hydrogen-bond
    atom pairs at 1.9 A), meet at 1.9 A with G-C's third hydrogen bond at
    1.9 A too and no atoms of facing bases closer than 1.7 A (two sequences
    per form, one with U or A-T pairs). delta stays: it is tied to the
    sugar ring, whose C2' row uses it. The model below repeats the builder's
    backbone and base rows (src/edit/nucleic.cpp).

      /usr/bin/python3 tests/tools/nucleic_helix.py fit

pair FORM SEQUENCE ...
    The global search of the pairing for the builder's torsions (BUILDER
    below): the second strand placed under the builder's restraints from 30
    random starts, the lowest restraint energy kept; prints the Watson-Crick
    distances (the restrained pairs and G-C's H1...N3), the P-P distances
    and the closest atoms of facing bases. The builder's pairing must end
    in the same placement (tests/edit/nucleic_test.cpp).

      /usr/bin/python3 tests/tools/nucleic_helix.py pair Z CGCGCGCG CACGTGCGCACG

Fibre models: A-DNA 2.56 A / 32.7 degrees and B-DNA 3.38 A / 36.0 degrees per
step (Arnott and Hukins, Biochem. Biophys. Res. Commun. 47 (1972) 1504);
Z-DNA 7.25 A / -60 degrees per dinucleotide (Arnott, Chandrasekaran, Birdsall,
Leslie and Ratliff, Nature 283 (1980) 743).
"""
import math
import sys

import numpy as np
from scipy.optimize import least_squares, minimize

FIBRE = {"A": (2.56, 32.7, 18.0), "B": (3.38, 36.0, 17.46), "Z": (7.25, -60.0, 14.0)}

# ---------------------------------------------------------------- measure

RADII = {"H": 0.31, "C": 0.76, "N": 0.71, "O": 0.66, "P": 1.07}


def read_xyz(path):
    with open(path) as f:
        n = int(f.readline())
        title = f.readline().strip()
        el, xyz = [], []
        for _ in range(n):
            p = f.readline().split()
            el.append(p[0])
            xyz.append([float(v) for v in p[1:4]])
    return title, el, np.array(xyz)


def strands(el, xyz):
    """Per connected strand (atom order), its P atoms and its C1' atoms."""
    rad = np.array([RADII[e] for e in el])
    nb = []
    for i in range(len(el)):
        d = np.linalg.norm(xyz - xyz[i], axis=1)
        nb.append([int(j) for j in np.nonzero(d < 1.25 * (rad[i] + rad))[0] if j != i])
    comp = [-1] * len(el)
    out = []
    for s in range(len(el)):
        if comp[s] >= 0:
            continue
        stack, members = [s], []
        comp[s] = len(out)
        while stack:
            i = stack.pop()
            members.append(i)
            for j in nb[i]:
                if comp[j] < 0:
                    comp[j] = len(out)
                    stack.append(j)
        members.sort()
        p = [i for i in members if el[i] == "P"]
        c1 = [i for i in members if el[i] == "C" and sorted(el[j] for j in nb[i]) == ["C", "H", "N", "O"]]
        out.append((p, c1))
    return [s for s in out if s[0]]


def helix_residual(x, pts):
    """x = centre (3), axis (3), radius, phase, height at k = 0, twist and
    rise per step: the model x_k = c + r (cos(t0 + k w) e1 + sin(t0 + k w) e2)
    + (z0 + k h) a, minus the points."""
    c, a = x[0:3], x[3:6] / np.linalg.norm(x[3:6])
    t = np.array([1.0, 0, 0]) if abs(a[0]) < 0.9 else np.array([0, 1.0, 0])
    e1 = np.cross(a, t)
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(a, e1)
    k = np.arange(len(pts))
    ang = x[7] + k * x[9]
    model = c + x[6] * (np.outer(np.cos(ang), e1) + np.outer(np.sin(ang), e2)) + np.outer(x[8] + k * x[10], a)
    return (model - pts).ravel()


def helix_fit(pts):
    """Rise (A), twist (degrees, a right-handed turn about the direction of
    rise positive), radius (A) and RMS residual (A) of the best helix."""
    n = len(pts)
    cen = pts.mean(0)
    a0 = np.linalg.svd(pts - cen)[2][0]
    if (pts[-1] - pts[0]) @ a0 < 0:
        a0 = -a0
    h0 = ((pts[-1] - pts[0]) @ a0) / (n - 1)
    best = None
    for w0 in np.radians(np.arange(-170.0, 180.0, 20.0)):
        for t0 in np.radians(np.arange(0.0, 360.0, 120.0)):
            x0 = np.concatenate([cen, a0, [5.0, t0, -h0 * (n - 1) / 2, w0, h0]])
            r = least_squares(helix_residual, x0, args=(pts,))
            if best is None or r.cost < best.cost:
                best = r
    x = best.x
    rad, w, h = abs(x[6]), x[9], x[10]
    if h < 0:
        h, w = -h, -w
    w = (math.degrees(w) + 180.0) % 360.0 - 180.0
    return h, w, rad, math.sqrt(2 * best.cost / n)


def measure(paths):
    for path in paths:
        title, el, xyz = read_xyz(path)
        step = 2 if title.startswith("Z") else 1
        for s, (p, c1) in enumerate(strands(el, xyz)):
            for name, idx in (("P", p), ("C1'", c1)):
                # the 5'-terminal residue's phosphate and the last residue
                # are fitted too: the strand repeats from end to end
                pts = xyz[idx][::step]
                h, w, r, rms = helix_fit(pts)
                print("%s strand %d %-3s (%2d atoms): rise %.3f A, twist %.2f deg, radius %.2f A, rms %.1e A"
                      % (path, s + 1, name, len(pts), h, w, r, rms))


# -------------------------------------------------------------------- fit

def place(a, b, c, r, ang, dih):
    """Atom bonded to c at r, angle b-c-x ang, dihedral a-b-c-x dih."""
    ang, dih = math.radians(ang), math.radians(dih)
    bc = (c - b) / np.linalg.norm(c - b)
    n = np.cross(b - a, bc)
    n /= np.linalg.norm(n)
    m = np.cross(n, bc)
    return c - r * math.cos(ang) * bc + r * math.sin(ang) * (math.cos(dih) * m + math.sin(dih) * n)


# Sugar sets a, b, c (degrees) and the base rows up to the hydrogen-bond
# atoms: name, bond, angle, dihedral (None: chi), the three reference atoms.
SETS = {3: (145, 120, 130), 2: (107, 115, 110), 1: (140, 90, 110)}
BASES = {
    "A": [("N9", 1.48, 108.1, -113, "C1'", "O4'", "C2'"), ("C4", 1.374, 126.0, None, "N9", "C1'", "O4'"),
          ("C5", 1.383, 105.8, 180, "C4", "N9", "C1'"), ("N7", 1.388, 110.7, 0, "C5", "C4", "N9"),
          ("C8", 1.311, 103.9, 0, "N7", "C5", "C4"), ("N3", 1.344, 126.8, 180, "C4", "C5", "N7"),
          ("C2", 1.331, 110.6, 0, "N3", "C4", "C5"), ("N1", 1.339, 129.3, 0, "C2", "N3", "C4"),
          ("C6", 1.351, 118.6, 0, "N1", "C2", "N3"), ("N6", 1.335, 123.7, 0, "C6", "C5", "N7"),
          ("H61", 1.0, 120.1, 0, "N6", "C6", "N1")],
    "T": [("N1", 1.48, 108.1, -113, "C1'", "O4'", "C2'"), ("C2", 1.376, 117.0, None, "N1", "C1'", "O4'"),
          ("N3", 1.373, 114.6, 180, "C2", "N1", "C1'"), ("C4", 1.382, 127.2, 0, "N3", "C2", "N1"),
          ("H3", 1.0, 116.7, 180, "N3", "C2", "N1"), ("O4", 1.228, 119.9, 180, "C4", "N3", "C1'")],
    "U": [("N1", 1.48, 108.1, -113, "C1'", "O4'", "C2'"), ("C2", 1.381, 117.0, None, "N1", "C1'", "O4'"),
          ("N3", 1.373, 114.9, 180, "C2", "N1", "C1'"), ("C4", 1.38, 127.0, 0, "N3", "C2", "N1"),
          ("O4", 1.232, 119.4, 180, "C4", "N3", "C2"), ("H3", 1.0, 116.7, 180, "N3", "C2", "N1")],
    "C": [("N1", 1.48, 108.1, -113, "C1'", "O4'", "C2'"), ("C2", 1.397, 117.0, None, "N1", "C1'", "O4'"),
          ("N3", 1.353, 119.2, 180, "C2", "N1", "C1'"), ("C4", 1.335, 119.9, 0, "N3", "C2", "N1"),
          ("O2", 1.24, 118.9, 0, "C2", "N1", "C1'"), ("N4", 1.335, 118.0, 180, "C4", "N3", "C2"),
          ("H41", 1.0, 120.1, 0, "N4", "C4", "N3")],
    "G": [("N9", 1.48, 108.1, -113, "C1'", "O4'", "C2'"), ("C4", 1.375, 125.6, None, "N9", "C1'", "O4'"),
          ("C5", 1.379, 105.4, 180, "C4", "N9", "C1'"), ("N7", 1.388, 110.8, 0, "C5", "C4", "N9"),
          ("N3", 1.35, 128.6, 180, "C4", "C5", "N7"), ("C2", 1.323, 111.9, 0, "N3", "C4", "C5"),
          ("N1", 1.373, 123.9, 0, "C2", "N3", "C4"), ("C6", 1.391, 125.1, 0, "N1", "C2", "N3"),
          ("N2", 1.341, 116.2, 180, "C2", "N1", "C6"), ("H22", 1.0, 120.1, 0, "N2", "C2", "N1"),
          ("O6", 1.237, 119.9, 180, "C6", "N1", "C2"), ("H1", 1.08, 117.1, 180, "N1", "C2", "N3")],
}
HBOND = {"A": ("N1", "H61"), "T": ("H3", "O4"), "U": ("H3", "O4"), "C": ("O2", "H41"), "G": ("H22", "O6")}
COMPLEMENT = {"A": "T", "T": "A", "G": "C", "C": "G", "U": "A"}

# The published torsions: alpha, beta, gamma, delta, epsilon, zeta, chi, sugar set.
PUBLISHED = {"A": [-51.8, 174.8, 41.7, 79.1, -148.0, -75.0, -157.2, 3],
             "B": [-46.1, -146.5, 36.4, 156.5, 154.7, -95.6, -97.8, 2],
             "Zpurine": [48.0, 179.0, -170.0, 100.0, -104.0, -69.0, 67.0, 3],
             "Zother": [-137.0, -139.0, 55.0, 138.0, -94.0, 80.0, -159.0, 1]}
FREE = [0, 1, 2, 4, 5, 6]   # alpha, beta, gamma, epsilon, zeta, chi

# The torsions the builder uses (the output of fit, src/edit/nucleic.cpp).
BUILDER = {"A": [-50.0, 177.5, 42.2, 79.1, -147.7, -75.7, -158.0, 3],
           "B": [-44.6, -145.0, 31.2, 156.5, 157.3, -91.6, -98.9, 2],
           "Zpurine": [46.8, -177.3, -171.1, 100.0, -104.3, -65.6, 64.2, 3],
           "Zother": [-144.6, -141.2, 51.0, 138.0, -92.5, 76.9, -160.1, 1]}


def torsions(table, form, base):
    if form != "Z":
        return table[form]
    return table["Zpurine" if base in "AG" else "Zother"]


def strand(seq, form, table):
    """The atoms the fit needs of every residue, written as the builder's rows."""
    res = []
    op3 = np.zeros(3)
    p = np.array([1.61, 0.0, 0.0])
    o5 = place(np.array([0.0, 1.0, 0.0]), op3, p, 1.61, 104.0, 0.0)
    prev = None
    for b in seq:
        al, be, ga, de, ep, ze, chi, st = torsions(table, form, b)
        sa, _, sc = SETS[st]
        if prev is not None:
            p = place(prev["C4'"], prev["C3'"], prev["O3'"], 1.61, 116.0, prev["eps"])
            o5 = place(prev["C3'"], prev["O3'"], p, 1.61, 104.0, prev["zeta"])
        at = {"P": p, "O5'": o5}
        at["C5'"] = place(prev["O3'"] if prev is not None else op3, p, o5, 1.42, 116.0, al)
        at["C4'"] = place(p, o5, at["C5'"], 1.532, 108.0, be)
        at["O4'"] = place(o5, at["C5'"], at["C4'"], 1.46, 108.9, ga - 120.0)
        at["C1'"] = place(at["C5'"], at["C4'"], at["O4'"], 1.42, 109.8, sa)
        at["C3'"] = place(o5, at["C5'"], at["C4'"], 1.53, 115.9, ga)
        at["C2'"] = place(at["C5'"], at["C4'"], at["C3'"], 1.53, 102.9, de + sc)
        at["O3'"] = place(at["C5'"], at["C4'"], at["C3'"], 1.42, 112.5, de)
        for name, r, ang, dih, x, y, z in BASES[b]:
            at[name] = place(at[z], at[y], at[x], r, ang, chi if dih is None else dih)
        at["eps"], at["zeta"] = ep, ze
        res.append(at)
        prev = at
    return res


def screw(f0, f1):
    """Rise and twist of the screw motion taking frame f0 onto f1."""
    rot = f1[1].T @ f0[1]
    t = f1[0] - rot @ f0[0]
    w = 0.5 * np.array([rot[2, 1] - rot[1, 2], rot[0, 2] - rot[2, 0], rot[1, 0] - rot[0, 1]])
    u = w / np.linalg.norm(w)
    if t @ u < 0:
        u = -u
    return t @ u, math.degrees(math.atan2(w @ u, 0.5 * (np.trace(rot) - 1.0)))


def frame(res):
    o = res["P"]
    e0 = (res["O5'"] - o) / np.linalg.norm(res["O5'"] - o)
    w = res["C5'"] - o
    e1 = w - (w @ e0) * e0
    e1 /= np.linalg.norm(e1)
    return o, np.array([e0, e1, np.cross(e0, e1)])


def helix_of(form, table):
    """Rise and twist per repeat (a step; a dinucleotide for Z)."""
    s = strand("CGCGCG" if form == "Z" else "GATCGA", form, table)
    rise, twist = screw(frame(s[2]), frame(s[4]))
    per = 1 if form == "Z" else 2
    return rise / per, twist / per


def euler(v):
    a, b, c = v
    ca, sa, cb, sb, cc, sc = math.cos(a), math.sin(a), math.cos(b), math.sin(b), math.cos(c), math.sin(c)
    return np.array([[cb * ca, sc * sb * ca - cc * sa, cc * sb * ca + sc * sa],
                     [cb * sa, sc * sb * sa + cc * ca, cc * sb * sa - sc * ca],
                     [-sb, cb * sc, cb * cc]])


def paired(seq, form, table, start=None):
    """The two strands after the rigid pairing under the builder's restraints
    (equal force constants; the second strand moves): the restrained
    hydrogen-bond distances, the P-P distances, the G-C pairs' third
    hydrogen bond (H1...N3, not restrained), the closest approach of the
    atoms of facing bases, and the placement."""
    seq2 = "".join(COMPLEMENT[b] for b in reversed(seq))
    s1, s2 = strand(seq, form, table), strand(seq2, form, table)
    n, pp = len(seq), FIBRE[form][2]
    a, b, r0 = [], [], []
    oa, ob, tag = [], [], []
    for k in range(n):
        j = n - 1 - k
        a.append(s1[k]["P"]); b.append(s2[j]["P"]); r0.append(pp)
        for x, y in zip(HBOND[seq[k]], HBOND[seq2[j]]):
            a.append(s1[k][x]); b.append(s2[j][y]); r0.append(1.9)
        if (seq[k], seq2[j]) in (("G", "C"), ("C", "G")):
            g, c = ("H1", "N3") if seq[k] == "G" else ("N3", "H1")
            oa.append(s1[k][g]); ob.append(s2[j][c]); tag.append(0)
        for x in BASES[seq[k]][1:]:
            for y in BASES[seq2[j]][1:]:
                oa.append(s1[k][x[0]]); ob.append(s2[j][y[0]]); tag.append(1)
    a, b, r0 = np.array(a), np.array(b), np.array(r0)
    oa, ob, tag = np.array(oa), np.array(ob), np.array(tag)
    centre = b.mean(0)
    local = b - centre

    def energy(v):
        d = np.linalg.norm(a - (local @ euler(v[3:]).T + v[:3]), axis=1)
        return ((d - r0) ** 2).sum()

    starts = [start] if start is not None else [
        np.concatenate([a.mean(0) + rng.normal(0, 2, 3), rng.uniform(-math.pi, math.pi, 3)])
        for rng in (np.random.default_rng(s) for s in range(30))]
    best = min((minimize(energy, v0, method="BFGS", options={"gtol": 1e-10}) for v0 in starts), key=lambda r: r.fun)
    rot = euler(best.x[3:])
    d = np.linalg.norm(a - (local @ rot.T + best.x[:3]), axis=1)
    od = np.linalg.norm(oa - ((ob - centre) @ rot.T + best.x[:3]), axis=1)
    return d[r0 == 1.9], d[r0 != 1.9], od[tag == 0], od[tag == 1].min(), best.x


def fit(weight, forms):
    seqs = {"A": ["GCGATCGATCGC", "AUGCAU"], "B": ["GCGATCGATCGC", "CAUGUACG"],
            "Z": ["CGCGCGCGCGCG", "CGCATGCGCG"]}
    result = {k: list(v) for k, v in PUBLISHED.items()}
    for form in forms:
        keys = ["Zother", "Zpurine"] if form == "Z" else [form]
        state = {s: None for s in seqs[form]}

        def table_of(x):
            t = {k: list(v) for k, v in PUBLISHED.items()}
            i = 0
            for k in keys:
                for j in FREE:
                    t[k][j] += x[i]
                    i += 1
            return t

        def residual(x):
            t = table_of(x)
            rise, twist = helix_of(form, t)
            hb, clash = [], []
            for seq in seqs[form]:
                d, _, third, close, state[seq] = paired(seq, form, t, state[seq])
                hb += [d, third]
                clash.append(10.0 * max(0.0, 1.7 - close))
            return np.concatenate([[20.0 * (rise - FIBRE[form][0]), 2.0 * (twist - FIBRE[form][1])],
                                   3.0 * (np.concatenate(hb) - 1.9), clash, weight * x])

        x0 = np.zeros(len(FREE) * len(keys))
        residual(x0)
        x = np.round(least_squares(residual, x0, diff_step=1e-3).x, 1)
        t = table_of(x)
        for k in keys:
            result[k] = t[k]
        rise, twist = helix_of(form, t)
        for name, tab in (("published", PUBLISHED), ("fitted", t)):
            rise, twist = helix_of(form, tab)
            pairs = [paired(seq, form, tab) for seq in seqs[form]]
            hb = np.concatenate([p[0] for p in pairs])
            pp = np.concatenate([p[1] for p in pairs])
            third = np.concatenate([p[2] for p in pairs])
            print("%s %s: rise %.3f A, twist %.2f deg; H-bonds %.3f-%.3f A, G-C H1...N3 %.3f-%.3f A, P-P %.2f-%.2f A, "
                  "facing bases' closest atoms %.2f A" % (form, name, rise, twist, hb.min(), hb.max(), third.min(),
                                                          third.max(), pp.min(), pp.max(),
                                                          min(p[3] for p in pairs)))
        print("%s: largest change %.1f deg" % (form, np.abs(x).max()))
    for k, v in result.items():
        print("%-8s" % k, " ".join("%7.1f" % e for e in v[:7]), v[7])


def pair(form, seqs):
    for seq in seqs:
        hb, pp, third, close, _ = paired(seq, form, BUILDER)
        every = np.concatenate([hb, third])
        print("%s %s: H-bonds %.3f-%.3f A (restrained %.3f-%.3f, G-C H1...N3 %s), P-P %.2f-%.2f A, "
              "facing bases' closest atoms %.2f A"
              % (form, seq, every.min(), every.max(), hb.min(), hb.max(),
                 "%.3f-%.3f" % (third.min(), third.max()) if len(third) else "none", pp.min(), pp.max(), close))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "measure":
        measure(sys.argv[2:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "pair":
        pair(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 2 and sys.argv[1] == "fit":
        fit(float(sys.argv[2]) if len(sys.argv) > 2 else 0.2, sys.argv[3:] if len(sys.argv) > 3 else "ABZ")
    else:
        sys.exit(__doc__)
