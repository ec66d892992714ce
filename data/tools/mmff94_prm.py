#!/usr/bin/python3
"""Writes data/mmff94.prm from the Merck MMFF94 tables that Open Babel ships.

Reads mmffdef.par, mmffprop.par, mmffvdw.par, mmffpbci.par, mmffchg.par,
mmffbond.par, mmffbndk.par, mmffang.par, mmffstbn.par, mmffoop.par and mmfftor.par of the
Debian package libopenbabel7 (installed when missing) and prints a report of
every row that could not be carried over.
"""

import glob
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prmcommon as pc  # noqa: E402

PACKAGE = "libopenbabel7"
OUTPUT = os.path.join(pc.DATA_DIR, "mmff94.prm")

# MMFF94 unit constants (Halgren, J. Comput. Chem. 17, 490 (1996)):
#   bond     E = 143.9325 kb/2 dr^2 (1 + cs dr + 7/12 cs^2 dr^2), cs = -2 / A
#   angle    E = 0.043844 ka/2 dt^2 (1 + cb dt), cb = -0.4 / radian (the -0.007 / degree
#            often quoted is this rounded; Halgren's own listing uses -0.4 / radian)
#   linear   E = 143.9325 ka (1 + cos t)
#   str-bnd  E = 2.51210 (kIJK drIJ + kKJI drKJ) dt
#   oop      E = 0.043844 koop/2 chi^2
#   torsion  E = 0.5 (V1 (1 + cos p) + V2 (1 - cos 2p) + V3 (1 + cos 3p))
#   charges  E = 332.0716 qi qj / (D (R + 0.05)), 1-4 pairs times 0.75
BOND_UNIT = 143.9325 / 2
BOND_CUBIC = -2.0
BOND_QUARTIC = 7.0 / 12.0 * 4.0
ANGLE_UNIT = 0.043844 / 2
ANGLE_CUBIC = -0.4 * math.pi / 180.0
STRBND_UNIT = 2.51210
TORSION_UNIT = 0.5
LINEAR_FACTOR = 143.9325 / ANGLE_UNIT   # "anglef" force constant per MMFF ka

# Formal charge of each MMFF94 type (Halgren 1996, the symbolic types' charges).
# Types 32, 72 and 81 only need a non-zero value here: the charge step shares
# their group's charge out itself. 55 and 56 are the amidinium (two N) and
# guanidinium (three N) nitrogens; 76 is the anionic azole nitrogen, shared
# over the four nitrogens of a tetrazolate.
FORMAL_CHARGE = {
    32: -0.5, 34: 1.0, 35: -1.0, 49: 1.0, 51: 1.0, 54: 1.0, 55: 0.5, 56: 1.0 / 3.0,
    58: 1.0, 62: -1.0, 72: -0.5, 76: -0.25, 81: 0.5,
    87: 2.0, 88: 3.0, 89: -1.0, 90: -1.0, 91: -1.0, 92: 1.0, 93: 1.0, 94: 1.0,
    95: 2.0, 96: 2.0, 97: 1.0, 98: 2.0, 99: 2.0,
}

# Standard atomic weights (IUPAC 2007, abridged) of the elements MMFF94 types.
MASS = {1: 1.008, 3: 6.941, 6: 12.011, 7: 14.007, 8: 15.999, 9: 18.998, 11: 22.990,
        12: 24.305, 14: 28.086, 15: 30.974, 16: 32.066, 17: 35.453, 19: 39.098,
        20: 40.078, 26: 55.845, 29: 63.546, 30: 65.39, 35: 79.904, 53: 126.904}


# Metal atoms carry their QFX type (300 and above) in every type column; the
# metals MMFF94 has an ion type for get that ion's rows under the QFX number.
# Iron and copper take the lower of MMFF's two charge states (87 Fe+2, 97 Cu+1).
METAL_ALIAS = [(301, 92), (303, 93), (304, 99), (305, 94), (306, 96), (312, 87), (315, 97),
               (316, 95)]


def data_dir():
    dirs = sorted(glob.glob("/usr/share/openbabel/*/mmffdef.par"))
    if not dirs:
        sys.exit("Open Babel's MMFF94 tables were not found")
    return os.path.dirname(dirs[-1])


def rows(path):
    """Data rows of a .par file as (tokens, text): comments start with * or $."""
    out = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            s = line.rstrip("\n")
            if not s.strip() or s.lstrip()[0] in "*$":
                continue
            out.append((s.split(), s))
    return out


def nzeros(types):
    return sum(1 for t in types if t == 0)


def main():
    versions = pc.ensure_packages([PACKAGE])
    src = data_dir()
    p = lambda name: os.path.join(src, name)
    losses = []

    # Atom types: first definition line of each type, its properties.
    defs = {}
    for tok, text in rows(p("mmffdef.par")):
        t = int(tok[1])
        if t not in defs:
            defs[t] = (tok[0], [int(x) for x in tok[1:6]], " ".join(tok[6:]))
    props = {int(tok[0]): [int(x) for x in tok[1:9]] for tok, _ in rows(p("mmffprop.par"))}
    vdw = {int(tok[0]): tok[1:6] for tok, _ in rows(p("mmffvdw.par"))}
    pbci = {int(tok[1]): (tok[2], tok[3]) for tok, _ in rows(p("mmffpbci.par"))}
    types = sorted(defs)
    linear = {t for t in types if props[t][6] == 1}

    w = pc.PrmWriter()
    w.keyword("forcefield", "MMFF94")
    w.blank()
    w.keyword("vdwtype", "BUFFERED-14-7")
    w.keyword("bondunit", pc.num(BOND_UNIT, "%.5f"))
    w.keyword("bond-cubic", pc.num(BOND_CUBIC, "%.1f"))
    w.keyword("bond-quartic", pc.num(BOND_QUARTIC, "%.7f"))
    w.keyword("angleunit", pc.num(ANGLE_UNIT, "%.6f"))
    w.keyword("angle-cubic", pc.num(ANGLE_CUBIC, "%.9f"))
    w.keyword("str-bndunit", pc.num(STRBND_UNIT, "%.5f"))
    w.keyword("torsionunit", pc.num(TORSION_UNIT, "%.1f"))
    w.keyword("vdw-14-scale", "1.0")
    w.keyword("chg-14-scale", "0.75")
    w.keyword("dielectric", "1.0")

    w.blank()
    w.comment("atom: type, symbol, description, atomic number, mass, neighbours, 0,")
    w.comment("      class (MMFF level 2), equivalence class (MMFF level 3), 0")
    for t in types:
        sym, lv, desc = defs[t]
        atnum, crd = props[t][0], props[t][1]
        text = ("%s %s" % (sym, desc))[:22].ljust(22)
        w.keyword("atom", pc.tfield(t), "%-3s" % sym[:3], text, "%3d" % atnum,
                  "%8.3f" % MASS[atnum], "%2d" % crd, "0", "%3d" % lv[1], "%3d" % lv[2], "0")
    for m, t in METAL_ALIAS:
        sym, lv, desc = defs[t]
        atnum = props[t][0]
        text = ("%s %s" % (sym, desc))[:22].ljust(22)
        w.keyword("atom", pc.tfield(m), "%-3s" % sym[:3], text, "%3d" % atnum,
                  "%8.3f" % MASS[atnum], "%2d" % props[t][1], "0", "%3d" % m, "%3d" % m, "0")

    # The type properties that MMFF94's rules for missing rows read.
    w.blank()
    w.comment("mmffprop: type, neighbours (crd), valence, pi lone pair, multiple-bond")
    w.comment("          designation (mltb), aromatic, linear, single bond between multiple bonds,")
    w.comment("          equivalent type of step-down level 3 (mmffdef.par)")
    for t in types:
        w.keyword("mmffprop", pc.tfield(t), *["%d" % x for x in props[t][1:8]], "%d" % defs[t][1][3])

    w.blank()
    w.comment("vdwmmff: type, alpha, N, A, G, donor/acceptor")
    for t in types:
        if t not in vdw:
            losses.append(("type without a van der Waals row (mmffvdw.par)", t))
            continue
        a, n, aa, g, da = vdw[t]
        w.keyword("vdwmmff", pc.tfield(t), a, n, aa, g, da)
    for m, t in METAL_ALIAS:
        a, n, aa, g, da = vdw[t]
        w.keyword("vdwmmff", pc.tfield(m), a, n, aa, g, da)

    w.blank()
    w.comment("mmffchrg: type, partial bond charge increment (pbci), formal-charge")
    w.comment("          adjustment factor, formal charge of the type")
    for t in types:
        pb, fc = pbci.get(t, ("0.000", "0.000"))
        if t >= 87:
            pb = "0.000"   # ions: the file keeps their ionic charge in this column
        q = FORMAL_CHARGE.get(t, 0.0)
        w.keyword("mmffchrg", pc.tfield(t), pb, fc, pc.num(q, "%.6f"))
    for m, t in METAL_ALIAS:
        w.keyword("mmffchrg", pc.tfield(m), "0.000", pbci.get(t, ("0.000", "0.000"))[1], pc.num(FORMAL_CHARGE[t], "%.6f"))

    # Bond charge increments, lower type first; pairs of the bond table that
    # have no increment get MMFF's empirical one, pbci(j) - pbci(i).
    w.blank()
    w.comment("bndchrg / bndchrgdel: lower type, higher type, increment moved to the")
    w.comment("higher type (bond type 1 rows are the delocalised table)")
    chg = {"bndchrg": {}, "bndchrgdel": {}}
    late = []
    for tok, _ in rows(p("mmffchg.par")):
        bt, i, j, v = int(tok[0]), int(tok[1]), int(tok[2]), tok[3]
        assert i <= j
        if bt == 4:
            late.append((i, j, v))
            continue
        table = chg["bndchrgdel" if bt == 1 else "bndchrg"]
        if (i, j) in table:
            losses.append(("bci key collision", (bt, i, j)))
            continue
        table[(i, j)] = (v, "")
    for i, j, v in late:
        if (i, j) in chg["bndchrg"]:
            losses.append(("bci row of bond type 4 shadowed by a type-0 row (dropped)", (i, j)))
        else:
            chg["bndchrg"][(i, j)] = (v, "")
            losses.append(("bci row of bond type 4 kept in bndchrg", (i, j)))
    bonds = rows(p("mmffbond.par"))
    empirical = 0
    for tok, _ in bonds:
        bt, i, j = int(tok[0]), int(tok[1]), int(tok[2])
        table = chg["bndchrgdel" if bt == 1 else "bndchrg"]
        if (i, j) not in table and i in pbci and j in pbci and max(i, j) < 87:
            v = float(pbci[j][0]) - float(pbci[i][0])
            table[(i, j)] = (pc.num(v, "%.4f"), "")
            empirical += 1
    if empirical:
        losses.append(("bci pairs of the bond table computed from pbci (added)", empirical))
    for kw in ("bndchrg", "bndchrgdel"):
        for (i, j), (v, _) in chg[kw].items():
            w.keyword(kw, pc.tfield(i), pc.tfield(j), v)

    # Bonds: bond type 0 general, 1 delocalised single bonds.
    w.blank()
    w.comment("bond / bonddel: types, kb (mdyn/A), r0 (A)")
    seen = {"bond": set(), "bonddel": set()}
    for tok, _ in bonds:
        bt, i, j = int(tok[0]), int(tok[1]), int(tok[2])
        kw = "bonddel" if bt == 1 else "bond"
        if bt not in (0, 1):
            losses.append(("bond row of unknown bond type", tok))
            continue
        if (i, j) in seen[kw]:
            losses.append(("bond key collision", tok[:3]))
            continue
        seen[kw].add((i, j))
        w.keyword(kw, pc.tfield(i), pc.tfield(j), tok[3], tok[4])
    # Reference lengths and force constants by element pair for Badger's rule
    # (the force constant of a bond without a row follows its estimated length).
    w.blank()
    w.comment("bondbadger: atomic numbers (lower first), reference length (A), kb (mdyn/A)")
    for tok, _ in rows(p("mmffbndk.par")):
        w.keyword("bondbadger", "%3d" % int(tok[0]), "%3d" % int(tok[1]), tok[2], tok[3])

    # Angles by MMFF angle type; linear centres to the Fourier table.
    ang_kw = {0: "angle", 1: "angdel", 2: "angdel2", 3: "angle3", 4: "angle4",
              5: "ang3del", 6: "ang3del", 7: "ang4del", 8: "ang4del"}
    tables = {}
    defaults = []
    for tok, _ in rows(p("mmffang.par")):
        att, i, j, k = int(tok[0]), int(tok[1]), int(tok[2]), int(tok[3])
        ka, th = tok[4], tok[5]
        if i == 0 or k == 0:
            if float(ka) == 0.0:
                if i == 0 and k == 0:
                    defaults.append((att, j, th))   # reference angle of the empirical rule
                else:
                    losses.append(("one-sided default angle row (ka 0) dropped", 1))
                continue
        kw = "anglef" if j in linear else ang_kw[att]
        tables.setdefault(kw, []).append((att, (i, j, k), ka, th))
    w.blank()
    w.comment("angle, angdel, angdel2, angle3, angle4, ang3del, ang4del: types, ka (md A/rad^2),")
    w.comment("theta0 (deg); anglef (linear centres): types, 143.9325 ka / angleunit, then")
    w.comment("c0..c6 of E = angleunit k (c0 + c1 cos t + ...) = 143.9325 ka (1 + cos t)")
    for kw in ("angle", "angdel", "angdel2", "angle3", "angle4", "ang3del", "ang4del", "anglef"):
        entries = tables.get(kw, [])
        entries.sort(key=lambda e: (nzeros(e[1]), e[0]))   # exact rows first, lower ATT first
        keys = set()
        for att, key, ka, th in entries:
            if key in keys:
                losses.append(("angle key collision in %s (later angle type dropped)" % kw, (att,) + key))
                continue
            keys.add(key)
            f = [pc.tfield(x) for x in key]
            if kw == "anglef":
                w.keyword(kw, *f, pc.num(float(ka) * LINEAR_FACTOR, "%.3f"),
                          "1.0", "1.0", "0.0", "0.0", "0.0", "0.0", "0.0")
            else:
                w.keyword(kw, *f, ka, th)

    # Reference angles by angle type and centre for the empirical angle rule
    # (the force constant comes from the rule).
    w.blank()
    w.comment("angledef: MMFF angle type, centre type, reference angle (deg)")
    for att, j, th in defaults:
        w.keyword("angledef", "%d" % att, pc.tfield(j), th)

    # Stretch-bend, with the MMFF stretch-bend type in the last column.
    w.blank()
    w.comment("strbnd: types, kbaIJK, kbaKJI, 0, stretch-bend type")
    # Every row is kept: a key may stand with two stretch-bend types (1-2-2,
    # 2-2-5), and the lookup takes the first row of the key and the type.
    sb = sorted(rows(p("mmffstbn.par")), key=lambda r: int(r[0][0]))
    for tok, _ in sb:
        key = tuple(int(x) for x in tok[1:4])
        w.keyword("strbnd", *[pc.tfield(x) for x in key], tok[4], tok[5], "0.0", tok[0])

    w.blank()
    w.comment("opbend: outer types ascending around the centre (second), koop")
    for tok, _ in rows(p("mmffoop.par")):
        w.keyword("opbend", *[pc.tfield(int(x)) for x in tok[0:4]], tok[4])

    # Torsions by MMFF torsion type: 0 plain, 1 delocalised central bond,
    # 2 delocalised outer bond ("torsiondel" with leading 2), 4 four-ring,
    # 5 five-ring.
    tor_kw = {0: "torsion", 1: "torsiondel", 2: "torsiondel2", 4: "torsion4", 5: "torsion5"}
    tt = {}
    for tok, _ in rows(p("mmfftor.par")):
        kind = int(tok[0])
        key = tuple(int(x) for x in tok[1:5])
        tt.setdefault(tor_kw[kind], []).append((kind, key, tok[5:8]))
    w.blank()
    w.comment("torsion, torsiondel (leading 0; leading 2 for MMFF torsion type 2), torsion4, torsion5:")
    w.comment("types, then V1 1 V2 -2 V3 3")
    w.comment("(MMFF's 0.5 (V1 (1 + cos) + V2 (1 - cos 2p) + V3 (1 + cos 3p)) with torsionunit 0.5)")
    for kw in ("torsion", "torsiondel", "torsiondel2", "torsion4", "torsion5"):
        entries = tt.get(kw, [])
        entries.sort(key=lambda e: (nzeros(e[1]), e[0]))
        keys = set()
        for kind, key, v in entries:
            if key in keys:
                losses.append(("torsion key collision in %s (type %d row dropped)" % (kw, kind), key))
                continue
            keys.add(key)
            lead = {"torsiondel": ["0"], "torsiondel2": ["2"]}.get(kw, [])
            w.keyword("torsiondel" if kw == "torsiondel2" else kw, *lead, *[pc.tfield(x) for x in key], v[0], "1", v[1], "-2", v[2], "3")

    header = [
        "mmff94.prm: MMFF94 force field (Merck Molecular Force Field, 1994).",
        "T. A. Halgren, J. Comput. Chem. 17, 490-519, 520-552, 553-586, 587-615,",
        "616-641 (1996). Values from the Merck parameter tables as shipped by Open",
        "Babel (Debian package %s %s, %s/mmff*.par)." % (PACKAGE, versions[PACKAGE], src),
        "Written by data/tools/mmff94_prm.py; do not edit, run the script again.",
        "Unit keywords carry MMFF's constants: bondunit = 143.9325/2, bond-cubic = cs",
        "= -2, bond-quartic = 7/12 cs^2, angleunit = 0.043844/2, angle-cubic = -0.4/rad,",
        "str-bndunit = 2.51210, torsionunit = 0.5 (V2 written with periodicity -2),",
        "chg-14-scale = 0.75. Linear centres (mmffprop lin = 1) are Fourier angles.",
        "Row order in each table: rows without wildcards first, lower MMFF bond, angle,",
        "stretch-bend or torsion type first; a later row with a key already written",
        "is left out (the first row of a key is the only one a lookup sees).",
        "Formal charges of the types and atomic masses are given in the script.",
        "mmffprop (mmffprop.par), bondbadger (mmffbndk.par) and angledef (the default",
        "rows of mmffang.par) feed MMFF94's rules for interactions without a row.",
        "Metal types 301 to 316 (QFX numbers, which metals keep in every type column)",
        "repeat the rows of MMFF's ion types: Li+, Na+, Mg+2, K+, Ca+2, Fe+2, Cu+1, Zn+2.",
    ]
    w.write(OUTPUT, header)

    summary = {}
    for what, item in losses:
        summary.setdefault(what, 0)
        summary[what] += item if isinstance(item, int) else 1
    pc.report("mmff94.prm: %s" % " ".join("%s=%d" % kv for kv in sorted(w.counts.items())),
              sorted(summary.items()))


if __name__ == "__main__":
    main()
