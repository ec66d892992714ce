#!/usr/bin/python3
# Writes data/mm3.prm: Allinger's MM3 (2000) values in this program's layout,
# with the metal types the typing copies from the QFX numbering.
import os
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prmlib_published as P  # noqa: E402
import estimate_rows as E  # noqa: E402

OUT = os.path.join(P.DATA, "mm3.prm")

# MM3's own metal and ion types and the QFX metal numbers that the typing puts
# into the MM3 column for the same elements.
MM3_METAL_TO_QFX = {59: 304, 61: 312, 63: 314, 65: 313, 163: 301, 125: 306, 126: 321, 127: 337}
MM3_METAL_TO_QFX.update({128 + i: 338 + i for i in range(15)})

# For the rows estimate_rows.py makes: the preferred analogues of each type
# (chemically closest first; estimate_rows.py adds the other types of the
# element), the linear and pyramidal centres and the types found in three-
# and four-membered rings. Not filled: lone pair 20, the noble gases and the
# metals (their bonds are the generalized metal rows).
ANALOGUES = {
    5: [36, 124, 200], 36: [5], 124: [5], 200: [5],
    21: [73, 24, 44], 73: [21, 24], 24: [21, 73], 44: [21, 5],
    23: [28, 48, 21], 28: [23, 48, 21], 48: [23, 28],
    22: [1], 56: [1, 22], 57: [2], 58: [3], 67: [3], 38: [2], 50: [2], 113: [50, 2], 160: [2], 161: [2],
    162: [3], 68: [4], 106: [4],
    39: [8], 150: [8], 155: [8], 146: [8], 164: [8], 40: [9], 151: [9], 110: [37, 9], 111: [37, 9],
    72: [37], 107: [37], 143: [37], 144: [37], 109: [37], 43: [37], 108: [37], 46: [9],
    41: [6], 49: [6], 75: [6], 145: [6], 148: [6], 149: [6], 159: [6], 69: [7, 47], 47: [7],
    42: [15], 104: [15], 105: [15], 74: [15], 154: [18], 17: [18, 15], 16: [15],
    60: [25, 153], 153: [60, 25],
}
LINEAR = {4, 10, 68, 106, 45, 71}
DELOCALISED = {40, 41, 42, 50, 113, 114, 143, 144, 149, 151, 160, 161, 162}
PYRAMIDAL = {6, 8, 15, 16, 17, 25, 34, 35, 39, 104, 105, 145, 146, 150, 155}
RING3 = {2, 3, 6, 8, 9, 15, 22, 25, 37, 38, 49, 67, 155}
RING4 = {2, 3, 6, 8, 9, 15, 17, 18, 19, 22, 25, 37, 39, 40, 56, 57, 58, 154, 155}
NOT_FILLED = {20, 51, 52, 53, 54, 55, 59, 61, 62, 63, 64, 65, 66, 113, 114, 163}


def main():
    mm3 = P.Published("published-mm3.prm")
    elements = P.program_elements()
    w = P.PrmWriter()

    w.section("Force field and units (MM3 2000; the keywords spelled as this program reads them)")
    w.row("forcefield", "MM3-1996")
    for key, prog in (("bondunit", "bondunit"), ("bond-cubic", "bond-cubic"), ("bond-quartic", "bond-quartic"),
                      ("angleunit", "angleunit"), ("angle-cubic", "angle-cubic"),
                      ("angle-quartic", "angle-quartic"), ("angle-pentic", "angle-pentic"),
                      ("angle-sextic", "angle-sextic"), ("strbndunit", "str-bndunit"),
                      ("angangunit", "ang-angunit"), ("torsionunit", "torsionunit"),
                      ("strtorunit", "str-torunit"), ("a-expterm", "a-expterm"), ("b-expterm", "b-expterm"),
                      ("c-expterm", "c-expterm"), ("vdw-14-scale", "vdw-14-scale"),
                      ("chg-14-scale", "chg-14-scale")):
        w.row(prog, mm3.units[key])
    w.row("dielectric", mm3.units["dielectric"])
    w.row("vdwtype", "BUCKINGHAM", note="published: MM3-HBOND (exp-6 with the hydrogen-bond pairs below)")
    for key in ("radiustype", "radiussize", "radiusrule", "epsilonrule"):
        w.row(key, mm3.units[key])

    w.section("atom: type, symbol, description, atomic number, mass, valence, 0, class, equivalence\n"
              "# class, 0 (MM3 keys its parameters by type: class and equivalence class are the type)")
    atnum = {}
    tmap = {}
    for t in sorted(mm3.atoms):
        sym, desc, z, mass, val = mm3.atoms[t]
        if desc == "NOT USED":
            continue
        atnum[t] = z
        tmap[t] = t
        w.atom(t, sym, desc, z, mass, val, 0, t, t, 0)
    sym, desc, z, mass, val = mm3.atoms[5]
    atnum[200] = 1
    w.atom(200, "H", "H ATTACH POINT", 1, mass, 1, 0, 200, 200, 0,
           note="the typing's attach-point hydrogen (QFX 60); values of MM3 hydrogen 5")
    qfx_to_mm3_metal = {v: k for k, v in MM3_METAL_TO_QFX.items()}
    metals = sorted((e["qfx"], z) for z, e in elements.items() if e["qfx"] >= 300)
    for q, z in metals:
        e = elements[z]
        atnum[q] = z
        src = qfx_to_mm3_metal.get(q)
        if src is not None:
            s = mm3.atoms[src]
            w.atom(q, s[0], s[1], z, s[3], s[4], 0, q, q, 0, note="MM3 type %d in the typing's numbering" % src)
        else:
            w.atom(q, e["symbol"], "METAL " + e["symbol"], z, e["mass"], 0, 0, q, q, 0,
                   note="no MM3 type: symbol and mass from the program's element table")

    w.section("vdw: radius (A), depth (kcal/mol), hydrogen-bond codes (not used by MM3: 0)")
    vdw = {int(r[0]): r for r in mm3.get("vdw")}
    for t in sorted(atnum):
        if t in vdw:
            r = vdw[t]
            w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0)
        elif t == 200:
            r = vdw[5]
            w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0, note="MM3 type 5")
        elif t in qfx_to_mm3_metal:
            r = vdw[qfx_to_mm3_metal[t]]
            w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0, note="MM3 type %d" % qfx_to_mm3_metal[t])
        else:
            r = vdw[61]
            w.row("vdw", t, r[1].rjust(8), r[2].rjust(8), 0, 0, 0,
                  note="no published value: MM3's transition-metal value (types 61 to 66)")

    fam = P.Family(w, mm3, tmap, lambda t: atnum.get(t, 6), pairdup=MM3_METAL_TO_QFX)
    fam.fill_label = "estimated"
    fam.bond_tables()
    fam.electroneg()
    fam.angle_tables()
    fam.strbnd()
    fam.angang()
    fam.opbend()
    fam.torsion_tables()
    fam.strtors()
    types = {t for t in E.typing_types("m") if t in atnum and t < 300 and t not in NOT_FILLED
             and not 125 <= t <= 142}
    # The nitrile nitrogen (10) is also the typing's isonitrile nitrogen, R-N+#C-, a two-bond centre.
    fill = E.Filler(w, fam, lambda t: atnum.get(t, 6),
                    lambda t: 2 if t == 10 else mm3.atoms[t][4] if t in mm3.atoms else 1, types,
                    "estimated", analogues=ANALOGUES, linear=LINEAR, pyramidal=PYRAMIDAL, ring3=RING3, ring4=RING4,
                    mono_ends={10, 47, 69}, delocalised=DELOCALISED)
    # The chlorine of perchlorate (four oxygens) is an angle centre: tetrahedral.
    fill.hypervalent_centre(12, 109.47, "perchlorate chlorine: four bonds, tetrahedral, the median constant")
    fill.all()
    # Perchlorate and chlorate drawn with Cl=O double bonds: the bond takes
    # the Cl-O row of the charge-separated drawing (12-47).
    fill.hypervalent_bond(7, 12, (12, 47), "Cl=O of a perchlorate drawn with double bonds: as 12-47")
    fam.vdwpr()
    fam.dipole()

    w.section("charge: per-type charges (MM3 2000 ions); they replace the bond-dipole charges of these types")
    for r in mm3.get("charge"):
        t = int(r[0])
        if t in atnum:
            w.row("charge", t, r[1].rjust(8))

    fam.pi_tables("")
    # MM3 gives the carbonyl oxygens of conjugated aldehydes and ketones
    # (81, 101, 120), 1,2-dicarbonyls (76), acids (77), esters (78) and acyl
    # halides (80) types of their own and publishes their pi bonds to the
    # carbonyl carbon (3-76 ... 3-120), but no pi-atom rows: without one the
    # oxygen stays out of the pi system while its carbonyl carbon is in it,
    # with an odd pi-electron count and an unpaired electron that the
    # closed-shell calculation leaves out (benzaldehyde's carbonyl carbon
    # became a cation and the run never settled).
    for t in (76, 77, 78, 80, 81, 101, 120):
        fam.pi_copy(7, t, "MM3 publishes the 3-%d pi bond of this carbonyl oxygen but no pi-atom row; "
                    "that of carbonyl oxygen 7" % t, bonds=False)

    notes = [
        "Allinger's MM3 (2000) parameters in this program's layout. What changed on the way:",
        "- unit keywords as this program spells them (str-bndunit, ang-angunit, str-torunit);",
        "  the force-field word is MM3-1996, the one the program knows for MM3;",
        "- torsions: (amplitude, phase, periodicity) become (amplitude, signed periodicity),",
        "  phase 180 giving the negative periodicity; keys put the lower centre type second;",
        "- in-plane angles of trigonal centres (published 'anglep') are ordinary 'angle' rows;",
        "- stretch-bend rows hold constants by the number of hydrogen ends (0, 1, 2): with one",
        "  hydrogen end the heavy-atom bond's constant applies to both bonds;",
        "- out-of-plane keys are written 0, centre, bent atom, 0;",
        "- the published electronegativity corrections (bond i-j, atom k on j) become",
        "  'electroi' (k on the lower-class atom, or either when both classes are equal) and",
        "  'electroj' (k on the higher-class atom), keyed lower*1000+higher;",
        "- van der Waals pairs and the hydrogen-bond pairs both become 'vdwpr';",
        "- stretch-torsion keeps the central bond's threefold constant, the one MM3 uses;",
        "- pi bonds: the six-value rows of the pi set-up, k(P) = k - dk (1 - P) and",
        "  r(P) = r + dr (1 - P), with k and r the published bond row of the pair (the values",
        "  at pi bond order 1) and dk, dr the published pi-bond slopes; pi bonds in five- and",
        "  four-membered rings go to pibond55i and pibond44i. Pi atoms: the published",
        "  ionization potential and one-centre repulsion, with Slater exponents; the carbonyl",
        "  oxygens 76, 77, 78, 80, 81, 101 and 120, whose pi bonds to carbonyl carbon 3 are",
        "  published but not their pi-atom rows, take the row of carbonyl oxygen 7;",
        "- ring bond dipoles (dipole3/4/5) have no keyword here and are left out.",
        "Metals: the typing copies the QFX metal numbers (301 to 383) into the MM3 column,",
        "so the file carries atom and van der Waals rows for them: MM3's own values where",
        "MM3 has the element (Li 163, Mg 59, Ca 125, Fe 61, Co 65, Ni 63, Sr 126, Ba 127,",
        "La to Lu 128 to 142; their pair rows are repeated under the QFX numbers), MM3's",
        "transition-metal value otherwise. MM3's own metal types stay for files that carry",
        "MM3 types. The attach-point hydrogen 200 of the typing takes MM3 hydrogen 5.",
        "The BDHF and EVHF rows at the end are this program's own fit of heat-of-formation",
        "increments (see fit_heat_increments.py), not MM3's published ones, and so are the",
        "PIHF rows after them (furan and thiophene rings, fit_pi_heat_increments.py); they",
        "are kept when this script runs again.",
        "",
        "Literature (MM3 2000):",
    ] + [line[2:] if line.startswith("# ") else line[1:] for line in P.literature(mm3)] + [""] + fam.report() + \
        fill.report()
    kept = P.heat_block(OUT)
    w.write(OUT, P.header("MM3 force field (Allinger's MM3 2000 values)", ["published-mm3.prm"], "make_mm3.py", notes))
    if kept:
        with open(OUT, "a") as f:
            f.write(kept)
    print("wrote %s" % OUT)
    for line in fam.report():
        print(" ", line)


if __name__ == "__main__":
    main()
