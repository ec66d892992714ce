#!/usr/bin/python3
# Writes data/oplsua.prm: Jorgensen's OPLS united-atom values under the
# OPLS-UA type numbers that this program's structure typer assigns.
import os
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prmlib_published as P  # noqa: E402
import prmcommon as pc  # noqa: E402
import estimate_rows as E  # noqa: E402

OUT = os.path.join(P.DATA, "oplsua.prm")

# The typer's OPLS-UA types (hydrogens on carbon are part of the united atom
# and are removed before an OPLS-UA calculation): the published type whose van
# der Waals values it takes, a description, and the published types whose
# bonded rows it takes over, preferred first (a key that two of them give is
# taken from the first).
TYPES = [
    (1, 83, "CH3 sp3", [7, 10, 83, 82, 84, 85, 36, 39, 63, 65, 99, 106, 112, 118, 123, 129, 137, 144, 145,
                        154, 155, 156, 159, 171, 190]),
    (2, 9, "CH2 sp3", [9, 86, 5, 15, 16, 19, 22, 27, 28, 31, 34, 37, 56, 57, 61, 66, 107, 113, 119, 124, 130,
                       138, 160, 173]),
    (3, 8, "CH sp3", [8, 88, 6, 14, 25, 29, 30, 60, 70, 71, 108, 114, 120, 125, 131, 139, 161, 175]),
    (4, 64, "C sp3", [64, 90, 109, 115, 121, 126, 132, 140, 162, 177]),
    (5, 87, "=CH2 alkene", [87]),
    (6, 89, "=CH- alkene", [89]),
    (7, 91, "=C< alkene", [91]),
    (8, 1, "C=O carbonyl C", [1, 127, 152, 58, 141, 133, 17, 163, 72, 153]),
    (9, 11, "C aromatic", [11, 92, 93, 26, 97, 100, 103, 67, 68, 50, 43, 44, 45, 48, 49, 69, 73, 74, 179, 180,
                           181, 183, 185, 186, 187]),
    (11, 62, "-O- ether, ester", [62, 122, 98, 143]),
    (12, 23, "-OH hydroxyl O", [23, 104, 76, 95, 135]),
    (13, 2, "=O carbonyl O", [2, 128, 151, 59, 142, 134, 164, 18, 189]),
    (14, 110, "N amine, imine", [110, 193, 178, 182, 184, 42]),
    (15, 3, "N amide", [3, 12, 146, 147, 148, 165, 168, 101, 40, 46, 51, 54]),
    (17, 20, "N+ ammonium", [20, 170]),
    (18, 35, "-S- sulfide", [35, 38, 188]),
    (19, 32, "-SH thiol S", [32, 116]),
    (21, 24, "H on O", [24, 105, 96, 136]),
    (22, 4, "H on N", [4, 13, 21, 41, 47, 52, 55, 102, 111, 149, 150, 166, 169, 194]),
    (30, 172, "Cl", [172, 174, 176]),
    # the sp types take the nitrile's values: the published set's only sp atoms
    (10, 158, "C sp nitrile, alkyne", [158]),
    (16, 158, "CH sp alkyne", []),
    (20, 157, "N nitrile", [157]),
    (23, 158, "=C= cumulated", []),
]

# Types whose published type has another mass or number of heavy partners
# than the typer's type: the terminal alkyne CH takes the nitrile carbon's van
# der Waals values with the hydrogen's mass added and one heavy partner.
OWN_MASS = {16: ("13.019", 1)}

# The halogens other than chlorine have no published united-atom type: their
# van der Waals values come from Jorgensen's OPLS-AA set as GROMACS's
# oplsaa.ff gives it (gromacs-data, ffnonbonded.itp; sigma in nm and epsilon
# in kJ/mol converted to A and kcal/mol), their bonded rows by the estimate.
OPLSAA_FF = "/usr/share/gromacs/top/oplsaa.ff/ffnonbonded.itp"
FROM_OPLSAA = [
    (29, "opls_956", "F", "F", 9),
    (31, "opls_722", "Br", "Br", 35),
    (32, "opls_732", "I", "I", 53),
]


# For the bonds of the types above (the sp types and the halogens after
# chlorine) the published set has no row: where GROMACS's OPLS-AA table has
# one for the all-atom classes of the two types, that row is taken (converted
# from 1/2 kb (r - b0)^2 in kJ/mol/nm^2 to k (r - r0)^2 in kcal/mol/A^2), as
# the nearest analogue; the rest is left to the estimate.
OPLSAA_BONDED = "/usr/share/gromacs/top/oplsaa.ff/ffbonded.itp"
AA_CLASS = {1: "CT", 2: "CT", 3: "CT", 4: "CT", 5: "CM", 6: "CM", 7: "CM", 8: "C", 9: "CA", 10: "CZ", 16: "CZ",
            20: "NZ", 23: "CZ", 29: "F", 30: "Cl", 31: "Br", 32: "I"}
NEW_TYPES = (10, 16, 20, 23, 29, 31, 32)
# The published set has no alkene rows either: the bonds of the alkene types
# (5 to 7) with the carbons take OPLS-AA's CM rows too (CM=CM for two alkene
# types, the double bond being the commoner of the two bonds such a pair can
# be), and the alkene centres OPLS-AA's CM-CM-CT angle.
ALKENE = (5, 6, 7)
CARBONS = (1, 2, 3, 4, 5, 6, 7, 8, 9)
ALKENE_ANGLE = ("CM", "CM", "CT")


# The sp3 CH and C to an aromatic carbon (the estimate gave them the
# aromatic ring's own bond) take CT-CA as the published CH2-aromatic row does.
SP3_ARYL = {(3, 9), (4, 9)}


def takes_oplsaa_bond(a, b):
    return a in NEW_TYPES or b in NEW_TYPES or (a in ALKENE and b in CARBONS) or (b in ALKENE and a in CARBONS) or \
        (a, b) in SP3_ARYL

# The two double bonds of a cumulated centre (23) have no row in either OPLS
# set (OPLS-AA's CZ rows are those of triple and single bonds): they take
# MMFF94's rows for the same bonds, C(sp2)=C(sp) 2-4 and C(sp)=O 4-7 (Open
# Babel's mmffbond.par, kb in md/A as 143.9325/2 kb (r - r0)^2 in kcal/mol),
# as the nearest published values.
MMFF_BOND = {(5, 23): (2, 4), (6, 23): (2, 4), (7, 23): (2, 4), (13, 23): (4, 7)}


def oplsaa_alkene_angle():
    """The K and theta0 fields of OPLS-AA's CM-CM-CT angle."""
    for name, block in pc.itp_blocks(OPLSAA_BONDED):
        if name != "angletypes":
            continue
        for w in block:
            if tuple(w[:3]) in (ALKENE_ANGLE, ALKENE_ANGLE[::-1]):
                th0, k = pc.gromacs_angle_fields(w[4], w[5])[::-1]
                return k, th0
    sys.exit("no %s angle in %s" % ("-".join(ALKENE_ANGLE), OPLSAA_BONDED))


def mmff_bonds():
    rows = pc.mmff_bond_rows()
    out = []
    for (a, b), key in sorted(MMFF_BOND.items()):
        kb, r0 = rows[key]
        out.append((a, b, "%.2f" % (pc.MDYNE / 2 * kb), "%.4f" % r0, "MMFF94 %d-%d" % key))
    return out


def oplsaa_bonds():
    """[(a, b, k text, r0 text, classes)] for the pairs of the typer's types with a new type."""
    rows = {}
    for name, block in pc.itp_blocks(OPLSAA_BONDED):
        if name != "bondtypes":
            continue
        for w in block:
            rows.setdefault(tuple(sorted(w[:2])), (w[3], w[4]))
    out = []
    types = sorted(AA_CLASS)
    for i, a in enumerate(types):
        for b in types[i:]:
            if not takes_oplsaa_bond(a, b):
                continue
            key = tuple(sorted((AA_CLASS[a], AA_CLASS[b])))
            if key in rows:
                k, r0 = pc.gromacs_bond_fields(rows[key][0], rows[key][1])
                out.append((a, b, k, r0, "%s-%s" % key))
    return out


def oplsaa_halogens():
    """type -> (symbol, description, atomic number, mass text, sigma A, epsilon kcal/mol, source)."""
    if not os.path.isfile(OPLSAA_FF):
        sys.exit("%s not found (apt-get install gromacs-data)" % OPLSAA_FF)
    rows = {}
    with open(OPLSAA_FF) as f:
        for line in f:
            w = line.split(";")[0].split()
            if len(w) == 8 and w[0].startswith("opls_"):
                rows[w[0]] = w
    out = {}
    for t, name, sym, desc, z in FROM_OPLSAA:
        w = rows[name]
        out[t] = (sym, desc, z, "%.3f" % float(w[3]), 10.0 * float(w[6]), float(w[7]) / 4.184, name)
    return out


def main():
    pub = P.Published("published-oplsua.prm")
    w = P.PrmWriter()

    w.section("Force field and units (OPLS-UA; Lennard-Jones with sigma and geometric rules)")
    w.row("forcefield", "OPLSUA")
    w.row("bondunit", "1.0")
    w.row("angleunit", "0.0003046174197867333", note="(pi/180)^2: force constants per radian squared")
    w.row("torsionunit", pub.units["torsionunit"])
    w.row("vdw-14-scale", pub.units["vdw-14-scale"])
    w.row("chg-14-scale", pub.units["chg-14-scale"])
    w.row("dielectric", pub.units["dielectric"])
    w.row("vdwtype", pub.units["vdwtype"])
    for key in ("radiustype", "radiussize", "radiusrule", "epsilonrule"):
        w.row(key, pub.units[key])

    w.section("atomopls: class, type, symbol, description, atomic number, mass, valence")
    atnum = {}
    tmap = {}
    rank = {}
    for t, vdw, desc, bonded in TYPES:
        sym, pdesc, z, mass, val = pub.atoms[vdw]
        if t in OWN_MASS:
            mass, val = OWN_MASS[t]
            sym = "CH"
        atnum[t] = z
        for i, b in enumerate(bonded):
            tmap[b] = t
            rank[b] = i
        if bonded:
            note = "van der Waals of published type %d (%s); bonded rows of types %s" % (
                vdw, pdesc, " ".join(str(b) for b in bonded))
        else:
            note = "van der Waals of published type %d (%s), mass with its hydrogen; bonded rows estimated" % (
                vdw, pdesc)
        w.row("atomopls", t, t, sym.ljust(3), P.description(desc), "%3d" % z, mass.rjust(8), "%d" % val,
              note=note)
    halogens = oplsaa_halogens()
    for t, (sym, desc, z, mass, _, _, src) in sorted(halogens.items()):
        atnum[t] = z
        w.row("atomopls", t, t, sym.ljust(3), P.description(desc), "%3d" % z, mass.rjust(8), "1",
              note="estimated: no published united-atom type; van der Waals of OPLS-AA %s, bonded rows estimated" % src)

    w.section("vdw: sigma (A), epsilon (kcal/mol)")
    vdwrows = {int(r[0]): r for r in pub.get("vdw")}
    for t, vdw, desc, bonded in TYPES:
        r = vdwrows[vdw]
        w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0, note="published type %d" % vdw)
    for t, (_, _, _, _, sigma, eps, src) in sorted(halogens.items()):
        w.row("vdw", t, ("%.4f" % sigma).rjust(8), ("%.4f" % eps).rjust(8), 0, 0, 0, note="OPLS-AA %s" % src)

    fam = P.Family(w, pub, tmap, lambda t: atnum.get(t, 6), rank=rank)
    fam.bond_tables()
    fam.angle_tables()
    fam.torsion_tables()
    # The bonds, angle centres and torsion centres of the typer's types that
    # the published rows lack: estimated by the rule of estimate_rows.py (a
    # united atom's number of bonds counts its heavy neighbours only, so every
    # type may pair with a one-bond type: CH3-CH3, CH3-Cl).
    valence = {t: pub.atoms[vdw][4] for t, vdw, _, _ in TYPES}
    for t, (mass, val) in OWN_MASS.items():
        valence[t] = val
    for t in halogens:
        valence[t] = 1
    fill = E.Filler(w, fam, lambda t: atnum.get(t, 6), lambda t: valence.get(t, 1), set(valence), "estimated",
                    analogues={5: [6, 7], 6: [5, 7], 7: [6, 5], 8: [7], 9: [6, 7], 16: [10], 23: [10], 21: [22],
                               22: [21]},
                    linear={10, 23}, pyramidal={11, 12, 14, 18, 19}, mono_ends=set(valence))
    w.section("bond: estimated rows of the sp types and the halogens after chlorine from OPLS-AA's all-atom\n"
              "# rows (GROMACS oplsaa.ff ffbonded.itp) of the same classes")
    for a, b, k, r0, why in mmff_bonds() + [r[:4] + ("OPLS-AA " + r[4],) for r in oplsaa_bonds()]:
        if (a, b) not in fill.rows.get("bond", {}):
            fill._row("bond", (a, b), [k.rjust(9), r0.rjust(8)], why)
    w.section("angle: estimated centre rows of the alkene types from OPLS-AA's %s angle" % "-".join(ALKENE_ANGLE))
    k, th0 = oplsaa_alkene_angle()
    for c in (6, 7):
        fill._row("angle", (0, c, 0), [k.rjust(8), th0.rjust(8)], "OPLS-AA %s" % "-".join(ALKENE_ANGLE))
    # The rows just written are not analogues for the estimate of the others:
    # it draws on the published rows and its own, as before them.
    taken = {}
    for table in ("bond", "angle"):
        tab = fill.rows.get(table, {})
        taken[table] = {k: tab.pop(k) for k in list(tab) if k not in fill.pub.get(table, {})}
    fill.bonds()
    for table, rows in taken.items():
        fill.rows.setdefault(table, {}).update(rows)
    fill.ring_bonds()
    fill.angles()
    fill.torsions()
    fill.check_capacity()

    rows = fam.ordered(pub.get("imptors"), 4)
    w.section("imptors: improper torsions, trigonal centre third; amplitude and signed periodicity")
    for r in rows:
        t = fam.m(r, 4)
        if t is None:
            fam.drop("imptors (type with no counterpart)")
            continue
        if not fam.fresh("imptors", t):
            continue
        fields = []
        for v, n in P.torsion_pairs(r[4:]):
            fields += [v.rjust(8), ("%d" % n).rjust(2)]
        w.row("imptors", *t, *fields)

    notes = [
        "Jorgensen's OPLS united-atom values under the OPLS-UA numbering of this program's",
        "structure typer: 1 to 4 sp3 CH3, CH2, CH, C; 5 to 7 alkene =CH2, =CH-, =C<; 8 carbonyl",
        "carbon; 9 aromatic carbon; 11 ether oxygen, 12 hydroxyl oxygen, 13 carbonyl oxygen;",
        "14 amine nitrogen, 15 amide nitrogen, 17 ammonium nitrogen; 18 sulfide and 19 thiol",
        "sulfur; 21 hydrogen on oxygen, 22 hydrogen on nitrogen; 30 chlorine. Each type takes",
        "the van der Waals values of one published type, and the bonded rows of every",
        "published type of its kind (listed on its atomopls line, the preferred first: where",
        "two give the same renumbered key, the row of the preferred one is kept). The typer's",
        "types are generic where Jorgensen's depend on the neighbours, so these rows are the",
        "nearest published ones. Rows the published set lacks (alkenes, amines, chlorine) are",
        "estimated by the rule of estimate_rows.py and marked '! estimated'; the set-up names",
        "each one it uses in voran.err.",
        "Published water and ion types have no typer type and are left out. No charge rows:",
        "the program gives OPLS-UA atoms Gasteiger-Marsili charges.",
        "",
        "Literature (OPLS-UA):",
    ] + [line[2:] if line.startswith("# ") else line[1:] for line in P.literature(pub)] + [""] + fam.report() + \
        fill.report()
    w.write(OUT, P.header("OPLS-UA force field (Jorgensen's united-atom values)", ["published-oplsua.prm"],
                          "make_oplsua.py", notes))
    print("wrote %s" % OUT)
    for line in fam.report():
        print(" ", line)


if __name__ == "__main__":
    main()
