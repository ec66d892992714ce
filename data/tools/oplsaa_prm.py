#!/usr/bin/python3
"""Writes data/oplsaa.prm (OPLS-AA, Jorgensen et al. 1996) from GROMACS's oplsaa.ff.

Reads atomtypes.atp, ffnonbonded.itp and ffbonded.itp of the Debian package
gromacs-data (installed when missing), gives each of the program's OPLS-AA
types 1 to 79 the values of one GROMACS OPLS atom type, writes the bonded
tables under class numbers (one class per GROMACS bond type), converts the
units and prints a report of every row that could not be carried over.
"""

import math
import os
import re
import sys
from itertools import combinations_with_replacement

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prmcommon as pc  # noqa: E402

PACKAGE = "gromacs-data"
SRC = "/usr/share/gromacs/top/oplsaa.ff"
OUTPUT = os.path.join(pc.DATA_DIR, "oplsaa.prm")

# The program's OPLS-AA types as the typing rules assign them: (type, symbol,
# description, bonds the type takes, GROMACS atom type whose mass, charge and
# Lennard-Jones values it takes). Types the rules never assign (2, 3, 4, 6, 16,
# 20, 35, 45) are kept for files and hand typing. The ions 70 to 79 are the
# ones the type cross-reference names; ions made as metal atoms carry their
# QFX type instead (METAL_ALIAS).
TYPES = [
    (1, "CT", "sp3 carbon", 4, "opls_136"),
    (2, "CT", "methane carbon", 4, "opls_138"),
    (3, "CT", "sp3 CH carbon", 4, "opls_137"),
    (4, "CT", "quaternary sp3 carbon", 4, "opls_139"),
    (5, "C", "carbonyl carbon", 3, "opls_235"),
    (6, "CA", "fused aromatic carbon", 3, "opls_147"),
    (7, "CA", "aromatic carbon", 3, "opls_145"),
    (8, "CA", "guanidinium carbon", 3, "opls_302"),
    (9, "CA", "amidine carbon", 3, "opls_742"),
    (10, "CM", "alkene sp2 carbon", 3, "opls_141"),
    (11, "CB", "fused imidazolium C", 3, "opls_501"),
    (12, "CW", "5-ring C by N, His CG", 3, "opls_508"),
    (13, "CV", "5-ring CH next to N", 3, "opls_507"),
    (14, "CW", "furan/thiophene C2", 3, "opls_567"),
    (15, "CR", "imidazole C2 (N, NH)", 3, "opls_506"),
    (16, "CA", "biaryl link carbon", 3, "opls_145"),
    (17, "C*", "5-ring C, Trp CG", 3, "opls_500"),
    (18, "CR", "imidazole C2 (N, N)", 3, "opls_558"),
    (19, "CQ", "pyrimidine C2", 3, "opls_531"),
    (20, "CA", "aromatic C-O or C-N", 3, "opls_166"),
    (21, "CO", "acetal carbon", 4, "opls_193"),
    (22, "CS", "furan/thiophene C3", 3, "opls_568"),
    (23, "CW", "pyrrole C2", 3, "opls_543"),
    (24, "CZ", "sp carbon", 2, "opls_925"),
    (25, "CT", "CH2/CH3 next to C#C", 4, "opls_135"),
    (26, "CT", "CH next to C#C", 4, "opls_137"),
    (27, "CT", "C next to C#C", 4, "opls_139"),
    (28, "CY", "cyclopropane carbon", 4, "opls_711"),
    (29, "HC", "H on sp3 carbon", 1, "opls_140"),
    (30, "HC", "H on alkene carbon", 1, "opls_144"),
    (31, "HC", "H on imine carbon", 1, "opls_144"),
    (32, "HC", "aldehyde H", 1, "opls_279"),
    (33, "HC", "alkyne H", 1, "opls_926"),
    (34, "HA", "aromatic H", 1, "opls_146"),
    (35, "HC", "H on C next to amine", 1, "opls_911"),
    (36, "HO", "H on oxygen", 1, "opls_155"),
    (37, "HS", "H on S, B or halogen", 1, "opls_204"),
    (38, "H", "H on amine N", 1, "opls_909"),
    (39, "H", "H on amide N", 1, "opls_240"),
    (40, "H3", "H on ammonium N", 1, "opls_290"),
    (41, "HW", "H of water", 1, "opls_112"),
    (42, "HA", "aromatic H next to NH", 1, "opls_546"),
    (43, "HA", "aromatic H between N", 1, "opls_563"),
    (44, "OH", "alcohol oxygen", 2, "opls_154"),
    (45, "OH", "phenol oxygen", 2, "opls_167"),
    (46, "OH", "carboxylic acid OH", 2, "opls_268"),
    (47, "OS", "ether oxygen", 2, "opls_180"),
    (48, "OS", "acetal oxygen", 2, "opls_186"),
    (49, "O", "carbonyl oxygen", 1, "opls_236"),
    (50, "O2", "carboxylate/oxo-anion O", 1, "opls_272"),
    (51, "OW", "water oxygen", 2, "opls_111"),
    (52, "OH", "alkoxide oxygen", 1, "opls_420"),
    (53, "NT", "amine nitrogen", 3, "opls_902"),
    (54, "NT", "aniline/enamine N", 3, "opls_900"),
    (55, "N", "amide nitrogen", 3, "opls_237"),
    (56, "N3", "ammonium nitrogen", 4, "opls_287"),
    (57, "N2", "amidine/guanidine N", 3, "opls_300"),
    (58, "NA", "ring N-H nitrogen", 3, "opls_542"),
    (59, "NB", "5-ring N, lone pair", 2, "opls_511"),
    (60, "NC", "pyridine nitrogen", 2, "opls_520"),
    (61, "NA", "ring N, 3 heavy nbrs", 3, "opls_542"),
    (62, "F", "fluorine", 1, "opls_956"),
    (63, "Cl", "chlorine", 1, "opls_151"),
    (64, "Br", "bromine", 1, "opls_722"),
    (65, "I", "iodine", 1, "opls_732"),
    (66, "P", "phosphorus", 4, "opls_440"),
    (67, "P", "pentavalent P, P=C", 5, "opls_440"),
    (68, "SH", "thiol sulfur", 2, "opls_200"),
    (69, "S", "sulfide sulfur", 2, "opls_202"),
    (70, "Li", "Li+ lithium ion", 0, "opls_404"),
    (71, "Na", "Na+ sodium ion", 0, "opls_405"),
    (72, "K", "K+ potassium ion", 0, "opls_408"),
    (73, "Rb", "Rb+ rubidium ion", 0, "opls_409"),
    (74, "Cs", "Cs+ cesium ion", 0, "opls_410"),
    (75, "Mg", "Mg2+ magnesium ion", 0, "opls_411"),
    (76, "Ca", "Ca2+ calcium ion", 0, "opls_412"),
    (77, "Sr", "Sr2+ strontium ion", 0, "opls_413"),
    (78, "Ba", "Ba2+ barium ion", 0, "opls_414"),
    (79, "F", "F- fluoride ion", 0, "opls_400"),
    (80, "NZ", "nitrile nitrogen", 1, "opls_753"),
    (81, "NO", "nitro nitrogen", 3, "opls_760"),
    (82, "ON", "nitro oxygen", 1, "opls_761"),
]
# Types GROMACS's set has no atom type for, each with the nonbonded values
# of the GROMACS type named and a class of its own (OWN_CLASS), so its bonds
# take rows of their own: the centre of a cumulated C=C (allene, butatriene,
# ketene), an sp carbon single-bonded to another sp carbon (cyanogen,
# diynes), and the three nitrogens of an azide. They are written after the
# residue types.
EXTRA_TYPES = [
    (92, "CZ", "cumulated C=C centre", 2, "opls_925"),
    (93, "CZ", "sp C bonded to sp C", 2, "opls_925"),
    (94, "N", "azide N on R", 2, "opls_520"),
    (95, "NZ", "azide middle N", 2, "opls_753"),
    (96, "NZ", "azide terminal N", 1, "opls_753"),
]
OWN_CLASS = {t for t, *_ in EXTRA_TYPES}
# The inner carbons of a conjugated diene: GROMACS's diene carbon (bond type
# C=, opls_150 for =CH-, opls_178 for =CR-, the same Lennard-Jones values as
# the alkene carbon), so the single bond between the two double bonds takes
# the C=-C= row (1.46 A) and the double bonds CM-C= (1.34 A). Written after
# the types above, with its own class.
DIENE_TYPES = [
    (97, "C=", "diene inner carbon", 3, "opls_178"),
]
# Group types with GROMACS's own Lennard-Jones values or bond type: the
# alkoxy oxygen of an ester (opls_467, also a lactone's, a carbonate's and
# an anhydride's; the ether oxygen's bond type OS, its own sigma and
# epsilon) and a carboxylate's carbon (opls_271, bond type C_3, whose class
# has the carboxylate's rows: C_3-O2 bonds, O2-C_3-O2 and CT-C_3-O2
# angles), and a hydrogen on the ester's alkoxy carbon (opls_469, bond type
# HC, half the alkyl hydrogen's well depth and a smaller sigma). Written
# after the diene carbon. The hydrogen on a saturated carbon of an amine is
# type 35 (opls_911, half the alkyl hydrogen's well depth).
GROUP_TYPES = [
    (98, "OS", "ester alkoxy oxygen", 2, "opls_467"),
    (99, "C", "carboxylate carbon", 3, "opls_271"),
    (100, "HC", "H on ester alkoxy C", 1, "opls_469"),
]
# ---- Sulfur-oxygen groups and pyrrole's C3/C4 ----
# Types with GROMACS's own Lennard-Jones values and bond types for groups the
# types above gave the values of another group: pyrrole's C3/C4 (opls_544,
# bond type CS, the class of the furan carbon, its own well depth); the
# sulfonyl sulfur and oxygens of sulfonamides, sulfones, sulfonates and
# sulfonyl halides (opls_474/475, bond types SY and OY; a sulfone's opls_493
# and 494 have the same Lennard-Jones values, GROMACS's sulfone bond type
# SY2 no bonded rows); a sulfoxide's sulfur and oxygen (opls_496/497, bond
# types SZ and OY, the oxygen with Lennard-Jones values of its own); a pyrazole's or an isoxazole's C3 (opls_550/581, bond type CU, the
# same Lennard-Jones values); a sulfonamide's nitrogen (opls_480, bond type N, the amide
# nitrogen's class; the primary one's opls_478 has the same Lennard-Jones
# values). Their classes (OWN_ONLY) stand in for no other class in the estimates.
RETYPED_GROUP_TYPES = [
    (110, "CS", "pyrrole C3/C4", 3, "opls_544"),
    (111, "SY", "sulfonyl sulfur", 4, "opls_474"),
    (112, "OY", "sulfonyl oxygen", 1, "opls_475"),
    (113, "SZ", "sulfoxide sulfur", 3, "opls_496"),
    (114, "OY", "sulfoxide oxygen", 1, "opls_497"),
    (118, "N", "sulfonamide nitrogen", 3, "opls_480"),
    (119, "CU", "pyrazole/isoxazole C3", 3, "opls_550"),
]
RETYPED_CLASSES = {111, 112, 113, 119}
# Their charges: the sulfonyl rows above moved to the new
# types (RETYPED_ROWS), pyrrole's C3/C4 the aromatic carbon's 5-ring rows
# (retyped_charges), a sulfonamide nitrogen without a row the amine
# nitrogen's; a sulfoxide's S and O (opls_496/497) and its carbons by
# their hydrogens, "CHn(so)" (CH3 opls_498, CH2 499; CH and C estimated by
# the same +0.06 step), a benzene-ring carbon on it the methyl group's
# share (estimated); a sulfonate's (all three oxygens bare) S opls_474 and
# oxygens sharing the -1 (estimated), its carbons a sulfonamide's (476/477,
# the CH3 neutral), a benzene-ring carbon on it 0 as on a sulfonamide; any
# other sulfonyl sulfur of the typing's (on a vinyl carbon, a halogen, an
# ester oxygen) and its two oxygens a sulfone's (opls_493/494, summing to 0),
# its carbons a sulfone's; a tertiary sulfonamide's nitrogen the secondary
# one's N-H and N-CH3 (-0.12) less two methyls (0.27 each; estimated), its
# carbons the secondary one's. Pyridazine's ring atoms (opls_537-541), its
# nitrogen typed as pyridine's.
RETYPED_ROWS = {(69, "S(so2n)"): 111, (53, "N(nh2so2)"): 118, (53, "N(nhso2)"): 118, (50, "O(so2n)"): 112,
                (49, "O(so2n)"): 112, (69, "S(so2)"): 111, (50, "O(so2)"): 112, (49, "O(so2)"): 112}
SULFINYL_RULE = "sulfoxide carbon with no row: the methyl group's +0.145 less its hydrogens' (rule)"
SULFONATE_RULE = "sulfonate: opls_474's S and the oxygens sharing the group's -1 (rule)"
SULFONYL_OTHER_RULE = "other sulfonyl group: a sulfone's S and O, summing to 0 (rule)"
TERTIARY_SULFONAMIDE_RULE = "tertiary sulfonamide N: the N-H and N-CH3 group's -0.12 less two CH3 (rule)"
RETYPED_PATTERNS = [(113, "S(so)", "opls_496"), (114, "O(so)", "opls_497"),
                    (7, "c(so)", (0.145, SULFINYL_RULE)),
                    (111, "S(so3)", (1.481, SULFONATE_RULE)), (112, "O(so3)", (-0.827, SULFONATE_RULE)),
                    (7, "c(so3)", ("opls_488", SULFONATE_RULE)),
                    (111, "S(so2r)", ("opls_493", SULFONYL_OTHER_RULE)),
                    (112, "O(so2r)", ("opls_494", SULFONYL_OTHER_RULE)),
                    (7, "c(so2r)", ("opls_488", SULFONYL_OTHER_RULE)),
                    (118, "N(nso2)", (-0.660, TERTIARY_SULFONAMIDE_RULE)),
                    # pyridazine (537 N, 538 C3, 539 C4, 540/541 their H)
                    (60, "n[ncccc]", "opls_537"), (7, "c[nnccc]", "opls_538"), (7, "c[cnncc]", "opls_539"),
                    (34, "Hc[nnccc]", "opls_540"), (34, "Hc[cnncc]", "opls_541")]


# Groups OPLS-AA has no charges for whose atoms take the program's bond
# charge increments (src/forcefield/assign/oplsformal.cpp, fitted by
# opls_bci.py to GROMACS's charges) rather than a row made by a rule here:
# the rules below still name their groups, as other rules build on their
# values, but their rows are not written. These are the rules whose charges
# the increments match at least as closely, measured against MMFF94's charges
# (RDKit) on Halgren's validation suite and 1,000 NCI molecules
# (tests/tools/opls_charge_change.py); the other rules' rows stay. Not the
# thiocarbonyls' nor the amino groups on heteroaromatic rings (with their
# ring carbons): the typing makes a thiourea's N an amine's and an
# aminopyrimidine's N an aniline's, and their increments put -1.17 and -1.15
# on those nitrogens. Nor any rule of an aromatic ring cation: no GROMACS
# molecule teaches the increments to spread a pyridinium's charge over its
# ring, so they leave it on the nitrogen (+0.87 on an N-methylpyridinium).
BY_INCREMENTS = (
    "alkyl on a heteroaromatic ring atom", "aryl carboxylate carbon", "carbon between two heteroatom groups",
    "carbon on an amide N with no row", "carbon on an amine with no row", "group on a heteroaromatic ring carbon",
    "heteroatom on a heteroatom or CF3", "other sulfonyl group", "phenyl ester on an aryl carbonyl",
    "phosphoryl group", "tertiary sulfonamide N")


def by_increments(src, pattern):
    """True for a row made by one of the rules BY_INCREMENTS names, save a
    ring carbon's under an amino group, which stays with the amino group's
    rows."""
    if isinstance(src, str) or (pattern.startswith("c") and pattern.endswith(("(anh2)", "(anh)", "(an)"))):
        return False
    return any(src[1].startswith(r + ":") for r in BY_INCREMENTS)


def retyped_charges(patterns):
    """The pattern rows moved to the retyped groups' types, pyrrole's C3/C4
    given the aromatic carbon's 5-ring rows, a pyrazole's or isoxazole's C3
    the 5-ring rows of the types it had (CW, CA), a sulfonamide nitrogen the amine
    nitrogen's, and a pyrimidine's C2 with a substituent (typed as an
    aromatic carbon, CA, having no hydrogen) the rows written for its
    unsubstituted type."""
    out = [(RETYPED_ROWS.get((t, pat), t), pat, src) for t, pat, src in patterns]
    return out + [(110, pat, src) for t, pat, src in patterns if t == 7 and re.match(r"c\[[a-z]{4}\]", pat)] + \
        [(119, pat, src) for t, pat, src in patterns if t in (23, 7) and re.match(r"c\[[a-z]{4}\]", pat)] + \
        [(118, pat, src) for t, pat, src in out if t == 53] + \
        [(7, pat, src) for t, pat, src in out if t == 19 and pat.startswith("c[ncccn]") and pat != "c[ncccn]"]
# ---- end of sulfur-oxygen groups and pyrrole's C3/C4 ----
# Metal atoms carry their QFX type (300 and above) in every type column.
METAL_ALIAS = [(301, 70), (303, 71), (304, 75), (305, 72), (306, 76), (320, 73), (321, 77),
               (336, 74), (337, 78)]

# Improper torsions of OPLS's planar groups (ffbonded.itp's defines): per
# centre type, the define, its amplitude kd (kJ/mol), the neighbour types the
# rows are written for, the neighbour types one of which must be present and
# how many neighbours must come from that set. GROMACS gives impropers per
# residue, not per type, so the program's type-keyed table lists them for
# the common neighbour sets of each centre only.
# Types the typing rules never assign: no wildcard torsion rows are written for them.
UNASSIGNED = {2, 3, 4, 6, 16, 20, 45}
# Types given only by the amino-acid residue templates (add_protein_types).
PROTEIN = set()
RING6 = {7, 19, 60}
SUBST = {1, 5, 7, 9, 10, 24, 34, 44, 47, 53, 54, 55, 62, 63, 64, 65, 68, 69, 98}
IMPROPER = [
    (5, "improper_O_C_X_Y", 43.932,
     {1, 5, 7, 10, 24, 32, 44, 46, 47, 49, 50, 52, 53, 54, 55, 98}, {49, 50}, 1),
    # a carboxylate's carbon, as GROMACS's C-termini write it (CA O1 C O2)
    (99, "improper_O_C_X_Y", 43.932, {1, 5, 7, 10, 24, 32, 50}, {50}, 1),
    (10, "improper_Z_CM_X_Y", 62.760,
     {1, 5, 7, 10, 24, 30, 44, 47, 53, 54, 55, 62, 63, 64, 65, 69, 97, 98}, None, 0),
    # the diene carbon, planar as the alkene carbon it is
    (97, "improper_Z_CM_X_Y", 62.760, {1, 10, 30, 97}, None, 0),
    (7, "improper_Z_CA_X_Y", 4.6024, RING6 | SUBST, RING6, 2),
    (55, "improper_Z_N_X_Y", 4.184, {1, 5, 7, 10, 39}, {5}, 1),
    (57, "improper_Z_N_X_Y", 4.184, {1, 5, 7, 8, 9, 10, 38, 39, 40}, {8, 9}, 1),
    (8, "improper_N2_X_N2_N2", 43.932, {57}, None, 0),
]
# Where the needed neighbour stands in the improper (the others in type order).
NEED_PLACE = {5: "last", 99: "last", 55: "first", 57: "first"}
# Centres of OPLS impropers not carried: 5-ring aromatic carbons and ring
# nitrogens (their rings are held planar by their torsions).
IMPROPER_LEFT = [9, 11, 12, 13, 14, 15, 17, 18, 19, 22, 23, 58, 61]

# Environment-pattern charges: (type, pattern, GROMACS type whose charge the
# pattern takes). Every type also gets an "ALL" row first, with the charge of
# its own GROMACS type; the lookup with "ALL" takes a type's first row.
PATTERNS = [
    # ethanol (ffnonbonded: 135 CH3, 157 CH2 of alcohols, 154 O, 155 H(O), 140 H)
    (1, "CC(O)", "opls_135"), (1, "CC", "opls_135"), (1, "COC", "opls_157"),
    (44, "OC", "opls_154"),
    (29, "HCC", "opls_140"), (29, "HC", "opls_140"), (29, "HCOC", "opls_140"),
    (36, "HOC", "opls_155"), (36, "HO", "opls_155"),
    # acetone (280 C, 281 O, 135 alpha carbon, 282 H)
    (49, "O=C(C)(C)", "opls_281"), (5, "C=OCC", "opls_280"), (1, "CC(=OC)", "opls_135"),
    # chloromethane (151 Cl, 152 C, 153 H)
    (63, "ClCCl", "opls_151"), (1, "CCl", "opls_152"), (29, "HCCl", "opls_153"),
    # benzene (145 C, 146 H)
    (7, "c[ccccc]", "opls_145"), (7, "ccc", "opls_145"),
    (34, "Hc[ccccc]", "opls_146"), (34, "Hccc", "opls_146"),
    # pyrrolidine (901 secondary amine N, 910 its H, 907 CH2 next to N, 911 H on it)
    (58, "N[CCCC]", "opls_901"), (58, "NC(C)C(C)", "opls_901"), (58, "NCC", "opls_901"),
    (38, "HN[CCCC]", "opls_910"), (1, "C[NCCC]", "opls_907"), (29, "HC[NCCC]", "opls_911"),
    (1, "C[CNCC]", "opls_136"), (29, "HC[CNCC]", "opls_140"),
    # methanol, methane, ethane, propane
    (1, "CO", "opls_157"), (29, "HCO", "opls_156"), (44, "OC", "opls_154"),
    (2, "C", "opls_138"), (1, "C", "opls_138"), (1, "CC(C)", "opls_135"), (1, "CCC", "opls_136"),
    # water
    (51, "OHH", "opls_111"), (41, "HO", "opls_112"),
    # dimethyl ether, acetic acid, acetate, acetaldehyde
    (47, "OCC", "opls_180"), (1, "CO(C)", "opls_181"), (29, "HCO(C)", "opls_185"),
    (5, "C=OOC", "opls_267"), (49, "O=C(O)(C)", "opls_269"), (46, "OC", "opls_268"),
    (5, "C=OC", "opls_277"), (49, "O=C(C)", "opls_278"), (32, "HC=O", "opls_279"),
    (50, "OC", "opls_272"), (50, "O=C(O)(C)", "opls_272"),
    # N-methylacetamide: amide N, its H, the carbonyl and the N-methyl carbon
    (55, "NC(=OC)C", "opls_238"), (55, "NCC", "opls_238"), (5, "C=ONC", "opls_235"),
    (49, "O=C(N)(C)", "opls_236"), (39, "HNCC", "opls_241"), (39, "HN", "opls_241"),
    (1, "CN(C)", "opls_242"),
    # dimethyl sulfide (202 S, 209 CH3 on S, 140 H)
    (1, "CS(C)", "opls_209"), (1, "CS", "opls_209"),
    # amines and ammonium
    (53, "NC", "opls_900"), (53, "NCCC", "opls_902"), (38, "HNC", "opls_909"),
    (56, "NC", "opls_287"), (40, "HNC", "opls_290"), (40, "HN", "opls_290"),
    # nitroalkanes (760 N, 761 O, 762/764/765/766 the carbon with 0 to 3 carbon
    # neighbours) and nitrobenzene (767 N), drawn N+(=O)O- (either oxygen
    # first) or N(=O)=O; the nitrogen of nitrobenzene is conjugated with its
    # ring (lower case). The nitro group's own keys (NITRO_GROUP_PATTERNS)
    # come first and give nitrobenzene's ring carbon its 768.
] + [(81, "N=O" + o + cs, "opls_760") for o in ("", "O") for cs in ("", "C", "CC", "CCC")] + \
    [(81, "n=o" + o + "cc", "opls_767") for o in ("", "o")] + \
    [(82, "O=N(O)(C)", "opls_761"), (82, "o=n(o)(c)", "opls_761")] + \
    [(1, "CN(%s)%s" % (oo, cs), src) for cs, src in (("", "opls_762"), ("C", "opls_764"), ("C(C)", "opls_764"), ("CC", "opls_765"),
                                                     ("CCC", "opls_766"))
     for oo in ("=OO", "O=O", "=O=O")]

# Alkene carbons (type 10). OPLS-AA gives an alkene carbon -0.115 e for each
# hydrogen it carries (opls_143 H2C= -0.230, opls_142 RHC= -0.115, opls_141
# R2C= 0.000; the diene carbons opls_150 and opls_178 repeat the last two) and
# the hydrogen (opls_144, type 30) +0.115, so every CHn group of an alkene is
# neutral. The carbon's hydrogens are not in its patterns, so the rows are
# written for every pattern a carbon with that many heavy neighbours can
# have: outside 3-, 5- and 6-rings P "=" D Y (P the carbon, D its double-bond
# partner, Y its other heavy neighbour, upper or lower case as the atom is a
# pi atom or not; a carbon with two heavy neighbours besides D has no hydrogen
# and keeps the 0 of no row), in 5- and 6-rings the fallback P X Y of a ring
# carbon with two heavy neighbours (X before Y by atomic number, either order
# for equal ones); a ring carbon with a third heavy neighbour takes the type's
# "ALL" row, 0. Only C=C partners are written: a carbon double-bonded to
# nitrogen (an imine carbon, also type 10) is left to its own rows.
# OPLS-AA's hetero-substituted alkene carbons (vinyl ether opls_517/518,
# chloroalkene opls_227) come with substituent charges (anisole-type O
# opls_179, Cl opls_226) whose patterns are those of the saturated groups
# (dialkyl ether, alkyl chloride), so a substituted CH takes the hydrocarbon
# value and its substituent its own rows.
PI_FORMS = {6: "Cc", 7: "Nn", 8: "Oo", 15: "Pp", 16: "Ss"}
RING_SYMBOLS = [(z, f) for z, forms in sorted(PI_FORMS.items()) for f in forms]
SUBST_SYMBOLS = RING_SYMBOLS + [(9, "F"), (17, "Cl"), (35, "Br"), (53, "I")]


def alkene_patterns(t=10, sources=("opls_143", "opls_142")):
    h2, h1 = sources
    rows = []
    for p in PI_FORMS[6]:
        for d in PI_FORMS[6]:
            if h2 is not None:
                rows.append((t, p + "=" + d, h2))
            rows += [(t, p + "=" + d + y, h1) for _z, y in SUBST_SYMBOLS]
        rows += [(t, p + x + y, h1) for zx, x in RING_SYMBOLS for zy, y in RING_SYMBOLS if zx >= zy]
    return rows


# The diene carbon (type 97) always has a carbon besides its double-bond
# partner: =CR- takes opls_178 (0.000, its "ALL" row), =CH- opls_150
# (-0.115), whose neighbours are then two carbons: P "=" D Q outside 5- and
# 6-rings, P X Y (in either order) in them.
def diene_patterns():
    cs = PI_FORMS[6]
    return [(97, p + "=" + d + q, "opls_150") for p in cs for d in cs for q in cs] + \
        [(97, p + x + y, "opls_150") for p in cs for x in cs for y in cs]


# A doubly bonded three-ring carbon (cyclopropene): its pattern is the two
# other ring members in their stored order, then its neighbour outside the
# ring; with none, it carries one hydrogen (-0.115, opls_142), with one,
# none (0, the "ALL" row). Rows for each order of the two members, one of
# them a carbon (the double-bond partner).
def ring3_alkene_patterns():
    cs = PI_FORMS[6]
    members = [(x, y) for x in cs for _z, y in RING_SYMBOLS]
    members += [(y, x) for x, y in members if (y, x) not in members]
    return [(10, p + "[" + x + y + "]", "opls_142") for p in cs for x, y in members]


# A saturated carbon (type 1) whose neighbours match no row above (an alkyl
# carbon on an azide or an alkene carbon, the inner carbons of branched
# alkanes, substituted ring carbons; a cyclopropane carbon, type 28, by
# GROMACS's opls_711-713) takes, by its number of hydrogens "CHn", OPLS-AA's alkane
# value (opls_135/136/137/139: -0.06 e per hydrogen, its hydrogens +0.06),
# so its CHn group is neutral; bonded to an aromatic atom, "CHn(ar)", the
# toluene and ethylbenzene values (opls_148 CH3 -0.065, opls_149 CH2
# -0.005), whose group carries the +0.115 of the ring hydrogen it replaces
# (the ring carbon keeps opls_145's -0.115), continued by the same step to CH
# (+0.055) and C (+0.115). Marked estimated: a rule for carbons OPLS-AA
# gives rows of their own where it has the molecule. A carbon bonded to a
# heteroatom other than an azide's nitrogen ("CHn(x)") has no row: OPLS-AA
# gives it a share of the heteroatom group's charge, which no rule here
# writes.
ALKYL_RULE = "alkyl carbon without a row, by its hydrogens (rule)"
ALKYL_PATTERNS = [(1, "CH3", ("opls_135", ALKYL_RULE)), (1, "CH2", ("opls_136", ALKYL_RULE)),
                  (1, "CH1", ("opls_137", ALKYL_RULE)), (1, "CH0", ("opls_139", ALKYL_RULE)),
                  (1, "CH3(ar)", ("opls_148", ALKYL_RULE)), (1, "CH2(ar)", ("opls_149", ALKYL_RULE)),
                  (1, "CH1(ar)", (0.055, ALKYL_RULE)), (1, "CH0(ar)", (0.115, ALKYL_RULE)),
                  (28, "CH2", ("opls_711", ALKYL_RULE)), (28, "CH1", ("opls_712", ALKYL_RULE)),
                  (28, "CH0", ("opls_713", ALKYL_RULE)),
                  ] + [(t, "CH%d(cn)" % n, src) for t, n, src in
                       ((25, 3, "opls_755"), (25, 2, "opls_756"), (26, 1, "opls_757"),
                        (27, 0, (0.100, ALKYL_RULE)))]

# Saturated carbons on one heteroatom of an alcohol, a dialkyl ether, a
# thiol, a dialkyl sulfide or an alkyl amine (no ring, no pi neighbour):
# "CHn(g)" by the carbon's hydrogens n and the group g, GROMACS's rows for
# each (alcohols opls_157/158/159, methanol's hydrogens 156; ethers
# 181-184, their hydrogens 185; thiols 217 (methanethiol), 206-208;
# sulfides 209-212; primary, secondary and tertiary amines 903-915, their
# hydrogens 911), so that each group with its carbons is neutral. A
# quaternary carbon on a secondary or tertiary amine has no row: it takes
# the group's share (+0.20, +0.21), estimated. The amine nitrogen and its
# hydrogen by the same groups, "N(g)" and "HN(g)" (opls_900/909, 901/910,
# 902).
HETERO_RULE = "carbon on an amine with no row: the group's share (rule)"
HETERO_ALPHA = {
    "oh": (("opls_157", "opls_156"), ("opls_157", "opls_140"), ("opls_158", "opls_140"), ("opls_159", None)),
    "or": (("opls_181", "opls_185"), ("opls_182", "opls_185"), ("opls_183", "opls_185"), ("opls_184", None)),
    "sh": (("opls_217", "opls_140"), ("opls_206", "opls_140"), ("opls_207", "opls_140"), ("opls_208", None)),
    "sr": (("opls_209", "opls_140"), ("opls_210", "opls_140"), ("opls_211", "opls_140"), ("opls_212", None)),
    "nh2": (("opls_903", "opls_911"), ("opls_906", "opls_911"), ("opls_912", "opls_911"), ("opls_913", None)),
    "nh": (("opls_904", "opls_911"), ("opls_907", "opls_911"), ("opls_914", "opls_911"),
           ((0.200, HETERO_RULE), None)),
    "n": (("opls_905", "opls_911"), ("opls_908", "opls_911"), ("opls_915", "opls_911"),
          ((0.210, HETERO_RULE), None)),
}
# Esters, carboxylates and carboxylic acids: an ester's carbonyl carbon,
# its oxygens and its alkoxy carbon by its hydrogens, "CHn(ocor)" (GROMACS's
# opls_465/466/467, 468 and its hydrogens 469, 490-492, so the group with
# its alkyl part on the carbonyl, 135-139, is neutral); a carboxylate's
# carbon and oxygens (opls_271, 272) and its alpha carbon by its hydrogens
# (273-276, the group then -1); a carboxylic acid's hydroxyl hydrogen
# (opls_270).
HETERO_ALPHA["ocor"] = (("opls_468", "opls_469"), ("opls_490", "opls_469"), ("opls_491", "opls_469"),
                        ("opls_492", None))
ACID_PATTERNS = [(5, "C(coor)", "opls_465"), (49, "O(coor)", "opls_466"), (47, "O(coor)", "opls_467"),
                 (5, "C(coo)", "opls_271"), (50, "O(coo)", "opls_272"), (36, "HO(cooh)", "opls_270")] + \
    [(1, "CH%d(coo)" % n, src) for n, src in ((3, "opls_273"), (2, "opls_274"), (1, "opls_275"), (0, "opls_276"))]
# Pyridine: GROMACS's ring carbons and hydrogens by their place from the
# nitrogen (opls_521/524 next to it, 522/525, 523/526 opposite), for ring
# carbons with no substituent; the nitrogen is its type's "ALL" row (520).
PYRIDINE_PATTERNS = [(7, "c[ncccc]", "opls_521"), (7, "c[cnccc]", "opls_522"), (7, "c[ccncc]", "opls_523"),
                     (34, "Hc[ncccc]", "opls_524"), (34, "Hc[cnccc]", "opls_525"), (34, "Hc[ccncc]", "opls_526")]
# Ketones and aldehydes: the carbonyl carbon and oxygen by their group
# (opls_280/281, 277/278, the aldehyde hydrogen its type's row 279), also in
# rings and next to a C=C; on a benzene ring, "ar" for each aromatic
# neighbour, the carbon takes GROMACS's aryl value (benzaldehyde opls_232,
# acetophenone 233, benzophenone 231, benzoic acid 470, aryl ester 471:
# the alkyl value plus the +0.115 of the ring hydrogen it replaces), an
# aryl carboxylate's carbon the rest of -1 after its two oxygens (opls_272)
# plus the ring hydrogen's +0.115 (+0.715, estimated; the -0.10 an alkyl
# carboxylate's group leaves to its alpha carbon, opls_273-276, has no place
# on a ring carbon), so that a benzoate adds up to -1. The acid's
# oxygens by the same group (opls_269, 268).
CARBONYL_RULE = "aryl carboxylate carbon: the rest of -1 after its oxygens plus a ring hydrogen (rule)"
CARBONYL_PATTERNS = [(5, "C(co)", "opls_280"), (49, "O(co)", "opls_281"), (5, "C(cho)", "opls_277"),
                     (49, "O(cho)", "opls_278"), (49, "O(cooh)", "opls_269"), (46, "O(cooh)", "opls_268"),
                     (5, "C(cho)ar", "opls_232"), (5, "C(co)ar", "opls_233"), (5, "C(co)arar", "opls_231"),
                     (5, "C(cooh)ar", "opls_470"), (5, "C(coor)ar", "opls_471"),
                     (5, "C(coo)ar", (0.715, CARBONYL_RULE))]
# Amides: the carbonyl carbon and oxygen (opls_235, 236; on a benzene ring
# the benzamide carbon 234, +0.115 for the ring hydrogen it replaces), the
# primary, secondary and tertiary nitrogen (237, 238, 239) and the
# hydrogens on it (240, 241), so that the C=O and each N group are neutral;
# urea's C, O, N and H (247-250). A saturated carbon on a secondary or
# tertiary amide nitrogen takes GROMACS's value by its hydrogens,
# "CHn(nhco)" and "CHn(nco)" (N-methyl 242/243, N-CH2R 244/245, N-CHR2 224
# and 246; a quaternary carbon the group's share, +0.20 and +0.07,
# estimated), so that the nitrogen's group is neutral; an anilide's
# nitrogen and ring carbon GROMACS's N-phenylacetamide (265, 266), a
# tertiary one's ring carbon the tertiary share (estimated). Anilines: the
# nitrogen, its hydrogens and the ring carbon by the nitrogen's hydrogens
# (aniline 900/909/916, N-methylaniline 901/910/917, N,N-dimethylaniline
# 902/918), a saturated carbon on the nitrogen as on a secondary or
# tertiary amine's. An anisole's oxygen (opls_179),
# ring carbon (199) and the saturated carbon on the oxygen, "CHn(oar)", as
# on a dialkyl ether's (181-184, hydrogens 185), whose +0.20 leaves the
# group neutral.
AMIDE_RULE = "carbon on an amide N with no row: the N group's share (rule)"
# A benzene-ring carbon bonded to an aromatic carbon outside its ring, a
# fusion carbon or a biaryl's, carries no hydrogen: naphthalene's fusion
# carbon (opls_147, 0.000), so each ring stays neutral (estimated for the
# biaryl bond and for other fused rings, which GROMACS does not give).
FUSED_RULE = "fusion or biaryl carbon as naphthalene's opls_147 (rule)"
HETERO_ALPHA["nhco"] = (("opls_242", "opls_140"), ("opls_244", "opls_140"), ("opls_224", "opls_140"),
                        ((0.200, AMIDE_RULE), None))
HETERO_ALPHA["nco"] = (("opls_243", "opls_140"), ("opls_245", "opls_140"), ("opls_246", "opls_140"),
                       ((0.070, AMIDE_RULE), None))
HETERO_ALPHA["oar"] = HETERO_ALPHA["or"]
HETERO_ALPHA["anh"] = HETERO_ALPHA["nh"]
HETERO_ALPHA["an"] = HETERO_ALPHA["n"]
AMIDE_PATTERNS = [(5, "C(con)", "opls_235"), (5, "C(con)ar", "opls_234"), (49, "O(con)", "opls_236"),
                  (55, "N(nh2co)", "opls_237"), (55, "N(nhco)", "opls_238"), (55, "N(nco)", "opls_239"),
                  (39, "HN(nh2co)", "opls_240"), (39, "HN(nhco)", "opls_241"),
                  (5, "C(urea)", "opls_247"), (49, "O(urea)", "opls_248"), (55, "N(urea)", "opls_249"),
                  (39, "HN(urea)", "opls_250"),
                  (58, "N(nhco)", "opls_238"), (38, "HN(nhco)", "opls_241"),   # a lactam's N-H
                  # a phosphoramide's NH2 (amine-typed N and H, as a thioamide's)
                  (38, "HN(nh2co)", "opls_240"),
                  (55, "N(nhcoar)", "opls_265"), (39, "HN(nhcoar)", "opls_241"), (7, "c(nhcoar)", "opls_266"),
                  (7, "c(nco)", (0.070, AMIDE_RULE)),
                  (54, "N(anh2)", "opls_900"), (54, "N(anh)", "opls_901"), (54, "N(an)", "opls_902"),
                  (38, "HN(anh2)", "opls_909"), (38, "HN(anh)", "opls_910"),
                  (7, "c(anh2)", "opls_916"), (7, "c(anh)", "opls_917"), (7, "c(an)", "opls_918"),
                  (47, "O(oar)", "opls_179"), (7, "c(oar)", "opls_199"),
                  (7, "c(ar)", ("opls_147", FUSED_RULE))]
# Sulfonamides and sulfones: the sulfur and its oxygens (opls_474/475,
# 493/494); a sulfonamide's nitrogen and its hydrogens (primary 478/479,
# secondary 480/481) and the saturated carbon on the nitrogen (CH3 482
# with hydrogens 483, CH2 484 with 485; CH and C estimated, so that the
# group keeps the CH3's +0.27); the carbon on the sulfur: a sulfonamide's
# CH3 476 (hydrogens 477; CH2, CH and C estimated by the same -0.18 per
# hydrogen), a sulfone's the alkane values (its S and O sum to 0; GROMACS
# gives no sulfone carbon, so these are marked estimated), a
# benzene-ring carbon opls_488 (0.000, a sulfone's the same, estimated).
SULFONYL_RULE = "carbon on a sulfonyl group with no row: the group's share (rule)"
HETERO_ALPHA["nhso2"] = (("opls_482", "opls_483"), ("opls_484", "opls_485"), ((0.330, SULFONYL_RULE), "opls_485"),
                         ((0.270, SULFONYL_RULE), None))
HETERO_ALPHA["so2n"] = (("opls_476", "opls_477"), ((-0.360, SULFONYL_RULE), "opls_477"),
                        ((-0.180, SULFONYL_RULE), "opls_477"), ((0.0, SULFONYL_RULE), None))
SULFONE_RULE = "carbon on a sulfone: the alkane value, the S and O summing to 0 (rule)"
HETERO_ALPHA["so2"] = ((("opls_135", SULFONE_RULE), "opls_140"), (("opls_136", SULFONE_RULE), "opls_140"),
                       (("opls_137", SULFONE_RULE), "opls_140"), (("opls_139", SULFONE_RULE), None))
HETERO_ALPHA["so"] = (("opls_498", "opls_140"), ("opls_499", "opls_140"), ((0.085, SULFINYL_RULE), "opls_140"),
                      ((0.145, SULFINYL_RULE), None))
HETERO_ALPHA["so3"] = HETERO_ALPHA["so2n"]
HETERO_ALPHA["so2r"] = HETERO_ALPHA["so2"]
HETERO_ALPHA["nso2"] = HETERO_ALPHA["nhso2"]
# Alkyl halides, one halogen on a saturated carbon with no other
# heteroatom: the halogen (fluoride opls_956, chloride 151, bromide 722)
# and the carbon by its hydrogens, "CHn(f)" (RCH2F 957, R2CHF 959, R3CF
# 960, hydrogens 958), "CHn(cl)" (RCH2Cl 152, hydrogens 153). The carbons
# GROMACS does not give (CH3F, CH3Cl, R2CHCl, R3CCl, every bromide's) have
# no rows: the program charges them from their formal charges and bond
# increments (src/forcefield/assign/oplsformal.cpp).
def alkyl_halide_alpha(nb):
    return [(62, "F(f)", "opls_956"), (63, "Cl(cl)", "opls_151"), (64, "Br(br)", "opls_722"),
            (1, "CH2(f)", "opls_957"), (29, "HCH2(f)", "opls_958"), (1, "CH1(f)", "opls_959"),
            (29, "HCH1(f)", "opls_958"), (1, "CH0(f)", "opls_960"),
            (1, "CH2(cl)", "opls_152"), (29, "HCH2(cl)", "opls_153")]


# Nitro groups by their group: the nitrogen on an aromatic ring carbon
# (opls_767) or on another carbon (760), the oxygens (761), the benzene
# ring carbon bearing it (768), whatever way the group is drawn.
NITRO_GROUP_PATTERNS = [(81, "N(no2ar)", "opls_767"), (81, "N(no2)", "opls_760"), (82, "O(no2ar)", "opls_761"),
                        (82, "O(no2)", "opls_761"), (7, "c(no2ar)", "opls_768")]
# A halogen atom bonded to nothing: GROMACS's halide ions (opls_400-403).
# The ions keep the halogen's type, and so its Lennard-Jones values.
HALIDE_PATTERNS = [(62, "F-", "opls_400"), (63, "Cl-", "opls_401"), (64, "Br-", "opls_402"), (65, "I-", "opls_403")]
SULFONYL_PATTERNS = [(69, "S(so2n)", "opls_474"), (50, "O(so2n)", "opls_475"), (49, "O(so2n)", "opls_475"),
                     (69, "S(so2)", "opls_493"), (50, "O(so2)", "opls_494"), (49, "O(so2)", "opls_494"),
                     (53, "N(nh2so2)", "opls_478"), (53, "N(nhso2)", "opls_480"),
                     (38, "HN(nh2so2)", "opls_479"), (38, "HN(nhso2)", "opls_481"),
                     (7, "c(so2n)", "opls_488"), (7, "c(so2)", ("opls_488", SULFONYL_RULE))]


# ---- thiocarbonyls ----
# A C=S whose sulfur has no other neighbour stands for the C=O group it
# replaces, S in O's place (estimated: oplsaa.ff has no thiocarbonyl): the
# carbon (typed as an alkene carbon, 10) and the sulfur (69) take the
# ketone's, aldehyde's, ester's, acid's, amide's or urea's carbonyl carbon
# and oxygen, a thioamide's nitrogen (typed as an amine's, 53, or on a
# benzene ring as an aniline's, 54) the amide nitrogen's, an N-aryl one
# N-phenylacetamide's (opls_265); its hydrogens and the carbons on it have
# the amide's rows already. Each group stays neutral as the C=O group does.
THIO_RULE = "thiocarbonyl: the C=O group's charges with S for O (rule)"
THIOCARBONYL_PATTERNS = [(t, pat, (src, THIO_RULE)) for t, pat, src in (
    (10, "C(co)", "opls_280"), (10, "C(cho)", "opls_277"), (10, "C(coor)", "opls_465"), (10, "C(cooh)", "opls_267"),
    (10, "C(co)ar", "opls_233"), (10, "C(co)arar", "opls_231"), (10, "C(cho)ar", "opls_232"),
    (10, "C(coor)ar", "opls_471"), (10, "C(cooh)ar", "opls_470"),
    (10, "C(con)", "opls_235"), (10, "C(con)ar", "opls_234"), (10, "C(urea)", "opls_247"),
    (69, "S(co)", "opls_281"), (69, "S(cho)", "opls_278"), (69, "S(coor)", "opls_466"), (69, "S(cooh)", "opls_269"),
    (69, "S(con)", "opls_236"), (69, "S(urea)", "opls_248"),
    (53, "N(nh2co)", "opls_237"), (53, "N(nhco)", "opls_238"), (53, "N(nco)", "opls_239"),
    (53, "N(urea)", "opls_249"), (53, "N(nhcoar)", "opls_265"),
    # an N-aryl thioamide's or thiourea's nitrogen carries the aniline type (54)
    (54, "N(nhcoar)", "opls_265"), (54, "N(nco)", "opls_239"))]
# A thionoester's alkoxy oxygen and the hydrogens on its carbon keep the
# ether's and the alkyl's types (47, 29), so they take the ester's rows
# under those types; written after the group types' rows.
THIONOESTER_PATTERNS = [(47, "O(coor)", ("opls_467", THIO_RULE))] + \
    [(29, "HCH%d(ocor)" % n, ("opls_469", THIO_RULE)) for n in (1, 2, 3)]
# ---- end of thiocarbonyls ----


# ---- dithio acids and dithiocarboxylates ----
# A dithio acid R-C(=S)SH and a dithiocarboxylate R-CS2- (R a hydrogen or a
# carbon, of an aromatic ring only a benzene ring's) take the carboxylic acid's and the carboxylate's charges with S for
# both oxygens (estimated: oplsaa.ff has neither group): the acid's C=S as
# the thiocarbonyl rows above (opls_267, 269), its thiol sulfur and hydrogen
# (typed 68 and 37) the hydroxyl's opls_268 and 270, so the group is neutral
# as the acid's; the anion's carbon (typed as an alkene carbon, 10) opls_271
# and both sulfurs opls_272, its alkyl carbon the carboxylate's (273-276),
# so the group is -1. On a benzene ring the anion's carbon takes opls_271
# plus the carboxylate methyl's -0.10 (opls_273 and three opls_140) plus the
# +0.115 of the ring hydrogen it replaces (opls_145 and 146), so that with
# the ring carbon's -0.115 the group is -1.
DITHIO_ACID_RULE = "dithio acid or dithiocarboxylate: the acid's or carboxylate's charges with S for both O (rule)"
ARYL_DITHIO_RULE = ("aryl dithiocarboxylate carbon: the carboxylate's plus its methyl's -0.10 and a ring"
                    " hydrogen (rule)")


def dithio_acid_patterns(nb):
    def q(name):
        return float(nb[name][4])
    aryl = round(q("opls_271") + q("opls_273") + 3 * q("opls_140") + q("opls_146"), 4)
    return [(10, "C(coo)", ("opls_271", DITHIO_ACID_RULE)), (10, "C(coo)ar", (aryl, ARYL_DITHIO_RULE)),
            (69, "S(coo)", ("opls_272", DITHIO_ACID_RULE)), (68, "S(cooh)", ("opls_268", DITHIO_ACID_RULE)),
            (37, "HS(cooh)", ("opls_270", DITHIO_ACID_RULE))]
# ---- end of dithio acids and dithiocarboxylates ----


# ---- phosphoryl groups ----
# A phosphorus with four neighbours, one or more an oxygen bonded to it
# alone, besides them hydroxyls, alkoxy oxygens, saturated and aromatic
# ring carbons (oplscharge.cpp, phosphoryl_key: "p", then the number of
# each, e.g. "pt2or2"). The group is charged 1 less its terminal oxygens
# (one P=O neutral, the others O-). Rule (estimated): each part takes
# GROMACS's dimethylphosphate (opls_440-444) or methylphosphonate values
# (455, 456): a terminal oxygen -0.92 (441), an alkoxy oxygen -0.60 (442)
# and its carbon +0.30 for CH3 (443, hydrogens -0.03, 444; the CHn group
# +0.21), a hydroxyl oxygen -0.60 (442) and its hydrogen an alcohol's
# +0.418 (155), a carbon on P -0.51 for CH3 (455, hydrogens +0.08, 456;
# the CHn group -0.27), a benzene ring carbon on P 0 (as the fusion carbon
# opls_147); the phosphorus the rest. GROMACS's groups take their own rows:
# the dimethylphosphate anion (440-444, which the rule gives too), the
# methyl phosphate dianion (445-449) and the methylphosphonate anion
# (450-456), whose CHn carbons other than CH3 keep the CH3 group's sum.
# Phosphoramides (estimated): an amino nitrogen on the phosphorus (only
# hydrogens and saturated carbons besides it) takes an amide's N group, the
# P=O standing for the C=O: N opls_237/238/239, its hydrogens 240/241, its
# carbons the amide's N-alkyl rows (242-246, "CHn(nhco)", "CHn(nco)"). Each
# such N group adds up to 0, so it counts in the key with the aromatic ring
# carbons "a" and the phosphorus takes the same rest.
# Thiophosphoryl groups (estimated: oplsaa.ff has none): a sulfur bonded to
# the phosphorus alone (P=S) counts in the key as a terminal oxygen and
# takes that oxygen's row of the same key, so the group keeps its charge.
PHOSPHORYL_RULE = "phosphoryl group: dimethylphosphate's parts, P the rest (rule)"
PHOSPHINE_RULE = "phosphine: P 0, its carbons an alkane's (rule)"
THIOPHOSPHORYL_RULE = "thiophosphoryl group: the P=S sulfur as the group's terminal oxygen (rule)"
THIOPHOSPHORYL_S_TYPES = (69,)   # the P=S sulfur's types the program gives it
PHOSPHORYL_GROMACS = {
    # key: (P, terminal O, alkoxy O, C on O, H on it, C on P, H on it)
    "pt2or2": ("opls_440", "opls_441", "opls_442", "opls_443", "opls_444", None, None),
    "pt3or1": ("opls_445", "opls_446", "opls_447", "opls_448", "opls_449", None, None),
    "pt2or1c1": ("opls_450", "opls_451", "opls_452", "opls_453", "opls_454", "opls_455", "opls_456"),
}


def phosphoryl_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    rows = []
    ring_c = 0.0
    for t in range(1, 5):
        for oh in range(5 - t):
            for alk in range(5 - t - oh):
                for c in range(5 - t - oh - alk):
                    a = 4 - t - oh - alk - c
                    key = "pt%d" % t + "".join("%s%d" % (nm, n) for nm, n in
                                               (("oh", oh), ("or", alk), ("c", c), ("a", a)) if n)
                    gro = PHOSPHORYL_GROMACS.get(key)
                    if gro is not None:
                        p, ot, oa = gro[0], gro[1], gro[2]
                        qo = q(gro[3]) + 3 * q(gro[4])
                        qp = q(gro[5]) + 3 * q(gro[6]) if gro[5] else None
                    else:
                        ot, oa = ("opls_441", PHOSPHORYL_RULE), ("opls_442", PHOSPHORYL_RULE)
                        qo = q("opls_443") + 3 * q("opls_444")
                        qp = q("opls_455") + 3 * q("opls_456")
                        unit = t * q("opls_441") + oh * (q("opls_442") + q("opls_155")) + \
                            alk * (q("opls_442") + qo) + c * qp + a * ring_c
                        p = (round((1 - t) - unit, 4), PHOSPHORYL_RULE)
                    rows.append((66, "P(%s)" % key, p))
                    rows.append((50, "O(%s)" % key, ot))
                    for ts in THIOPHOSPHORYL_S_TYPES:
                        rows.append((ts, "S(%s)" % key, (ot[0] if isinstance(ot, tuple) else ot, THIOPHOSPHORYL_RULE)))
                    if alk:
                        for to in (47, 48):
                            rows.append((to, "O(%s)" % key, oa))
                        hs = ("opls_444" if gro is None else gro[4])
                        for n in (3, 2, 1, 0):
                            if gro is not None and n == 3:
                                rows.append((1, "CH3(o%s)" % key, gro[3]))
                                rows.append((29, "HCH3(o%s)" % key, gro[4]))
                                continue
                            rows.append((1, "CH%d(o%s)" % (n, key), (round(qo - n * q(hs), 4), PHOSPHORYL_RULE)))
                            if n:
                                rows.append((29, "HCH%d(o%s)" % (n, key), (hs, PHOSPHORYL_RULE)))
                    if oh:
                        for to in (44, 46):
                            rows.append((to, "O(%s)" % key, ("opls_442", PHOSPHORYL_RULE)))
                        rows.append((36, "HO(%s)" % key, ("opls_155", PHOSPHORYL_RULE)))
                    if c:
                        hs = "opls_456"
                        for n in (3, 2, 1, 0):
                            if gro is not None and gro[5] and n == 3:
                                rows.append((1, "CH3(c%s)" % key, gro[5]))
                                rows.append((29, "HCH3(c%s)" % key, gro[6]))
                                continue
                            rows.append((1, "CH%d(c%s)" % (n, key), (round(qp - n * q(hs), 4), PHOSPHORYL_RULE)))
                            if n:
                                rows.append((29, "HCH%d(c%s)" % (n, key), (hs, PHOSPHORYL_RULE)))
    rows.append((7, "c(p)", (ring_c, PHOSPHORYL_RULE)))
    # phosphines (estimated): the P and a hydrogen on it 0, a saturated
    # carbon on it by its hydrogens an alkane's (opls_135-139, hydrogens
    # 140), a benzene ring carbon on it 0 ("c(p)"), so each part is neutral
    rows.append((66, "P(pr3)", (0.0, PHOSPHINE_RULE)))
    rows.append((36, "HP(pr3)", (0.0, PHOSPHINE_RULE)))
    for n, c in ((3, "opls_135"), (2, "opls_136"), (1, "opls_137"), (0, "opls_139")):
        rows.append((1, "CH%d(cpr3)" % n, (c, PHOSPHINE_RULE)))
        if n:
            rows.append((29, "HCH%d(cpr3)" % n, ("opls_140", PHOSPHINE_RULE)))
    return rows
# ---- end of phosphoryl groups ----


# ---- phenyl esters ----
# An ester whose alkoxy oxygen is on a benzene ring carbon, "coar": the
# carbonyl carbon and oxygen the ester's (opls_465, 466), the alkoxy oxygen
# (type 98) and the ring carbon on it GROMACS's phenyl ester (473, 472),
# which leaves the group neutral; an aryl carbonyl carbon (a phenyl
# benzoate's) the aryl ester's Co (471, methyl benzoate's, estimated here).
PHENYL_ESTER_PATTERNS = [(5, "C(coar)", "opls_465"), (49, "O(coar)", "opls_466"), (98, "O(coar)", "opls_473"),
                         (7, "c(ocoar)", "opls_472"),
                         (5, "C(coar)ar", ("opls_471", "phenyl ester on an aryl carbonyl: methyl benzoate's Co (rule)"))]
# ---- end of phenyl esters ----


# ---- imines ----
# An imine C=N (oplscharge.cpp, imine_group: the nitrogen, type 57, with one
# hydrogen "nhim" or one saturated or aromatic ring carbon "nim", the carbon
# with hydrogens and such carbons alone; amidines, guanidines, oximes and
# hydrazones are left out). oplsaa.ff has no imine; rule (estimated): the
# nitrogen and its hydrogen take neutral arginine's HN=CZ pair (ARGN in
# aminoacids.rtp: NH1 opls_750 -0.785, HH1 +0.34), an N-alkyl imine's
# nitrogen that pair's -0.445, the hydrogens on the imine carbon the
# alkene hydrogen's +0.115 (opls_144) and the imine carbon the rest, so the
# C=N group with its hydrogens is neutral; alkyl carbons on the nitrogen
# or the carbon, "CHn(nim)" and "CHn(cim)", the alkane values by their
# hydrogens (opls_135-139 with opls_140), and a benzene-ring carbon on
# either "c(nim)", "c(cim)" 0 (as the fusion carbon opls_147), so that each
# keeps its group neutral.
IMINE_RULE = "imine: neutral arginine's HN=C N and H, the C=N carbon the rest (rule)"
ARGN_HH1 = 0.34   # aminoacids.rtp, ARGN HH1
# the typing's types of the imine carbon, its hydrogens and the N-H hydrogen
IMINE_C_TYPES, IMINE_HC_TYPES, IMINE_H_TYPES = (10,), (31,), (38,)


def imine_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    pair = round(q("opls_750") + ARGN_HH1, 4)
    hc = q("opls_144")
    rows = [(57, "N(nhim)", ("opls_750", IMINE_RULE)), (57, "N(nim)", (pair, IMINE_RULE))]
    rows += [(t, "HN(nhim)", (ARGN_HH1, IMINE_RULE)) for t in IMINE_H_TYPES]
    for t in IMINE_C_TYPES:
        for n in (0, 1, 2):
            rows.append((t, "CH%d(im)" % n, (round(-pair - n * hc, 4), IMINE_RULE)))
    rows += [(t, "HCH%d(im)" % n, ("opls_144", IMINE_RULE)) for t in IMINE_HC_TYPES for n in (1, 2)]
    for g in ("nim", "cim"):
        for n, c in zip((3, 2, 1, 0), ("opls_135", "opls_136", "opls_137", "opls_139")):
            rows.append((1, "CH%d(%s)" % (n, g), (c, IMINE_RULE)))
            if n:
                rows += [(t, "HCH%d(%s)" % (n, g), ("opls_140", IMINE_RULE)) for t in (29, 35)]
        rows += [(t, "c(%s)" % g, ("opls_147", IMINE_RULE)) for t in (7, 20)]
    return rows
# ---- end of imines ----


# ---- guanidinium ----
# A guanidinium cation (oplscharge.cpp, guanidinium_carbon: a carbon with
# three nitrogens outside small rings, each with hydrogens and saturated
# carbons alone) takes GROMACS's arginine and alkylguanidinium types: the
# carbon opls_302 (type 8, and 9 where the typing gives the amidine's), an
# NH2 nitrogen opls_300 with its hydrogens opls_301, an NHR nitrogen opls_303
# with its hydrogen opls_304, a CH3 on it opls_305 (methylguanidinium), a
# CH2 with one chain carbon beyond opls_307 (arginine's CD, ethylguanidinium)
# and that beta carbon opls_306 as CH3 or opls_308 as CH2 (arginine's CG),
# the hydrogens on both opls_140; "N(guahn)", "CHn(guab)", "CHn(bgua)" by the
# hydrogens n and the number of beta carbons b (saturated carbons whose
# other neighbours are hydrogens and saturated carbons). Rule (estimated) for the
# others: the alkyl group on the nitrogen carries +0.38 as methylguanidinium's
# (0.20 + 3 x 0.06) less the +0.07 each beta carbon carries (ethyl-
# guanidinium's CH3, -0.11 + 3 x 0.06; arginine's CG, -0.05 + 2 x 0.06), its
# hydrogens 0.06 each, plus the +0.115 of the ring hydrogen an aromatic
# ring carbon on it replaces (the toluene rule, "ar" each; the ring keeps
# its -0.115 carbon); a beta CH and C the same +0.07; an NR2 nitrogen the
# NHR pair (-0.26) less one alkyl group's +0.38. So every such cation sums
# to +1.
GUA_RULE = "guanidinium: the alkyl group +0.38 less +0.07 per beta carbon, NR2 the NH pair less one alkyl (rule)"
GUA_C_TYPES, GUA_N_TYPES, GUA_H_TYPES, GUA_HC_TYPES = (8, 9), (57,), (38, 40), (29, 35)


def guanidinium_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    hc = q("opls_140")
    alkyl = round(q("opls_305") + 3 * hc, 4)                 # +0.38
    beta = round(q("opls_306") + 3 * hc, 4)                  # +0.07
    rows = [(t, "C(gua)", "opls_302") for t in GUA_C_TYPES]
    for t in GUA_N_TYPES:
        rows += [(t, "N(guah2)", "opls_300"), (t, "N(guah1)", "opls_303"),
                 (t, "N(guah0)", (round(q("opls_303") + q("opls_304") - alkyl, 4), GUA_RULE))]
    for t in GUA_H_TYPES:
        rows += [(t, "HN(guah2)", "opls_301"), (t, "HN(guah1)", "opls_304")]
    gromacs = {(3, 0, 0): "opls_305", (2, 1, 0): "opls_307"}
    ring_h = q("opls_146")                                   # +0.115
    for n in (3, 2, 1, 0):
        for b in range(0, 4 - n):
            for a in range(0, 4 - n - b):
                src = gromacs.get((n, b, a), (round(alkyl - n * hc - b * beta + a * ring_h, 4), GUA_RULE))
                key = "CH%d(gua%d%s)" % (n, b, "ar" * a)
                rows.append((1, key, src))
                if n:
                    rows += [(t, "H" + key, "opls_140") for t in GUA_HC_TYPES]
    for n, src in ((3, "opls_306"), (2, "opls_308"), (1, (round(beta - hc, 4), GUA_RULE)), (0, (beta, GUA_RULE))):
        rows.append((1, "CH%d(bgua)" % n, src))
        if n:
            rows += [(t, "HCH%d(bgua)" % n, "opls_140") for t in GUA_HC_TYPES]
    return rows
# ---- end of guanidinium ----


# ---- neutral amidines and guanidines ----
# A neutral amidine or guanidine (oplscharge.cpp, neutral_amidine_carbon:
# one =N with a hydrogen or a carbon, one or two singly bonded nitrogens
# with hydrogens and saturated carbons alone): neutral arginine's charges
# (ARGN in aminoacids.rtp, GROMACS's opls_748-752 with the hydrogens the
# .rtp gives): =NH opls_750 -0.785 with H +0.34, NH2 opls_751 -0.785 with
# H +0.36, NHR opls_749 -0.62 with H +0.35, the carbon on NHR opls_748
# (+0.04) and the beta carbon opls_308, the carbon opls_752 (+0.55) in
# neutral arginine's group. Rule (estimated) for the others: a group's
# parts carry what they carry in ARGN: the =N with its hydrogen or its
# alkyl group -0.445 (an =NR nitrogen that sum, its alkyl carbon the alkane
# value, a ring carbon on it or on the carbon 0, as the imines'), an NH2
# -0.065, an NHR with its alkyl group -0.04 (the alkyl group +0.23 less
# +0.07 per beta carbon, plus +0.115 per aromatic ring carbon, as the
# guanidinium's), an NR2 the same -0.04 (the nitrogen -0.50), a hydrogen
# on the carbon the alkene hydrogen's +0.115; the carbon the rest, so that
# the group is neutral ("(amd:" the singly bonded nitrogens' hydrogens ")H"
# the carbon's).
AMD_RULE = "neutral amidine/guanidine: neutral arginine's parts, the carbon the rest (rule)"
ARGN_H = {"=h1": 0.34, "h2": 0.36, "h1": 0.35}   # aminoacids.rtp, ARGN HH1, HH21, HE


def amidine_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    hc, ring_h = q("opls_140"), q("opls_146")
    beta = round(q("opls_306") + 3 * hc, 4)                            # +0.07
    double = round(q("opls_750") + ARGN_H["=h1"], 4)                   # -0.445
    nh2 = round(q("opls_751") + 2 * ARGN_H["h2"], 4)                   # -0.065
    alkyl = round(q("opls_748") + 2 * hc + beta, 4)                    # +0.23
    nhr = round(q("opls_749") + ARGN_H["h1"] + alkyl, 4)              # -0.04
    unit = {2: nh2, 1: nhr, 0: nhr}
    rows = [(57, "N(amd=h1)", "opls_750"), (57, "N(amd=h0)", (double, AMD_RULE)),
            (57, "N(amdh2)", "opls_751"), (57, "N(amdh1)", "opls_749"),
            (57, "N(amdh0)", (round(nhr - 2 * alkyl, 4), AMD_RULE))]
    # the hydrogens: the .rtp's values, which it marks as guessed
    rows += [(38, "HN(amd%s)" % k, (v, "neutral arginine's H, ARGN in aminoacids.rtp")) for k, v in ARGN_H.items()]
    for singles in ("2", "1", "0", "22", "21", "20", "11", "10", "00"):
        for m in (0, 1) if len(singles) == 1 else (0,):
            c = round(-double - sum(unit[int(x)] for x in singles) - m * q("opls_144"), 4)
            src = "opls_752" if (singles, m) == ("21", 0) else (c, AMD_RULE)
            for t in (8, 9):
                rows.append((t, "C(amd:%s)H%d" % (singles, m), src))
            if m:
                rows.append((31, "HC(amd:%s)H%d" % (singles, m), ("opls_144", AMD_RULE)))
    for n in (3, 2, 1, 0):
        for b in range(0, 4 - n):
            for a in range(0, 4 - n - b):
                key = "CH%d(amd%d%s)" % (n, b, "ar" * a)
                src = "opls_748" if (n, b, a) == (2, 1, 0) else \
                    (round(alkyl - n * hc - b * beta + a * ring_h, 4), AMD_RULE)
                rows.append((1, key, src))
                if n:
                    rows += [(t, "H" + key, "opls_140") for t in (29, 35)]
    for n, src in ((3, ("opls_306", AMD_RULE)), (2, ("opls_308", AMD_RULE)), (1, (round(beta - hc, 4), AMD_RULE)),
                   (0, (beta, AMD_RULE))):
        rows.append((1, "CH%d(bamd)" % n, src))
        if n:
            rows += [(t, "HCH%d(bamd)" % n, "opls_140") for t in (29, 35)]
    for n, c in zip((3, 2, 1, 0), ("opls_135", "opls_136", "opls_137", "opls_139")):
        for g in ("amd=h0", "camd"):
            rows.append((1, "CH%d(%s)" % (n, g), (c, AMD_RULE)))
            if n:
                rows += [(t, "HCH%d(%s)" % (n, g), ("opls_140", AMD_RULE)) for t in (29, 35)]
    rows += [(t, "c(%s)" % g, ("opls_147", AMD_RULE)) for t in (7, 20) for g in ("amd=h0", "camd")]
    return rows
# ---- end of neutral amidines and guanidines ----


# ---- bonds between heteroatoms and N-oxides ----
# A nitrogen or an oxygen single-bonded to another one (hydrazines,
# hydrazides, hydrazones, oximes and their ethers, hydroxylamines) or
# bearing a polyhalogenated carbon (CF3O, CF2N) is described by its group
# with the partner counted as an alkyl carbon (oplscharge.cpp, pair_key:
# "N(nh2-1)", the group and the number of partners). oplsaa.ff has none of
# these groups; rule (estimated): the heteroatom takes its group's charge
# (GROMACS's amine, amide, aniline, sulfonamide, alcohol, ether, ester and
# anisole types, the imine rule's N) plus, for each partner, the share the
# group's CH3 carbon carries with its hydrogens (methylamine's opls_903 and
# 3 x 911 +0.18, N-methylacetamide's 242 and 3 x 140 +0.20, methanol's 157
# and 3 x 156 +0.265, ...), so that each side of the bond is neutral; its
# hydrogens and its other neighbours keep the group's rows (a hydroxyl's
# H opls_155). The polyhalogenated carbon keeps its group's rows.
# An N-oxide's oxygen takes MMFF94's bond charge increment of the N-oxide
# bond (types 32-68 of Open Babel's mmffchg.par, the oxygen -0.75) and its
# nitrogen the same +0.75 on top of the amine's or the ring nitrogen's own
# charge (trimethylamine N-oxide as trimethylamine, pyridine N-oxide as
# pyridine), so that the group keeps its charge; the amine's carbons and
# hydrogens keep the amine's rows.
PAIR_RULE = "heteroatom on a heteroatom or CF3: its group's charge plus the CH3 share per partner (rule)"
NOXIDE_RULE = "N-oxide: MMFF94 32-68 bond increment on the N-O, the amine or ring N's charge (rule)"
NOXIDE_MMFF_TYPES = (32, 68)
# group: (types of the heteroatom, its charge, the CH3 carbon on it and that carbon's hydrogen)
PAIR_GROUPS = {
    "nh2": ((53,), "opls_900", "opls_903", "opls_911"),
    "nh": ((53, 58), "opls_901", "opls_904", "opls_911"),
    "n": ((53, 58, 61), "opls_902", "opls_905", "opls_911"),
    "nhco": ((55, 58, 53), "opls_238", "opls_242", "opls_140"),
    "nco": ((55, 53, 61), "opls_239", "opls_243", "opls_140"),
    "anh": ((54,), "opls_901", "opls_904", "opls_911"),
    "an": ((54,), "opls_902", "opls_905", "opls_911"),
    "nhso2": ((53, 118), "opls_480", "opls_482", "opls_483"),
    "nso2": ((53, 118), (-0.660, TERTIARY_SULFONAMIDE_RULE), "opls_482", "opls_483"),
    "nim": ((57,), None, "opls_135", "opls_140"),     # the imine rule's N(nim)
    "oh": ((44,), "opls_154", "opls_157", "opls_156"),
    "or": ((47, 48), "opls_180", "opls_181", "opls_185"),
    "ocor": ((47, 98), "opls_467", "opls_468", "opls_469"),
    "oar": ((47,), "opls_179", "opls_181", "opls_185"),
}
# Pyridine-type ring nitrogens (pyridine, pyrimidine, pyrazine, pyridazine)
# with the N-oxide's oxygen outside the ring, however it is drawn.
NOXIDE_RINGS = [("n[ccccc]", "opls_520"), ("n[cnccc]", "opls_530"), ("n[ccncc]", "opls_527"),
                ("n[ncccc]", "opls_537")]


def hetero_pair_patterns(nb):
    q = lambda src: src[0] if isinstance(src, tuple) else float(nb[src][4])  # noqa: E731
    rows = []
    for g, (types, base, c, h) in PAIR_GROUPS.items():
        share = q(c) + 3 * q(h)
        qn = q(base) if base is not None else round(q("opls_750") + ARGN_HH1, 4)
        sym = "O" if g.startswith("o") else "N"
        for t in types:
            for n in (1, 2):
                rows.append((t, "%s(%s-%d)" % (sym, g, n), (round(qn + n * share, 4), PAIR_RULE)))
    rows.append((36, "HO(oh)", ("opls_155", PAIR_RULE)))
    bci = mmff_bci(*NOXIDE_MMFF_TYPES)
    rows += [(t, "O(nox)", (-bci, NOXIDE_RULE)) for t in (50, 49, 52)]
    for g, src in (("nh2", "opls_900"), ("nh", "opls_901"), ("n", "opls_902")):
        rows += [(t, "N(%sox)" % g, (round(q(src) + bci, 4), NOXIDE_RULE)) for t in (56, 53)]
    for pat, src in NOXIDE_RINGS:
        rows += [(60, pat + o, (round(q(src) + bci, 4), NOXIDE_RULE)) for o in ("O", "o", "=O", "=o")]
    # the ring hydrogens next to the N-oxide's nitrogen, which the typing gives
    # the type of a hydrogen next to a ring N-H (42): pyridine's and the
    # diazines', "Hc[ncccc](nox)"
    rows += [(t, pat + "(nox)", src) for pat, src in (("Hc[ncccc]", "opls_524"), ("Hc[ncncc]", "opls_535"),
                                                      ("Hc[nccnc]", "opls_529"), ("Hc[nnccc]", "opls_540"),
                                                      ("Hc[ncccn]", "opls_534")) for t in (42, 34, 43)]
    return rows
# ---- end of bonds between heteroatoms and N-oxides ----


# ---- fused bicyclic aromatic rings ----
# Indole, quinoline and purine (9H): GROMACS's ring atoms and hydrogens
# (opls_587-602, 603-619, 620-632). The program writes a ring atom of two
# fused rings of pi atoms as the atom, "{" the rim of both rings "}" and
# its place on the rim, then its exocyclic heavy neighbours (oplscharge.cpp,
# fused_ring_key): the rim walked from a fusion atom, of the four walks the
# one whose letters compare highest ("h" a nitrogen with three neighbours),
# the atom's lowest place among such walks. fused_ring_rows computes the
# same with RDKit for each molecule below, whose SMILES number the atoms as
# GROMACS's types do: (SMILES with atom maps, {map: (program type, GROMACS
# type, program type of its hydrogen, GROMACS type of the hydrogen)}). A
# ring atom with an alkyl group in its hydrogen's place takes its X-H pair
# less the alkyl group's +0.115 (the rule of alkyl_ring_patterns,
# estimated; a nitrogen then has type 61).
FUSED_RINGS = [
    ("[nH:1]1[cH:2][cH:3][c:9]2[cH:4][cH:5][cH:6][cH:7][c:8]12",   # indole
     {1: (58, "opls_587", 38, "opls_596"), 2: (23, "opls_588", 42, "opls_597"), 3: (7, "opls_589", 34, "opls_598"),
      4: (7, "opls_590", 34, "opls_599"), 5: (7, "opls_591", 34, "opls_600"), 6: (7, "opls_592", 34, "opls_601"),
      7: (7, "opls_593", 34, "opls_602"), 8: (23, "opls_594", None, None), 9: (7, "opls_595", None, None)}),
    ("[n:1]1[cH:2][cH:3][cH:4][c:10]2[cH:5][cH:6][cH:7][cH:8][c:9]12",   # quinoline
     {1: (60, "opls_603", None, None), 2: (7, "opls_604", 34, "opls_613"), 3: (7, "opls_605", 34, "opls_614"),
      4: (7, "opls_606", 34, "opls_615"), 5: (7, "opls_607", 34, "opls_616"), 6: (7, "opls_608", 34, "opls_617"),
      7: (7, "opls_609", 34, "opls_618"), 8: (7, "opls_610", 34, "opls_619"), 9: (7, "opls_611", None, None),
      10: (7, "opls_612", None, None)}),
    ("[n:1]1[cH:2][n:3][c:4]2[nH:9][cH:8][n:7][c:5]2[cH:6]1",   # purine
     {1: (60, "opls_620", None, None), 2: (19, "opls_621", 43, "opls_629"), 3: (60, "opls_622", None, None),
      4: (23, "opls_623", None, None), 5: (23, "opls_624", None, None), 6: (7, "opls_625", 34, "opls_630"),
      7: (59, "opls_626", None, None), 8: (15, "opls_627", 43, "opls_631"), 9: (58, "opls_628", 38, "opls_632")}),
]


def fused_ring_keys(smiles):
    """{atom map number: pattern of the ring atom} by fused_ring_key's rule."""
    from rdkit import Chem
    m = Chem.MolFromSmiles(smiles)
    rings = [set(r) for r in m.GetRingInfo().AtomRings()]
    ring_atoms = set().union(*rings)
    fusion = sorted(rings[0] & rings[1])

    def letter(a):
        if a.GetAtomicNum() == 7 and a.GetDegree() + a.GetTotalNumHs() == 3:
            return "h"
        return a.GetSymbol()[0].lower()

    walks = []
    for f in range(2):
        start, other = fusion[f], fusion[1 - f]
        first = [n.GetIdx() for n in m.GetAtomWithIdx(start).GetNeighbors()
                 if n.GetIdx() in ring_atoms and n.GetIdx() != other]
        for d in range(2):
            walk, prev, cur = [start], start, first[d]
            while cur != start:
                walk.append(cur)
                nxt = [n.GetIdx() for n in m.GetAtomWithIdx(cur).GetNeighbors()
                       if n.GetIdx() in ring_atoms and n.GetIdx() != prev and not (cur == other and n.GetIdx() == start)]
                prev, cur = cur, nxt[0]
            walks.append(("".join(letter(m.GetAtomWithIdx(i)) for i in walk), walk))
    best = max(t for t, _w in walks)
    out = {}
    for a in m.GetAtoms():
        place = min(w.index(a.GetIdx()) for t, w in walks if t == best)
        out[a.GetAtomMapNum()] = a.GetSymbol()[0].lower() + "{" + best + "}" + str(place)
    return out


def fused_ring_rows(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    rows = []
    for smiles, atoms in FUSED_RINGS:
        keys = fused_ring_keys(smiles)
        for n, (t, src, th, hsrc) in sorted(atoms.items()):
            rows.append((t, keys[n], src))
            if th is not None:
                rows.append((th, "H" + keys[n], hsrc))
                rows.append((61 if t == 58 else t, keys[n] + "C", (round(q(src) + q(hsrc) - 0.115, 4), ALKYL_RING_RULE)))
    return rows
# ---- end of fused bicyclic aromatic rings ----


# ---- amino groups on heteroaromatic rings ----
# An amino group on an aromatic ring carbon whose nitrogen the typing gives
# the amidine type (57, when the ring carbon is drawn with a C=N bond: an
# aminopyrimidine, a 2-aminothiazole; oplscharge.cpp,
# heteroaryl_amine_group) takes the aniline group's keys, "anh2", "anh" and
# "an", so that its charges are those of the same group whose nitrogen is
# typed as an aniline's (54, the ring carbon drawn without one): the
# nitrogen aniline's, N-methylaniline's and N,N-dimethylaniline's (opls_900,
# 901, 902), its hydrogens and alkyl carbons their rows above, the ring
# carbon its C-H pair plus the benzene ring carbon's value for the group
# (alkyl_ring_patterns), so that the group is neutral. Estimated: GROMACS's
# heteroaryl amines are whole molecules (diaminopyridine, the nucleic
# acid bases).
HETARYL_AMINE_RULE = "amino group on a heteroaromatic ring: the aniline group's N (rule)"


# A ring atom of the fused bicycles above (FUSED_RINGS) with an amino
# group in its hydrogen's place (an adenine's C6, oplscharge.cpp,
# fused_amine_key: the bicycle's key, then the group) takes its C-H pair
# plus the aniline ring carbon's value for the group (opls_916-918), as on
# a single ring; typed CA when the bare atom is CQ.
ANILINE_RING_C = (("anh2", "opls_916"), ("anh", "opls_917"), ("an", "opls_918"))


def heteroaryl_amine_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    rows = [(57, "N(%s)" % g, (src, HETARYL_AMINE_RULE))
            for g, src in (("anh2", "opls_900"), ("anh", "opls_901"), ("an", "opls_902"))]
    for smiles, atoms in FUSED_RINGS:
        keys = fused_ring_keys(smiles)
        for n, (t, src, th, hsrc) in sorted(atoms.items()):
            if th is None or t not in (7, 19, 23, 15):
                continue
            for g, ring_c in ANILINE_RING_C:
                for tt in sorted({t, 7}):
                    rows.append((tt, "%s(%s)" % (keys[n], g),
                                 (round(q(src) + q(hsrc) + q(ring_c), 4), HETARYL_AMINE_RULE)))
    return rows
# ---- end of amino groups on heteroaromatic rings ----


# ---- polyhalogenated carbons ----
# A saturated carbon with two or more fluorines, chlorines or bromines and
# besides them only hydrogens and carbons (CF3, CF2, CHCl2, CCl4), "CHn(g)"
# with g its halogens by element and number ("f3", "cl2", "f2cl1") and "ar"
# when it is bonded to an aromatic ring atom; its halogens "X(g)", the ring
# carbon bearing it "c(g)". GROMACS's rows where oplsaa.ff has the group:
# perfluoroalkanes' CF3 and CF2 (opls_961, 962, F 965) and
# trifluoromethylbenzene's CF3, F and ring carbon (opls_725, 726, 724); a
# CF3 on a heteroaromatic ring carbon that carbon its C-H pair's sum plus
# opls_724's 0.15 (the rule of alkyl_ring_patterns). Every other such group
# has no rows: the program charges it from its formal charges and bond
# increments (src/forcefield/assign/oplsformal.cpp).
POLYHALO_GROMACS = {("f3", 0): ("opls_961", "opls_965"), ("f2", 0): ("opls_962", "opls_965"),
                    ("f3ar", 0): ("opls_725", "opls_726")}


def polyhalo_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    rows = []
    for (g, nh), (carbon, fluorine) in sorted(POLYHALO_GROMACS.items()):
        rows.append((1, "CH%d(%s)" % (nh, g), carbon))
        rows.append((62, "F(%s)" % g, fluorine))
    rows.append((7, "c(f3ar)", "opls_724"))
    for t, pat, c, h in ALKYL_RING_POSITIONS:
        rows.append((t, pat + "(f3ar)", (round(q(c) + q(h) + q("opls_724"), 4), HETERO_ARYL_RULE)))
    return rows
# ---- end of polyhalogenated carbons ----


# ---- carbonyl groups without a row ----
# A C=O whose carbon no group above describes (imides, acyl ureas, uracils,
# carbonates, anhydrides, lactones and lactams on a ring C=C, enamides;
# oplscharge.cpp, cx_carbon_key): each nitrogen or oxygen on the carbon is a
# token, "n" or "o", its number k of carbonyl carbons (1 or 2), hydrogens,
# saturated carbons and aromatic ring carbons ("n2100" an imide's N-H, "nd"
# an amide nitrogen with rows of its own). Rule (estimated): the nitrogen
# with one carbonyl takes the secondary amide's N, H and N-alkyl carbon
# (opls_238, 241, the N-methyl share 242 + 3 x 140), with two GROMACS's
# imide N and H (opls_251, 254; an alkyl carbon on it the hydrogen's share,
# its CHn carbon 0.37 less 0.06 per hydrogen); an oxygen the ester's
# alkoxy O and alkoxy carbons (opls_467, 468 + 3 x 469 by CHn, 490-492);
# an aromatic ring carbon on either lacks its ring hydrogen's +0.115, which
# the carbonyl carbon carries (tokens in sorted order in the key). The
# C=O oxygen takes the imide's (opls_253) with an imide nitrogen, else the
# amide's (236) with a nitrogen, the ester's (466) with an oxygen, the
# ketone's (281); the carbon the rest: minus its oxygen, minus each token
# group's charge divided among its k carbonyl carbons, plus 0.115 per
# aromatic ring carbon on it, so that the whole is neutral.
CX_RULE = "carbonyl group with no row: amide, imide or ester parts, the carbon the rest (rule)"
CX_ARYL = 0.115


def cx_tokens():
    """The nitrogen and oxygen tokens of the rule."""
    return ["n%d%d%d%d" % (k, h, r, a) for k in (1, 2) for h in range(3) for r in range(3) for a in range(3)
            if h + r + a <= 3 - k] + \
        ["o%d0%d%d" % (k, r, a) for k in (1, 2) for r in range(2) for a in range(2) if r + a <= 2 - k]


def cx_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    est = lambda v: (round(v, 4), CX_RULE)  # noqa: E731
    n_parts = {1: (q("opls_238"), q("opls_241"), q("opls_242") + 3 * q("opls_140")),
               2: (q("opls_251"), q("opls_254"), q("opls_254"))}
    ester_alkyl = q("opls_468") + 3 * q("opls_469")

    def part(tok):
        if tok == "nd":
            return 0.0
        k, h, r, a = (int(x) for x in tok[1:])
        if tok[0] == "n":
            qn, qh, share = n_parts[k]
            return (qn + h * qh + r * share - a * CX_ARYL) / k
        return (q("opls_467") + r * ester_alkyl - a * CX_ARYL) / k

    def oxygen(toks):
        if any(t[0] == "n" and t != "nd" and t[1] == "2" for t in toks):
            return "i", "opls_253"
        if any(t[0] == "n" for t in toks):
            return "n", "opls_236"
        return ("o", "opls_466") if toks else ("c", "opls_281")

    toks = cx_tokens() + ["nd"]
    combos = [([t], ar) for t in toks if t != "nd" for ar in ("", "ar")] + \
        [([t, u], "") for t in toks for u in toks if t <= u and (t, u) != ("nd", "nd")]
    rows = []
    for ts, ar in combos:
        cls, osrc = oxygen(ts)
        charge = -q(osrc) - sum(part(t) for t in ts) + CX_ARYL * (len(ar) // 2)
        rows.append((5, "C(x%s)%s" % ("".join(ts), ar), est(charge)))
    for cls, osrc in (("i", "opls_253"), ("n", "opls_236"), ("o", "opls_466"), ("c", "opls_281")):
        rows.append((49, "O(cx%s)" % cls, (osrc, CX_RULE)))
    for k in (1, 2):
        qn, qh, share = n_parts[k]
        rows += [(t, "N(nx%d)" % k, est(qn)) for t in (55, 58, 61, 53, 54)]
        rows += [(t, "HN(nx%d)" % k, est(qh)) for t in (39, 38)]
        for n in (3, 2, 1, 0):
            rows.append((1, "CH%d(nx%d)" % (n, k), est(share - n * q("opls_140"))))
            if n:
                rows += [(t, "HCH%d(nx%d)" % (n, k), ("opls_140", CX_RULE)) for t in (29, 35)]
    rows += [(t, "O(ox%d)" % k, ("opls_467", CX_RULE)) for t in (47, 98, 48) for k in (1, 2)]
    for n, c in ((3, "opls_468"), (2, "opls_490"), (1, "opls_491"), (0, "opls_492")):
        rows.append((1, "CH%d(ox1)" % n, (c, CX_RULE)))
        if n:
            rows += [(t, "HCH%d(ox1)" % n, ("opls_469", CX_RULE)) for t in (29, 100)]
    return rows
# ---- end of carbonyl groups without a row ----


# Five-membered heteroaromatic rings and the diazines: GROMACS's ring atoms
# and hydrogens by their place (the ring from the atom in canonical order)
# for ring atoms with no substituent: pyrrole (542-547), furan (566-570),
# imidazole (557-565), oxazole (571-578), isoxazole (579-586), pyrazole
# (548-556), pyrimidine (530-536), pyrazine (527-529), thiazole (633-640)
# and 1,3,5-triazine (641-643). GROMACS has no thiophene: its ring has no
# rows and takes bond increments in the program. Imidazole's C4 and C5 and pyrazole's C3 and C5
# are told apart by their ring written with the hydrogen-bearing nitrogen
# as "h" ("c[hcnc]" is imidazole's C5); where the ring is written without
# it, each pair takes the mean of its two values (estimated), so that the
# ring stays neutral.
IMIDAZOLE_RULE = "imidazole C4/C5: mean of opls_560 and opls_561 (rule)"
PYRAZOLE_RULE = "pyrazole C3/C5: mean of opls_550 and opls_552 (rule)"


def hetero_ring_patterns(nb):
    def est(src, note):
        return (src, note)
    rows = [
        # pyrrole: N-H, C2, C3 and their hydrogens
        (58, "n[cccc]", "opls_542"), (23, "c[nccc]", "opls_543"), (7, "c[cncc]", "opls_544"),
        (38, "Hn[cccc]", "opls_545"), (42, "Hc[nccc]", "opls_546"), (34, "Hc[cncc]", "opls_547"),
        # furan
        (47, "o[cccc]", "opls_566"), (14, "c[occc]", "opls_567"), (22, "c[cocc]", "opls_568"),
        (34, "Hc[occc]", "opls_569"), (34, "Hc[cocc]", "opls_570"),
        # imidazole
        (58, "n[cncc]", "opls_557"), (15, "c[nccn]", "opls_558"), (59, "n[cncc]", "opls_559"),
        (23, "c[nchc]", "opls_560"), (23, "c[hcnc]", "opls_561"),
        (23, "c[ncnc]", ((float(nb["opls_560"][4]) + float(nb["opls_561"][4])) / 2, IMIDAZOLE_RULE)),
        (38, "Hn[cncc]", "opls_562"), (43, "Hc[nccn]", "opls_563"), (34, "Hc[ncnc]", "opls_564"),
        (42, "Hc[ncnc]", "opls_565"),
        # oxazole
        (47, "o[cncc]", "opls_571"), (14, "c[occn]", "opls_572"), (59, "n[cocc]", "opls_573"),
        (7, "c[ncoc]", "opls_574"), (14, "c[ocnc]", "opls_575"),
        (43, "Hc[occn]", "opls_576"), (34, "Hc[ncoc]", "opls_577"), (34, "Hc[ocnc]", "opls_578"),
        # thiazole
        (69, "s[cncc]", "opls_633"), (14, "c[sccn]", "opls_634"), (59, "n[cscc]", "opls_635"),
        (7, "c[ncsc]", "opls_636"), (14, "c[scnc]", "opls_637"),
        (43, "Hc[sccn]", "opls_638"), (34, "Hc[ncsc]", "opls_639"), (34, "Hc[scnc]", "opls_640"),
        # isoxazole
        (47, "o[nccc]", "opls_579"), (59, "n[occc]", "opls_580"), (7, "c[nocc]", "opls_581"),
        (7, "c[conc]", "opls_582"), (14, "c[oncc]", "opls_583"),
        (34, "Hc[nocc]", "opls_584"), (34, "Hc[conc]", "opls_585"), (34, "Hc[oncc]", "opls_586"),
        # pyrazole (C3 and C5 share a pattern as imidazole's C4 and C5)
        (58, "n[nccc]", "opls_548"), (59, "n[nccc]", "opls_549"), (7, "c[cnnc]", "opls_551"),
        (23, "c[nhcc]", "opls_550"), (23, "c[hncc]", "opls_552"),
        (23, "c[nncc]", ((float(nb["opls_550"][4]) + float(nb["opls_552"][4])) / 2, PYRAZOLE_RULE)),
        (38, "Hn[nccc]", "opls_553"), (34, "Hc[nncc]", "opls_554"), (34, "Hc[cnnc]", "opls_555"),
        (42, "Hc[nncc]", "opls_556"),
        # pyrimidine and pyrazine
        (60, "n[cnccc]", "opls_530"), (19, "c[ncccn]", "opls_531"), (7, "c[ncncc]", "opls_532"),
        (7, "c[cncnc]", "opls_533"), (43, "Hc[ncccn]", "opls_534"), (34, "Hc[ncncc]", "opls_535"),
        (34, "Hc[cncnc]", "opls_536"),
        (60, "n[ccncc]", "opls_527"), (7, "c[nccnc]", "opls_528"), (34, "Hc[nccnc]", "opls_529"),
        # 1,3,5-triazine
        (60, "n[cncnc]", "opls_641"), (19, "c[ncncn]", "opls_642"), (43, "Hc[ncncn]", "opls_643"),
    ]
    return rows + alkyl_ring_patterns(nb)


# A ring carbon of these rings (and pyridine's) with an alkyl group in its
# hydrogen's place: the ring written with its exocyclic atom, "C", takes
# the sum of its C-H pair less the alkyl group's +0.115 (the toluene rule
# above, CHn(ar), which also serves a carbon on an aromatic ring's
# nitrogen), so that the ring stays neutral (estimated: GROMACS has no
# alkyl heteroaromatics). (type, ring pattern, C, H); thiophene as furan.
ALKYL_RING_RULE = "alkyl on a heteroaromatic ring atom: its X-H pair less +0.115 (rule)"
ALKYL_RING_POSITIONS = [
    (7, "c[ncccc]", "opls_521", "opls_524"), (7, "c[cnccc]", "opls_522", "opls_525"),
    (7, "c[ccncc]", "opls_523", "opls_526"),
    (19, "c[ncccn]", "opls_531", "opls_534"), (7, "c[ncncc]", "opls_532", "opls_535"),
    (7, "c[cncnc]", "opls_533", "opls_536"), (7, "c[nccnc]", "opls_528", "opls_529"),
    (23, "c[nccc]", "opls_543", "opls_546"), (7, "c[cncc]", "opls_544", "opls_547"),
    (14, "c[occc]", "opls_567", "opls_569"), (22, "c[cocc]", "opls_568", "opls_570"),
    (14, "c[sccc]", "opls_567", "opls_569"), (22, "c[cscc]", "opls_568", "opls_570"),
    (15, "c[nccn]", "opls_558", "opls_563"), (23, "c[nchc]", "opls_560", "opls_564"),
    (23, "c[hcnc]", "opls_561", "opls_565"),
    (14, "c[occn]", "opls_572", "opls_576"), (7, "c[ncoc]", "opls_574", "opls_577"),
    (14, "c[ocnc]", "opls_575", "opls_578"),
    (14, "c[sccn]", "opls_634", "opls_638"), (7, "c[ncsc]", "opls_636", "opls_639"),
    (14, "c[scnc]", "opls_637", "opls_640"),
    # 1,3,5-triazine, its ring carbon with a substituent typed CA
    (19, "c[ncncn]", "opls_642", "opls_643"), (7, "c[ncncn]", "opls_642", "opls_643"),
    (7, "c[nocc]", "opls_581", "opls_584"), (7, "c[conc]", "opls_582", "opls_585"),
    (14, "c[oncc]", "opls_583", "opls_586"),
    (7, "c[cnnc]", "opls_551", "opls_555"), (23, "c[nhcc]", "opls_550", "opls_554"),
    (23, "c[hncc]", "opls_552", "opls_556"),
]


# The ring nitrogens that carry a hydrogen, with an alkyl group in its
# place (type 61, the ring N with three heavy neighbours): pyrrole's,
# imidazole's and pyrazole's N1 by the same rule.
ALKYL_RING_POSITIONS_N = [(61, "n[cccc]", "opls_542", "opls_545"), (61, "n[cncc]", "opls_557", "opls_562"),
                          (61, "n[nccc]", "opls_548", "opls_553")]


# The same rule for the benzene-ring groups above on a heteroaromatic ring
# carbon, "c[ncccc](anh2)": the ring carbon takes its C-H pair plus the
# benzene ring carbon's value for the group (aniline's 0.18 for NH2; a
# fusion or biaryl carbon's 0; a ring carbon on an imine's N or C 0, as
# c(nim) and c(cim) below), the group its own rows; and a halogen on a
# six-membered one (the carbon "c[ncccc]Cl", the halogen "Clc[ncccc]") the
# halobenzene pair's values with the same sum. Estimated. The "ar" rows
# also serve the fusion carbon of a benzene ring and one of these rings
# (benzofuran, benzimidazole, benzothiazole, quinoxaline; oplscharge.cpp,
# benzo_fused_carbon): its C-H pair in the heteroaromatic ring plus
# naphthalene's fusion carbon's 0 for the benzene ring, so both stay neutral.
HETERO_ARYL_RULE = "group on a heteroaromatic ring carbon: its C-H pair plus the benzene value (rule)"
ARYL_GROUPS = ["nhcoar", "nco", "anh2", "anh", "an", "oar", "so2n", "so2", "ar", "no2ar"]
HALOBENZENE = [("F", 62, "opls_718", "opls_719"), ("Cl", 63, "opls_263", "opls_264"),
               ("Br", 64, "opls_729", "opls_730"), ("I", 65, "opls_731", "opls_732")]


def alkyl_ring_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    rows = [(t, pat + "C", (round(q(c) + q(h) - 0.115, 4), ALKYL_RING_RULE))
            for t, pat, c, h in ALKYL_RING_POSITIONS + ALKYL_RING_POSITIONS_N]
    benzene = {row[1][2:-1]: row[2] for row in AMIDE_PATTERNS + SULFONYL_PATTERNS + NITRO_GROUP_PATTERNS
               if row[1].startswith("c(")}
    for t, pat, c, h in ALKYL_RING_POSITIONS:
        for g in ARYL_GROUPS:
            b = benzene[g] if isinstance(benzene[g], str) else benzene[g][0]
            b = q(b) if isinstance(b, str) else b
            rows.append((t, pat + "(" + g + ")", (round(q(c) + q(h) + b, 4), HETERO_ARYL_RULE)))
        for g in ("nim", "cim"):   # imines: the benzene ring carbon's 0 (opls_147)
            rows.append((t, pat + "(" + g + ")", (round(q(c) + q(h) + q("opls_147"), 4), HETERO_ARYL_RULE)))
        if pat.count("c") + pat.count("n") == 6:   # six-membered: the halogens too
            for x, tx, cx, hx in HALOBENZENE:
                rows.append((t, pat + x, (round(q(c) + q(h) + q(cx), 4), HETERO_ARYL_RULE)))
                rows.append((tx, x + pat, (q(hx), HETERO_ARYL_RULE)))
    return rows


# Hydrogens whose value is not the alkyl hydrogen's 0.06, which every
# other hydrogen on these carbons takes from its own rows.
HC_OWN = ("opls_156", "opls_185", "opls_469", "opls_477", "opls_483", "opls_485", "opls_153", "opls_958")


def alpha_rows(groups):
    """The CHn(g) rows of the carbons (and their own hydrogens) of `groups`."""
    return [row for g, by_h in groups.items() for n, (c, h) in zip((3, 2, 1, 0), by_h)
            for row in [(1, "CH%d(%s)" % (n, g), c)] +
            # a hydrogen on an estimated carbon is marked with the carbon's rule
            ([(29, "HCH%d(%s)" % (n, g), h if isinstance(c, str) else (h, c[1]))] if h in HC_OWN else [])]


HETERO_ALPHA_PATTERNS = alpha_rows(HETERO_ALPHA) + \
    [(53, "N(nh2)", "opls_900"), (53, "N(nh)", "opls_901"), (53, "N(n)", "opls_902"),
     (38, "HN(nh2)", "opls_909"), (38, "HN(nh)", "opls_910")]

# ---- Alkylammonium cations ----
# An ammonium nitrogen (type 56) bonded to hydrogens and saturated carbons
# only: "nh3p" RNH3+ (GROMACS's opls_287 N -0.30, 290 H +0.33; its carbon by
# its hydrogens 291-294, hydrogens opls_140, so each alkyl group carries
# +0.31), "nh2p" R2NH2+ (N-terminal proline's N opls_309 -0.20 and H 310
# +0.31; CH3 opls_297, CH2 296, so each alkyl group carries +0.29; CH and C
# the same share, estimated), "nhp" R3NH+ (no GROMACS type: the H and the
# alkyl groups as R2NH2+'s, the N the rest, -0.18, estimated) and "np"
# R4N+ (opls_288, N 0.00; its carbons the group's +0.25 share, estimated),
# so that the cation adds up to +1.
AMMONIUM_RULE = "alkylammonium carbon with no row: the group's share of the +1 (rule)"
AMMONIUM_N_RULE = "R3NH+ nitrogen: the +1 less R2NH2+'s N-H and alkyl groups (rule)"
AMMONIUM_ALPHA_NH2P = (("opls_297", "opls_140"), ("opls_296", "opls_140"), ((0.230, AMMONIUM_RULE), "opls_140"),
                       ((0.290, AMMONIUM_RULE), None))
AMMONIUM_ALPHA = {
    "nh3p": (("opls_291", "opls_140"), ("opls_292", "opls_140"), ("opls_293", "opls_140"), ("opls_294", None)),
    "nh2p": AMMONIUM_ALPHA_NH2P,
    "nhp": AMMONIUM_ALPHA_NH2P,
    "np": (((0.070, AMMONIUM_RULE), "opls_140"), ((0.130, AMMONIUM_RULE), "opls_140"),
           ((0.190, AMMONIUM_RULE), "opls_140"), ((0.250, AMMONIUM_RULE), None)),
}
AMMONIUM_PATTERNS = alpha_rows(AMMONIUM_ALPHA) + \
    [(56, "N(nh3p)", "opls_287"), (56, "N(nh2p)", "opls_309"), (56, "N(np)", "opls_288"),
     (56, "N(nhp)", (-0.180, AMMONIUM_N_RULE)),
     (40, "HN(nh3p)", "opls_290"), (40, "HN(nh2p)", "opls_310"), (40, "HN(nhp)", "opls_310")]
# ---- end of alkylammonium cations ----

# ---- zwitterion alpha carbons ----
# A saturated carbon bonded to an alkylammonium nitrogen and a carboxylate
# carbon (oplscharge.cpp, zwitterion_group; also a cyclopropane carbon) takes
# GROMACS's zwitterion alpha carbons (aminoacids.n.tdb/c.tdb ZWITTERION_
# entries): with RNH3+ CH2 opls_298 (+0.09, glycine's) and CH opls_299
# (+0.15, alanine's), with R2NH2+ CH +0.13 (proline's, PRO-ZWITTERION_NH2+;
# its type opls_246 has another charge), the hydrogens opls_140. Each is the
# ammonium's own alpha carbon (opls_292, 293; proline's N-terminal CA
# +0.23) less 0.10, the share the carboxylate's alpha carbon gives up
# (acetate's CH3 -0.10 with its hydrogens), so that RNH3+ (+0.69) and COO-
# (-0.90) with the alpha carbon add up to 0 and the side chains stay
# neutral. Rule (estimated) for the others: the same ammonium alpha carbon
# value less 0.10 (RNH3+ C opls_294 +0.31; R2NH2+ and R3NH+ CH2 opls_296
# +0.17 and C +0.29; R4N+ CH2 +0.13, CH +0.19, C +0.25).
ZWITTERION_RULE = "zwitterion alpha carbon: the ammonium's alpha carbon less the carboxylate's 0.10 (rule)"
ZWITTERION_PRO = "proline zwitterion's CA, PRO-ZWITTERION_NH2+ in aminoacids.n.tdb"


def zwitterion_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    step = 0.10
    r2 = {2: (round(q("opls_296") - step, 4), ZWITTERION_RULE), 1: (0.130, ZWITTERION_PRO),
          0: (round(0.290 - step, 4), ZWITTERION_RULE)}
    alpha = {
        "nh3p": {2: "opls_298", 1: "opls_299", 0: (round(q("opls_294") - step, 4), ZWITTERION_RULE)},
        "nh2p": r2,
        "nhp": r2,
        "np": {n: (round(c - step, 4), ZWITTERION_RULE) for n, c in ((2, 0.130), (1, 0.190), (0, 0.250))},
    }
    rows = []
    for g, by_h in alpha.items():
        for n, src in by_h.items():
            key = "CH%d(zw%s)" % (n, g)
            rows += [(t, key, src) for t in (1, 28)]
            if n:
                rows += [(t, "H" + key, "opls_140") for t in (29, 35)]
    return rows
# ---- end of zwitterion alpha carbons ----


# ---- amidinium cations ----
# An amidinium cation (oplscharge.cpp, amidinium_carbon: R-C(=NR2+)NR2 with
# hydrogens and saturated carbons on the nitrogens, also in a ring that is
# not aromatic (an imidazolinium), R a hydrogen, a saturated carbon or a
# benzene-ring carbon): its nitrogens (also typed as ring N-H), their
# hydrogens and alkyl groups take the guanidinium's rows ("N(guahn)",
# "CHn(guab)", each NH2 or NHR group +0.12). oplsaa.ff has no amidinium;
# rule (estimated): the carbon is the guanidinium's opls_302 (+0.64) plus
# the +0.12 of the nitrogen group R stands for (+0.76), so the cation adds
# up to +1 with R neutral: an alkyl R keeps the alkane values, a benzene
# ring's carbon on it 0 (opls_147, as on a neutral amidine); a hydrogen on
# the carbon the alkene hydrogen's +0.115 (opls_144), the carbon then +0.645.
AMIDINIUM_RULE = "amidinium: the guanidinium carbon plus the NH2 group R stands for, R neutral (rule)"


def amidinium_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    group = round(q("opls_300") + 2 * q("opls_301"), 4)              # +0.12
    c = round(q("opls_302") + group, 4)                               # +0.76
    rows = []
    for t in (8, 9):
        rows += [(t, "C(amdp)H0", (c, AMIDINIUM_RULE)), (t, "C(amdp)H1", (round(c - q("opls_144"), 4), AMIDINIUM_RULE))]
    rows += [(t, "HC(amdp)H1", ("opls_144", AMIDINIUM_RULE)) for t in (29, 30, 31, 34)]
    rows += [(t, "c(camdp)", ("opls_147", AMIDINIUM_RULE)) for t in (7, 20)]
    # a ring nitrogen (an imidazolinium's) may carry the ring N-H type
    alkyl = round(q("opls_305") + 3 * q("opls_140"), 4)
    rows += [(58, "N(guah2)", "opls_300"), (58, "N(guah1)", "opls_303"),
             (58, "N(guah0)", (round(q("opls_303") + q("opls_304") - alkyl, 4), GUA_RULE))]
    return rows
# ---- end of amidinium cations ----


# ---- aromatic ring cations ----
# An imidazolium or a pyridinium ring (oplscharge.cpp, ring_cation: an
# aromatic 5-ring N,C,N,C,C or 6-ring N,C,C,C,C,C in no other ring, a
# hydrogen or a saturated carbon on each nitrogen; the imidazolium's carbons
# with a hydrogen or a saturated carbon, the pyridinium's with a hydrogen).
# Imidazolium: GROMACS's protonated histidine (HISH in aminoacids.rtp): C2
# opls_509 (+0.385), C4 and C5 opls_510 (+0.215), each nitrogen opls_512
# (-0.54) with its hydrogen opls_513 (+0.46), the hydrogens on the carbons
# opls_146; an alkyl group on a ring carbon by the toluene rule (+0.115, as
# histidine's CB). Pyridinium: oplsaa.ff has no pyridinium; rule
# (estimated): pyridine's ring carbons and hydrogens (opls_521-526, +0.678
# together), the hydrogen on the nitrogen the imidazolium's +0.46, the
# nitrogen the rest (-0.138). An alkyl group on either ring's nitrogen
# (estimated) carries the N-H hydrogen's +0.46: its carbon that less its
# hydrogens' 0.06 each, plus +0.115 for each aromatic ring carbon on it (the
# ring hydrogen it replaces, as the guanidinium's); further alkyl carbons
# keep the alkane values. A ring carbon bonded to an aromatic carbon of
# another ring (a biaryl's link) takes its own and its hydrogen's charge
# together (estimated; biphenyl's link carbon is the same -0.115 + 0.115).
# So each cation adds up to +1.
# A group in place of a ring carbon's hydrogen (oplscharge.cpp,
# ring_cation_substituent; estimated, GROMACS has no substituted ring
# cation): the neutral rings' rule above (HETERO_ARYL_RULE), the ring
# carbon its C-H pair in the cation plus the benzene ring carbon's value for
# the group, the group its own rows: the amino, amide, sulfonyl, nitro and
# alkoxy groups of ARYL_GROUPS; "C" a carbonyl carbon (its "C(g)ar" row
# carries the +0.115 of the hydrogen it replaces, as in the aryl ketones and
# benzoates) or a saturated carbon (the toluene rule), the ring carbon its
# pair less +0.115, as the imidazolium's c(imp4) already is for an alkyl
# group (histidine's CG); a halogen on a pyridinium carbon the halobenzene
# pair (the halogen itself keeps pyridine's "Xc[ncccc]" rows, which are
# halobenzene's). These rows sit under the aromatic carbon's type (7) only.
# On a ring nitrogen (estimated) a benzene-ring carbon (N-aryl) takes its
# C-H pair (0) plus the N-H hydrogen's +0.46, as an alkyl group carries it;
# an acyl group (N-acetyl) is a ketone's C=O (opls_280, 281), the ring
# nitrogen standing for its alkyl group, its carbon with the +0.46 added.
RING_CATION_GROUP_RULE = "group on an aromatic ring cation's carbon: its C-H pair plus the benzene value (rule)"
RING_CATION_N_RULE = "aryl or acyl group on an aromatic ring cation's N: the N-H hydrogen's +0.46 on its carbon (rule)"
RING_CATION_RULE = "pyridinium: pyridine's ring C and H, the N-H hydrogen HISH's, the N the rest (rule)"
RING_CATION_ALKYL_RULE = "alkyl group on an aromatic ring cation's N: the N-H hydrogen's +0.46 (rule)"
RING_CATION_LINK_RULE = "aromatic ring cation's carbon bonded to another ring: its C and H together (rule)"
RING_CATION_C_TYPES = (7, 12, 13, 14, 15, 17, 18, 20, 22, 23, 110, 119)


def ring_cation_patterns(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    nh = q("opls_513")                                               # +0.46
    ring = sum(2 * q(c) + 2 * q(h) for c, h in (("opls_521", "opls_524"), ("opls_522", "opls_525"))) + \
        q("opls_523") + q("opls_526")                                 # +0.678
    rows = []
    for t in RING_CATION_C_TYPES:
        rows += [(t, "c(imp2)", "opls_509"), (t, "c(imp4)", "opls_510")]
        rows += [(t, "c(pyp%d)" % k, (src, RING_CATION_RULE)) for k, src in zip((2, 3, 4), ("opls_521", "opls_522", "opls_523"))]
    for t in (34, 42, 43):
        rows += [(t, "Hc(imp2)", "opls_146"), (t, "Hc(imp4)", "opls_146")]
        rows += [(t, "Hc(pyp%d)" % k, (src, RING_CATION_RULE)) for k, src in zip((2, 3, 4), ("opls_524", "opls_525", "opls_526"))]
    # a ring carbon bonded to another aromatic ring takes its hydrogen's
    # charge too (biphenyl's link carbon: -0.115 + 0.115)
    link = {"imp2": ("opls_509", "opls_146"), "imp4": ("opls_510", "opls_146"),
            "pyp2": ("opls_521", "opls_524"), "pyp3": ("opls_522", "opls_525"), "pyp4": ("opls_523", "opls_526")}
    for t in RING_CATION_C_TYPES:
        rows += [(t, "c(%sar)" % k, (round(q(c) + q(h), 4), RING_CATION_LINK_RULE)) for k, (c, h) in link.items()]
    for t in (58, 60, 61):
        rows += [(t, "n(imp)", "opls_512"), (t, "n(pyp)", (round(1 - ring - nh, 4), RING_CATION_RULE))]
    for t in (38, 39, 40):
        rows += [(t, "Hn(imp)", "opls_513"), (t, "Hn(pyp)", ("opls_513", RING_CATION_RULE))]
    benzene = {row[1][2:-1]: row[2] for row in AMIDE_PATTERNS + SULFONYL_PATTERNS + NITRO_GROUP_PATTERNS
               if row[1].startswith("c(")}
    for k, (c, h) in link.items():
        pair = q(c) + q(h)
        for g in ARYL_GROUPS:
            if g == "ar":   # the link rows above
                continue
            b = benzene[g] if isinstance(benzene[g], str) else benzene[g][0]
            b = q(b) if isinstance(b, str) else b
            rows.append((7, "c(%s%s)" % (k, g), (round(pair + b, 4), RING_CATION_GROUP_RULE)))
        rows.append((7, "c(%sC)" % k, (round(pair - 0.115, 4), RING_CATION_GROUP_RULE)))
        if k.startswith("pyp"):
            rows += [(7, "c(%s%s)" % (k, x), (round(pair + q(cx), 4), RING_CATION_GROUP_RULE))
                     for x, _, cx, _ in HALOBENZENE]
    rows += [(7, "c(nrp)", (round(q("opls_145") + q("opls_146") + nh, 4), RING_CATION_N_RULE)),
             (5, "C(nrpco)", (round(q("opls_280") + nh, 4), RING_CATION_N_RULE)),
             (49, "O(nrpco)", ("opls_281", RING_CATION_N_RULE))]
    hc, ring_h = q("opls_140"), q("opls_146")
    for n in (3, 2, 1, 0):
        for a in range(0, 4 - n):
            key = "CH%d(nrp%s)" % (n, "ar" * a)
            rows.append((1, key, (round(nh - n * hc + a * ring_h, 4), RING_CATION_ALKYL_RULE)))
            if n:
                rows += [(t, "H" + key, "opls_140") for t in (29, 35)]
    return rows
# ---- end of aromatic ring cations ----

# Nitriles: GROMACS's nitrile carbon (opls_754, +0.46; type 24, its pattern
# P "#" N and its other neighbour) against the nitrogen's -0.56 (type 80, its
# "ALL" row), and on the carbon bonded to it (types 25 to 27 as for an
# alkyne's neighbour), "CHn(cn)" above, the
# acetonitrile, propionitrile and isobutyronitrile values (opls_755 CH3
# -0.08, 756 CH2 -0.02, 757 CH +0.04; C +0.10 by the same step, estimated),
# whose CHn group carries the +0.10 that leaves the nitrile neutral.
NITRILE_PATTERNS = [(24, p + "#" + n + o, "opls_754") for p in "Cc" for n in "Nn" for o in "Cc"]


# Halogens on a benzene ring: GROMACS's halobenzene pairs, the ring carbon
# (type 7, its ring of five aromatic carbons and the halogen outside) and the
# halogen (itself, its carbon and that carbon's ring, so that both take their
# rows or neither): fluoro- opls_718/719, chloro- 263/264, bromo- 729/730,
# iodobenzene 731/732.
ARYL_HALIDE_PATTERNS = [row for x, c, h in (("F", "opls_718", "opls_719"), ("Cl", "opls_263", "opls_264"),
                                            ("Br", "opls_729", "opls_730"), ("I", "opls_731", "opls_732"))
                        for row in ((7, "c[ccccc]" + x, c), ({"F": 62, "Cl": 63, "Br": 64, "I": 65}[x],
                                                              x + "c[ccccc]", h))]
# Phenols: GROMACS's phenol ring carbon (opls_166), oxygen (167) and hydroxyl
# hydrogen (168); the oxygen's and the hydrogen's patterns name the ring
# carbon in lower case, the oxygen as the conjugation finder leaves it.
PHENOL_PATTERNS = [(7, "c[ccccc]" + o, "opls_166") for o in "Oo"] + \
    [(44, o + "c", "opls_167") for o in "Oo"] + [(36, "H" + o + "c", "opls_168") for o in "Oo"]

# The centre of a cumulated C=C (type 92): no hydrogen, so an allene's or a
# butatriene's centre takes opls_141's 0.000 (the row only spells it out); a
# ketene's, whose oxygen takes the aldehyde oxygen's row O=C(C) (opls_278,
# -0.45), takes the aldehyde carbonyl carbon's +0.45 (opls_277), which leaves
# the C=O neutral as in acetaldehyde.
# Both are marked estimated: GROMACS has no cumulated centre.
CUMULATED_PATTERNS = [(92, "C=CC", ("opls_141", "allene centre as R2C= opls_141")),
                      (92, "C=OC", ("opls_277", "ketene centre as aldehyde C opls_277"))]

# The azide R-N=N=N (types 94 to 96): no OPLS-AA source gives its charges
# (GROMACS's oplsaa.ff has bonded azide rows but no azide atom types). Rule,
# estimated: the terminal N=N bond is polarised by MMFF94's bond charge
# increment for it (types 47-53 of Open Babel's mmffchg.par, 0.3700 e: the
# middle nitrogen +0.370, the terminal one -0.370) and the nitrogen on R
# keeps 0, so the group is neutral and R keeps its own rows. MMFF94's
# R-N=N increment (types 9-53) is left out: the substituted nitrogen's
# pattern holds the substituent's own neighbours, and rows for every one of
# them cannot be listed (a miss would leave the group charged). The middle
# nitrogen's pattern is its two partners and, when the nitrogen on R fills
# its first slot, R itself; the terminal nitrogen's is always "N=NN". The
# "ALL" rows carry the same charges for an azide drawn R-N(-)-N(+)#N, whose
# nitrogens have no double bond.
AZIDE_MMFF_TYPES = (47, 53)


def mmff_bci(t1, t2):
    """MMFF94's bond charge increment of the bond t1-t2 (bond type index 0),
    from Open Babel's mmffchg.par: the charge atom t1 gives to atom t2."""
    import glob
    par = sorted(glob.glob("/usr/share/openbabel/*/mmffchg.par"))
    if not par:
        sys.exit("mmffchg.par not found (apt-get install libopenbabel7)")
    with open(par[-1]) as f:
        for line in f:
            w = line.split()
            if len(w) >= 4 and w[:3] == ["0", str(t1), str(t2)]:
                return float(w[3])
    sys.exit("mmffchg.par: no row 0 %d %d" % (t1, t2))


def azide_charges():
    """{type: (charge, note)} of the azide's nitrogens by the rule above."""
    q = mmff_bci(*AZIDE_MMFF_TYPES)
    note = "azide rule, MMFF94 %d-%d increment" % AZIDE_MMFF_TYPES
    return {94: (0.0, note), 95: (q, note), 96: (-q, note)}


def azide_patterns(q):
    rows = []
    for n in PI_FORMS[7]:
        rows.append((95, n + "=" + n + n, q[95]))
        rows += [(95, n + "=" + n + n + y, q[95]) for _z, y in SUBST_SYMBOLS]
        rows.append((96, n + "=" + n + n, q[96]))
    return rows


# The charge rows of the groups whose atoms have types of their own
# (GROUP_TYPES): the ester's alkoxy oxygen, the carboxylate's carbon and the
# hydrogens on the ester's alkoxy carbon take the rows written above for the
# types they had before.
GROUP_TYPE_ROWS = {(47, "O(coor)"): 98, (5, "C(coo)"): 99, (5, "C(coo)ar"): 99,
                   **{(29, "HCH%d(ocor)" % n): 100 for n in (1, 2, 3)}}


def group_type_charges(patterns):
    return [(GROUP_TYPE_ROWS.get((t, pat), t), pat, src) for t, pat, src in patterns]


def itp_rows(path):
    """[(section, tokens)] of a GROMACS .itp file in file order, comments removed."""
    return [(name, tok) for name, block in pc.itp_blocks(path) for tok in block]


def atp_masses(path):
    out = {}
    with open(path) as f:
        for line in f:
            s = line.split(";")[0].split()
            if len(s) == 2:
                out[s[0]] = float(s[1])
    return out


def rb_to_fourier(c):
    """OPLS Fourier amplitudes F1..F4 of GROMACS Ryckaert-Bellemans C0..C5
    (psi = phi - 180): C1 = (-F1 + 3F3)/2, C2 = -F2 + 4F4, C3 = -2F3, C4 = -4F4,
    C0 = F2 + (F1 + F3)/2. Returns (F, constant left over, C5)."""
    f3 = -c[3] / 2
    f4 = -c[4] / 4
    f2 = -c[2] - c[4]
    f1 = -2 * c[1] - 1.5 * c[3]
    offset = c[0] - (f2 + (f1 + f3) / 2)
    return (f1, f2, f3, f4), offset, c[5]


def rb_energy(c, phi):
    x = math.cos(phi - math.pi)
    return sum(c[n] * x ** n for n in range(6))


def fourier_energy(f, phi):
    return 0.5 * (f[0] * (1 + math.cos(phi)) + f[1] * (1 - math.cos(2 * phi))
                  + f[2] * (1 + math.cos(3 * phi)) + f[3] * (1 - math.cos(4 * phi)))


# Rows for the bonds, angles and torsions of the typing's types that the
# published set lacks (GROMACS's oplsaa.ff has rows only for the pairs and
# triples of its own molecules). Each is marked "! estimated" with its source,
# and the set-up names every estimated row it uses in voran.err. The rule:
#  - bond of classes a-b: the published row of the nearest analogue pair
#    (a', b'), analogues being the class itself, then CLASS_ANALOGUES (the
#    chemically closest classes first), then every other class of the same
#    element, those with the same number of bonds and more rows first; pairs
#    are taken in order of the sum of their places in the two lists. With no
#    analogue row: lengths from additive radii and force constants from
#    additive logarithms, fitted by least squares to the published bond rows.
#  - angle: a centre row (0, t, 0) for every type t of the typing, after every
#    published row (so a published class row always wins): the median constant
#    and median reference angle of the published rows centred on t's class,
#    heavy ends preferred, else on its nearest analogue class; a class without
#    any by its bonds (180 for the sp carbon, 120 for three-bond and planar
#    two-bond centres, 109.5 otherwise).
#  - torsion: for each pair of planar (sp2, aromatic) classes with a bond row
#    and no torsion row about it, a row (0, b, c, 0) for every pair of the
#    typing's types of the two classes, with the values of the nearest analogue
#    pair's X-b-c-X row (else its row with hydrogen ends, else its first);
#    then a row (0, t, 0, 0) for every type t, found for any torsion about a
#    bond to t that nothing above matches: a threefold 0.2 kcal/mol about a
#    bond to a four-bond centre, no barrier otherwise.
CLASS_ANALOGUES = {
    92: [24], 93: [24], 94: [57, 59, 60], 97: [10, 6, 5], 84: [5],
    1: [21, 28], 21: [1], 28: [1], 5: [10, 6], 6: [10, 12, 5], 10: [6, 5], 11: [6, 17], 12: [22, 13, 6],
    13: [12, 6], 15: [19, 6], 17: [11, 22, 6], 19: [15, 6], 22: [12, 17, 6], 24: [10],
    29: [34], 34: [29], 36: [41, 38], 37: [36], 38: [40, 36], 40: [38], 41: [36],
    44: [47, 51], 47: [44], 49: [50], 50: [49], 51: [44],
    53: [56, 55, 57], 55: [57, 58, 53], 56: [53], 57: [55, 58], 58: [55, 57], 59: [60, 58], 60: [59, 58],
    68: [69], 69: [68], 80: [60, 59],
}
PLANAR = {5, 6, 10, 11, 12, 13, 15, 17, 19, 22, 55, 57, 58, 59, 60, 84, 97}
# Classes whose published rows stand in for no other class and take no part
# in the fitted radii: the nitro nitrogen and oxygen (NO, ON) bond only
# within their group; the diene carbon (C=) is an alkene carbon, which has
# rows of its own; the carboxylate carbon (C_3) is a carbonyl carbon.
OWN_ONLY = {81, 82, 84, 97} | RETYPED_CLASSES
# Classes whose angle rows count only for their own centre: the diene
# carbon's (the alkene centres' medians are those of the alkene's rows) and
# the carboxylate carbon's (a residue class, whose rows joined the estimates
# with the carboxylate type and leave the other centres' medians as they were).
CENTRE_ONLY = {84, 97} | RETYPED_CLASSES
HALOGENS = {9, 17, 35, 53}
# Linear centres other than the sp carbon: the middle nitrogen of an azide.
LINEAR = {24, 95}


# The C(sp)=O bond of ketenes, isocyanates and carbon dioxide (sp carbon 24
# to carbonyl oxygen 49, or to oxygen 50 as the typing may give carbon
# dioxide's): GROMACS has no CZ-O row, and the nearest analogue pairs give
# 1.36 A or 1.25 A against the observed 1.16 A. MMFF94's C(sp)=O row (types
# 4-7 of Open Babel's mmffbond.par) stands in, converted from its
# 143.9325/2 kb (r - r0)^2 to GROMACS's 1/2 kb (r - b0)^2.
CUMULATED_BONDS = {(24, 49): (4, 7), (24, 50): (4, 7)}

# The bonds of the own-class types, from MMFF94's rows (Open Babel's
# mmffbond.par, bond type index 0 or 1 as the bond is) where MMFF94 has a row
# for the same bond: the cumulated C=C (MMFF 2-4, allene 1.297 A), ketene's
# C=O (4-7), butatriene's middle C=C as the cumulated C=C, and the azide's
# C-N (1-9; aryl 37-9, vinyl 2-9 and acyl 3-9 with index 1), N=N (9-53) and
# terminal N=N (47-53).
# (class, class): ((MMFF types), bond type index)
OWN_BONDS = {(10, 92): ((2, 4), 0), (92, 92): ((2, 4), 0), (49, 92): ((4, 7), 0), (50, 92): ((4, 7), 0),
             (1, 94): ((1, 9), 0), (6, 94): ((37, 9), 1), (10, 94): ((2, 9), 1), (5, 94): ((3, 9), 1),
             (94, 95): ((9, 53), 0), (95, 96): ((47, 53), 0)}
# The single bond between two sp carbons has no row in MMFF94's table (its
# empirical rule gives 1.54 A against the observed 1.38 A of cyanogen and
# butadiyne): r0 from ASE's G2 structure of cyanogen (MP2/6-31G*, NCCN) and
# the force constant of GROMACS's aryl-alkyne single bond CA-CZ.
SP_SP_SINGLE = (93, 93)
# The angles of the azide, from MMFF94's rows (mmffang.par, angle type index
# 0 or 1): (class, centre, class): ((MMFF types), index).
OWN_ANGLES = {(1, 94, 95): ((1, 9, 53), 0), (6, 94, 95): ((37, 9, 53), 1), (5, 94, 95): ((3, 9, 53), 1),
              (94, 95, 96): ((9, 53, 47), 0)}


def mmff_cumulated_bonds():
    """{class pair: (MMFF types, (b0 nm, kb kJ/mol/nm^2))}."""
    rows = pc.mmff_bond_rows()
    out = {}
    for key, mf in CUMULATED_BONDS.items():
        kb_md, r0 = rows[mf]
        # MDYNE/2 kb_md (r - r0)^2 kcal/mol, r in A = 1/2 kb (r - b0)^2 kJ/mol, r in nm
        out[key] = (mf, ("%.5f" % (r0 / 10.0), "%.1f" % (pc.MDYNE * kb_md * pc.KCAL * 100.0)))
    return out


def mmff_rows(kind):
    """{(index, MMFF types...): (constant, reference)} of Open Babel's
    mmffbond.par ("bond") or mmffang.par ("angle")."""
    import glob
    par = sorted(glob.glob("/usr/share/openbabel/*/mmff%s.par" % ("bond" if kind == "bond" else "ang")))
    if not par:
        sys.exit("mmff par files not found (apt-get install libopenbabel7)")
    n = 3 if kind == "bond" else 4
    out = {}
    with open(par[-1]) as f:
        for line in f:
            w = line.split()
            if len(w) >= n + 2 and all(x.isdigit() for x in w[:n]):
                out[tuple(int(x) for x in w[:n])] = (float(w[n]), float(w[n + 1]))
    return out


def g2_bond(name, z1, z2):
    """The shortest z1-z2 distance (A) in ASE's G2 structure `name` (python3-ase)."""
    pc.ensure_packages(["python3-ase"])
    from ase.collections import g2
    a = g2[name]
    p = a.get_positions()
    z = a.get_atomic_numbers()
    return min(math.dist(p[i], p[j]) for i in range(len(a)) for j in range(len(a))
               if i != j and {z[i], z[j]} == {z1, z2} and (z1 != z2 or z[i] == z1))


def own_rows():
    """Bond and angle rows of the own-class types: ({classes: (b0 nm, kb kJ/mol/nm^2)},
    {classes: (th0, cth kJ/mol/rad^2)}, {classes: source})."""
    bonds, angles, why = {}, {}, {}
    mb, ma = mmff_rows("bond"), mmff_rows("angle")
    for key, (mf, bt) in OWN_BONDS.items():
        kb_md, r0 = mb[(bt,) + mf] if (bt,) + mf in mb else mb[(bt,) + mf[::-1]]
        bonds[key] = ("%.5f" % (r0 / 10.0), "%.1f" % (pc.MDYNE * kb_md * pc.KCAL * 100.0))
        why[key] = "MMFF94 %d-%d%s" % (mf + (" (index 1)" if bt else "",))
    b0 = g2_bond("NCCN", 6, 6)
    bonds[SP_SP_SINGLE] = ("%.5f" % (b0 / 10.0), "334720.0")
    why[SP_SP_SINGLE] = "r0 of cyanogen's C-C in ASE's G2 set, k of GROMACS CA-CZ"
    for key, (mf, at) in OWN_ANGLES.items():
        ka, th = ma[(at,) + mf] if (at,) + mf in ma else ma[(at,) + mf[::-1]]
        # MMFF94: 0.043844/2 ka (dtheta deg)^2 kcal/mol = 1/2 cth (dtheta rad)^2 kJ/mol
        cth = 0.043844 * ka * (180.0 / math.pi) ** 2 * pc.KCAL
        angles[key] = ("%.3f" % th, "%.3f" % cth)
        why[key] = "MMFF94 %d-%d-%d%s" % (mf + (" (index 1)" if at else "",))
    return bonds, angles, why


def fill_missing(w, bonds, angles, exact, rows, cls_of, losses, atnum, valence):
    import estimate_rows as E
    import numpy as np
    types = sorted(t for t in E.typing_types("a") if t in cls_of and valence[t] >= 1)
    classes = sorted({cls_of[t] for t in types})
    nrows = {}
    for key in list(bonds) + list(angles):
        # the retyped groups' rows do not reorder the other classes' analogues
        for c in set(key) if not set(key) & RETYPED_CLASSES else set(key) & RETYPED_CLASSES:
            nrows[c] = nrows.get(c, 0) + 1

    def chain(c):
        out = [c] + [x for x in CLASS_ANALOGUES.get(c, []) if x != c]
        others = [x for x in nrows if x not in out and atnum[x] == atnum[c] and x not in OWN_ONLY]
        others.sort(key=lambda x: (abs(valence[x] - valence[c]), -nrows[x], x))
        return out + others

    def pairs(a, b):
        ca, cb = chain(a)[:5], chain(b)[:5]
        for _, x, y in sorted((i + j, x, y) for i, x in enumerate(ca) for j, y in enumerate(cb)):
            yield x, y

    # additive radii and log force constants of the published bonds
    pub = {k: (float(v[0]), float(v[1])) for k, v in bonds.items() if not set(k) & OWN_ONLY}
    ix = {c: i for i, c in enumerate(sorted({c for k in pub for c in k}))}
    A = np.zeros((len(pub), len(ix)))
    r0 = np.zeros(len(pub))
    lk = np.zeros(len(pub))
    for n, (k, (b0, kb)) in enumerate(pub.items()):
        A[n, ix[k[0]]] += 1
        A[n, ix[k[1]]] += 1
        r0[n], lk[n] = b0, math.log(kb)
    M = A.T @ A + 1e-3 * np.eye(len(ix))
    rad = np.linalg.solve(M, A.T @ r0 + 1e-3 * 0.075)
    lkk = np.linalg.solve(M, A.T @ lk + 1e-3 * np.median(lk) / 2)

    def note(text):
        return "! estimated: " + text

    count = {"bond": 0, "angle": 0, "torsion": 0}
    published = dict(bonds)
    w.blank()
    w.comment("bond: estimated rows for the class pairs of the typing's types that the published set lacks:")
    w.comment("the row of the nearest analogue pair, else fitted additive radii (fill_missing)")
    for (a, b), (mf, (b0, kb)) in sorted(mmff_cumulated_bonds().items()):
        if (a, b) in bonds or a not in classes or b not in classes:
            continue
        bonds[(a, b)] = (b0, kb)
        w.keyword("bond", pc.tfield(a), pc.tfield(b), *pc.gromacs_bond_fields(b0, kb), note("MMFF94 %d-%d" % mf))
        count["bond"] += 1
    own_b, own_a, own_why = own_rows()
    for (a, b), (b0, kb) in sorted(own_b.items()):
        bonds[(a, b)] = (b0, kb)
        w.keyword("bond", pc.tfield(a), pc.tfield(b), *pc.gromacs_bond_fields(b0, kb), note(own_why[(a, b)]))
        count["bond"] += 1
    for i, a in enumerate(classes):
        for b in classes[i:]:
            if (a, b) in bonds or {a, b} & {95, 96}:
                continue
            za, zb = sorted((atnum[a], atnum[b]))
            if valence[a] == 1 and valence[b] == 1 and not ((za == 1 or za in HALOGENS) and zb in HALOGENS):
                continue
            got = None
            for x, y in pairs(a, b):
                k = tuple(sorted((x, y)))
                if k in published:
                    got = (published[k], "as %d-%d" % k)
                    break
            if got is None:
                # the first class of each chain with published bonds
                ra, rb = [next((x for x in chain(c) if x in ix), None) for c in (a, b)]
                if ra is None or rb is None:
                    continue
                b0 = rad[ix[ra]] + rad[ix[rb]]
                kb = math.exp(lkk[ix[ra]] + lkk[ix[rb]])
                got = (("%.5f" % b0, "%.1f" % kb), "fitted radii of %d and %d" % (ra, rb))
            bonds[(a, b)] = got[0]
            w.keyword("bond", pc.tfield(a), pc.tfield(b), *pc.gromacs_bond_fields(*got[0]), note(got[1]))
            count["bond"] += 1

    w.blank()
    w.comment("angle: estimated centre rows (0, type, 0), found only where no published row serves")
    for key, (th, cth) in sorted(own_a.items()):
        w.keyword("angle", *[pc.tfield(x) for x in key], *pc.gromacs_angle_fields(th, cth), "0.00", "0.00",
                  note(own_why[key]))
        count["angle"] += 1
    for t in types:
        if valence[t] < 2:
            continue
        got = None
        # a class of its own with no analogue class goes by its bonds
        own_alone = cls_of[t] in OWN_CLASS and cls_of[t] not in CLASS_ANALOGUES
        for x in [] if own_alone else chain(cls_of[t]):
            rows_c = [(k, v) for k, v in angles.items() if k[1] == x and not set(k) & (CENTRE_ONLY - {x})]
            if not rows_c:
                continue
            heavy = [(k, v) for k, v in rows_c if atnum[k[0]] > 1 and atnum[k[2]] > 1] or rows_c
            th = float(np.median([float(v[0]) for _, v in heavy]))
            kk = float(np.median([float(v[1]) for _, v in heavy]))
            got = ((th, kk), "median of the %d published rows centred on class %d" % (len(heavy), x))
            break
        if got is None:
            if cls_of[t] in LINEAR:
                th = 180.0
            elif valence[t] == 3 or (valence[t] == 2 and cls_of[t] in PLANAR):
                th = 120.0
            else:
                th = 109.5
            kk = float(np.median([float(v[1]) for v in angles.values()]))
            got = ((th, kk), "by the centre's bonds, median constant")
        w.keyword("angle", "   0", pc.tfield(t), "   0", *pc.gromacs_angle_fields(*got[0]), "0.00", "0.00",
                  note(got[1]))
        count["angle"] += 1

    w.blank()
    w.comment("torsion: estimated rows (0, b, c, 0) about bonds between planar classes that no row has,")
    w.comment("then one row (0, t, 0, 0) per type for any torsion nothing above serves")
    central = {}
    for key, c in rows:
        if key[0] == 0 and key[3] == 0:
            continue
        central.setdefault(tuple(sorted((key[1], key[2]))), []).append((key, c))
    wild_central = {tuple(sorted((cls_of[k[1]], cls_of[k[2]]))): c for k, c in rows if k[0] == 0 and k[3] == 0}

    def write_torsion(key, c, why):
        f, _offset, _c5 = rb_to_fourier(c)
        fields = []
        for n, v in enumerate(f, start=1):
            fields += [pc.num(v / pc.KCAL, "%.4f"), "%d" % (-n if n in (2, 4) else n)]
        w.keyword("torsion", *[pc.tfield(x) for x in key], *fields, "0.0000", "0", "0.0000", "0", note(why))
        count["torsion"] += 1

    planar = sorted(c for c in classes if c in PLANAR)
    for i, b in enumerate(planar):
        for cc in planar[i:]:
            if (b, cc) not in bonds or (b, cc) in central or (b, cc) in wild_central:
                continue
            got = None
            for x, y in pairs(b, cc):
                k = tuple(sorted((x, y)))
                if k in wild_central:
                    got = (wild_central[k], "as X-%d-%d-X" % k)
                    break
                if k in central:
                    hyd = [r for r in central[k] if atnum[r[0][0]] == 1 and atnum[r[0][3]] == 1]
                    key, c = (hyd or central[k])[0]
                    got = (c, "as %s" % "-".join(str(v) for v in key))
                    break
            if got is None:
                continue
            for tb in [t for t in types if cls_of[t] == b]:
                for tc in [t for t in types if cls_of[t] == cc]:
                    write_torsion((0, tb, tc, 0), got[0], got[1])
    for t in types:
        if valence[t] < 2:
            continue
        v3 = 0.2 * pc.KCAL if valence[t] >= 4 else 0.0
        # RB coefficients of F3 = v3: C1 = 3 F3 / 2, C3 = -2 F3, C0 = F3 / 2
        write_torsion((0, t, 0, 0), [v3 / 2, 1.5 * v3, 0.0, -2 * v3, 0.0, 0.0],
                      "any torsion about a bond to this type that no row above serves: by its bonds")
    return count


def residue_rows(rows, cls_of):
    """`rows` without those that name a residue-only class or type and serve
    no torsion of the templates (per place: 0, the atom's type or its class,
    in either direction)."""
    import oplsaa_residues as R
    own_cls = {c for t, c in cls_of.items() if t not in PROTEIN}
    only = (set(PROTEIN) | {cls_of[t] for t in PROTEIN}) - own_cls
    need = R.template_torsions()

    def serves(key, q):
        return all(k == 0 or k == t or k == cls_of[t] for k, t in zip(key, q))

    out = []
    for key, c in rows:
        if set(key) & only and not any(serves(key, q) or serves(key, q[::-1]) for q in need):
            continue
        out.append((key, c))
    return out


def add_protein_types(nb):
    """Appends to TYPES the types of the amino-acid templates' GROMACS atom
    types that no typing-rule type has (data/tools/oplsaa_residues.py)."""
    import oplsaa_residues as R
    known = {}
    for t, _sym, _d, _v, src in TYPES:
        known.setdefault(src, t)
    for t, src, nbonds in R.protein_types(known):
        # The symbol field holds three characters: GROMACS's residue variants
        # of a bond type (CT_2, C_3) keep the plain symbol; their class is their own.
        TYPES.append((t, nb[src][1].split("_")[0], "residue " + nb[src][1], nbonds, src))
        PROTEIN.add(t)
    # Types the residue templates give are assigned, whatever the rules do.
    UNASSIGNED.difference_update(R.type_map().values())


# ---- azoles ----
# Types with GROMACS's own atom types for the azoles whose ring atoms the
# types above gave other bond types or Lennard-Jones values: the sulfur of an
# aromatic 5-ring holding a nitrogen (thiazole's opls_633, bond type S, its
# own Lennard-Jones values), the C2 between a ring oxygen or sulfur and a
# pyridine-type nitrogen (oxazole's opls_572, thiazole's 634, bond type CR)
# and the C4 of imidazole, oxazole and thiazole (opls_560, 574, 636, bond
# type CV). Their classes are those of GROMACS's bond types already there.
# Their charges: the rows of the types they had, by their rings' patterns
# (the sulfur's here, the carbons' through the ring carbons' other types).
AZOLE_TYPES = [
    (120, "S", "thiazole S", 2, "opls_633"),
    (121, "CR", "oxazole/thiazole C2", 3, "opls_634"),
    (122, "CV", "imidazole/azole C4", 3, "opls_636"),
]


def azole_sulfur_rows(patterns):
    return [(120, pat, src) for t, pat, src in patterns if t == 69 and re.match(r"s\[[a-z]{4}\]$", pat)]


# Triazoles, tetrazoles, oxadiazoles, thiadiazoles and isothiazoles, which
# GROMACS has no types for (estimated): every ring atom takes the value of
# the atom of the same element and place in the nearest GROMACS azole
# (azole_source: a pyrrole-type N-H or N-R by its neighbours pyrazole's or
# imidazole's N1, a pyridine-type N isoxazole's, pyrazole's N2 or the
# N3 of the azole with the ring's O, S or NH, the oxygen isoxazole's or
# oxazole's, the sulfur thiazole's, a carbon by its ring neighbours the
# C2, C3, C4 or C5 of those azoles), a hydrogen on it that atom's hydrogen;
# what the ring and its hydrogens then lack of 0 is shared by its carbons.
# The rows are keyed by one type per element (7 C, 59 N, 47 O, 69 S, 34 H)
# and the atom's ring with the pyrrole-type nitrogen written "h", e.g.
# "c[nnnh](azole)"; a substituent in a hydrogen's place adds "C" (a
# saturated carbon: the C-H pair less +0.115, as the alkyl rule above), the
# group of a benzene ring's substituent (the C-H pair plus the benzene
# carbon's value), else "X" (the C-H pair).
AZOLE_RULE = "azole GROMACS lacks: nearest GROMACS azole's atoms, the ring made neutral on its carbons (rule)"
AZOLE_ROW_TYPE = {"c": 7, "n": 59, "h": 59, "o": 47, "s": 69, "H": 34}
GROMACS_AZOLES = {"hcncc", "hnccc", "ocncc", "onccc", "scncc", "hcccc", "occcc", "scccc"}
ATNUM = {"c": 6, "n": 7, "h": 7, "o": 8, "s": 16}


def azole_source(ring, i):
    """GROMACS atom and hydrogen types for ring atom i (letters h n o s c)."""
    x = ring[i]
    a, b = ring[i - 1], ring[(i + 1) % 5]
    donor = next(y for y in ring if y in "hos")
    if x == "h":
        return ("opls_548", "opls_553") if "n" in (a, b) or "h" in (a, b) else ("opls_557", "opls_562")
    if x == "n":
        if "o" in (a, b) or "s" in (a, b):
            return ("opls_580", None)
        if "n" in (a, b) or "h" in (a, b):
            return ("opls_549", None)
        return ({"o": "opls_573", "s": "opls_635", "h": "opls_559"}[donor], None)
    if x == "o":
        return ("opls_579" if "n" in (a, b) else "opls_571", None)
    if x == "s":
        return ("opls_633", None)
    het = [(y, k) for y, k in ((a, i - 1), (b, i + 1)) if y != "c"]
    if len(het) == 2:
        return {"o": ("opls_572", "opls_576"), "s": ("opls_634", "opls_638")}.get(
            "o" if "o" in (a, b) else "s" if "s" in (a, b) else "", ("opls_558", "opls_563"))
    if not het:
        return ("opls_582", "opls_585") if donor in "os" else ("opls_551", "opls_555")
    y, k = het[0]
    beyond = ring[(k + (k - i)) % 5]
    if y == "n":
        if beyond != "c":
            return ("opls_581", "opls_584") if donor in "os" else ("opls_550", "opls_554")
        return {"o": ("opls_574", "opls_577"), "s": ("opls_636", "opls_639"), "h": ("opls_560", "opls_564")}[donor]
    if y == "h":
        return ("opls_552", "opls_556") if beyond != "c" else ("opls_561", "opls_565")
    if y == "o":
        return ("opls_583", "opls_586") if beyond != "c" else ("opls_575", "opls_578")
    return ("opls_637", "opls_640")


def azole_ring_strings(ring, i):
    """The ring as the charge code writes it from atom i: the direction with
    the higher atomic number at the first difference (both on a tie)."""
    fwd = [ring[(i + k) % 5] for k in range(1, 5)]
    rev = [ring[(i - k) % 5] for k in range(1, 5)]
    for p, q in zip(fwd, rev):
        if ATNUM[p] != ATNUM[q]:
            return ["[" + "".join(fwd if ATNUM[p] > ATNUM[q] else rev) + "]"]
    return sorted({"[" + "".join(fwd) + "]", "[" + "".join(rev) + "]"})


def azole_rings():
    """Every aromatic 5-ring of one N-H (N-R), O or S and four ring N or C,
    two or more heteroatoms and one carbon or more, up to rotation and
    reflection, that GROMACS has no types for."""
    seen, out = set(), []
    for donor in "hos":
        for rest in range(16):
            ring = donor + "".join("n" if rest >> k & 1 else "c" for k in range(4))
            forms = {ring[k:] + ring[:k] for k in range(5)} | {ring[::-1][k:] + ring[::-1][:k] for k in range(5)}
            key = min(forms)
            if key in seen or "c" not in ring or sum(y != "c" for y in ring) < 2 or forms & GROMACS_AZOLES:
                continue
            seen.add(key)
            out.append(ring)
    return out


def estimated_azole_rows(nb):
    q = lambda src: float(nb[src][4])  # noqa: E731
    benzene = {row[1][2:-1]: row[2] for row in AMIDE_PATTERNS + SULFONYL_PATTERNS + NITRO_GROUP_PATTERNS
               if row[1].startswith("c(")}
    rows = []
    for ring in azole_rings():
        src = [azole_source(ring, i) for i in range(5)]
        vals = [q(a) for a, _h in src]
        hs = [q(h) if h else None for _a, h in src]
        carbons = [i for i in range(5) if ring[i] == "c"]
        rest = -(sum(vals) + sum(h for h in hs if h is not None))
        share = round(rest / len(carbons), 4)
        for i in carbons:
            vals[i] += share
        vals[carbons[-1]] += rest - share * len(carbons)
        for i in range(5):
            x = ring[i]
            for r in azole_ring_strings(ring, i):
                key = x + r + "(azole)"
                rows.append((AZOLE_ROW_TYPE[x], key, (round(vals[i], 4), AZOLE_RULE)))
                if hs[i] is None:
                    continue
                pair = vals[i] + hs[i]
                rows.append((34, "H" + key, (round(hs[i], 4), AZOLE_RULE)))
                rows.append((AZOLE_ROW_TYPE[x], key + "C", (round(pair - 0.115, 4), AZOLE_RULE)))
                rows.append((AZOLE_ROW_TYPE[x], key + "X", (round(pair, 4), AZOLE_RULE)))
                if x == "c":
                    for g in ARYL_GROUPS:
                        b = benzene[g] if isinstance(benzene[g], str) else benzene[g][0]
                        b = q(b) if isinstance(b, str) else b
                        rows.append((7, key + "(" + g + ")", (round(pair + b, 4), AZOLE_RULE)))
    return rows
# ---- end of azoles ----


# ---- sulfides with an unsaturated partner ----
# A sulfide sulfur between a saturated carbon and a benzene-ring carbon
# ("sar"), an alkene carbon ("svi") or a thioester's carbonyl carbon
# ("cosr"); the saturated carbon by its hydrogens, "CHn(g)", as HETERO_ALPHA.
# Aryl sulfides: GROMACS's thioanisole S (opls_222) and ring carbon on S
# (opls_228); oplsaa.ff has no thioanisole methyl: the carbon on S takes the
# rest, its hydrogens opls_140, so the ring with its SR group is neutral
# (estimated). Vinyl sulfides: the alkene carbon keeps its hydrocarbon value
# (each alkene CHn neutral), so the SR group is neutral by itself:
# thioanisole's S and the carbon on S the rest (estimated). Thioesters: an
# ester's charges with S for the alkoxy O (opls_465 C, 466 O, 467 S, the
# carbon on S 468/490-492 with hydrogens 469), estimated: oplsaa.ff has no
# thioester.
# Dithioesters R-C(=S)-S-R' ("cssr"; R a hydrogen, a saturated carbon or an
# alkene carbon, which keeps its hydrocarbon charge as an ester's acyl alkyl
# does): the ester's charges with S for both oxygens (C=S carbon, typed as an alkene carbon, opls_465; its sulfur 466;
# the sulfide's 467; the carbon on S as the thioester's), estimated.
# Trithiocarbonates RS-C(=S)-SR ("scssr"): each S-R as the ester's alkoxy
# group (467 with its carbon's rows), the C=S sulfur as the ester's C=O
# oxygen (466), the carbon the rest, so the group is neutral (estimated:
# oplsaa.ff has neither group). Dithiocarbamate esters R2N-C(=S)-S-R'
# ("ncssr"): the dithioester's rows, the amide nitrogen's group (neutral with
# its amide rows) in the acyl alkyl's place, estimated. The C=S sulfur's
# pattern is "S=(g)".
DITHIOESTER_RULE = "dithioester: the ester's charges with S for both O (rule)"
DITHIOCARBAMATE_ESTER_RULE = "dithiocarbamate ester: the dithioester's charges, the N group neutral (rule)"
TRITHIOCARBONATE_RULE = "trithiocarbonate: each SR and the C=S as the ester's, the carbon the rest (rule)"
ARYL_SULFIDE_RULE = "aryl sulfide: the carbon on S the rest of thioanisole's S and ring C (rule)"
VINYL_SULFIDE_RULE = "vinyl sulfide: thioanisole's S, the carbon on S the rest (rule)"
THIOESTER_RULE = "thioester: the ester's charges with S for the alkoxy O (rule)"


def unsat_sulfide_patterns(nb):
    def q(name):
        return float(nb[name][4])
    hc = q("opls_140")
    aryl = -(q("opls_222") + q("opls_228"))
    vinyl = -q("opls_222")
    groups = {
        "sar": tuple(((round(aryl - n * hc, 4), ARYL_SULFIDE_RULE), "opls_140") for n in (3, 2, 1, 0)),
        "svi": tuple(((round(vinyl - n * hc, 4), VINYL_SULFIDE_RULE), "opls_140") for n in (3, 2, 1, 0)),
        "cosr": tuple(((c, THIOESTER_RULE), h) for c, h in HETERO_ALPHA["ocor"]),
        "cssr": tuple(((c, DITHIOESTER_RULE), h) for c, h in HETERO_ALPHA["ocor"]),
        "scssr": tuple(((c, TRITHIOCARBONATE_RULE), h) for c, h in HETERO_ALPHA["ocor"]),
        "ncssr": tuple(((c, DITHIOCARBAMATE_ESTER_RULE), h) for c, h in HETERO_ALPHA["ocor"]),
    }
    # the S-R part of an ester's alkoxy group: the sulfur and a methyl on it
    sr_part = q("opls_467") + q("opls_468") + 3 * q("opls_469")
    trithio_c = round(-(q("opls_466") + 2 * sr_part), 4)
    return alpha_rows(groups) + [
        (69, "S(cssr)", ("opls_467", DITHIOESTER_RULE)), (10, "C(cssr)", ("opls_465", DITHIOESTER_RULE)),
        (69, "S=(cssr)", ("opls_466", DITHIOESTER_RULE)),
        (69, "S(scssr)", ("opls_467", TRITHIOCARBONATE_RULE)), (10, "C(scssr)", (trithio_c, TRITHIOCARBONATE_RULE)),
        (69, "S=(scssr)", ("opls_466", TRITHIOCARBONATE_RULE)),
        (69, "S(ncssr)", ("opls_467", DITHIOCARBAMATE_ESTER_RULE)),
        (10, "C(ncssr)", ("opls_465", DITHIOCARBAMATE_ESTER_RULE)),
        (69, "S=(ncssr)", ("opls_466", DITHIOCARBAMATE_ESTER_RULE)),
        # dithiocarbamates
        (69, "S(ncss)", ("opls_272", DITHIOCARBAMATE_RULE)),
        (10, "C(ncss)", (round(-1 - 2 * q("opls_272"), 4), DITHIOCARBAMATE_RULE)),
        (69, "S(ocss)", ("opls_272", XANTHATE_RULE)),
        (10, "C(ocss)", (round(-1 - 2 * q("opls_272") - sr_part, 4), XANTHATE_RULE))] + [
        (69, "S(sar)", "opls_222"), (7, "C(sar)", "opls_228"), (69, "S(svi)", ("opls_222", VINYL_SULFIDE_RULE)),
        (69, "S(cosr)", ("opls_467", THIOESTER_RULE)), (5, "C(cosr)", ("opls_465", THIOESTER_RULE)),
        (49, "O(cosr)", ("opls_466", THIOESTER_RULE))]
# ---- end of sulfides with an unsaturated partner ----

# ---- dithiocarbamates ----
# A dithiocarbamate anion R2N-CS2- whose nitrogen is an amide's (its rows,
# with its hydrogens' and its carbons', leave the nitrogen's part neutral):
# each sulfur the carboxylate oxygen's charge (opls_272), the carbon the rest
# of -1 (estimated: oplsaa.ff has no dithiocarbamate). A xanthate anion
# RO-CS2- ("ocss") the same, its alkoxy oxygen and the carbon on it keeping
# the ester's rows (opls_467, 468 with 469; -0.08 together), the carbon the
# rest of -1. Rows in unsat_sulfide_patterns.
DITHIOCARBAMATE_RULE = "dithiocarbamate: each S as a carboxylate O, the carbon the rest of -1 (rule)"
XANTHATE_RULE = "xanthate: each S as a carboxylate O, the ester's OR, the carbon the rest of -1 (rule)"
# ---- end of dithiocarbamates ----



# ---- benzylic carbons ----
# A saturated carbon between a benzene-ring carbon and one heteroatom group
# of the rows "CHn(g)" above (oplscharge.cpp, alpha_group: "CHn(g)ar"; the
# ring carbon "c(bzg)"). GROMACS's benzyl alcohols: the carbon by its
# hydrogens (opls_218 CH2OH, 219 CHROH, 220 CR2OH, hydrogens opls_140) and
# the ring carbon opls_221 (-0.055), so the ring with its CH2OH group is
# neutral; each of these carbons is the alcohol's alkyl carbon (opls_157,
# 158, 159) plus 0.055. Rule for the other groups (estimated): the carbon
# its group's row plus the same +0.055 (opls_218 less opls_157), its
# hydrogens their group's rows, the ring carbon opls_221's -0.055, so that
# each group keeps its charge and the ring stays neutral. Charged groups
# (ammonium, carboxylate) are left out.
BENZYL_RULE = "benzylic carbon: its group's alkyl row plus benzyl alcohol's +0.055, ring C opls_221 (rule)"
BENZYL_GROUPS = ("oh", "or", "ocor", "oar", "sh", "sr", "sar", "nh2", "nh", "n", "anh", "an", "nhco", "nco",
                 "nhso2", "nso2", "so2n", "so2", "so2r", "so3", "so", "nim", "f", "cl", "br")
BENZYL_ALCOHOL = {2: "opls_218", 1: "opls_219", 0: "opls_220"}


def benzylic_patterns(patterns, nb):
    def value(src):
        v = src if isinstance(src, str) else src[0]
        return float(nb[v][4]) if isinstance(v, str) else v
    shift = round(float(nb["opls_218"][4]) - float(nb["opls_157"][4]), 4)
    rows = {}
    for t, pat, src in patterns:
        rows.setdefault((t, pat), src)   # the first row of a pattern is the one written
    out = []
    for g in BENZYL_GROUPS:
        for n in (2, 1, 0):
            key = "CH%d(%s)" % (n, g)
            for (t, pat), src in rows.items():
                if pat != key:
                    continue
                if g == "oh":
                    out.append((t, key + "ar", BENZYL_ALCOHOL[n]))
                else:
                    out.append((t, key + "ar", (round(value(src) + shift, 4), BENZYL_RULE)))
            if n == 0:
                continue
            own = [(t, src) for (t, pat), src in rows.items() if pat == "H" + key]
            for t, src in own or [(29, "opls_140")]:
                v = src if isinstance(src, str) else src[0]
                out.append((t, "H" + key + "ar", v if g == "oh" else (v, BENZYL_RULE)))
        out.append((7, "c(bz%s)" % g, "opls_221" if g == "oh" else ("opls_221", BENZYL_RULE)))
    return out
# ---- end of benzylic carbons ----


# ---- carbons between two heteroatom groups ----
# A saturated carbon bonded to two heteroatoms of the groups below (an
# aminal's, an N,O- or N,S-acetal's carbon), "CHn(g1)(g2)" with the groups in
# sorted order. Each group's share on a CHn carbon is the charge its own
# row CHn(g) and hydrogens HCHn(g) (else opls_140) give the CHn fragment;
# rule (estimated): the carbon takes both shares added to the plain alkane
# carbon's -0.06 per hydrogen, its hydrogens opls_140's +0.06, so that each
# group keeps the charge it has with a single carbon. GROMACS's acetal and
# hemiacetal rows (opls_189-198) where it has the pair: the same sums for
# each CHn fragment, the hydrogens +0.10.
TWO_GROUPS = ("oh", "or", "sh", "sr", "nh2", "nh", "n", "ocor", "nhco", "nco", "oar", "anh", "an")
TWO_GROUPS_GROMACS = {"or)(or": (("opls_189", "opls_190"), ("opls_193", "opls_194"), ("opls_197", None)),
                "oh)(or": (("opls_191", "opls_192"), ("opls_195", "opls_196"), ("opls_198", None))}
TWO_GROUPS_RULE = "carbon between two heteroatom groups: both groups' shares on the alkane carbon (rule)"


def alpha_pair_patterns(patterns, nb):
    def value(src):
        v = src if isinstance(src, str) else src[0]
        return float(nb[v][4]) if isinstance(v, str) else v
    rows = {}
    for t, pat, src in patterns:
        rows.setdefault((t, pat), src)   # the first row of a pattern is the one written
    h_plain = float(nb["opls_140"][4])

    def share(g, n):
        c = rows.get((1, "CH%d(%s)" % (n, g)))
        if c is None:
            return None
        h = rows.get((29, "HCH%d(%s)" % (n, g)), "opls_140") if n else None
        return value(c) + (n * value(h) if n else 0.0)
    out = []
    for i, g1 in enumerate(TWO_GROUPS):
        for g2 in TWO_GROUPS[i:]:
            key = ")(".join(sorted((g1, g2)))
            for n, own in zip((2, 1, 0), TWO_GROUPS_GROMACS.get(key, (None, None, None))):
                if own is not None:
                    out.append((1, "CH%d(%s)" % (n, key), own[0]))
                    if own[1] is not None:
                        out.append((29, "HCH%d(%s)" % (n, key), own[1]))
                    continue
                s1, s2 = share(g1, n), share(g2, n)
                if s1 is None or s2 is None:
                    continue
                out.append((1, "CH%d(%s)" % (n, key), (round(s1 + s2 - n * h_plain, 4), TWO_GROUPS_RULE)))
                if n:
                    out.append((29, "HCH%d(%s)" % (n, key), ("opls_140", TWO_GROUPS_RULE)))
    return out
# ---- end of carbons between two heteroatom groups ----

def main():
    versions = pc.ensure_packages([PACKAGE])
    losses = []
    masses = atp_masses(os.path.join(SRC, "atomtypes.atp"))
    nb = {tok[0]: tok for sec, tok in itp_rows(os.path.join(SRC, "ffnonbonded.itp"))
          if sec == "atomtypes"}
    add_protein_types(nb)
    TYPES.extend(EXTRA_TYPES)
    TYPES.extend(DIENE_TYPES)
    TYPES.extend(GROUP_TYPES)
    TYPES.extend(RETYPED_GROUP_TYPES)
    TYPES.extend(AZOLE_TYPES)
    bonded = itp_rows(os.path.join(SRC, "ffbonded.itp"))

    # One class per GROMACS bond type: the lowest of the program's types that has it.
    btype = {}
    for t, _sym, _d, _v, src in TYPES:
        btype[t] = nb[src][1]
    klass = {}
    for t in sorted(btype):
        if t not in OWN_CLASS:
            klass.setdefault(btype[t], t)
    cls_of = {t: t if t in OWN_CLASS else klass[btype[t]] for t in btype}
    classes = sorted(set(cls_of.values()))
    cls_bt = {c: btype[c] for c in classes}
    bt_cls = {bt: c for c, bt in cls_bt.items() if c not in OWN_CLASS}

    w = pc.PrmWriter()
    w.keyword("forcefield", "OPLSAA")
    w.blank()
    w.keyword("vdwtype", "LENNARD-JONES")
    w.keyword("radiusrule", "GEOMETRIC")
    w.keyword("radiustype", "SIGMA")
    w.keyword("radiussize", "DIAMETER")
    w.keyword("epsilonrule", "GEOMETRIC")
    w.keyword("vdw-14-scale", "2.0")
    w.keyword("chg-14-scale", "2.0")
    w.keyword("dielectric", "1.0")
    w.keyword("bondunit", "1.0")
    w.keyword("angleunit", pc.num((math.pi / 180) ** 2, "%.10f"))
    w.keyword("torsionunit", "0.5")

    w.blank()
    w.comment("atom: type, symbol, description, atomic number, mass, bonds, 0, class, 0, 0;")
    w.comment("the class is the lowest type sharing the GROMACS bond type of the type")
    for t, sym, desc, val, src in TYPES:
        pc.atom_keyword(w, t, sym, "%s %s" % (src[5:], desc), int(nb[src][2]), masses[src], val,
                        cls_of[t])
    by_type = {t: (sym, desc, val, src) for t, sym, desc, val, src in TYPES}
    for m, t in METAL_ALIAS:
        sym, desc, val, src = by_type[t]
        pc.atom_keyword(w, m, sym, "%s %s" % (src[5:], desc), int(nb[src][2]), masses[src], 0, m)

    w.blank()
    w.comment("vdw: type, sigma (A) = GROMACS sigma * 10, epsilon (kcal/mol) = kJ / 4.184, 0 0 0")
    for t, src in [(t, src) for t, *_, src in TYPES] + [(m, by_type[t][3]) for m, t in METAL_ALIAS]:
        sigma, eps = float(nb[src][6]), float(nb[src][7])
        w.keyword("vdw", pc.tfield(t), pc.num(sigma * 10, "%.4f"), pc.num(eps / pc.KCAL, "%.6f"),
                  "0", "0", "0")

    def cls(names):
        out = []
        for n in names:
            if n not in bt_cls:
                return None
            out.append(bt_cls[n])
        return out

    # Bonds: K = kb / 2 / 4.184 / 100 (GROMACS 1/2 kb dr^2 in kJ/mol/nm^2), r0 in A.
    w.blank()
    w.comment("bond: classes (lower first), K (kcal/mol/A^2) = kb/2/4.184/100, r0 (A) = b0 * 10")
    bonds = {}
    for sec, tok in bonded:
        if sec != "bondtypes":
            continue
        cs = cls(tok[0:2])
        if cs is None:
            continue
        key = tuple(sorted(cs))
        if key in bonds:
            if bonds[key] != (tok[3], tok[4]):
                losses.append(("bond row repeated with other values (first kept)", key))
            continue
        bonds[key] = (tok[3], tok[4])
        w.keyword("bond", *[pc.tfield(x) for x in key], *pc.gromacs_bond_fields(tok[3], tok[4]))
    partners = pc.bond_partners(bonds)

    w.blank()
    w.comment("angle: classes (lower end first), K (kcal/mol/rad^2) = cth/2/4.184, theta0 (deg)")
    angles = {}
    for sec, tok in bonded:
        if sec != "angletypes":
            continue
        cs = cls(tok[0:3])
        if cs is None:
            continue
        if cs[0] > cs[2]:
            cs.reverse()
        key = tuple(cs)
        if key in angles:
            if angles[key] != (tok[4], tok[5]):
                losses.append(("angle row repeated with other values (first kept)", key))
            continue
        angles[key] = (tok[4], tok[5])
        w.keyword("angle", *[pc.tfield(x) for x in key], *pc.gromacs_angle_fields(tok[4], tok[5]))

    # Torsions: Ryckaert-Bellemans rows back to OPLS's Fourier form. Rows of
    # explicit bond types and rows with one wildcard end (expanded over the
    # classes bonded there) are written under classes, in both directions,
    # since the class key follows the direction the atom types give the
    # torsion. Rows with two wildcard ends become wildcard rows of the
    # program's types for every pair of central types of those classes; they
    # come last, so the exact class rows are found first.
    w.blank()
    w.comment("torsion: classes, then V (kcal/mol) = F/4.184 and periodicity, negative for")
    w.comment("the (1 - cos n phi) terms of OPLS (F2, F4); E = torsionunit sum V (1 +- cos n phi)")
    exact = {}
    wild1 = []
    wild2 = []
    for sec, tok in bonded:
        if sec != "dihedraltypes" or len(tok) < 11 or tok[4] != "3":
            continue
        names = tok[0:4]
        c = [float(x) for x in tok[5:11]]
        if cls([n for n in names if n != "X"]) is None:
            continue
        if names.count("X") == 2 and names[0] == names[3] == "X":
            wild2.append((names, c))
            continue
        if "X" in names:
            wild1.append((names, c))
            continue
        key = tuple(cls(names))
        if key in exact or key[::-1] in exact:
            if exact.get(key, exact.get(key[::-1])) != c:
                losses.append(("torsion row repeated with other values (first kept)", key))
            continue
        exact[key] = c
    rows = list(exact.items())
    nwild = 0
    for names, c in wild1:
        choices = []
        for i, n in enumerate(names):
            if n != "X":
                choices.append([bt_cls[n]])
            else:
                choices.append(sorted(partners.get(bt_cls[names[1] if i == 0 else names[2]], ())))
        for a in choices[0]:
            for b in choices[1]:
                for cc in choices[2]:
                    for d in choices[3]:
                        key = (a, b, cc, d)
                        if key in exact or key[::-1] in exact:
                            continue
                        exact[key] = c
                        rows.append((key, c))
                        nwild += 1
    losses.append(("torsion class rows written from one-wildcard rows", nwild))
    nw2 = 0
    done2 = set()
    for names, c in wild2:
        for b in [t for t, *_ in TYPES if btype[t] == names[1] and t not in UNASSIGNED | OWN_CLASS]:
            for cc in [t for t, *_ in TYPES if btype[t] == names[2] and t not in UNASSIGNED | OWN_CLASS]:
                key = (0, b, cc, 0)
                if key in done2 or key[::-1] in done2:
                    continue
                done2.add(key)
                rows.append((key, c))
                nw2 += 1
    losses.append(("torsion type-wildcard rows written from two-wildcard rows", nw2))
    # Rows that name a class or type of the residue templates alone are kept
    # only where a torsion of the templates uses them, so the table stays small.
    rows = residue_rows(rows, cls_of)
    nconst = 0
    for key, c in rows:
        f, offset, c5 = rb_to_fourier(c)
        if abs(c5) > 1e-9:
            losses.append(("torsion with a C5 term (no Fourier form)", key))
            continue
        if abs(offset) > 1e-4:
            nconst += 1
        for phi in (0.3, 1.1, 2.0, 2.9):
            if abs(rb_energy(c, phi) - fourier_energy(f, phi) - offset) > 1e-6:
                sys.exit("Fourier form does not reproduce %s" % (key,))
        pairs = []
        for n, v in enumerate(f, start=1):
            if abs(v) < 1e-9:
                continue
            pairs += [pc.num(v / pc.KCAL, "%.4f"), "%d" % (-n if n in (2, 4) else n)]
        if not pairs:
            pairs = ["0.0000", "1"]
        w.keyword("torsion", *[pc.tfield(x) for x in key], *pairs)
        if key[::-1] != key and 0 not in key:
            w.keyword("torsion", *[pc.tfield(x) for x in key[::-1]], *pairs)
    losses.append(("torsion rows whose RB constant is not the Fourier one (energy offset only)", nconst))

    # The estimates are made for the typing rules' types from the rows of
    # their own classes only: the residue types' classes have GROMACS's rows
    # for every bond, angle and torsion of the residues and take no part.
    own = {t: c for t, c in cls_of.items() if t not in PROTEIN}
    own_cls = set(own.values()) | {0}
    estimated = fill_missing(w, {k: v for k, v in bonds.items() if set(k) <= own_cls},
                             {k: v for k, v in angles.items() if set(k) <= own_cls},
                             {k: v for k, v in exact.items() if set(k) <= own_cls},
                             [(k, c) for k, c in rows if set(k) <= own_cls | set(own)], own, losses,
                             {t: int(nb[src][2]) for t, *_, src in TYPES if t not in PROTEIN or t in own_cls},
                             {t: v for t, _s, _d, v, _src in TYPES if t not in PROTEIN or t in own_cls})

    # Improper torsions: keyed by types (the improper list matches types, not
    # classes), centre third; one row per centre type and set of neighbour types.
    w.blank()
    w.comment("imptors: neighbour, neighbour, centre, neighbour types; V (kcal/mol) =")
    w.comment("2 kd/4.184 for GROMACS kd (1 + cos(2 phi - 180)), periodicity -2")
    nimp = 0
    written = set()
    for t, _name, kd, pool, need, nneed in IMPROPER:
        nbrs = sorted(u for u in pool if cls_of[u] in partners.get(cls_of[t], ()))
        for trio in combinations_with_replacement(nbrs, 3):
            if need is not None and sum(1 for u in trio if u in need) < nneed:
                continue
            trio = list(trio)
            if t in NEED_PLACE:
                # one neighbour of the needed set to its place, as GROMACS's
                # residues write these impropers: the carbonyl oxygen fourth
                # (CA +N C O), the amide nitrogen's carbon first (-C CA N H)
                u = next(x for x in trio if x in need)
                trio.remove(u)
                trio.insert(0 if NEED_PLACE[t] == "first" else 2, u)
            w.keyword("imptors", pc.tfield(trio[0]), pc.tfield(trio[1]), pc.tfield(t),
                      pc.tfield(trio[2]), pc.num(2 * kd / pc.KCAL, "%.4f"), "-2")
            written.add((trio[0], trio[1], t, trio[2]))
            nimp += 1
    # The impropers of the amino-acid residues, in the residue files' atom
    # order, where the rows above have none for the same four types.
    import oplsaa_residues as R
    for key, kd in sorted(R.improper_rows().items()):
        if any(k in written for k in ((key[0], key[1], key[2], key[3]), (key[1], key[0], key[2], key[3]),
                                      (key[0], key[3], key[2], key[1]), (key[3], key[0], key[2], key[1]),
                                      (key[1], key[3], key[2], key[0]), (key[3], key[1], key[2], key[0]))):
            continue
        written.add(key)
        w.keyword("imptors", *[pc.tfield(x) for x in key], pc.num(2 * kd / pc.KCAL, "%.4f"), "-2")
        nimp += 1
    for t in IMPROPER_LEFT:
        losses.append(("improper centre type without rows (ring held by torsions)", str(t)))

    # Charges.
    w.blank()
    w.comment("oplschrg: type, charge (e), environment pattern; each type's first row is its")
    w.comment("\"ALL\" row with the charge of its GROMACS type, then the pattern rows")
    # A pattern's charge is that of the GROMACS type named, or, marked
    # estimated with its note, (GROMACS type or number, note) by a rule above.
    def charge_fields(src):
        if isinstance(src, str):
            return [pc.num(float(nb[src][4]), "%.3f")]
        value, note = src
        q = float(nb[value][4]) if isinstance(value, str) else value
        # a mean of two published values may need a fourth decimal
        return [pc.num(q, "%.3f" if abs(q * 1000 - round(q * 1000)) < 1e-6 else "%.4f"), "! estimated: " + note]

    azide = azide_charges()
    patterns = (PATTERNS + alkene_patterns() + CUMULATED_PATTERNS + azide_patterns(azide) + diene_patterns()
                + ring3_alkene_patterns() + ALKYL_PATTERNS + ARYL_HALIDE_PATTERNS + PHENOL_PATTERNS
                + NITRILE_PATTERNS + HETERO_ALPHA_PATTERNS + AMMONIUM_PATTERNS + ACID_PATTERNS
                + PYRIDINE_PATTERNS + CARBONYL_PATTERNS + AMIDE_PATTERNS + hetero_ring_patterns(nb)
                + SULFONYL_PATTERNS + HALIDE_PATTERNS + alkyl_halide_alpha(nb) + NITRO_GROUP_PATTERNS
                + polyhalo_patterns(nb) + fused_ring_rows(nb) + THIOCARBONYL_PATTERNS
                + phosphoryl_patterns(nb) + PHENYL_ESTER_PATTERNS + imine_patterns(nb)
                + guanidinium_patterns(nb) + amidine_patterns(nb)
                + zwitterion_patterns(nb)   # zwitterion alpha carbons
                + amidinium_patterns(nb)   # amidinium cations
                + ring_cation_patterns(nb)   # aromatic ring cations
                + hetero_pair_patterns(nb) + heteroaryl_amine_patterns(nb)
                + cx_patterns(nb))
    patterns = retyped_charges(group_type_charges(patterns + RETYPED_PATTERNS)) + THIONOESTER_PATTERNS
    patterns = patterns + azole_sulfur_rows(patterns) + estimated_azole_rows(nb)   # azoles
    patterns = patterns + unsat_sulfide_patterns(nb)   # sulfides with an unsaturated partner
    patterns = patterns + dithio_acid_patterns(nb)   # dithio acids and dithiocarboxylates
    patterns = patterns + benzylic_patterns(patterns, nb)   # benzylic carbons
    patterns = patterns + alpha_pair_patterns(patterns, nb)   # carbons between two heteroatom groups
    seen = set()
    for t, _sym, _d, _v, src in TYPES:
        q = charge_fields(azide.get(t, src))
        w.keyword("oplschrg", pc.tfield(t), q[0], "ALL", *q[1:])
        for pt, pat, psrc in patterns:
            if pt != t or (pt, pat) in seen or by_increments(psrc, pat):
                continue
            seen.add((pt, pat))
            q = charge_fields(psrc)
            w.keyword("oplschrg", pc.tfield(t), q[0], pat, *q[1:])

    header = [
        "oplsaa.prm: OPLS all-atom force field.",
        "W. L. Jorgensen, D. S. Maxwell and J. Tirado-Rives, J. Am. Chem. Soc. 118,",
        "11225-11236 (1996), with the later OPLS-AA additions GROMACS collects.",
        "Values from GROMACS's oplsaa.ff, Debian package %s %s," % (PACKAGE, versions[PACKAGE]),
        "%s/atomtypes.atp, ffnonbonded.itp, ffbonded.itp." % SRC,
        "Written by data/tools/oplsaa_prm.py; do not edit, run the script again.",
        "Conversions: kJ to kcal (/4.184); nm to A (*10); GROMACS 1/2 k x^2 bond and",
        "angle constants halved to k x^2; Lennard-Jones sigma kept as sigma (radiustype",
        "SIGMA, radiussize DIAMETER, geometric rules as OPLS combines); 1-4 scale factors",
        "as divisors (fudgeLJ 0.5 -> vdw-14-scale 2.0, fudgeQQ 0.5 -> chg-14-scale 2.0);",
        "Ryckaert-Bellemans torsions back to OPLS's V1..V4 (torsionunit 0.5), the",
        "(1 - cos n phi) terms as negative periodicities; impropers (1 - cos 2 phi).",
        "Type numbers: the program's OPLS-AA types 1 to 80, each with the values of the",
        "GROMACS type named in its description; bonded rows are keyed by class, one",
        "class per GROMACS bond type; the ions are repeated under the QFX metal types.",
        "Charges: environment patterns with each type's own charge as its \"ALL\" row.",
        "Types 92 to 96 (cumulated C=C centre, sp carbon bonded to an sp carbon, the",
        "azide's nitrogens) have no GROMACS type: nonbonded values of the one named,",
        "bonded rows of their own classes, all estimated (fill_missing, own_rows).",
        "Alkene carbons: -0.115 e per hydrogen (opls_141/142/143), rows for every",
        "neighbour set (alkene_patterns). Cumulated centres: allene 0, ketene the",
        "aldehyde carbonyl carbon's +0.45 (CUMULATED_PATTERNS). Azide nitrogens, no",
        "OPLS-AA source, a rule (estimated): 0 on the nitrogen on R, MMFF94's 47-53",
        "bond charge increment (mmffchg.par) on the terminal N=N, group neutral.",
        "Type 97, a diene's inner carbon, is GROMACS's C= (opls_178 =CR-, opls_150",
        "=CH-; diene_patterns), with its own class and GROMACS's rows. A saturated",
        "carbon no pattern serves takes the alkane value by its hydrogens (CHn,",
        "ALKYL_PATTERNS, estimated), next to an aromatic atom toluene's (CHn(ar)).",
        "Halobenzenes and phenols: GROMACS's ring carbon and halogen pairs",
        "(ARYL_HALIDE_PATTERNS), its phenol C, O and H (PHENOL_PATTERNS). Nitriles:",
        "GROMACS's C, N and alpha carbons (NITRILE_PATTERNS, CHn(cn)). Carbons on",
        "alcohols, ethers, thiols, sulfides and amines: GROMACS's rows by their",
        "hydrogens (HETERO_ALPHA_PATTERNS, CHn(g)); esters, carboxylates and",
        "carboxylic acids: GROMACS's groups (ACID_PATTERNS). Pyridine's unsubstituted",
        "ring carbons and hydrogens: GROMACS's (PYRIDINE_PATTERNS). Ketones and",
        "aldehydes, also on benzene rings: GROMACS's (CARBONYL_PATTERNS). Amides,",
        "urea, anilides, anilines and anisoles with the carbons on their N or O:",
        "GROMACS's groups (AMIDE_PATTERNS, CHn(g)). Pyrrole, furan, imidazole,",
        "oxazole, isoxazole, pyrazole, thiazole, pyrimidine, pyrazine and 1,3,5-",
        "triazine ring atoms: GROMACS's (hetero_ring_patterns); thiophene as furan, an",
        "alkyl group on these rings by the toluene rule (estimated). Sulfonamides",
        "and sulfones: GROMACS's S, O, N and H (SULFONYL_PATTERNS). Halide ions.",
        "Type 98, an ester's alkoxy oxygen, is GROMACS's opls_467 (bond type OS, its",
        "own Lennard-Jones values); type 99, a carboxylate's carbon, opls_271 (bond",
        "type C_3, the class of the residue type with it); type 100, a hydrogen on an",
        "ester's alkoxy carbon, opls_469; type 35, a hydrogen on a saturated carbon of",
        "an amine, opls_911 (GROUP_TYPES).",
        "Imines C=N with hydrogens, alkyl or aryl groups (imine_patterns, estimated):",
        "N and N-H neutral arginine's HN=CZ pair (opls_750, ARGN's HH1 +0.34 in",
        "aminoacids.rtp), the C=N carbon the rest, the group neutral.",
        "Guanidinium cations: GROMACS's arginine and alkylguanidinium types",
        "(opls_300-308), other alkyl groups by a rule (guanidinium_patterns, estimated).",
        "Neutral amidines and guanidines: neutral arginine's parts (ARGN, opls_748-752),",
        "the carbon the rest (amidine_patterns, estimated but for ARGN's own rows).",
        "Zwitterion alpha carbons (an ammonium and a carboxylate on one carbon):",
        "GROMACS's ZWITTERION_ termini (opls_298, 299, proline's CA +0.13), the others",
        "the ammonium's alpha carbon less 0.10 (zwitterion_patterns, estimated).",
        "Amidinium cations: the guanidinium's N, H and alkyl rows, the carbon the",
        "guanidinium's plus one NH2 group (amidinium_patterns, estimated).",
        "Imidazolium: protonated histidine's ring (HISH, opls_509-513); pyridinium:",
        "pyridine's ring C and H, HISH's N-H hydrogen, the N the rest; alkyl groups",
        "on the ring N the N-H hydrogen's share (ring_cation_patterns, estimated);",
        "a group on a ring carbon the neutral rings' rule, the carbon its C-H pair plus",
        "the benzene value; an aryl or acyl group on the ring N the N-H's share (estimated).",
        "Amino groups on heteroaromatic rings typed as amidine N: the aniline",
        "group's (heteroaryl_amine_patterns, estimated).",
        "Sulfides with an unsaturated partner (unsat_sulfide_patterns): aryl sulfides",
        "GROMACS's thioanisole S and ring C (opls_222, 228), the carbon on S the rest;",
        "vinyl sulfides thioanisole's S, the carbon on S the rest; thioesters the",
        "ester's charges with S for the alkoxy O (estimated but for opls_222/228);",
        "dithioesters the ester's with S for both O, trithiocarbonates each SR and",
        "the C=S as the ester's, the carbon the rest; dithiocarbamate esters the",
        "dithioester's, the amide N neutral; dithiocarbamate and xanthate anions",
        "each S a carboxylate O (opls_272), the carbon the rest of -1 (all estimated).",
        "Benzylic carbons beside a heteroatom group (benzylic_patterns): benzyl",
        "alcohols GROMACS's (opls_218-221); other groups their alkyl row plus the",
        "same +0.055, the ring carbon opls_221's -0.055 (estimated).",
        "Carbons between two heteroatom groups (alpha_pair_patterns): acetals and",
        "hemiacetals GROMACS's (opls_189-198); others both groups' CHn shares added",
        "to the alkane carbon, hydrogens opls_140 (estimated).",
    ]
    w.write(OUTPUT, header)
    summary = pc.loss_summary(losses)
    summary["improper rows written (type quadruples)"] = nimp
    for k, v in estimated.items():
        summary["estimated %s rows" % k] = v
    pc.report("oplsaa.prm: %s" % " ".join("%s=%d" % kv for kv in sorted(w.counts.items())),
              sorted(summary.items()))


if __name__ == "__main__":
    main()
