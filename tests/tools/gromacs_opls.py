#!/usr/bin/python3
"""Small organic molecules and hand-written GROMACS OPLS-AA topologies.

usage: /usr/bin/python3 tests/tools/gromacs_opls.py [NAME ...]
(writes tests/data/gromacs/opls_NAME.{sdf,top} for the molecules named, every
one without a name; then run
 /usr/bin/python3 tests/tools/gromacs_energies.py opls_ethanol opls_acetone ...)

Each molecule is embedded by RDKit (seed 7, MMFF94 minimised, Kekule bonds;
atoms in RDKit order: heavy atoms as in the SMILES, then the hydrogens),
then every coordinate is moved by a Gaussian step of 0.1 A (Python's random,
seeded with the molecule's name) so that no term sits at its minimum and
planar centres are bent out of their plane.
The topology includes GROMACS's oplsaa.ff (Debian gromacs-data 2022.5) and
names the OPLS type of each atom by hand (the types GROMACS's own ethanol.itp
and aminoacids.rtp give the same groups); bonds, angles, 1-4 pairs and
Ryckaert-Bellemans proper dihedrals (function 3) are every one of the
molecule graph (1-4 pairs that are also 1-2 or 1-3 left out), with GROMACS looking their parameters up by bond type
(gen-pairs, fudgeLJ 0.5, fudgeQQ 0.5). Improper dihedrals (function 1, the
ffbonded.itp defines) are written as aminoacids.rtp writes them: the two
other neighbours, the centre third, the carbonyl oxygen or the hydrogen
fourth, on the amide nitrogen the carbonyl carbon first and on the
carbonyl carbon the nitrogen second (improper_O_C_X_Y on carbonyl carbons, improper_Z_N_X_Y on the amide
nitrogen, improper_Z_CA_X_Y on aromatic carbons). Two neighbours of one type
(benzene's ring carbons) have no order of their own; they go in atom order.
"""
import itertools
import os
import random
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "data", "gromacs")
TOP = "/usr/share/gromacs/top/oplsaa.ff/"

# name, SMILES, OPLS type per heavy atom (SMILES order), OPLS type of the
# hydrogens on each heavy atom.
MOLECULES = [
    ("ethanol", "CCO", ["opls_135", "opls_157", "opls_154"], ["opls_140", "opls_140", "opls_155"]),
    ("acetone", "CC(C)=O", ["opls_135", "opls_280", "opls_135", "opls_281"], ["opls_140", None, "opls_140", None]),
    ("nma", "CNC(C)=O", ["opls_242", "opls_238", "opls_235", "opls_135", "opls_236"],
     ["opls_140", "opls_241", None, "opls_140", None]),
    ("dms", "CSC", ["opls_209", "opls_202", "opls_209"], ["opls_140", None, "opls_140"]),
    ("benzene", "c1ccccc1", ["opls_145"] * 6, ["opls_146"] * 6),
    # Molecules the parameter generator was not tuned on, for the bonded
    # terms (their charges are GROMACS's per-molecule ones, not the program's
    # type charges): toluene, pyridine, methylamine, phenol, chlorobenzene.
    ("toluene", "Cc1ccccc1", ["opls_148", "opls_145"] + ["opls_145"] * 5, ["opls_140", None] + ["opls_146"] * 5),
    ("pyridine", "n1ccccc1", ["opls_520", "opls_521", "opls_522", "opls_523", "opls_522", "opls_521"],
     [None, "opls_524", "opls_525", "opls_526", "opls_525", "opls_524"]),
    ("methylamine", "CN", ["opls_906", "opls_900"], ["opls_911", "opls_909"]),
    ("phenol", "Oc1ccccc1", ["opls_167", "opls_166"] + ["opls_145"] * 5, ["opls_168", None] + ["opls_146"] * 5),
    ("chlorobenzene", "Clc1ccccc1", ["opls_264", "opls_263"] + ["opls_145"] * 5, [None, None] + ["opls_146"] * 5),
    # Nitro groups (N opls_760, aromatic 767, both bond type NO; O opls_761,
    # ON), with the carbons GROMACS gives nitroalkanes (762, 764, 765) and
    # their hydrogens (763): nitromethane, nitrobenzene, nitroethane,
    # 2-nitropropane.
    ("nitromethane", "C[N+](=O)[O-]", ["opls_762", "opls_760", "opls_761", "opls_761"], ["opls_763", None, None, None]),
    ("nitrobenzene", "[O-][N+](=O)c1ccccc1", ["opls_761", "opls_767", "opls_761", "opls_768"] + ["opls_145"] * 5,
     [None] * 4 + ["opls_146"] * 5),
    ("nitroethane", "CC[N+](=O)[O-]", ["opls_135", "opls_764", "opls_760", "opls_761", "opls_761"],
     ["opls_140", "opls_763", None, None, None]),
    ("nitropropane", "CC(C)[N+](=O)[O-]", ["opls_135", "opls_765", "opls_135", "opls_760", "opls_761", "opls_761"],
     ["opls_140", "opls_763", "opls_140", None, None, None]),
    # Alkenes, with GROMACS's alkene carbons by hydrogen count (opls_143 H2C=,
    # 142 RHC=, 141 R2C=, their hydrogen 144) and the diene's inner carbons
    # (opls_150, bond type C=): ethylene, propene, isobutylene, trans-2-butene,
    # cyclohexene (ring CH2 opls_136), 1,3-butadiene and 1-hexene.
    ("ethylene", "C=C", ["opls_143", "opls_143"], ["opls_144", "opls_144"]),
    ("propene", "C=CC", ["opls_143", "opls_142", "opls_135"], ["opls_144", "opls_144", "opls_140"]),
    ("isobutylene", "C=C(C)C", ["opls_143", "opls_141", "opls_135", "opls_135"],
     ["opls_144", None, "opls_140", "opls_140"]),
    ("tbutene", "C/C=C/C", ["opls_135", "opls_142", "opls_142", "opls_135"],
     ["opls_140", "opls_144", "opls_144", "opls_140"]),
    ("cyclohexene", "C1=CCCCC1", ["opls_142", "opls_142"] + ["opls_136"] * 4, ["opls_144"] * 2 + ["opls_140"] * 4),
    ("butadiene", "C=CC=C", ["opls_143", "opls_150", "opls_150", "opls_143"], ["opls_144"] * 4),
    ("hexene", "C=CCCCC", ["opls_143", "opls_142", "opls_136", "opls_136", "opls_136", "opls_135"],
     ["opls_144", "opls_144"] + ["opls_140"] * 4),
    # Conjugated dienes beyond butadiene, with the diene's inner carbons
    # opls_150 (=CH-) and opls_178 (=CR-): isoprene, 2,3-dimethylbutadiene,
    # trans-1,3-pentadiene and 1,3-cyclohexadiene (a cross-conjugated
    # triene has no oplsaa.ff row for its C=-C=-C= angle).
    ("isoprene", "C=C(C)C=C", ["opls_143", "opls_178", "opls_135", "opls_150", "opls_143"],
     ["opls_144", None, "opls_140", "opls_144", "opls_144"]),
    ("dimethylbutadiene", "C=C(C)C(C)=C", ["opls_143", "opls_178", "opls_135", "opls_178", "opls_135", "opls_143"],
     ["opls_144", None, "opls_140", None, "opls_140", "opls_144"]),
    ("pentadiene", "C=C/C=C/C", ["opls_143", "opls_150", "opls_150", "opls_142", "opls_135"],
     ["opls_144", "opls_144", "opls_144", "opls_144", "opls_140"]),
    ("cyclohexadiene", "C1=CC=CCC1", ["opls_142", "opls_150", "opls_150", "opls_142", "opls_136", "opls_136"],
     ["opls_144"] * 4 + ["opls_140"] * 2),
    # Halobenzenes, an alkylbenzene and nitriles with GROMACS's own types for
    # their groups: fluoro- (718/719), bromo- (729/730) and iodobenzene
    # (731/732), ethylbenzene (CH2 opls_149), acetonitrile (754 C, 753 N, 755
    # CH3) and propionitrile (756 CH2).
    ("fluorobenzene", "Fc1ccccc1", ["opls_719", "opls_718"] + ["opls_145"] * 5, [None, None] + ["opls_146"] * 5),
    ("bromobenzene", "Brc1ccccc1", ["opls_730", "opls_729"] + ["opls_145"] * 5, [None, None] + ["opls_146"] * 5),
    ("iodobenzene", "Ic1ccccc1", ["opls_732", "opls_731"] + ["opls_145"] * 5, [None, None] + ["opls_146"] * 5),
    ("ethylbenzene", "CCc1ccccc1", ["opls_135", "opls_149"] + ["opls_145"] * 6,
     ["opls_140", "opls_140", None] + ["opls_146"] * 5),
    ("acetonitrile", "CC#N", ["opls_755", "opls_754", "opls_753"], ["opls_140", None, None]),
    ("propionitrile", "CCC#N", ["opls_135", "opls_756", "opls_754", "opls_753"], ["opls_140", "opls_140", None, None]),
    # Saturated carbons on a heteroatom, with GROMACS's rows by their
    # hydrogens: diethyl ether (182, H 185), isopropanol (158), tert-butanol
    # (159), ethanethiol (206, S 200, H(S) 204), ethyl methyl sulfide (210,
    # 209), isopropylamine (912, H(C) 911), diethylamine (907, N 901, H(N)
    # 910) and trimethylamine (905, N 902).
    ("diethylether", "CCOCC", ["opls_135", "opls_182", "opls_180", "opls_182", "opls_135"],
     ["opls_140", "opls_185", None, "opls_185", "opls_140"]),
    ("isopropanol", "CC(C)O", ["opls_135", "opls_158", "opls_135", "opls_154"],
     ["opls_140", "opls_140", "opls_140", "opls_155"]),
    ("tbutanol", "CC(C)(C)O", ["opls_135", "opls_159", "opls_135", "opls_135", "opls_154"],
     ["opls_140", None, "opls_140", "opls_140", "opls_155"]),
    ("ethanethiol", "CCS", ["opls_135", "opls_206", "opls_200"], ["opls_140", "opls_140", "opls_204"]),
    ("ethylmethylsulfide", "CCSC", ["opls_135", "opls_210", "opls_202", "opls_209"],
     ["opls_140", "opls_140", None, "opls_140"]),
    ("isopropylamine", "CC(C)N", ["opls_135", "opls_912", "opls_135", "opls_900"],
     ["opls_140", "opls_911", "opls_140", "opls_909"]),
    ("diethylamine", "CCNCC", ["opls_135", "opls_907", "opls_901", "opls_907", "opls_135"],
     ["opls_140", "opls_911", "opls_910", "opls_911", "opls_140"]),
    ("trimethylamine", "CN(C)C", ["opls_905", "opls_902", "opls_905", "opls_905"],
     ["opls_911", None, "opls_911", "opls_911"]),
    # Esters, carboxylates and a carboxylic acid with GROMACS's groups (no
    # impropers written on their carbonyl carbons): methyl acetate (465 C,
    # 466 =O, 467 -O-, 468 CH3, 469 its H), ethyl acetate (490 CH2),
    # acetate (271 C, 272 O, 273 CH3), propanoate (274 CH2) and acetic
    # acid (267 C, 269 =O, 268 OH, 270 H).
    ("methylacetate", "CC(=O)OC", ["opls_135", "opls_465", "opls_466", "opls_467", "opls_468"],
     ["opls_140", None, None, None, "opls_469"]),
    ("ethylacetate", "CC(=O)OCC", ["opls_135", "opls_465", "opls_466", "opls_467", "opls_490", "opls_135"],
     ["opls_140", None, None, None, "opls_469", "opls_140"]),
    ("acetate", "CC(=O)[O-]", ["opls_273", "opls_271", "opls_272", "opls_272"], ["opls_140", None, None, None]),
    ("propanoate", "CCC(=O)[O-]", ["opls_135", "opls_274", "opls_271", "opls_272", "opls_272"],
     ["opls_140", "opls_140", None, None, None]),
    ("aceticacid", "CC(=O)O", ["opls_135", "opls_267", "opls_269", "opls_268"], ["opls_140", None, None, "opls_270"]),
    # The same groups in rings: cyclohexanol (ring CH 158), piperidine (ring
    # CH2 907, N 901, H 910) and tetrahydropyran (ring CH2 182, O 180, H 185).
    ("cyclohexanol", "OC1CCCCC1", ["opls_154", "opls_158"] + ["opls_136"] * 5, ["opls_155", "opls_140"] + ["opls_140"] * 5),
    ("piperidine", "C1CCNCC1", ["opls_136", "opls_136", "opls_907", "opls_901", "opls_907", "opls_136"],
     ["opls_140", "opls_140", "opls_911", "opls_910", "opls_911", "opls_140"]),
    ("tetrahydropyran", "C1CCOCC1", ["opls_136", "opls_136", "opls_182", "opls_180", "opls_182", "opls_136"],
     ["opls_140", "opls_140", "opls_185", None, "opls_185", "opls_140"]),
    # Ketones and aldehydes, in a ring and on a benzene ring: cyclohexanone
    # (280 C, 281 O, alpha CH2 136), acetophenone (233), benzaldehyde (232,
    # 278 O, 279 H) and benzoic acid (470 C, 269 =O, 268 OH, 270 H).
    ("cyclohexanone", "O=C1CCCCC1", ["opls_281", "opls_280"] + ["opls_136"] * 5, [None, None] + ["opls_140"] * 5),
    ("acetophenone", "CC(=O)c1ccccc1", ["opls_135", "opls_233", "opls_281"] + ["opls_145"] * 6,
     ["opls_140", None, None, None] + ["opls_146"] * 5),
    ("benzaldehyde", "O=Cc1ccccc1", ["opls_278", "opls_232"] + ["opls_145"] * 6,
     [None, "opls_279", None] + ["opls_146"] * 5),
    ("benzoicacid", "OC(=O)c1ccccc1", ["opls_268", "opls_470", "opls_269"] + ["opls_145"] * 6,
     ["opls_270", None, None, None] + ["opls_146"] * 5),
    # Amides, ureas, heteroaromatic rings, anisoles, anilines, sulfonamides
    # and sulfones with GROMACS's types for their groups: acetamide (237 N,
    # 240 H), N,N-dimethylacetamide (239 N, 243 CH3), urea (247-250),
    # benzamide (234 C), acetanilide (265 N, 266 ring C), N-ethylacetamide
    # (244 CH2); pyrrole (542-547), furan (566-570), imidazole (557-565),
    # oxazole (571-578), isoxazole (579-586), pyrimidine (530-536), pyrazine
    # (527-529); anisole (179 O, 199 ring C, 181 CH3) and phenetole (182
    # CH2); aniline (900, 909, 916) and N,N-dimethylaniline (902, 905, 918);
    # methanesulfonamide (474-479), N-methylmethanesulfonamide (480-483)
    # and N-ethylmethanesulfonamide (484-487); methylcyclohexane (ring CH
    # 137).
    ("acetamide", "CC(N)=O", ["opls_135", "opls_235", "opls_237", "opls_236"], ["opls_140", None, "opls_240", None]),
    ("dimethylacetamide", "CC(=O)N(C)C", ["opls_135", "opls_235", "opls_236", "opls_239", "opls_243", "opls_243"],
     ["opls_140", None, None, None, "opls_140", "opls_140"]),
    ("urea", "NC(N)=O", ["opls_249", "opls_247", "opls_249", "opls_248"], ["opls_250", None, "opls_250", None]),
    ("benzamide", "NC(=O)c1ccccc1", ["opls_237", "opls_234", "opls_236"] + ["opls_145"] * 6,
     ["opls_240", None, None, None] + ["opls_146"] * 5),
    ("acetanilide", "CC(=O)Nc1ccccc1", ["opls_135", "opls_235", "opls_236", "opls_265", "opls_266"] + ["opls_145"] * 5,
     ["opls_140", None, None, "opls_241", None] + ["opls_146"] * 5),
    ("ethylacetamide", "CC(=O)NCC", ["opls_135", "opls_235", "opls_236", "opls_238", "opls_244", "opls_135"],
     ["opls_140", None, None, "opls_241", "opls_140", "opls_140"]),
    ("pyrrole", "[nH]1cccc1", ["opls_542", "opls_543", "opls_544", "opls_544", "opls_543"],
     ["opls_545", "opls_546", "opls_547", "opls_547", "opls_546"]),
    ("furan", "o1cccc1", ["opls_566", "opls_567", "opls_568", "opls_568", "opls_567"],
     [None, "opls_569", "opls_570", "opls_570", "opls_569"]),
    ("imidazole", "[nH]1cncc1", ["opls_557", "opls_558", "opls_559", "opls_560", "opls_561"],
     ["opls_562", "opls_563", None, "opls_564", "opls_565"]),
    ("oxazole", "o1cncc1", ["opls_571", "opls_572", "opls_573", "opls_574", "opls_575"],
     [None, "opls_576", None, "opls_577", "opls_578"]),
    ("isoxazole", "o1nccc1", ["opls_579", "opls_580", "opls_581", "opls_582", "opls_583"],
     [None, None, "opls_584", "opls_585", "opls_586"]),
    ("pyrimidine", "n1cnccc1", ["opls_530", "opls_531", "opls_530", "opls_532", "opls_533", "opls_532"],
     [None, "opls_534", None, "opls_535", "opls_536", "opls_535"]),
    ("pyrazine", "n1ccncc1", ["opls_527", "opls_528", "opls_528", "opls_527", "opls_528", "opls_528"],
     [None, "opls_529", "opls_529", None, "opls_529", "opls_529"]),
    ("anisole", "COc1ccccc1", ["opls_181", "opls_179", "opls_199"] + ["opls_145"] * 5,
     ["opls_185", None, None] + ["opls_146"] * 5),
    ("phenetole", "CCOc1ccccc1", ["opls_135", "opls_182", "opls_179", "opls_199"] + ["opls_145"] * 5,
     ["opls_140", "opls_185", None, None] + ["opls_146"] * 5),
    ("aniline", "Nc1ccccc1", ["opls_900", "opls_916"] + ["opls_145"] * 5, ["opls_909", None] + ["opls_146"] * 5),
    ("dimethylaniline", "CN(C)c1ccccc1", ["opls_905", "opls_902", "opls_905", "opls_918"] + ["opls_145"] * 5,
     ["opls_911", None, "opls_911", None] + ["opls_146"] * 5),
    ("methanesulfonamide", "CS(N)(=O)=O", ["opls_476", "opls_474", "opls_478", "opls_475", "opls_475"],
     ["opls_477", None, "opls_479", None, None]),
    ("methylmethanesulfonamide", "CS(=O)(=O)NC", ["opls_476", "opls_474", "opls_475", "opls_475", "opls_480",
                                                  "opls_482"], ["opls_477", None, None, None, "opls_481", "opls_483"]),
    ("ethylmethanesulfonamide", "CS(=O)(=O)NCC", ["opls_476", "opls_474", "opls_475", "opls_475", "opls_480",
                                                  "opls_484", "opls_486"],
     ["opls_477", None, None, None, "opls_481", "opls_485", "opls_487"]),
    ("methylcyclohexane", "CC1CCCCC1", ["opls_135", "opls_137"] + ["opls_136"] * 5, ["opls_140"] * 7),
    # alkyl halides: 1-chlorobutane (Cl 151, CH2Cl 152, its H 153),
    # fluoroethane (F 956, CH2F 957, its H 958) and 2-fluoropropane (CHF 959)
    ("chlorobutane", "CCCCCl", ["opls_135", "opls_136", "opls_136", "opls_152", "opls_151"],
     ["opls_140", "opls_140", "opls_140", "opls_153", None]),
    ("fluoroethane", "CCF", ["opls_135", "opls_957", "opls_956"], ["opls_140", "opls_958", None]),
    ("fluoropropane", "CC(C)F", ["opls_135", "opls_959", "opls_135", "opls_956"],
     ["opls_140", "opls_958", "opls_140", None]),
    # 2-pyrrolidinone (a lactam: N 238, H 241, ring CH2 on N 244)
    ("pyrrolidinone", "O=C1CCCN1", ["opls_236", "opls_235", "opls_136", "opls_136", "opls_244", "opls_238"],
     [None, None, "opls_140", "opls_140", "opls_140", "opls_241"]),
    # naphthalene (fusion carbons opls_147)
    ("naphthalene", "c1ccc2ccccc2c1", ["opls_145"] * 3 + ["opls_147"] + ["opls_145"] * 4 + ["opls_147", "opls_145"],
     ["opls_146"] * 3 + [None] + ["opls_146"] * 4 + [None, "opls_146"]),
    # benzyl alcohol (CH2OH carbon opls_218, its ring carbon opls_221)
    ("benzylalcohol", "OCc1ccccc1", ["opls_154", "opls_218", "opls_221"] + ["opls_145"] * 5,
     ["opls_155", "opls_140", None] + ["opls_146"] * 5),
    # Molecules the charge rows were not tuned on: propanamide,
    # N-methylformamide (formyl H 279), 4-methoxyaniline
    # and N-ethyl-N-methylacetamide (CH2 on the amide N 245, bond type
    # CT_3). (oplsaa.ff has no CT-SY2 bond row, so a sulfone has no topology.)
    ("propanamide", "CCC(N)=O", ["opls_135", "opls_136", "opls_235", "opls_237", "opls_236"],
     ["opls_140", "opls_140", None, "opls_240", None]),
    ("methylformamide", "CNC=O", ["opls_242", "opls_238", "opls_235", "opls_236"],
     ["opls_140", "opls_241", "opls_279", None]),
    ("anisidine", "COc1ccc(N)cc1", ["opls_181", "opls_179", "opls_199", "opls_145", "opls_145", "opls_916", "opls_900",
                                   "opls_145", "opls_145"],
     ["opls_185", None, None, "opls_146", "opls_146", None, "opls_909", "opls_146", "opls_146"]),
    ("ethylmethylacetamide", "CC(=O)N(C)CC", ["opls_135", "opls_235", "opls_236", "opls_239", "opls_243", "opls_245",
                                              "opls_135"],
     ["opls_140", None, None, None, "opls_140", "opls_140", "opls_140"]),
    # ---- sulfur-oxygen groups, halide ions, pyrrole's C3/C4 ----
    # Molecules the rules for these groups were not made on: benzenesulfonamide
    # (S 474, O 475, N 478, H 479, ring carbon 488), dimethyl sulfoxide and
    # diethyl sulfoxide (S 496, O 497, CH3 498, CH2 499), each halide ion
    # beside a TIP3P water (F- 400, Cl- 401, Br- 402, I- 403; water 111/112)
    # and 1-methylpyrrole with pyrrole's ring types (its charges are not the
    # program's: GROMACS has no N-alkyl pyrrole; its bonded and van der Waals
    # terms are compared).
    ("benzenesulfonamide", "NS(=O)(=O)c1ccccc1", ["opls_478", "opls_474", "opls_475", "opls_475", "opls_488"]
     + ["opls_145"] * 5, ["opls_479", None, None, None, None] + ["opls_146"] * 5),
    ("dmso", "CS(C)=O", ["opls_498", "opls_496", "opls_498", "opls_497"], ["opls_140", None, "opls_140", None]),
    ("diethylsulfoxide", "CCS(=O)CC", ["opls_135", "opls_499", "opls_496", "opls_497", "opls_499", "opls_135"],
     ["opls_140", "opls_140", None, None, "opls_140", "opls_140"]),
    ("fluoride", "O.[F-]", ["opls_111", "opls_400"], ["opls_112", None]),
    ("chloride", "O.[Cl-]", ["opls_111", "opls_401"], ["opls_112", None]),
    ("bromide", "O.[Br-]", ["opls_111", "opls_402"], ["opls_112", None]),
    ("iodide", "O.[I-]", ["opls_111", "opls_403"], ["opls_112", None]),
    ("methylpyrrole", "Cn1cccc1", ["opls_135", "opls_542", "opls_543", "opls_544", "opls_544", "opls_543"],
     ["opls_140", None, "opls_546", "opls_547", "opls_547", "opls_546"]),
    # Pyridazine (N 537, C3 538, C4 539, H 540/541) and 1-methylpyrazole with
    # pyrazole's ring types (548-556; its charges are not the program's).
    ("pyridazine", "n1ncccc1", ["opls_537", "opls_537", "opls_538", "opls_539", "opls_539", "opls_538"],
     [None, None, "opls_540", "opls_541", "opls_541", "opls_540"]),
    ("methylpyrazole", "Cn1cccn1", ["opls_135", "opls_548", "opls_552", "opls_551", "opls_550", "opls_549"],
     ["opls_140", None, "opls_556", "opls_555", "opls_554", None]),
    # ---- end of sulfur-oxygen groups, halide ions, pyrrole's C3/C4 ----
    # Polyhalogenated carbons, molecules not used in making their rows:
    # perfluorobutane (CF3 opls_961, CF2 962, F 965) and
    # 4-(trifluoromethyl)toluene (CF3 725, F 726, its ring carbon 724; the
    # toluene's CH3 148).
    ("perfluorobutane", "FC(F)(F)C(F)(F)C(F)(F)C(F)(F)F",
     ["opls_965", "opls_961", "opls_965", "opls_965", "opls_962", "opls_965", "opls_965", "opls_962", "opls_965",
      "opls_965", "opls_961", "opls_965", "opls_965", "opls_965"], [None] * 14),
    ("trifluoromethyltoluene", "Cc1ccc(C(F)(F)F)cc1",
     ["opls_148", "opls_145", "opls_145", "opls_145", "opls_724", "opls_725", "opls_726", "opls_726", "opls_726",
      "opls_145", "opls_145"], ["opls_140", None, "opls_146", "opls_146", None, None, None, None, None, "opls_146",
                                "opls_146"]),
    # Fused aromatic rings, numbered otherwise than the SMILES the
    # parameter generator makes their rows from: indole (587-602),
    # quinoline (603-619) and 9H-purine (620-632).
    ("indole", "c1ccc2[nH]ccc2c1",
     ["opls_591", "opls_592", "opls_593", "opls_594", "opls_587", "opls_588", "opls_589", "opls_595", "opls_590"],
     ["opls_600", "opls_601", "opls_602", None, "opls_596", "opls_597", "opls_598", None, "opls_599"]),
    ("quinoline", "c1ccc2ncccc2c1",
     ["opls_608", "opls_609", "opls_610", "opls_611", "opls_603", "opls_604", "opls_605", "opls_606", "opls_612",
      "opls_607"],
     ["opls_617", "opls_618", "opls_619", None, None, "opls_613", "opls_614", "opls_615", None, "opls_616"]),
    ("purine", "c1ncc2nc[nH]c2n1",
     ["opls_621", "opls_620", "opls_625", "opls_624", "opls_626", "opls_627", "opls_628", "opls_623", "opls_622"],
     ["opls_629", None, "opls_630", None, None, "opls_631", "opls_632", None, None]),
    # Phosphoryl groups, numbered otherwise than the parameter generator
    # reads them: the dimethylphosphate anion (440-444), the methyl
    # phosphate dianion (445-449) and the methyl methylphosphonate anion
    # (450-456).
    ("dimethylphosphate", "[O-]P(=O)(OC)OC",
     ["opls_441", "opls_440", "opls_441", "opls_442", "opls_443", "opls_442", "opls_443"],
     [None, None, None, None, "opls_444", None, "opls_444"]),
    ("methylphosphate", "[O-]P([O-])(=O)OC", ["opls_446", "opls_445", "opls_446", "opls_446", "opls_447", "opls_448"],
     [None] * 5 + ["opls_449"]),
    ("methylphosphonate", "[O-]P(C)(=O)OC", ["opls_451", "opls_450", "opls_455", "opls_451", "opls_452", "opls_453"],
     [None, None, "opls_456", None, None, "opls_454"]),
    # A phenyl ester not used in making its rows: p-tolyl acetate (C=O 465,
    # 466, the alkoxy O 473 and ring carbon 472 of the phenyl ester; the
    # toluene's CH3 148).
    ("tolylacetate", "CC(=O)Oc1ccc(C)cc1",
     ["opls_135", "opls_465", "opls_466", "opls_473", "opls_472", "opls_145", "opls_145", "opls_145", "opls_148",
      "opls_145", "opls_145"],
     ["opls_140", None, None, None, None, "opls_146", "opls_146", None, "opls_140", "opls_146", "opls_146"]),
    # A guanidinium cation not used in making its rows: n-butylguanidinium
    # (arginine's side chain on a propyl group: C 302, NHR 303 with H 304,
    # NH2 300 with H 301, CD 307, CG 308, then an alkane's CH2 136 and CH3 135).
    ("butylguanidinium", "CCCCNC(N)=[NH2+]",
     ["opls_135", "opls_136", "opls_308", "opls_307", "opls_303", "opls_302", "opls_300", "opls_300"],
     ["opls_140", "opls_140", "opls_140", "opls_140", "opls_304", None, "opls_301", "opls_301"]),
    # Rings whose GROMACS types give their rows, numbered otherwise than
    # the rows' patterns: thiazole (S 633, C2 634, N 635, C4 636, C5 637,
    # their H 638-640) from C4, and 1,3,5-triazine (N 641, C 642, H 643)
    # from a nitrogen.
    ("thiazole", "c1cscn1", ["opls_636", "opls_637", "opls_633", "opls_634", "opls_635"],
     ["opls_639", "opls_640", None, "opls_638", None]),
    ("triazine", "n1cncnc1", ["opls_641", "opls_642"] * 3, [None, "opls_643"] * 3),
    # ---- azoles ----
    # Azoles with a methyl group, not used in making the rows, with their
    # rings' GROMACS types (their charges are not the program's: GROMACS has
    # no alkyl azoles; the bonded and van der Waals terms are compared):
    # 4-methylthiazole (C4 CV opls_636, C5 637, S 633, C2 CR 634, N 635) and
    # 1-methylimidazole (N1 557, C2 CR 558, N3 559, C4 CV 560, C5 561).
    ("methylthiazole", "Cc1cscn1", ["opls_135", "opls_636", "opls_637", "opls_633", "opls_634", "opls_635"],
     ["opls_140", None, "opls_640", None, "opls_638", None]),
    ("methylimidazole", "Cn1cncc1", ["opls_135", "opls_557", "opls_558", "opls_559", "opls_560", "opls_561"],
     ["opls_140", None, "opls_563", None, "opls_564", "opls_565"]),
    # ---- end of azoles ----
    # ---- carbonyl groups without a row ----
    # An imide the carbonyl rule was not made on: N-acetylacetamide with
    # GROMACS's imide types (CH3 on the carbonyl 256, C 252, O 253, N 251,
    # H 254); the rule moves the acetyl CH3's +0.06 onto the carbonyl carbon.
    ("diacetamide", "CC(=O)NC(C)=O", ["opls_256", "opls_252", "opls_253", "opls_251", "opls_252", "opls_256",
                                      "opls_253"],
     ["opls_140", None, None, "opls_254", None, "opls_140", None]),
    # ---- aromatic ring cations and zwitterions ----
    # An imidazolium not used in making its rows: 4-methylimidazolium with
    # protonated histidine's ring types (HISH in aminoacids.rtp: CG and CD2
    # 510, CE1 509, both N 512 with H 513, the ring's H 146) and toluene's CH3
    # (148) for histidine's CB; and alanine as a zwitterion (the ZWITTERION_
    # termini of aminoacids.n.tdb and .c.tdb: N 287 with H 290, CA 299, the
    # carboxylate 271 and 272, CB 135).
    ("methylimidazolium", "Cc1c[nH]c[nH+]1", ["opls_148", "opls_510", "opls_510", "opls_512", "opls_509", "opls_512"],
     ["opls_140", None, "opls_146", "opls_513", "opls_146", "opls_513"]),
    ("alaninezw", "C[C@H]([NH3+])C(=O)[O-]", ["opls_135", "opls_299", "opls_287", "opls_271", "opls_272", "opls_272"],
     ["opls_140", "opls_140", "opls_290", None, None, None]),
    # ---- end of aromatic ring cations and zwitterions ----
]

IMPROPER = {"opls_280": "improper_O_C_X_Y", "opls_235": "improper_O_C_X_Y", "opls_238": "improper_Z_N_X_Y",
            "opls_145": "improper_Z_CA_X_Y"}


def nonbonded():
    rows = {}
    for line in open(TOP + "ffnonbonded.itp"):
        tok = line.split(";")[0].split()
        if len(tok) >= 8 and tok[0].startswith("opls_"):
            rows[tok[0]] = (tok[1], float(tok[3]), float(tok[4]))
    return rows


def rb_dihedral_types():
    """The bond-type quadruples of ffbonded.itp's Ryckaert-Bellemans rows
    (function 3; "X" a wildcard)."""
    rows, section = [], None
    for line in open(TOP + "ffbonded.itp"):
        tok = line.split(";")[0].split()
        if len(tok) == 3 and tok[0] == "[" and tok[2] == "]":
            section = tok[1]
        elif section == "dihedraltypes" and len(tok) >= 5 and tok[4] == "3":
            rows.append(tuple(tok[:4]))
    return rows


def has_dihedral_row(rows, types):
    return any(all(a == b or a == "X" for a, b in zip(key, t)) for key in rows for t in (types, types[::-1]))


def angles_and_dihedrals(n, bonds, nbr):
    """Every angle (centre second) and proper dihedral of a molecule graph:
    n atoms, bonds (i, j), nbr[i] the sorted neighbours of atom i."""
    angles = sorted((i, j, k) for j in range(n) for i, k in itertools.combinations(nbr[j], 2))
    dihed = []
    for j, k in bonds:
        for i in nbr[j]:
            for l in nbr[k]:
                if i != k and l != j and i != l:
                    dihed.append((i, j, k, l))
    return angles, dihed


def jitter(conf, name):
    """Moves every atom off the minimum by a Gaussian 0.1 A per axis, the
    same moves for the same molecule name at every run."""
    rng = random.Random(name)
    for i in range(conf.GetNumAtoms()):
        p = conf.GetAtomPosition(i)
        conf.SetAtomPosition(i, (p.x + rng.gauss(0, 0.1), p.y + rng.gauss(0, 0.1), p.z + rng.gauss(0, 0.1)))


def types_with_hydrogens(m, heavy, htypes):
    """The heavy atoms' types in order, each hydrogen taking the type its
    heavy atom names for its hydrogens (None where no type was given)."""
    types = [None] * m.GetNumAtoms()
    for i, t in enumerate(heavy):
        types[i] = t
        for a in m.GetAtomWithIdx(i).GetNeighbors():
            if a.GetAtomicNum() == 1:
                types[a.GetIdx()] = htypes[i]
    return types


def main(names):
    nb = nonbonded()
    rbrows = rb_dihedral_types()
    for name, smi, heavy, htypes in MOLECULES:
        if names and name not in names:
            continue
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(m, randomSeed=7)
        if AllChem.MMFFHasAllMoleculeParams(m):   # MMFF94 has no iodide ion
            AllChem.MMFFOptimizeMolecule(m)
        Chem.Kekulize(m, clearAromaticFlags=True)
        m.SetProp("_Name", name)
        conf = m.GetConformer()
        # an ion beside a molecule: 3.5 A from its first atom (the embedding
        # leaves a fragment anywhere)
        for a in m.GetAtoms():
            if a.GetDegree() == 0 and m.GetNumAtoms() > 1:
                p = conf.GetAtomPosition(0)
                conf.SetAtomPosition(a.GetIdx(), (p.x + 3.5, p.y + 0.4, p.z - 0.3))
        jitter(conf, name)
        n = m.GetNumAtoms()
        types = types_with_hydrogens(m, heavy, htypes)
        stem = "opls_" + name
        Chem.MolToMolFile(m, os.path.join(OUT, stem + ".sdf"))
        nbr = [sorted(a.GetIdx() for a in m.GetAtomWithIdx(i).GetNeighbors()) for i in range(n)]
        bonds = sorted((min(b.GetBeginAtomIdx(), b.GetEndAtomIdx()), max(b.GetBeginAtomIdx(), b.GetEndAtomIdx()))
                       for b in m.GetBonds())
        angles, dihed = angles_and_dihedrals(n, bonds, nbr)
        # 1-4 pairs that are not also 1-2 or 1-3 (in a five-ring the ends of
        # a dihedral are also two bonds apart the other way round), as
        # pdb2gmx leaves them out
        near = {(min(i, k), max(i, k)) for i, j, k in angles} | set(bonds)
        pairs = sorted({(min(i, l), max(i, l)) for i, j, k, l in dihed} - near)
        impro = []
        for c in range(n):
            if types[c] in IMPROPER and len(nbr[c]) == 3:
                # the oxygen or hydrogen fourth, the others in atom order
                last = next((a for a in nbr[c] if m.GetAtomWithIdx(a).GetAtomicNum() in (1, 8)), nbr[c][-1])
                # on the nitrogen the carbonyl carbon first (-C CA N H), on the
                # carbonyl carbon the nitrogen second (CA +N C O), else in atom order
                o = sorted((a for a in nbr[c] if a != last),
                           key=lambda a: (types[a] not in ("opls_235", "opls_280"), types[a] == "opls_238"))
                impro.append((o[0], o[1], c, last, IMPROPER[types[c]]))
        lines = ['; %s (%s): OPLS-AA, written by tests/tools/gromacs_opls.py' % (name, smi),
                 '#include "oplsaa.ff/forcefield.itp"', '', '[ moleculetype ]', 'MOL 3', '', '[ atoms ]']
        for i in range(n):
            a = m.GetAtomWithIdx(i)
            lines.append("%5d %-9s 1 MOL %-4s %3d %9.4f %9.4f" % (i + 1, types[i], a.GetSymbol() + str(i + 1), i + 1,
                                                               nb[types[i]][2], nb[types[i]][1]))
        lines += ["", "[ bonds ]"] + ["%5d %5d 1" % (i + 1, j + 1) for i, j in bonds]
        lines += ["", "[ pairs ]"] + ["%5d %5d 1" % (i + 1, j + 1) for i, j in pairs]
        lines += ["", "[ angles ]"] + ["%5d %5d %5d 1" % (i + 1, j + 1, k + 1) for i, j, k in angles]
        # A dihedral whose bond types have no row in oplsaa.ff (alkenes'
        # H-CM-CT-CT, H-CM-C=-C=) is written with zero constants, marked, so
        # that OpenMM reads the topology; its torsion energy is then not GROMACS's.
        lines += ["", "[ dihedrals ]"]
        for i, j, k, l in dihed:
            if has_dihedral_row(rbrows, [nb[types[x]][0] for x in (i, j, k, l)]):
                lines.append("%5d %5d %5d %5d 3" % (i + 1, j + 1, k + 1, l + 1))
            else:
                lines.append("%5d %5d %5d %5d 3 0 0 0 0 0 0 ; no oplsaa.ff row" % (i + 1, j + 1, k + 1, l + 1))
        if impro:
            lines += ["", "[ dihedrals ]"] + ["%5d %5d %5d %5d 1 %s" % (i + 1, j + 1, k + 1, l + 1, d)
                                              for i, j, k, l, d in impro]
        lines += ["", "[ system ]", name, "", "[ molecules ]", "MOL 1", ""]
        open(os.path.join(OUT, stem + ".top"), "w").write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1:])
