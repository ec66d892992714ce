#!/usr/bin/python3
"""Writes data/amber.prm (AMBER ff94, Cornell et al. 1995) from GROMACS's amber94.ff.

Reads ffnonbonded.itp, ffbonded.itp and aminoacids.rtp of the Debian package
gromacs-data (installed when missing), renumbers the AMBER atom types into the
program's AMBER type numbers, converts the units and prints a report of every
row that could not be carried over.
"""

import os
import sys
from itertools import combinations_with_replacement

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prmcommon as pc  # noqa: E402

PACKAGE = "gromacs-data"
SRC = "/usr/share/gromacs/top/amber94.ff"
OUTPUT = os.path.join(pc.DATA_DIR, "amber.prm")

# The program's AMBER type numbers: the AMBER atom classes in the numbering of
# the Tinker AMBER files (1 CT, 2 C, 3 CA, ... 40 H5, 41 to 47 the ions), with
# the number of bonds each type takes.
TYPES = [
    (1, "CT", 4), (2, "C", 3), (3, "CA", 3), (4, "CM", 3), (5, "CC", 3), (6, "CV", 3),
    (7, "CW", 3), (8, "CR", 3), (9, "CB", 3), (10, "C*", 3), (11, "CN", 3), (12, "CK", 3),
    (13, "CQ", 3), (14, "N", 3), (15, "NA", 3), (16, "NB", 2), (17, "NC", 2), (18, "N*", 3),
    (19, "N2", 3), (20, "N3", 4), (21, "OW", 2), (22, "OH", 2), (23, "OS", 2), (24, "O", 1),
    (25, "O2", 1), (26, "S", 2), (27, "SH", 2), (28, "P", 4), (29, "H", 1), (30, "HW", 1),
    (31, "HO", 1), (32, "HS", 1), (33, "HA", 1), (34, "HC", 1), (35, "H1", 1), (36, "H2", 1),
    (37, "H3", 1), (38, "HP", 1), (39, "H4", 1), (40, "H5", 1),
    (41, "Li", 0), (42, "Na", 0), (43, "K", 0), (44, "Rb", 0), (45, "Cs", 0), (46, "MG", 0),
    (47, "C0", 0),
]
DESCRIPTION = {
    "CT": "sp3 carbon", "C": "carbonyl sp2 carbon", "CA": "aromatic sp2 carbon",
    "CM": "sp2 pyrimidine C5 C6", "CC": "sp2 5-ring C, His CG", "CV": "sp2 5-ring C, His",
    "CW": "sp2 5-ring C, His Trp", "CR": "sp2 5-ring C, His CE1", "CB": "sp2 fused C, Trp",
    "C*": "sp2 5-ring C, Trp CG", "CN": "sp2 fused C, Trp CE2", "CK": "sp2 purine C8",
    "CQ": "sp2 purine C2", "N": "sp2 amide nitrogen", "NA": "sp2 N in 5-ring with H",
    "NB": "sp2 N in 5-ring, lp", "NC": "sp2 N in 6-ring, lp", "N*": "sp2 N, 5-ring subst",
    "N2": "sp2 N of amino group", "N3": "sp3 N, charged amine", "OW": "oxygen of water",
    "OH": "hydroxyl oxygen", "OS": "ether/ester oxygen", "O": "carbonyl oxygen",
    "O2": "carboxyl/phosphate O", "S": "sulfur, disulfide", "SH": "sulfur of thiol",
    "P": "phosphorus", "H": "H on nitrogen", "HW": "H of water", "HO": "H on oxygen",
    "HS": "H on sulfur", "HA": "H on aromatic C", "HC": "H on aliphatic C",
    "H1": "H on C with 1 e-w group", "H2": "H on C with 2 e-w grp", "H3": "H on C with 3 e-w grp",
    "HP": "H on C next to N+", "H4": "H on arom C, 1 e-w", "H5": "H on arom C, 2 e-w",
    "Li": "Li+ lithium ion", "Na": "Na+ sodium ion", "K": "K+ potassium ion",
    "Rb": "Rb+ rubidium ion", "Cs": "Cs+ cesium ion", "MG": "Mg+2 magnesium ion",
    "C0": "Ca+2 calcium ion",
}
NUMBER = {name: t for t, name, _ in TYPES}
NAME = {t: name for t, name, _ in TYPES}
# Metal atoms carry their QFX type (300 and above) in every type column; the
# ions of the file are repeated under the QFX numbers of their elements.
METAL_ALIAS = [(301, "Li"), (303, "Na"), (304, "MG"), (305, "K"), (306, "C0"), (320, "Rb"),
               (336, "Cs")]

# Residue blocks of the charge table: the block order, names and places of the
# program's AMBER residue templates. Each place is (label, rtp atom names);
# every atom named takes the place's charge.
BACKBONE = [("N", ["N"]), ("CA", ["CA"]), ("C", ["C"]), ("H", ["H"]), ("O", ["O"])]
HA_CB = [("HA", ["HA"]), ("CB", ["CB"])]
BLOCKS = [
    ("Alanine", "ALA", BACKBONE + HA_CB + [("HB", ["HB1", "HB2", "HB3"])]),
    ("Arginine", "ARG", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("HG", ["HG1", "HG2"]), ("CD", ["CD"]),
        ("HD", ["HD1", "HD2"]), ("NE", ["NE"]), ("HE", ["HE"]), ("CZ", ["CZ"]),
        ("NH", ["NH1", "NH2"]), ("HH", ["HH11", "HH12", "HH21", "HH22"])]),
    ("Asparagine", "ASN", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("OD1", ["OD1"]), ("ND2", ["ND2"]),
        ("HD2", ["HD21", "HD22"])]),
    ("Aspartic Acid", "ASP", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("OD", ["OD1", "OD2"])]),
    ("Cysteine (-SH)", "CYS", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("SG", ["SG"]), ("HG", ["HG"])]),
    ("Cystine (-SS)", "CYX", BACKBONE + HA_CB + [("HB", ["HB1", "HB2"]), ("SG", ["SG"])]),
    ("Glutamine", "GLN", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("HG", ["HG1", "HG2"]), ("CD", ["CD"]),
        ("OE1", ["OE1"]), ("NE2", ["NE2"]), ("HE2", ["HE21", "HE22"])]),
    ("Glutamic Acid", "GLU", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("HG", ["HG1", "HG2"]), ("CD", ["CD"]),
        ("OE", ["OE1", "OE2"])]),
    ("Glycine", "GLY", BACKBONE + [("HA", ["HA1", "HA2"])]),
    ("Histidine (HD)", "HID", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("ND1", ["ND1"]), ("HD1", ["HD1"]),
        ("CD2", ["CD2"]), ("HD2", ["HD2"]), ("CE1", ["CE1"]), ("HE1", ["HE1"]),
        ("NE2", ["NE2"])]),
    ("Histidine (HE)", "HIE", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("ND1", ["ND1"]), ("CD2", ["CD2"]),
        ("HD2", ["HD2"]), ("CE1", ["CE1"]), ("HE1", ["HE1"]), ("NE2", ["NE2"]),
        ("HE2", ["HE2"])]),
    ("Histidine", "HIP", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("ND1", ["ND1"]), ("HD1", ["HD1"]),
        ("CD2", ["CD2"]), ("HD2", ["HD2"]), ("CE1", ["CE1"]), ("HE1", ["HE1"]),
        ("NE2", ["NE2"]), ("HE2", ["HE2"])]),
    ("Isoleucine", "ILE", BACKBONE + HA_CB + [
        ("HB", ["HB"]), ("CG1", ["CG1"]), ("HG1", ["HG11", "HG12"]), ("CG2", ["CG2"]),
        ("HG2", ["HG21", "HG22", "HG23"]), ("CD1", ["CD"]), ("HD1", ["HD1", "HD2", "HD3"])]),
    ("Leucine", "LEU", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("HG", ["HG"]), ("CD", ["CD1", "CD2"]),
        ("HD", ["HD11", "HD12", "HD13", "HD21", "HD22", "HD23"])]),
    ("Lysine", "LYS", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("HG", ["HG1", "HG2"]), ("CD", ["CD"]),
        ("HD", ["HD1", "HD2"]), ("CE", ["CE"]), ("HE", ["HE1", "HE2"]), ("NZ", ["NZ"]),
        ("HZ", ["HZ1", "HZ2", "HZ3"])]),
    ("Methionine", "MET", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("HG", ["HG1", "HG2"]), ("SD", ["SD"]),
        ("CE", ["CE"]), ("HE", ["HE1", "HE2", "HE3"])]),
    ("Phenylalanine", "PHE", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("CD", ["CD1", "CD2"]), ("HD", ["HD1", "HD2"]),
        ("CE", ["CE1", "CE2"]), ("HE", ["HE1", "HE2"]), ("CZ", ["CZ"]), ("HZ", ["HZ"])]),
    ("Proline", "PRO", [("N", ["N"]), ("CA", ["CA"]), ("C", ["C"]), ("O", ["O"])] + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("HG", ["HG1", "HG2"]), ("CD", ["CD"]),
        ("HD", ["HD1", "HD2"])]),
    ("Serine", "SER", BACKBONE + HA_CB + [("HB", ["HB1", "HB2"]), ("OG", ["OG"]), ("HG", ["HG"])]),
    ("Threonine", "THR", BACKBONE + HA_CB + [
        ("HB", ["HB"]), ("OG1", ["OG1"]), ("HG1", ["HG1"]), ("CG2", ["CG2"]),
        ("HG2", ["HG21", "HG22", "HG23"])]),
    ("Tryptophan", "TRP", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("CD1", ["CD1"]), ("HD1", ["HD1"]),
        ("CD2", ["CD2"]), ("NE1", ["NE1"]), ("HE1", ["HE1"]), ("CE2", ["CE2"]), ("CE3", ["CE3"]),
        ("HE3", ["HE3"]), ("CZ2", ["CZ2"]), ("HZ2", ["HZ2"]), ("CZ3", ["CZ3"]), ("HZ3", ["HZ3"]),
        ("CH2", ["CH2"]), ("HH2", ["HH2"])]),
    ("Tyrosine", "TYR", BACKBONE + HA_CB + [
        ("HB", ["HB1", "HB2"]), ("CG", ["CG"]), ("CD", ["CD1", "CD2"]), ("HD", ["HD1", "HD2"]),
        ("CE", ["CE1", "CE2"]), ("HE", ["HE1", "HE2"]), ("CZ", ["CZ"]), ("OH", ["OH"]),
        ("HH", ["HH"])]),
    ("Valine", "VAL", BACKBONE + HA_CB + [
        ("HB", ["HB"]), ("CG", ["CG1", "CG2"]), ("HG", ["HG11", "HG12", "HG13", "HG21", "HG22", "HG23"])]),
]


def itp_sections(path):
    """{section: [token lists]} of a GROMACS .itp file; a section name given
    again is stored with a "2" appended (ffbonded.itp has two [ dihedraltypes ]
    sections: impropers, then propers)."""
    out = {}
    for name, rows in pc.itp_blocks(path):
        if name in out:
            name += "2"
        out[name] = rows
    return out


def rtp_residues(path):
    """{residue: {atom: (type, charge)}} of the [ atoms ] blocks of an .rtp file."""
    res = {}
    cur = None
    section = None
    with open(path) as f:
        for line in f:
            s = line.split(";")[0].strip()
            if not s:
                continue
            if s.startswith("[") and s.endswith("]"):
                name = s.strip("[] ")
                if section is None or name not in ("atoms", "bonds", "impropers", "dihedrals",
                                                   "angles", "bondedtypes", "cmap"):
                    cur, section = name, "top"
                    res.setdefault(cur, {})
                else:
                    section = name
                continue
            if section == "atoms" and cur is not None:
                tok = s.split()
                res[cur][tok[0]] = (tok[1], float(tok[2]))
    return res


def rtp_improper_types(paths):
    """The type names of the impropers the residue libraries list, in their
    atom order ("-C" and "+N" stand for the neighbours' C and N)."""
    import amber_residues  # noqa: E402 (it imports this module in turn)
    quads = []
    for path in paths:
        for _, atoms, _, _, imps in amber_residues.rtp(path):
            types = {a[0]: a[1] for a in atoms}
            for names in imps:
                q = tuple({"-C": "C", "+N": "N"}.get(n, types.get(n)) for n in names)
                if None not in q:
                    quads.append(q)
    return quads


def main():
    versions = pc.ensure_packages([PACKAGE])
    losses = []
    nb = itp_sections(os.path.join(SRC, "ffnonbonded.itp"))["atomtypes"]
    bonded = itp_sections(os.path.join(SRC, "ffbonded.itp"))

    atomtypes = {tok[0]: tok for tok in nb}
    w = pc.PrmWriter()
    w.keyword("forcefield", "AMBER95")
    w.blank()
    w.keyword("vdwtype", "LENNARD-JONES")
    w.keyword("radiusrule", "ARITHMETIC")
    w.keyword("radiustype", "R-MIN")
    w.keyword("radiussize", "RADIUS")
    w.keyword("epsilonrule", "GEOMETRIC")
    w.keyword("vdw-14-scale", "2.0")
    w.keyword("chg-14-scale", "1.2")
    w.keyword("dielectric", "1.0")
    w.keyword("bondunit", "1.0")
    w.keyword("angleunit", pc.num((3.141592653589793 / 180) ** 2, "%.10f"))
    w.keyword("torsionunit", "1.0")

    w.blank()
    w.comment("atom: type, AMBER type name, description, atomic number, mass, bonds, 0, class, 0, 0")
    present = []
    for t, name, val in TYPES:
        if name not in atomtypes:
            losses.append(("AMBER type without a GROMACS atom type", name))
            continue
        tok = atomtypes[name]
        pc.atom_keyword(w, t, name, "%s %s" % (name, DESCRIPTION[name]), int(tok[1]),
                        float(tok[2]), val, t)
        present.append(t)
    for m, name in METAL_ALIAS:
        tok = atomtypes[name]
        pc.atom_keyword(w, m, name, "%s %s" % (name, DESCRIPTION[name]), int(tok[1]),
                        float(tok[2]), 0, m)
    for t in (48, 49):
        losses.append(("published AMBER types 48 Sr+2, 49 Ba+2: not in amber94.ff", str(t)))

    w.blank()
    w.comment("vdw: type, Rmin/2 (A) = 2^(1/6) sigma / 2, epsilon (kcal/mol) = GROMACS kJ / 4.184, 0 0 0")
    for t, name in [(t, name) for t, name, _ in TYPES] + METAL_ALIAS:
        if name not in atomtypes:
            continue
        sigma, eps = float(atomtypes[name][5]), float(atomtypes[name][6])
        r = 10.0 * sigma * 2 ** (1.0 / 6.0) / 2.0
        w.keyword("vdw", pc.tfield(t), pc.num(r, "%.6f"), pc.num(eps / pc.KCAL, "%.6f"), "0", "0", "0")

    def num_of(names):
        try:
            return [0 if n == "X" else NUMBER[n] for n in names]
        except KeyError:
            return None

    # Bonds: K = kb / 2 / 4.184 / 100 (kJ/mol/nm^2 with a 1/2 to kcal/mol/A^2), r0 in A.
    w.blank()
    w.comment("bond: types (lower first), K (kcal/mol/A^2) = kb/2/4.184/100, r0 (A) = b0 * 10")
    bonds = {}
    for tok in bonded["bondtypes"]:
        ts = num_of(tok[0:2])
        if ts is None:
            losses.append(("bond row naming a type without a number", tuple(tok[0:2])))
            continue
        key = tuple(sorted(ts))
        if key in bonds:
            losses.append(("bond key collision", key))
            continue
        bonds[key] = (tok[3], tok[4])
        w.keyword("bond", *[pc.tfield(x) for x in key], *pc.gromacs_bond_fields(tok[3], tok[4]))

    w.blank()
    w.comment("angle: types (lower end first), K (kcal/mol/rad^2) = cth/2/4.184, theta0 (deg)")
    seen = set()
    for tok in bonded["angletypes"]:
        ts = num_of(tok[0:3])
        if ts is None:
            losses.append(("angle row naming a type without a number", tuple(tok[0:3])))
            continue
        if ts[0] > ts[2]:
            ts.reverse()
        key = tuple(ts)
        if key in seen:
            losses.append(("angle key collision", key))
            continue
        seen.add(key)
        w.keyword("angle", *[pc.tfield(x) for x in key], *pc.gromacs_angle_fields(tok[4], tok[5]))

    # Proper torsions: GROMACS kd (1 + cos(n phi - phase)) per line, lines of one
    # quadruple summed into one row; phase 0 gives +n, phase 180 gives -n.
    w.blank()
    w.comment("torsion: types oriented as the lookup builds its key (wildcard X = 0), then")
    w.comment("V (kcal/mol) = kd/4.184 and periodicity, negative for phase 180")
    tors = {}
    order = []
    for tok in bonded["dihedraltypes2"]:
        ts = num_of(tok[0:4])
        if ts is None:
            losses.append(("torsion row naming a type without a number", tuple(tok[0:4])))
            continue
        if ts[1] > ts[2] or (ts[1] == ts[2] and ts[0] > ts[3]):
            ts.reverse()
        key = tuple(ts)
        phase, kd, n = float(tok[5]), float(tok[6]), int(tok[7])
        if phase not in (0.0, 180.0):
            losses.append(("torsion term with a phase other than 0 or 180", key))
            continue
        if key not in tors:
            tors[key] = {}
            order.append(key)
        if n in tors[key]:
            losses.append(("torsion term of a periodicity given twice", key))
            continue
        tors[key][n] = (kd / pc.KCAL, -n if phase == 180.0 else n)
    order.sort(key=lambda k: sum(1 for x in k if x == 0))
    for key in order:
        pairs = []
        for n in sorted(tors[key]):
            v, p = tors[key][n]
            pairs += [pc.num(v, "%.6f"), "%d" % p]
        w.keyword("torsion", *[pc.tfield(x) for x in key], *pairs)

    # Improper torsions: the centre third; wildcards expanded into every type
    # that has a bond to the centre, one row per centre and set of neighbours
    # (the most specific GROMACS row wins).
    w.blank()
    w.comment("imptors: neighbour, neighbour, centre, neighbour; V (kcal/mol) = kd/4.184, -2")
    w.comment("(phase 180); wildcards expanded into the types bonded to the centre")
    partners = pc.bond_partners(bonds)
    imps = []
    for tok in bonded["dihedraltypes"]:
        ts = num_of(tok[0:4])
        if ts is None:
            losses.append(("improper row naming a type without a number", tuple(tok[0:4])))
            continue
        imps.append((sum(1 for x in ts if x == 0), tuple(ts), float(tok[5]), float(tok[6]), int(tok[7])))
    imps.sort(key=lambda e: e[0])
    # Rows GROMACS lists in both neighbour orders carry the same values; the
    # one kept is the order the residue libraries name the atoms in (or its
    # reverse), since the improper's energy depends on which neighbour ends it.
    listed = set()
    for q in rtp_improper_types([os.path.join(SRC, f) for f in ("aminoacids.rtp", "dna.rtp", "rna.rtp")]):
        nums = num_of(q)
        if nums is not None:
            listed.add(tuple(nums))
            listed.add(tuple(reversed(nums)))
    first = {}
    for k, e in enumerate(imps):
        first.setdefault((e[1][2], tuple(sorted(e[1][:2] + e[1][3:]))), k)
    imps = [e for _, e in sorted(enumerate(imps), key=lambda ke: (
        first[(ke[1][1][2], tuple(sorted(ke[1][1][:2] + ke[1][1][3:])))], ke[1][1] not in listed, ke[0]))]
    done = set()
    nexp = 0
    for nx, ts, phase, kd, n in imps:
        centre = ts[2]
        if centre == 0:
            losses.append(("improper with a wildcard centre", tuple(ts)))
            continue
        fixed = [x for i, x in enumerate(ts) if i != 2 and x != 0]
        # Neighbours standing for wildcards go in the order of their type
        # names, as AMBER's tleap orders an improper's outer atoms
        # (backbone N: C, CT, N, H -- the previous residue's carbonyl first).
        choices = sorted(partners.get(centre, ()), key=lambda t: (NAME.get(t, "~"), t))
        for extra in combinations_with_replacement(choices, nx):
            nbrs = list(extra)
            quad = []
            it = iter(nbrs)
            for i, x in enumerate(ts):
                quad.append(next(it) if (x == 0 and i != 2) else x)
            key = (centre, tuple(sorted(fixed + nbrs)))
            if key in done:
                if nx == 0:
                    losses.append(("improper listed twice (other neighbour order)", tuple(ts)))
                continue
            done.add(key)
            if nx:
                nexp += 1
            sign = -n if phase == 180.0 else n
            w.keyword("imptors", *[pc.tfield(x) for x in quad], pc.num(kd / pc.KCAL, "%.6f"), "%d" % sign)
    losses.append(("improper rows written from wildcard rows", nexp))

    # Residue charges.
    w.blank()
    w.comment("amberchrg: number of atoms at the place, charge, place label, residue name;")
    w.comment("places in the order of the program's residue templates (internal residues)")
    rtp = rtp_residues(os.path.join(SRC, "aminoacids.rtp"))
    for resname, rtpname, places in BLOCKS:
        atoms = rtp[rtpname]
        used = set()
        total = 0.0
        for label, names in places:
            qs = [atoms[a][1] for a in names]
            if max(qs) - min(qs) > 1e-6:
                sys.exit("%s %s: atoms of one place with different charges" % (rtpname, label))
            used.update(names)
            total += sum(qs)
            w.keyword("amberchrg", "%2d" % len(names), pc.num(qs[0], "%8.5f").strip(), "%-3s" % label,
                      resname)
        left = set(atoms) - used
        if left:
            sys.exit("%s: atoms without a place: %s" % (rtpname, sorted(left)))
        if abs(total - round(total)) > 0.001:
            sys.exit("%s: charges sum to %.5f" % (rtpname, total))

    header = [
        "amber.prm: AMBER ff94 force field (parm94).",
        "W. D. Cornell, P. Cieplak, C. I. Bayly, I. R. Gould, K. M. Merz, D. M. Ferguson,",
        "D. C. Spellmeyer, T. Fox, J. W. Caldwell and P. A. Kollman, J. Am. Chem. Soc.",
        "117, 5179-5197 (1995). Values from GROMACS's port (E. J. Sorin and V. S. Pande,",
        "Biophys. J. 88, 2472 (2005)), Debian package %s %s," % (PACKAGE, versions[PACKAGE]),
        "%s/ffnonbonded.itp, ffbonded.itp, aminoacids.rtp." % SRC,
        "Written by data/tools/amber_prm.py; do not edit, run the script again.",
        "Conversions: kJ to kcal (/4.184); nm to A (*10); GROMACS 1/2 k x^2 bond and",
        "angle constants halved to AMBER's k x^2; sigma to Rmin/2 (* 2^(1/6) / 2);",
        "1-4 scale factors as divisors (fudgeLJ 0.5 -> vdw-14-scale 2.0, fudgeQQ",
        "0.8333 -> chg-14-scale 1.2); phases 0/180 as signed periodicities.",
        "Type numbers: the AMBER atom classes as the Tinker AMBER files number them;",
        "the ions are repeated under the QFX metal types 301 to 336 of their elements.",
    ]
    w.write(OUTPUT, header)
    summary = pc.loss_summary(losses)
    pc.report("amber.prm: %s" % " ".join("%s=%d" % kv for kv in sorted(w.counts.items())),
              sorted(summary.items()))


if __name__ == "__main__":
    main()
