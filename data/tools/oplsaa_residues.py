#!/usr/bin/python3
"""Writes src/forcefield/typing/oplsres_data.inc, the OPLS-AA residue templates
of the amino acids and the peptide caps, from GROMACS's oplsaa.ff (Debian
gromacs-data 2022.5, /usr/share/gromacs/top/oplsaa.ff): aminoacids.rtp gives
the internal residues and the caps, aminoacids.n.tdb and aminoacids.c.tdb the
charged ends that pdb2gmx puts on a chain (NH3+, or GLY-NH3+ and PRO-NH2+;
COO-, or GLY-COO- and PRO-COO-), applied as pdb2gmx applies them: replaced
types and charges, the deleted backbone H, the added H1-H3 or O1/O2.

Each amino acid gives four templates: internal, N-terminal, C-terminal and
both ends charged (a lone amino acid, a zwitterion: the ZWITTERION_ entries
of the .tdb files). Per atom: its name, element, the
program's OPLS-AA type (data/oplsaa.prm numbering; GROMACS types the typing
rules have no type for get types of their own, listed by protein_types()),
its charge and its bonds to other residues. A second file,
oplsres_torsions.inc, gives each template's side-chain torsions that the
residue file names with a dihedral define of ffbonded.itp. Water and the ions are left to
the typing rules.

usage: /usr/bin/python3 data/tools/oplsaa_residues.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prmcommon as pc  # noqa: E402

SRC = "/usr/share/gromacs/top/oplsaa.ff"
OUTPUT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "src", "forcefield", "typing", "oplsres_data.inc")
TORSIONS = os.path.join(os.path.dirname(OUTPUT), "oplsres_torsions.inc")
CAPS = ["ACE", "NAC", "NH2", "NHE"]
AMINO = ["ALA", "ARG", "ARGN", "ASN", "ASP", "ASPH", "CYS2", "CYSH", "GLN", "GLU", "GLUH", "GLY", "HISD",
         "HISE", "HISH", "ILE", "LEU", "LYS", "LYSH", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"]
# The first program type number given to a GROMACS type of the templates
# that the typing rules' types do not include.
FIRST_NEW = 83


def rtp_residues():
    res = {}
    name = None
    for sec, rows in pc.itp_blocks(os.path.join(SRC, "aminoacids.rtp")):
        if sec not in ("atoms", "bonds", "impropers", "dihedrals", "bondedtypes"):
            name = sec
            res[name] = {"atoms": [], "bonds": [], "impropers": [], "dihedrals": []}
            continue
        if name is None:
            continue
        if sec == "atoms":
            res[name]["atoms"] += [[r[0], r[1], float(r[2])] for r in rows]
        elif sec == "bonds":
            res[name]["bonds"] += [(r[0], r[1]) for r in rows]
        elif sec == "impropers":
            res[name]["impropers"] += [tuple(r[:5]) for r in rows if len(r) >= 5]
        elif sec == "dihedrals":
            res[name]["dihedrals"] += [tuple(r[:5]) for r in rows if len(r) >= 5]
    return res


def tdb_entries(fname):
    out = {}
    cur = None
    for sec, rows in pc.itp_blocks(os.path.join(SRC, fname)):
        if sec in ("replace", "add", "delete", "impropers"):
            out[cur][sec] = rows
        else:
            cur = sec
            out[cur] = {}
    return out


def nonbonded():
    return {tok[0]: tok for sec, rows in pc.itp_blocks(os.path.join(SRC, "ffnonbonded.itp"))
            if sec == "atomtypes" for tok in rows}


def apply_tdb(res, entry):
    atoms = [list(a) for a in res["atoms"]]
    bonds = list(res["bonds"])
    imps = list(res["impropers"])
    dihs = list(res.get("dihedrals", []))
    for r in entry.get("delete", []):
        atoms = [a for a in atoms if a[0] != r[0]]
        bonds = [b for b in bonds if r[0] not in b]
        imps = [q for q in imps if r[0] not in q[:4]]
        dihs = [q for q in dihs if r[0] not in q[:4]]
    for r in entry.get("replace", []):
        old, new, typ, q = (r[0], r[0], r[1], r[3]) if len(r) == 4 else (r[0], r[1], r[2], r[4])
        for a in atoms:
            if a[0] == old:
                a[0], a[1], a[2] = new, typ, float(q)
        bonds = [tuple(new if x == old else x for x in b) for b in bonds]
        imps = [tuple(new if x == old else x for x in q[:4]) + q[4:] for q in imps]
        dihs = [tuple(new if x == old else x for x in q[:4]) + q[4:] for q in dihs]
    add = entry.get("add", [])
    for k in range(0, len(add), 2):
        n, _kind, base, host = int(add[k][0]), add[k][1], add[k][2], add[k][3]
        typ, q = add[k + 1][0], float(add[k + 1][2])
        for m in range(1, n + 1):
            nm = base + str(m)
            if any(a[0] == nm for a in atoms):
                continue
            atoms.append([nm, typ, q])
            bonds.append((host, nm))
    imps += [tuple(r[:5]) for r in entry.get("impropers", [])]
    return {"atoms": atoms, "bonds": bonds, "impropers": imps, "dihedrals": dihs}


def last_form(res):
    """A C-terminal form: no improper names the next residue's N."""
    res["impropers"] = [q for q in res["impropers"] if "+N" not in q[:4]]
    return res


def improper_defines():
    """{define: kd kJ/mol} of ffbonded.itp's improper defines."""
    out = {}
    with open(os.path.join(SRC, "ffbonded.itp")) as f:
        for line in f:
            w = line.split()
            if len(w) == 5 and w[0] == "#define" and w[1].startswith("improper_"):
                out[w[1]] = float(w[3])
    return out


def dihedral_defines():
    """{define: (C0..C5) kJ/mol} of ffbonded.itp's Ryckaert-Bellemans
    dihedral defines."""
    out = {}
    with open(os.path.join(SRC, "ffbonded.itp")) as f:
        for line in f:
            w = line.split()
            if len(w) == 8 and w[0] == "#define" and w[1].startswith("dih_"):
                out[w[1]] = tuple(float(x) for x in w[2:8])
    return out


def residue_torsions(res):
    """[(4 atom names, (V1..V4) kcal/mol)] of the residue's own side-chain
    dihedrals: pdb2gmx gives each torsion over these four atoms (either
    direction) the named define instead of the bond-type row."""
    import oplsaa_prm as op
    defs = dihedral_defines()
    names = {a[0] for a in res["atoms"]}
    out = []
    for q in res.get("dihedrals", []):
        if q[4] not in defs or not set(q[:4]) <= names:
            continue
        f, offset, c5 = op.rb_to_fourier(defs[q[4]])
        if abs(c5) > 1e-9 or abs(offset) > 1e-4:
            sys.exit("dihedral %s has no Fourier form" % q[4])
        out.append((q[:4], tuple(round(x / pc.KCAL, 6) + 0.0 for x in f)))
    return out


def templates():
    """[(name, residue, end)] of every template, in output order; end is
    "N", "C" or "NC" for the charged-end forms, "" otherwise."""
    rtp = rtp_residues()
    nt, ct = tdb_entries("aminoacids.n.tdb"), tdb_entries("aminoacids.c.tdb")
    out = [(c, rtp[c], "") for c in CAPS]
    for r in AMINO:
        nkey = "GLY-NH3+" if r == "GLY" else "PRO-NH2+" if r == "PRO" else "NH3+"
        ckey = "GLY-COO-" if r == "GLY" else "PRO-COO-" if r == "PRO" else "COO-"
        out.append((r, rtp[r], ""))
        first = apply_tdb(rtp[r], nt[nkey])
        first["bonds"] = [b for b in first["bonds"] if not (b[0].startswith("-") or b[1].startswith("-"))]
        first["impropers"] = [q for q in first["impropers"] if "-C" not in q[:4]]
        out.append(("N" + r, first, "N"))
        out.append(("C" + r, last_form(apply_tdb(rtp[r], ct[ckey])), "C"))
        # a lone amino acid is a zwitterion: both ends take the ZWITTERION_
        # entries, whose alpha carbon carries the charge that makes it neutral
        zkey = {"GLY": "GLY-ZWITTERION_", "PRO": "PRO-ZWITTERION_"}.get(r, "ZWITTERION_")
        zwit = apply_tdb(rtp[r], nt[zkey + nkey.split("-")[-1]])
        zwit["bonds"] = [b for b in zwit["bonds"] if not (b[0].startswith("-") or b[1].startswith("-"))]
        zwit["impropers"] = [q for q in zwit["impropers"] if "-C" not in q[:4]]
        out.append(("NC" + r, last_form(apply_tdb(zwit, ct[zkey + "COO-"])), "NC"))
    return out


def lj_key(nb, typ):
    """What a type's parameters depend on besides its charge: bond type,
    element, mass, sigma and epsilon."""
    r = nb[typ]
    return (r[1], r[2], r[3], r[6], r[7])


def protein_types(known):
    """[(type, GROMACS type, bonds)] for the templates' GROMACS types that
    no type of `known` (GROMACS type -> program type) can stand for,
    numbered from FIRST_NEW in the order of their first use; bonds is the
    most bonds an atom of that type makes in the templates. A known type
    stands for a GROMACS type of the same bond type and Lennard-Jones
    values: the template gives the charge."""
    nb = nonbonded()
    by_key = {}
    for typ, t in known.items():
        by_key.setdefault(lj_key(nb, typ), t)
    new = {}
    for name, res, _end in templates():
        count = {}
        for a, b in res["bonds"]:
            for x in (a, b):
                if not x.startswith(("-", "+")):
                    count[x] = count.get(x, 0) + 1
        for a, typ, _q in res["atoms"]:
            if typ in new:
                new[typ][1] = max(new[typ][1], count.get(a, 0))
                continue
            if typ in known or lj_key(nb, typ) in by_key:
                continue
            n = count.get(a, 0) + (1 if a == "SG" and name.endswith("CYS2") else 0)
            if typ not in new:
                new[typ] = [FIRST_NEW + len(new), n]
                by_key[lj_key(nb, typ)] = new[typ][0]
            new[typ][1] = max(new[typ][1], n)
    return [(t, typ, n) for typ, (t, n) in new.items()]


def type_map():
    """GROMACS type -> program type, for every type of the templates."""
    import oplsaa_prm as op
    nb = nonbonded()
    known = {}
    for t, _sym, _d, _v, src in op.TYPES:
        known.setdefault(src, t)
    for t, src, _n in protein_types(known):
        known[src] = t
    by_key = {}
    for typ, t in sorted(known.items(), key=lambda kv: kv[1]):
        by_key.setdefault(lj_key(nb, typ), t)
    # The type that names its own class (the lowest of its bond type) is
    # preferred: the torsion look-up tries type keys before class keys, and
    # another type of the class may have rows of its own.
    lowest = {}
    for typ, t in known.items():
        bt = nb[typ][1]
        lowest[bt] = min(lowest.get(bt, t), t)
    by_class_type = {}
    for typ, t in sorted(known.items(), key=lambda kv: kv[1]):
        if lowest[nb[typ][1]] == t:
            by_class_type.setdefault(lj_key(nb, typ), t)
    out = {}
    for _name, res, _end in templates():
        for _a, typ, _q in res["atoms"]:
            if typ not in out:
                key = lj_key(nb, typ)
                out[typ] = known.get(typ, by_class_type.get(key, by_key.get(key)))
    return out


def template_torsions():
    """The torsions of the templates, as program type quadruples: those
    inside each template and those across every peptide bond (each
    template with a carbonyl link joined to each with an amide link) and
    across the disulfide bond."""
    tmap = type_map()
    graphs = []
    for _name, res, _end in templates():
        names = [a[0] for a in res["atoms"]]
        types = [tmap[a[1]] for a in res["atoms"]]
        nbr = {k: set() for k in range(len(names))}
        for a, b in res["bonds"]:
            if a in names and b in names:
                i, j = names.index(a), names.index(b)
                nbr[i].add(j)
                nbr[j].add(i)
        graphs.append((names, types, nbr, res["bonds"]))

    def walk(types, nbr):
        out = set()
        for b in nbr:
            for c in nbr[b]:
                for a in nbr[b] - {c}:
                    for d in nbr[c] - {b}:
                        if a != d:
                            out.add((types[a], types[b], types[c], types[d]))
        return out

    def joined(g1, a1, g2, a2):
        n1, t1, nb1, _ = g1
        n2, t2, nb2, _ = g2
        off = len(n1)
        nbr = {k: set(v) for k, v in nb1.items()}
        for k, v in nb2.items():
            nbr[k + off] = {x + off for x in v}
        i, j = n1.index(a1), n2.index(a2) + off
        nbr[i].add(j)
        nbr[j].add(i)
        return t1 + t2, nbr

    found = set()
    for g in graphs:
        found |= walk(g[1], g[2])
    nxt = [g for g in graphs if "N" in g[0] and any("-C" in b for b in g[3])]
    # every residue whose C is not a C-terminus links to the next N
    prev = [g for g in graphs if "C" in g[0] and "O" in g[0] and "O1" not in g[0]]
    for g1 in prev:
        for g2 in nxt:
            found |= walk(*joined(g1, "C", g2, "N"))
    cys = [g for g in graphs if "SG" in g[0] and not any(n.startswith("HG") for n in g[0])]
    for g1 in cys:
        for g2 in cys:
            found |= walk(*joined(g1, "SG", g2, "SG"))
    return found


def improper_rows():
    """{(type, type, centre type, type): kd} of every improper of the
    templates, the centre third as GROMACS's residues write it; "-C" is a
    carbonyl C of a residue before and "+N" the N of any residue after."""
    tmap = type_map()
    kd = improper_defines()
    tpl = templates()
    before = sorted({tmap[a[1]] for _n, res, end in tpl if "C" not in end for a in res["atoms"] if a[0] == "C"})
    after = sorted({tmap[a[1]] for _n, res, end in tpl if "N" not in end for a in res["atoms"]
                    if a[0] == "N" and any("-C" in b for b in res["bonds"])})
    out = {}
    for _name, res, _end in tpl:
        types = {a[0]: [tmap[a[1]]] for a in res["atoms"]}
        types["-C"], types["+N"] = before, after
        for q in res["impropers"]:
            if q[4] not in kd:
                continue
            for t0 in types[q[0]]:
                for t1 in types[q[1]]:
                    for t3 in types[q[3]]:
                        out.setdefault((t0, t1, types[q[2]][0], t3), kd[q[4]])
    return out


def main():
    pc.ensure_packages(["gromacs-data"])
    nb = nonbonded()
    tmap = type_map()
    lines = ["// OPLS-AA residue templates: written by data/tools/oplsaa_residues.py from",
             "// GROMACS's oplsaa.ff aminoacids.rtp, .n.tdb and .c.tdb (gromacs-data 2022.5); do not edit."]
    for name, res, end in templates():
        names = [a[0] for a in res["atoms"]]
        links = {n: 0 for n in names}
        bonds = []
        for a, b in res["bonds"]:
            if a.startswith(("-", "+")) or b.startswith(("-", "+")):
                inner = b if a.startswith(("-", "+")) else a
                links[inner] += 1
                continue
            bonds.append((names.index(a), names.index(b)))
        # The residue library writes the peptide bond once, as "-C N" of the
        # later residue: the carbonyl C of every residue not at a C-terminus
        # (and of the ACE cap) links to the next one.
        if "C" in links and "C" not in end:
            links["C"] += 1
        if name.endswith("CYS2"):
            links["SG"] += 1   # the disulfide bond
        rows = []
        for a, typ, q in res["atoms"]:
            rows.append('{"%s", %d, %d, "", %.5f, %d}' % (a, int(nb[typ][2]), tmap[typ], q, links[a]))
        lines.append('{"%s", 0, 0,' % name)
        lines.append(" {" + ",\n  ".join(rows) + "},")
        lines.append(" {" + ", ".join("{%d, %d}" % b for b in bonds) + "},")
        lines.append(" {" + ", ".join("{%s}" % ", ".join('"%s"' % x for x in q[:4]) for q in res["impropers"]) + "}},")
    with open(OUTPUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote %s: %d templates" % (OUTPUT, len(templates())))
    lines = ["// OPLS-AA residue side-chain torsions, one list per template in the order of",
             "// oplsres_data.inc: written by data/tools/oplsaa_residues.py from GROMACS's",
             "// oplsaa.ff aminoacids.rtp dihedrals and the ffbonded.itp defines they name",
             "// (gromacs-data 2022.5), V1..V4 in kcal/mol; do not edit."]
    count = 0
    for name, res, _end in templates():
        rows = ['{{"%s", "%s", "%s", "%s"}, {%.6ff, %.6ff, %.6ff, %.6ff}}' % (tuple(q) + v)
                for q, v in residue_torsions(res)]
        count += len(rows)
        lines.append("{" + ",\n ".join(rows) + "}, // " + name)
    with open(TORSIONS, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote %s: %d torsions" % (TORSIONS, count))


if __name__ == "__main__":
    main()
