#!/usr/bin/python3
# Writes data/oplsua.prm: Jorgensen's OPLS united-atom values under the
# OPLS-UA type numbers that this program's structure typer assigns.
import os
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prmlib_published as P  # noqa: E402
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
]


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
        atnum[t] = z
        for i, b in enumerate(bonded):
            tmap[b] = t
            rank[b] = i
        note = "van der Waals of published type %d (%s); bonded rows of types %s" % (
            vdw, pdesc, " ".join(str(b) for b in bonded))
        w.row("atomopls", t, t, sym.ljust(3), P.description(desc), "%3d" % z, mass.rjust(8), "%d" % val,
              note=note)

    w.section("vdw: sigma (A), epsilon (kcal/mol)")
    vdwrows = {int(r[0]): r for r in pub.get("vdw")}
    for t, vdw, desc, bonded in TYPES:
        r = vdwrows[vdw]
        w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0, note="published type %d" % vdw)

    fam = P.Family(w, pub, tmap, lambda t: atnum.get(t, 6), rank=rank)
    fam.bond_tables()
    fam.angle_tables()
    fam.torsion_tables()
    # The bonds, angle centres and torsion centres of the typer's types that
    # the published rows lack: estimated by the rule of estimate_rows.py (a
    # united atom's number of bonds counts its heavy neighbours only, so every
    # type may pair with a one-bond type: CH3-CH3, CH3-Cl).
    valence = {t: pub.atoms[vdw][4] for t, vdw, _, _ in TYPES}
    fill = E.Filler(w, fam, lambda t: atnum.get(t, 6), lambda t: valence.get(t, 1), set(valence), "estimated",
                    analogues={5: [6, 7], 6: [5, 7], 7: [6, 5], 8: [7], 9: [6, 7], 21: [22], 22: [21]},
                    pyramidal={11, 12, 14, 18, 19}, mono_ends=set(valence))
    fill.all()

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
