#!/usr/bin/python3
"""Open Babel reads the program's Gaussian Z-matrix inputs: for every record
of the given SD files the program writes a Gaussian input in Z-matrix form
(bench tool vx_qm_input_tool, gau.zmat=1, as File > Save does), Open Babel
turns it into Cartesian coordinates (-igzmat -oxyz), and every interatomic
distance, every bond angle and every signed dihedral over three bonds is
compared with the SD file's own geometry. Prints the largest differences.

Open Babel's Z-matrix reader takes neither commas between fields nor a
separator line holding a blank, both of which Gaussian accepts; the file is
given to it with blanks for commas and empty separator lines.

Usage: gaussian_zmat_obabel.py BUILD_DIR SDF...   (needs obabel, Debian openbabel)
"""
import itertools
import math
import os
import subprocess
import sys
import tempfile


def sdf_records(path):
    text = open(path).read()
    out = []
    for block in text.split("$$$$"):
        lines = block.strip("\n").splitlines()
        if len(lines) < 4:
            continue
        natom, nbond = int(lines[3][:3]), int(lines[3][3:6])
        atoms = [(l[31:34].strip(), float(l[:10]), float(l[10:20]), float(l[20:30])) for l in lines[4:4 + natom]]
        bonds = [(int(l[:3]) - 1, int(l[3:6]) - 1) for l in lines[4 + natom:4 + natom + nbond]]
        out.append((atoms, bonds))
    return out


def xyz_atoms(text):
    lines = text.splitlines()
    n = int(lines[0])
    return [(w[0], float(w[1]), float(w[2]), float(w[3])) for w in (l.split() for l in lines[2:2 + n])]


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def angle(i, j, k):
    u, v = sub(i, j), sub(k, j)
    c = dot(u, v) / math.sqrt(dot(u, u) * dot(v, v))
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def dihedral(i, j, k, l):
    b1, b2, b3 = sub(j, i), sub(k, j), sub(l, k)
    n1, n2 = cross(b1, b2), cross(b2, b3)
    return math.degrees(math.atan2(math.sqrt(dot(b2, b2)) * dot(b1, n2), dot(n1, n2)))


def gap(a, b):
    d = abs(a - b) % 360.0
    return min(d, 360.0 - d)


def compare(ref, bonds, got):
    """Largest distance, angle and dihedral differences and the dihedral count."""
    p = [a[1:] for a in ref]
    q = [a[1:] for a in got]
    dr = max(abs(math.dist(p[i], p[j]) - math.dist(q[i], q[j])) for i, j in itertools.combinations(range(len(p)), 2))
    nb = {i: set() for i in range(len(p))}
    for a, b in bonds:
        nb[a].add(b)
        nb[b].add(a)
    da = dd = 0.0
    count = 0
    for j in nb:
        for i, k in itertools.combinations(sorted(nb[j]), 2):
            da = max(da, abs(angle(p[i], p[j], p[k]) - angle(q[i], q[j], q[k])))
    for j, k in bonds:
        for i in nb[j] - {k}:
            for l in nb[k] - {j, i}:
                if min(math.sin(math.radians(angle(p[i], p[j], p[k]))),
                       math.sin(math.radians(angle(p[j], p[k], p[l])))) < 0.05:
                    continue
                dd = max(dd, gap(dihedral(*(p[x] for x in (i, j, k, l))), dihedral(*(q[x] for x in (i, j, k, l)))))
                count += 1
    return dr, da, dd, count


def main():
    build = sys.argv[1]
    tool = os.path.abspath(os.path.join(build, "bench", "vx_qm_input_tool"))
    work = tempfile.mkdtemp(prefix="vx_gzmat_")
    worst = [0.0, 0.0, 0.0]
    dihedrals = molecules = failed = 0
    for sdf in sys.argv[2:]:
        for n, (ref, bonds) in enumerate(sdf_records(sdf), 1):
            path = os.path.join(work, f"{os.path.basename(sdf)}_{n}.gjf")
            subprocess.run([tool, sdf, str(n), "gaussian", path, "gau.zmat=1"], check=True,
                           stdout=subprocess.DEVNULL)
            text = open(path).read()
            norm = "\n".join("" if not l.strip() else l.replace(",", " ") for l in text.splitlines()) + "\n\n"
            q = path[:-4] + ".gzmat"
            open(q, "w").write(norm)
            r = subprocess.run(["obabel", "-igzmat", q, "-oxyz"], capture_output=True, text=True)
            got = xyz_atoms(r.stdout) if r.stdout.strip() else []
            molecules += 1
            if len(got) != len(ref) or any(a[0].capitalize() != b[0].capitalize() for a, b in zip(got, ref)):
                failed += 1
                print(f"FAIL {sdf} record {n}: {len(got)} atoms read, {len(ref)} written")
                continue
            dr, da, dd, c = compare(ref, bonds, got)
            worst = [max(worst[0], dr), max(worst[1], da), max(worst[2], dd)]
            dihedrals += c
    print(f"{molecules} molecules, {failed} unread; largest differences: distance {worst[0]:.2e} A, "
          f"bond angle {worst[1]:.2e} deg, dihedral {worst[2]:.2e} deg ({dihedrals} dihedrals)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
