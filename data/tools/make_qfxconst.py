#!/usr/bin/python3
# Writes data/qfxconst.prm, the QFX force field loaded at every start: this
# program's own parameterisation built on Allinger's MM2 (1991) values, with
# its type table (symbols, valences for hydrogen addition, masses, classes).
import os
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prmlib_published as P  # noqa: E402
import estimate_rows as E  # noqa: E402

# QFX types 1 to 37 are MM2's own. The valence column is what hydrogen
# addition fills up to: the number of bonded neighbours, or for the types it
# counts by bond orders (17, 18, 41, 46, 49, 50, 51) the bond-order sum. MM2's
# own valence column counts lone pairs and cannot serve.
VALENCE = {1: 4, 2: 3, 3: 3, 4: 2, 5: 1, 6: 2, 7: 1, 8: 3, 9: 3, 10: 1, 11: 1, 12: 1, 13: 1, 14: 1,
           15: 2, 16: 3, 17: 4, 18: 6, 19: 4, 20: 1, 21: 1, 22: 4, 23: 1, 24: 1, 25: 3, 26: 3, 27: 4,
           28: 1, 29: 3, 30: 3, 31: 4, 32: 4, 33: 4, 34: 2, 35: 2, 36: 1, 37: 2}

# The QFX types beyond MM2's, as the typing assigns them: symbol, description,
# atomic number, valence, class (the MM2-numbered type whose rows stand in for
# it when it has none of its own), the MM2 type whose van der Waals values it
# takes, and where that choice comes from.
EXTRA = [
    (38, "S", "S= THIOCARBONYL", 16, 1, 15, 15, "sulfur of C=S; MM2 has none: van der Waals of MM2 sulfur 15"),
    (39, "Se", "Se= SELENOCARBONYL", 34, 1, 34, 34, "selenium of C=Se; van der Waals of MM2 selenium 34"),
    (40, "C", "CSP2 AROMATIC", 6, 3, 40, 50, "MM2 type 50 (benzene carbon), renumbered"),
    (41, "N+", "N+ (VALENCE SUM 4)", 7, 4, 41, 39, "MM2 type 39 (ammonium nitrogen), renumbered"),
    (42, "O-", "O- OXIDE ANION", 8, 1, 6, 47, "van der Waals of MM2 carboxylate oxygen 47; class 6"),
    (43, "B", "B# TRANSITION STATE", 5, 3, 26, 26, "transition-state boron; MM2 boron 26"),
    (44, "Al", "ALUMINIUM", 13, 3, 44, 19, "no MM2 aluminium: van der Waals of MM2 silicon 19"),
    (45, "H", "H* TRANSITION STATE", 1, 1, 5, 5, "transition-state hydrogen; MM2 hydrogen 5"),
    (46, "O+", "O+ OXONIUM", 8, 3, 46, 70, "MM2 type 70 (ketonium oxygen), renumbered"),
    (47, "P", "P(V) PENTAVALENT", 15, 5, 47, 60, "MM2 type 60 (phosphorus V), renumbered"),
    (48, "C-", "C- CARBANION", 6, 3, 29, 29, "no MM2 carbanion: MM2 radical carbon 29"),
    (49, "C", "C* TRANSITION STATE", 6, 4, 49, 1, "transition-state carbon; van der Waals of MM2 carbon 1"),
    (50, "C", "C# TRANSITION STATE", 6, 4, 50, 1, "transition-state carbon; van der Waals of MM2 carbon 1"),
    (51, "C", "C$ TRANSITION STATE", 6, 4, 51, 1, "transition-state carbon; van der Waals of MM2 carbon 1"),
    (52, "C", "C% TRANSITION STATE", 6, 5, 52, 1, "transition-state carbon (two partial bonds); MM2 carbon 1"),
    (53, "O", "O# TRANSITION STATE", 8, 2, 53, 6, "transition-state oxygen; MM2 oxygen 6"),
    (54, "I", "I% TRANSITION STATE", 53, 1, 54, 14, "transition-state iodine; MM2 iodine 14"),
    (55, "N", "N# TRANSITION STATE", 7, 3, 55, 8, "transition-state nitrogen; MM2 nitrogen 8"),
    (56, "C", "CSP3 CYCLOBUTANE", 6, 4, 1, 1, "MM2 carbon 1 (its four-ring rows copied)"),
    (57, "C", "CSP2 CYCLOBUTENE", 6, 3, 2, 2, "MM2 carbon 2 (its four-ring rows copied)"),
    (58, "Al", "AL TETRACOORDINATE", 13, 4, 44, 19, "as type 44"),
    (60, "H", "H ATTACH POINT", 1, 1, 5, 5, "hydrogen marking an attach point; MM2 hydrogen 5"),
    (61, "C", "=C= ALLENE ON METAL", 6, 2, 4, 4, "MM2 sp carbon 4"),
    (62, "C", "C TRIPLE TO METAL", 6, 2, 4, 4, "MM2 sp carbon 4"),
    (63, "C", "C-SP ON METAL", 6, 2, 4, 4, "MM2 sp carbon 4"),
    (65, "N", "N-SP ON METAL", 7, 1, 10, 10, "MM2 sp nitrogen 10"),
    (66, "O", "CARBOXYLATE O", 8, 1, 66, 47, "MM2 type 47 (carboxylate oxygen), renumbered"),
    (67, "P", "P= YLIDE", 15, 4, 25, 25, "MM2 phosphine 25"),
    (68, "N", "N ISONITRILE", 7, 2, 10, 10, "MM2 sp nitrogen 10"),
    (70, "H", "H BRIDGING", 1, 2, 5, 5, "hydrogen with two bonds; MM2 hydrogen 5"),
    (72, "N", "NO2 NITRO", 7, 3, 72, 46, "MM2 type 46 (nitro nitrogen), renumbered"),
    (74, "Cl", "Cl+ CHLORONIUM", 17, 2, 12, 12, "MM2 chlorine 12"),
]

# For the rows estimate_rows.py makes: the types it leaves alone (lone pair,
# transition-state types, whose rows come from the bond orders the user sets;
# the bridging hydrogen), the number of bonds where the valence column counts
# bond orders, the preferred analogues of each type (chemically closest
# first; estimate_rows.py adds the other types of the element), and the
# linear and pyramidal centres.
NOT_FILLED = {20, 43, 45, 49, 50, 51, 52, 53, 54, 55, 70}
BONDS = {17: 3, 18: 4, 41: 4, 47: 4}
ANALOGUES = {
    5: [36, 60], 36: [5], 60: [5],
    21: [24, 28, 23, 5], 23: [28, 21, 24, 5], 24: [21, 28, 23, 5], 28: [23, 21, 24, 5],
    22: [1], 56: [1, 22], 57: [2], 40: [2], 29: [2], 30: [2], 48: [29, 2], 61: [4], 62: [4], 63: [4],
    8: [9, 37], 9: [37, 8], 37: [9, 8], 41: [8, 9, 37], 72: [41, 9, 37], 68: [10], 65: [10],
    6: [46], 7: [66, 42], 42: [66, 7, 6], 46: [6], 66: [7, 42],
    15: [16, 38], 16: [15], 17: [18, 15], 18: [17, 15], 38: [15],
    25: [47, 67], 47: [25, 67], 67: [25, 47], 39: [34], 34: [39],
}
# Types found in three- and four-membered rings (the typing gives ring
# carbons 22, 56 and 57; an sp3 carbon 1 is never in such a ring under QFX,
# but MM2-Test leaves ring carbons 1: there it takes the place of boron).
RING3 = {2, 3, 6, 8, 9, 15, 19, 22, 25, 37, 41, 26, 27}
RING4 = {2, 3, 6, 8, 9, 15, 17, 18, 19, 22, 25, 37, 41, 56, 57, 26, 27, 47}
LINEAR = {4, 10, 61, 62, 63, 65, 68}
PYRAMIDAL = {8, 16, 17, 25, 6, 15, 34, 35}

# MM2 types whose rows are renumbered into QFX types (identity for 1 to 37).
RENUMBER = {50: 40, 39: 41, 47: 66, 60: 47, 70: 46, 46: 72}
# The nitro group: MM2 types its oxygens as carbonyl oxygen 7, the typing as
# terminal oxygen 66 (the oxygens of N+(=O)O- alike); MM2's rows of nitro
# nitrogen 46 with oxygen 7 are written once more with 66 in place of 7.
NITRO_N, NITRO_O_MM2, NITRO_O = 72, 7, 66
# Metals: MM2's own metal types, renumbered to the QFX metal numbers.
MM2_METALS = {59: 304, 61: 312, 63: 314, 65: 313}
# Generalized metal bond rows: (ligand class, what it is, covalent radius A).
METAL_LIGANDS = [(4, "sp carbon (a carbonyl C on a metal), C(sp) 0.69 + 1.26", 0.69),
                 (6, "ether, alcohol or carboxylate oxygen, O 0.66 + 1.26", 0.66),
                 (8, "amine nitrogen, N(sp3) 0.71 + 1.26", 0.71),
                 (12, "chloride, Cl 1.02 + 1.26", 1.02),
                 (300, "metal-metal, 2 x 1.26 before the metal radii", 0.0)]
METAL_REF_RADIUS = 1.26
METAL_BOND_K = 2.0
# Pi bonds between neutral pi atoms that MM2 publishes no pi row for, each
# with the published pi row it takes: (pair, analogue, what).
PI_BOND_ANALOGUES = [
    ((3, 9), (2, 9), "carbonyl C to amide, lactam or pyridone N: the pyrrole C-N pi row (MM2 2-40)"),
    ((3, 6), (2, 6), "carbonyl C to ester, acid or lactone O: the furan C-O pi row (MM2 2-41)"),
    ((3, 15), (2, 15), "carbonyl C to thioester S: the thiophene C-S pi row (MM2 2-42)"),
]
# Pi tables only: MM2 types of pi atoms that the QFX typing gives an MM2-range number.
PI_ONLY = {40: 9, 41: 6, 42: 15, 72: 37}


def nitro_oxygen_rows(w, fam):
    """MM2's nitro rows with its nitro oxygen 7 written once more with the
    typing's terminal oxygen 66: every bonded row holding nitro nitrogen 72
    and oxygen 7 (each 7 of the row replaced), its bond dipole, and a centre
    out-of-plane row for partners MM2 has none for (nitrate, nitramine)."""
    w.section("nitro rows: MM2's rows of nitro nitrogen 46 (here 72) with nitro oxygen 7, under the\n"
              "# terminal oxygen 66 the typing gives the nitro oxygens")
    for dst, t, vals in list(fam.bonded):
        if NITRO_N not in t or NITRO_O_MM2 not in t:
            continue
        nt = [NITRO_O if x == NITRO_O_MM2 else x for x in t]
        if dst == "opbend":
            nt = [t[0], t[1], NITRO_O if t[2] == NITRO_O_MM2 else t[2], t[3]]
        elif dst == "bond":
            nt.sort()
        elif dst in ("angle", "strbnd") and nt[0] > nt[2]:
            nt = [nt[2], nt[1], nt[0]]
        elif dst == "torsion":
            nt = list(P.torsion_order(nt))
        key = (dst,) + tuple(nt)
        if key in fam.seen:
            continue
        fam.seen.add(key)
        w.row(dst, *nt, *vals, note="MM2 %s" % "-".join(str(46 if x == NITRO_N else x) for x in t))
        fam.bonded.append((dst, tuple(nt), vals))
    for (a, b), mu in list(fam.dipoles.items()):
        if sorted((a, b)) == sorted((NITRO_O_MM2, NITRO_N)) and ("dipole", NITRO_O, NITRO_N) not in fam.seen:
            # MM2 writes 7-46 (positive end towards the first type); 66 < 72 keeps the order
            fam.seen.add(("dipole", NITRO_O, NITRO_N))
            w.row("dipole", NITRO_O, NITRO_N, mu.rjust(8), note="MM2 7-46")
            fam.dipoles[(NITRO_O, NITRO_N)] = mu
    # MM2 gives every partner of its nitro nitrogen the out-of-plane constant
    # 0.200; the centre row carries it to partners it lists none for.
    key = ("opbend", 0, NITRO_N, 0, 0)
    if key not in fam.seen:
        fam.seen.add(key)
        w.row("opbend", 0, NITRO_N, 0, 0, "0.200".rjust(8),
              note="MM2's constant of every published nitro row (1-46, 2-46, 7-46, 22-46)")
        fam.bonded.append(("opbend", (0, NITRO_N, 0, 0), ["0.200".rjust(8)]))


def conjugated_torsion_rows(w, fam):
    """The "pitorsion" rows: MM2's torsion rows about a bond between two sp2
    carbons, once more for the pi calculation. In MMP2 (Sprague, Tai, Yuh and
    Allinger 1987) every torsion about a bond of the pi system takes the
    published torsion row of its types, and the pi calculation scales the
    row's V2 by the bond's (weighted) pi bond order: a double bond keeps about
    the published barrier, a conjugated single bond (butadiene, styrene,
    biphenyl) gets the part its pi bond order gives. Without these rows a
    conjugated 2-2 single bond took the fixed V2 of 1.0 that stands in for
    the pi calculation when it does not run, and the pi calculation scaled
    that once more, leaving about 0.3 kcal/mol: styrene's ring turned
    perpendicular and butadiene twisted. A torsion whose end types MM2 has no
    row for takes the centre row (0 2 2 0), the generated row of the plain
    table for the same centre (as 5-2-2-5). The rows of the radical and
    carbonium carbons 29 and 30 at an end (copies of sp2 carbon 2's) come
    along."""
    rows = []
    for line in w.lines:
        tok = line.split()
        if tok and tok[0] == "torsion" and tok[2] == "2" and tok[3] == "2":
            rows.append((tuple(int(x) for x in tok[1:5]), tok[5:]))
    if not rows:
        return
    w.section("pitorsion: torsions about a bond between two pi sp2 carbons (MMP2): MM2's torsion rows of\n"
              "# the centre 2-2 again; the pi calculation scales V2 by the weighted pi bond order")
    for t, fields in rows:
        w.row("pitorsion", *t, *[f.rjust(8) if k % 2 == 0 else f.rjust(2) for k, f in enumerate(fields)])
    centre = [f for t, f in rows if list(t) == [5, 2, 2, 5]]
    if centre:
        w.row("pitorsion", 0, 2, 2, 0, *[f.rjust(8) if k % 2 == 0 else f.rjust(2) for k, f in enumerate(centre[0])],
              note="generated: as 5-2-2-5")


def build(kind):
    """kind "qfx": qfxconst.prm; kind "mm2test": mm2test.prm, the same tables
    under the MM2-Test switches (Lennard-Jones van der Waals, per-type charges)."""
    test = kind == "mm2test"
    mm2 = P.Published("published-mm2.prm")
    mm3 = P.Published("published-mm3.prm")
    elements = P.program_elements()
    w = P.PrmWriter()

    tmap = {t: t for t in range(1, 38)}
    tmap.update(RENUMBER)
    tmap.update(MM2_METALS)
    atnum = {}

    w.section("Force field and units (MM2 1991; the keywords spelled as this program reads them)")
    w.row("forcefield", "MM2-1991" if test else "QFX")
    for key, prog in (("bondunit", "bondunit"), ("bond-cubic", "bond-cubic"), ("bond-quartic", "bond-quartic"),
                      ("angleunit", "angleunit"), ("angle-sextic", "angle-sextic"),
                      ("strbndunit", "str-bndunit"), ("torsionunit", "torsionunit"),
                      ("a-expterm", "a-expterm"), ("b-expterm", "b-expterm"), ("c-expterm", "c-expterm"),
                      ("vdw-14-scale", "vdw-14-scale"), ("chg-14-scale", "chg-14-scale")):
        if test and key.endswith("-expterm"):
            continue
        w.row(prog, mm2.units[key])
    w.row("dielectric", mm2.units["dielectric"])
    if test:
        w.row("vdwtype", "LENNARD-JONES", note="the MM2 radius and depth as the minimum of a 12-6 curve")
    else:
        w.row("vdwtype", "BUCKINGHAM")
    for key in ("radiustype", "radiussize", "radiusrule", "epsilonrule"):
        w.row(key, mm2.units[key])

    w.section("atom: type, symbol, description, atomic number, mass, valence (bonds that hydrogen\n"
              "# addition fills), 0, class, equivalence class, 0")
    vdw_from = {}
    for t in range(1, 38):
        sym, desc, z, mass, _ = mm2.atoms[t]
        atnum[t] = z
        w.atom(t, sym, desc, z, mass, VALENCE[t], 0, t, t, 0)
        vdw_from[t] = (t, None)
    for t, sym, desc, z, val, cls, vdw, note in EXTRA:
        mass = mm2.atoms[vdw][3] if mm2.atoms[vdw][2] == z else elements[z]["mass"]
        atnum[t] = z
        w.atom(t, sym, desc, z, mass, val, 0, cls, cls, 0, note=note)
        vdw_from[t] = (vdw, note)
    metals = sorted((e["qfx"], z) for z, e in elements.items() if e["qfx"] >= 300)
    for q, z in metals:
        e = elements[z]
        atnum[q] = z
        w.atom(q, e["symbol"], "METAL " + e["symbol"], z, e["mass"], 0, 0, q, q, 0,
               note="metal: symbol and mass from the program's element table")

    mm3_ion = {306: 125, 321: 126, 337: 127, 301: 163}
    mm3_ion.update({338 + i: 128 + i for i in range(15)})
    w.section("vdw: radius (A), depth (kcal/mol), acceptor, donor and second donor hydrogen-bond codes\n"
              "# (no published values for the codes: 0)")
    mm2_vdw = {int(r[0]): r for r in mm2.get("vdw")}
    mm3_vdw = {int(r[0]): r for r in mm3.get("vdw")}
    inv_metal = {v: k for k, v in MM2_METALS.items()}
    for t in sorted(atnum):
        if t < 300:
            src, note = vdw_from[t]
            r = mm2_vdw[src]
            w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0,
                  note=None if src == t else "MM2 type %d" % src)
        elif t in inv_metal:
            r = mm2_vdw[inv_metal[t]]
            w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0, note="MM2 type %d" % inv_metal[t])
        elif t in mm3_ion:
            r = mm3_vdw[mm3_ion[t]]
            w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0, note="MM3 (2000) type %d" % mm3_ion[t])
        else:
            r = mm2_vdw[61]
            w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0,
                  note="no published value: MM2's metal value (types 61 to 66)")

    fam = P.Family(w, mm2, tmap, lambda t: atnum.get(t, 6), ring4={1: 56, 2: 57}, pimap=PI_ONLY)
    fam.fill_label = "estimated" if test else "generated"
    fam.bond_tables()
    fam.angle_tables()
    fam.strbnd()
    fam.opbend()
    fam.torsion_tables()
    fam.vdwpr()
    fam.dipole()
    nitro_oxygen_rows(w, fam)
    fam.pi_tables("MM2 types 40, 41, 42 and 72 (pyrrole N, furan O, thiophene S, imine N) "
                  "stand for QFX 9, 6, 15 and 37 here.")
    fam.pi_copy(2, 40, "MM2 publishes no pi values for benzene carbon 50; those of sp2 carbon 2")
    # Charged and radical carbons: a carbon 2p orbital like that of sp2 carbon 2
    # (the published ionization potential and one-centre repulsion are the
    # carbon atom's), holding one pi electron (radical), none (carbonium ion)
    # or two (carbanion); the pi calculation gives the ion its core charge.
    # Their pi bonds move with the bond order like MM2's sp2 carbon bonds.
    fam.pi_copy(2, 29, "MM2 publishes no pi values for radical carbon 29; the carbon 2p values "
                "of sp2 carbon 2, one pi electron")
    fam.pi_copy(2, 30, "MM2 publishes no pi values for carbonium ion 30; the carbon 2p values "
                "of sp2 carbon 2, no pi electron", electrons="0.0")
    fam.pi_copy(2, 48, "no MM2 carbanion; the carbon 2p values of sp2 carbon 2, two pi electrons",
                electrons="2.0")
    if not test:
        # Charged nitrogen and oxygen in a pi system. MM2 publishes no pi values
        # for them; each takes those of the published heteroatom that plays the
        # same part in the pi system, with the pi electrons the ion gives. A
        # pyridinium or iminium N+ gives one pi electron, like imine nitrogen 37
        # (the proton takes the lone pair, which lies outside the pi system); a
        # phenoxide or enolate O- gives two from a carbonyl-like oxygen 7 (the
        # pi calculation gives it the core charge of 7); a pyrylium or
        # protonated-carbonyl O+ gives one, like carbonyl oxygen 7.
        fam.pi_copy(37, 41, "MM2 publishes no pi values for a charged nitrogen; a pyridinium or iminium N+ "
                    "gives one pi electron: the values of imine nitrogen 37")
        fam.pi_copy(7, 42, "MM2 publishes no pi values for an oxide anion; a phenoxide or enolate O- gives "
                    "two pi electrons: the values of carbonyl oxygen 7, two pi electrons", electrons="2.0")
        fam.pi_copy(7, 46, "MM2 publishes no pi values for an oxonium oxygen; a pyrylium or protonated "
                    "carbonyl O+ gives one pi electron: the values of carbonyl oxygen 7")
        # No pi rows for the nitro nitrogen 72: MM2 (and MM3) publish none for
        # a nitro group, whose nitrogen and two oxygens hold four pi
        # electrons together. The nitro oxygens share type 66 with the
        # oxygens of N-oxides, nitrones and carboxylates, which hold two pi
        # electrons each and stay out of the pi system (no row), so a nitro
        # nitrogen in the pi system stood alone with an odd electron: its
        # ring or chain took one electron too few. The group stays out of the
        # pi system, as under MM3; its torsion rows keep it planar.
        # Their bonds to alkene and aromatic carbons: the phenoxide C-O bond is
        # the carbonyl's C=O pi bond (short, about 1.28 A at its bond order),
        # the pyrylium C-O+ bond that of an enol ether's C-O.
        for c in (2, 40):
            fam.pi_bond_as((c, 42), (3, 7), "the carbonyl C=O row for the C-O bond of an enolate or phenoxide")
            fam.pi_bond_as((c, 46), (2, 6), "the enol-ether C-O row for the C-O+ bond of a pyrylium ion")
    # Neutral pi bonds MM2 publishes no pi row for, though both types are its
    # pi atoms: the carbonyl carbon's bond to an amide or pyridone nitrogen,
    # to an ester, acid or lactone oxygen and to a thioester sulfur. Each is
    # the bond of a carbon 2p orbital with a lone pair in the pi system, as
    # MM2's pyrrole C-N (2-40), furan C-O (2-41) and thiophene C-S (2-42) pi
    # rows are: their constants at bond order 1 and their slopes, with the
    # published bond dipole of the pair itself (the one the bond has without
    # the pi calculation).
    for pair, src, what in PI_BOND_ANALOGUES:
        fam.pi_bond_as(pair, src, what, own_dipole=True)
    # A nitrile conjugated with a ring or a double bond: MM2's C#N bond row is
    # the bond at pi bond order 1, as its C#C row is for the sp-sp pi bond;
    # the slopes of that one published sp-sp pi row (4-4).
    fam.pi_bond_with_slopes((4, 10), (4, 4), "nitrile C#N: MM2's bond row 4-10 at pi bond order 1, "
                            "the slopes of its sp-sp pi row 4-4")
    ch = [r for r in mm2.get("bond") if sorted((int(r[0]), int(r[1]))) == [5, 29]]
    if ch:
        w.section("bond 5-30: MM2 publishes no C-H bond of the carbonium ion; that of radical carbon 29")
        w.row("bond", 5, 30, ch[0][2].rjust(9), ch[0][3].rjust(8), note="as 5-29")
        fam.seen.add(("bond", 5, 30))
    # Radical, carbonium and carbanion carbons are trigonal sp2 carbons: where
    # MM2 publishes no bonded row for them (an allyl radical's C=C-C angle and
    # its torsions, the carbonium ion's C-C bond), those of sp2 carbon 2 stand
    # in, each row noting it; MM2's own rows of radical carbon 29 are kept.
    # The carbanion 48 has class 29, so the lookups find these rows for it.
    if not test:
        for t, what in ((29, "radical carbon"), (30, "carbonium ion")):
            fam.bonded_copy(2, t, "MM2 publishes no such rows for the %s; those of sp2 carbon 2 "
                            "(one position at a time)" % what)
        conjugated_torsion_rows(w, fam)
    nh = [r for r in mm2.get("bond") if sorted((int(r[0]), int(r[1]))) == [39, 48]]
    if nh and not test:
        w.section("bond 24-41: a hydrogen on a charged nitrogen is typed 24 here (MM2's ammonium hydrogen 48\n"
                  "# has no QFX type of its own); MM2's ammonium N-H bond 39-48")
        w.row("bond", 24, 41, nh[0][2].rjust(9), nh[0][3].rjust(8), note="MM2 39-48")
        fam.seen.add(("bond", 24, 41))
    # C(sp)=O: MM2 publishes no bond between an sp carbon and a carbonyl
    # oxygen, and the nearest MM2 analogue pairs give ketenes and carbon
    # dioxide a bond of 1.36 A or 1.21 A (against 1.16 A); MM3's published
    # ketene row (=C=O 106 to carbonyl oxygen 7) is taken in its place.
    ko = [r for r in mm3.get("bond") if sorted((int(r[0]), int(r[1]))) == [7, 106]]
    if ko:
        w.section("bond 4-7: C(sp)=O of ketenes and carbon dioxide, MM3's ketene bond 7-106")
        w.row("bond", 4, 7, ko[0][2].rjust(9), ko[0][3].rjust(8),
              note="%s: MM3 ketene 7-106" % ("estimated" if test else "generated"), complete=True)
        fam.seen.add(("bond", 4, 7))
    # Bonds to metals. The set-up looks every bond to a metal up under class
    # 300 (the generalized metal rows, which its metal rules then adjust), and
    # MM2 publishes none. Rows for the ligand classes that the organometallic
    # template library binds by ordinary bonds, by one rule, each marked
    # estimated: r0 = the ligand atom's covalent radius (Cordero et al., Dalton
    # Trans. (2008) 2832) + 1.26 A, the reference metal radius of the metal
    # rules (a row without a length takes a metal's own radius less 1.26);
    # metal-metal r0 = 2 x 1.26 A, to which the rules add both metals' radii
    # less 2.52; k = 2.0 mdyn/A, the constant the metal rules give a bound
    # nitrile nitrogen or carbonyl-like ligand.
    if not test:
        w.section("bond: generalized metal rows (class 300), estimated by the rule of make_qfxconst.py:\n"
                  "# r0 = ligand covalent radius (Cordero 2008) + 1.26, metal-metal 2.52; k = 2.0")
        for cls, what, rcov in METAL_LIGANDS:
            r0 = "%.4f" % (2 * METAL_REF_RADIUS if cls == 300 else rcov + METAL_REF_RADIUS)
            w.row("bond", cls, 300, "%9.3f" % METAL_BOND_K, r0.rjust(8), complete=True,
                  note="estimated: %s" % what)
            fam.seen.add(("bond", cls, 300))
    # Every bond, angle centre and torsion centre of the typing's types that
    # the published tables lack: rows by the rule of estimate_rows.py, marked
    # "generated" (QFX: this program's own rows) or "estimated" (MM2-Test).
    valence = {t: VALENCE.get(t, 0) for t in range(1, 38)}
    valence.update({t: val for t, _, _, _, val, _, _, _ in EXTRA})
    valence.update(BONDS)
    types = {t for t in E.typing_types("q") if t in atnum and t < 300 and t not in NOT_FILLED}
    fill = E.Filler(w, fam, lambda t: atnum.get(t, 6), lambda t: valence.get(t, 0), types,
                    "estimated" if test else "generated", analogues=ANALOGUES, linear=LINEAR,
                    pyramidal=PYRAMIDAL, alias={40: 2}, mono_ends={10, 42, 66}, delocalised={40},
                    apart={NITRO_N}, stand_in={NITRO_N: 41},
                    ring3=(RING3 - {26, 27}) | {1} if test else RING3, ring4=(RING4 - {26, 27}) | {1} if test else RING4,
                    skip_pair=lambda a, b: (a == 40 and b not in (2, 3, 4, 40)) or (b == 40 and a not in (2, 3, 4, 40)))
    # The chlorine of perchlorate (four oxygens) is an angle centre: tetrahedral.
    fill.hypervalent_centre(12, 109.47, "perchlorate chlorine: four bonds, tetrahedral, the median constant")
    fill.all()
    # Perchlorate and chlorate drawn with Cl=O double bonds: the oxygens are
    # carbonyl-like (7); the bond takes the Cl-O row of the charge-separated
    # drawing (12-42).
    fill.hypervalent_bond(7, 12, (12, 42), "Cl=O of a perchlorate drawn with double bonds: as 12-42")
    if test:
        w.section("charge: per-type charges (the MM2 1991 ions, renumbered like their other rows)")
        for r in mm2.get("charge"):
            t = tmap.get(int(r[0]))
            if t is not None:
                w.row("charge", t, r[1].rjust(8), note=None if t == int(r[0]) else "MM2 type %s" % r[0])
        # MM2 gives its nitro group bond dipoles, no charges; MM2-Test has
        # charges only, and the typing's nitro oxygens are terminal oxygens 66
        # with the carboxylate's -0.5 each: the nitrogen takes the formal +1
        # that makes the group neutral (the ammonium charge it had as type 41).
        w.row("charge", NITRO_N, "1.0000".rjust(8),
              note="estimated: the nitro nitrogen's formal charge, against the two terminal oxygens' -0.5")

    lit = P.literature(mm2)
    if test:
        title = "MM2-Test force field (Allinger's MM2 1991 values, Lennard-Jones and charges)"
        intro = [
            "The MM2 (1991) parameters keyed by QFX types, as the MM2-Test calculation uses",
            "them (the QFX types of the structure, lone pairs removed). MM2-Test sums a",
            "Lennard-Jones van der Waals term and charge-charge electrostatics: the van der",
            "Waals rows keep MM2's radius and depth, which become the minimum of the 12-6 curve",
            "(radius sum, geometric mean depth), and the only per-type charges are MM2's ions",
            "(sulfonium 16, carbonium 30, ammonium 41, carboxylate 66); other atoms carry none.",
            "Types, renumbering and the rows beyond MM2's types are those of qfxconst.prm",
            "(made by the same script).",
        ]
    else:
        title = "QFX force field (Voranex's own parameterisation built on MM2)"
        intro = [
            "This is Voranex's own QFX parameterisation, built on MM2: QFX types 1 to 37 are",
            "Allinger's MM2 types and carry the MM2 (1991) values unchanged; the types beyond 37",
            "are this program's (aromatic carbon 40, charged, transition-state, metal and other",
            "types) and take the nearest published MM2 values, each row saying which.",
        ]
    notes = intro + [
        "MM2 types 50, 39, 47, 60, 70 and 46 appear as QFX 40, 41, 66, 47, 46 and 72 (the",
        "nitro nitrogen, whose rows with MM2's nitro oxygen 7 appear again with 66); MM2's",
        "magnesium, iron, nickel and cobalt types appear under the QFX metal numbers; the",
        "four-ring rows of MM2 carbons 1 and 2 appear once more for cyclobutane (56) and",
        "cyclobutene (57) carbons. Metals without MM2 values take MM3's ion values where MM3",
        "has the element, else MM2's metal value. Hydrogen-bond strength codes of the vdw",
        "rows have no published source and are 0. Pi atoms: the published ionization",
        "potential and one-centre repulsion with Slater exponents; pi bonds: k(P) =",
        "k - dk (1 - P), r(P) = r + dr (1 - P) from the published bond row of the pair and",
        "the published slopes; the carbonyl carbon's pi bonds to amide, ester and thioester",
        "N, O and S, for which MM2 publishes no pi row, take MM2's pyrrole C-N, furan C-O",
        "and thiophene C-S pi rows with the pair's own dipole, a conjugated nitrile MM2's C#N",
        "bond row with the slopes of its C#C pi row.",
    ] + ([] if test else [
        "Torsions about a pi bond between two sp2 carbons take MM2's torsion rows of",
        "the 2-2 centre once more as \"pitorsion\" rows, whose V2 the pi calculation",
        "scales by the bond order (MMP2).",
    ]) + [
        "No published heat-of-formation increments go with these",
    ] + ([
        "types, so the file has no BDHF, EVHF or PIHF rows and the program reports none.",
    ] if test else [
        "types; the BDHF and EVHF rows at the end are this program's own fit (see",
        "fit_heat_increments.py), kept when this script runs again. There are no PIHF rows:",
        "every pair the pi part's bond-order scheme reads them for holds an ion under these",
        "types (41 N+, 42 O-, 30 C+, 46 O+, 48 C-, 66 carboxylate O), and no gas-phase",
        "enthalpy of the G2 sets (neutral molecules) reaches one (fit_pi_heat_increments.py).",
    ]) + [
        "",
        "Literature (MM2 1991):",
    ] + [line[2:] if line.startswith("# ") else line[1:] for line in lit] + [""] + fam.report()
    out = os.path.join(P.DATA, "mm2test.prm" if test else "qfxconst.prm")
    kept = "" if test else P.heat_block(out)
    w.write(out, P.header(title, ["published-mm2.prm", "published-mm3.prm (metal ions only)"],
                          "make_mm2test.py" if test else "make_qfxconst.py", notes))
    if kept:
        with open(out, "a") as f:
            f.write(kept)
    print("wrote %s" % out)
    for line in fam.report():
        print(" ", line)


def main():
    build("qfx")


if __name__ == "__main__":
    main()
