#!/usr/bin/python3
"""Writes tests/data/assign/opls_groups.sdf, the molecules of the OPLS-AA
estimated group charge test (tests/forcefield/assign/opls_charges_test.cpp):
groups whose charges data/tools/oplsaa_prm.py makes by a rule, GROMACS's
oplsaa.ff having no type for them (thiophene, thiazole's substituted ring, alkyl groups on
heteroaromatic rings, biaryl carbons, sulfones, substituted small and
six-membered rings, a tertiary anilide, a quaternary carbon on an amide
nitrogen, a halide ion, benzene-ring groups on heteroaromatic rings, alkyl
halide carbons, polyhalogenated carbons, thiocarbonyls,
phosphoryl groups, imines, guanidinium cations, neutral amidines and
guanidines, bonds between heteroatoms, CF3 on oxygen, N-oxides, amino groups
on heteroaromatic rings, azole ring carbons typed otherwise than their rows,
substituted thiazoles and oxazoles, triazoles, tetrazoles, oxadiazoles,
thiadiazoles and isothiazole, carbonyl groups without rows of their own,
alkyl carbons between a heteroatom group and a carboxylic acid, a ketone or
an amide, alkylammonium cations, aryl and vinyl sulfides, thioesters,
dithioesters, trithiocarbonates, dithiocarbamates, N-aryl thioamides,
zwitterion alpha carbons, amidinium, imidazolium and pyridinium cations,
benzylic carbons beside a heteroatom group, heteroaromatic rings fused to a
benzene ring, imines on heteroaromatic rings, groups on imidazolium and
pyridinium rings, an aryl carboxylate, dithio acids and dithiocarboxylates,
a dithioester on an alkene carbon, phosphoramides, carbons on a phosphoryl
group with a second heteroatom, phosphines, carbons between two
heteroatom groups, thiophosphoryl groups).

    /usr/bin/python3 tests/tools/opls_group_fixture.py

Each molecule is made as tests/tools/opls_alkene_fixture.py makes its own
(RDKit, seed 7, MMFF94-minimized, Kekule bonds, hydrogens last).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from opls_alkene_fixture import write  # noqa: E402
OUT = os.path.join(HERE, "..", "data", "assign", "opls_groups.sdf")

MOLECULES = [
    ("thiophene", "s1cccc1"),
    ("thiazole", "s1cncc1"),
    ("2-methylthiophene", "Cc1cccs1"),
    ("2-methylpyridine", "Cc1ccccn1"),
    ("4-ethylpyrimidine", "CCc1ccncn1"),
    ("1-methylpyrrole", "Cn1cccc1"),
    ("1-ethylimidazole", "CCn1ccnc1"),
    ("biphenyl", "c1ccc(-c2ccccc2)cc1"),
    ("dimethyl sulfone", "CS(C)(=O)=O"),
    ("methyl phenyl sulfone", "CS(=O)(=O)c1ccccc1"),
    ("methylcyclopropane", "CC1CC1"),
    ("isopropylcyclohexane", "CC(C)C1CCCCC1"),
    ("N-methylacetanilide", "CC(=O)N(C)c1ccccc1"),
    ("N-tert-butylacetamide", "CC(=O)NC(C)(C)C"),
    ("chloride in water", "O.[Cl-]"),
    ("2-aminopyridine", "Nc1ccccn1"),
    ("2-chloropyridine", "Clc1ccccn1"),
    ("2-phenylpyridine", "c1ccc(-c2ccccn2)cc1"),
    ("2-methoxythiophene", "COc1cccs1"),
    ("bromoethane", "CCBr"),
    ("chloromethane", "CCl"),
    # polyhalogenated carbons
    ("dichloromethane", "ClCCl"),
    ("chloroform", "ClC(Cl)Cl"),
    ("1,1-difluoroethane", "CC(F)F"),
    ("dichlorodifluoromethane", "FC(F)(Cl)Cl"),
    ("2-(trifluoromethyl)pyridine", "FC(F)(F)c1ccccn1"),
    ("benzal chloride", "ClC(Cl)c1ccccc1"),
    # thiocarbonyls
    ("thioacetamide", "CC(N)=S"),
    ("thiourea", "NC(N)=S"),
    ("N-methylthiobenzamide", "CNC(=S)c1ccccc1"),
    ("O-methyl thioacetate", "CC(=S)OC"),
    # phosphoryl groups
    ("trimethyl phosphate", "COP(=O)(OC)OC"),
    ("diethyl hydrogen phosphate", "CCOP(=O)(O)OCC"),
    ("trimethylphosphine oxide", "CP(C)(C)=O"),
    ("triphenylphosphine oxide", "O=P(c1ccccc1)(c1ccccc1)c1ccccc1"),
    ("ethylphosphonic acid", "CCP(=O)(O)O"),
    # imines
    ("N-ethylpropan-2-imine", "CC(C)=NCC"),
    ("acetaldimine", "CC=N"),
    ("N-benzylideneaniline", "C(=Nc1ccccc1)c1ccccc1"),
    # guanidinium cations with alkyl groups GROMACS gives no rows for
    ("isopropylguanidinium", "CC(C)NC(N)=[NH2+]"),
    ("N,N-dimethylguanidinium", "CN(C)C(N)=[NH2+]"),
    ("benzylguanidinium", "NC(=[NH2+])NCc1ccccc1"),
    # neutral amidines and guanidines
    ("N-butylguanidine", "CCCCNC(N)=N"),
    ("N,N-dimethylbenzamidine", "CN(C)C(=N)c1ccccc1"),
    ("tetramethylguanidine", "CN(C)C(=N)N(C)C"),
    ("N'-phenylacetamidine", "CC(N)=Nc1ccccc1"),
    # bonds between heteroatoms, CF3 on O and N-oxides
    ("hydrazine", "NN"),
    ("acetohydrazide", "CC(=O)NN"),
    ("phenylhydrazine", "NNc1ccccc1"),
    ("benzenesulfonohydrazide", "NNS(=O)(=O)c1ccccc1"),
    ("acetone oxime", "CC(C)=NO"),
    ("acetone O-methyloxime", "CC(C)=NOC"),
    ("N-methoxy-N-methylacetamide", "CC(=O)N(C)OC"),
    ("O-phenylhydroxylamine", "NOc1ccccc1"),
    ("trimethylamine N-oxide", "C[N+](C)(C)[O-]"),
    ("pyridine N-oxide", "[O-][n+]1ccccc1"),
    ("(trifluoromethoxy)benzene", "FC(F)(F)Oc1ccccc1"),
    ("phenyl triflate", "FC(F)(F)S(=O)(=O)Oc1ccccc1"),
    # amino groups on heteroaromatic rings (the amidine-typed N) and
    # five-membered ring carbons typed otherwise than their rows
    ("2-aminopyrimidine", "Nc1ncccn1"),
    ("2-aminothiazole", "Nc1nccs1"),
    ("N-methylpyrimidin-2-amine", "CNc1ncccn1"),
    ("9-methyladenine", "Cn1cnc2c(N)ncnc21"),
    ("1-methylimidazole", "Cn1ccnc1"),
    ("2-methylimidazole", "Cc1ncc[nH]1"),
    ("2-methyl-1,3,5-triazine", "Cc1ncncn1"),
    ("4-methylthiazole", "Cc1cscn1"),
    ("2-methyloxazole", "Cc1ncco1"),
    ("1H-1,2,4-triazole", "c1nc[nH]n1"),
    ("1-methyl-1,2,3-triazole", "Cn1ccnn1"),
    ("5-methyltetrazole", "Cc1nn[nH]n1"),
    ("2-phenyl-1,3,4-oxadiazole", "c1ccc(-c2nnco2)cc1"),
    ("2-methyl-1,3,4-thiadiazole", "Cc1nncs1"),
    ("3-methyl-1,2,4-oxadiazole", "Cc1ncon1"),
    ("isothiazole", "c1ccsn1"),
    # carbonyl groups without a row: imides, acyl ureas, uracils,
    # carbonates, anhydrides, a lactam on a ring C=C
    ("N-acetylacetamide", "CC(=O)NC(C)=O"),
    ("N-methylsuccinimide", "CN1C(=O)CCC1=O"),
    ("acetylurea", "CC(=O)NC(N)=O"),
    ("uracil", "O=c1cc[nH]c(=O)[nH]1"),
    ("2-pyridone", "O=c1cccc[nH]1"),
    ("dimethyl carbonate", "COC(=O)OC"),
    ("acetic anhydride", "CC(=O)OC(C)=O"),
    # alkyl carbons between a heteroatom group and a neutral acyl group
    ("glycine", "NCC(=O)O"),
    ("methoxyacetone", "COCC(C)=O"),
    ("alaninamide", "CC(N)C(N)=O"),
    # alkylammonium cations
    ("propylammonium", "CCC[NH3+]"),
    ("dimethylammonium", "C[NH2+]C"),
    ("trimethylammonium", "C[NH+](C)C"),
    ("tetramethylammonium", "C[N+](C)(C)C"),
    # sulfides with an unsaturated partner: aryl and vinyl sulfides, thioesters
    ("thioanisole", "CSc1ccccc1"),
    ("isopropyl phenyl sulfide", "CC(C)Sc1ccccc1"),
    ("methyl vinyl sulfide", "CSC=C"),
    ("S-methyl thioacetate", "CC(=O)SC"),
    ("S-ethyl thiopropanoate", "CCSC(=O)CC"),
    ("S-methyl aminoethanethioate", "NCC(=O)SC"),
    # dithioesters, trithiocarbonates, dithiocarbamates, N-aryl thioamides
    ("methyl dithioacetate", "CC(=S)SC"),
    ("methyl aminoethanedithioate", "NCC(=S)SC"),
    ("dimethyl trithiocarbonate", "CSC(=S)SC"),
    ("diethyldithiocarbamate", "CCN(CC)C(=S)[S-]"),
    ("N-methyldithiocarbamate", "CNC(=S)[S-]"),
    ("methyl dimethyldithiocarbamate", "CN(C)C(=S)SC"),
    ("methyl N-methyldithiocarbamate", "CNC(=S)SC"),
    ("ethyl xanthate", "CCOC(=S)[S-]"),
    ("phenylthiourea", "NC(=S)Nc1ccccc1"),
    ("4-phenylthiosemicarbazide", "NNC(=S)Nc1ccccc1"),
    ("N-methyl-N-phenylthioacetamide", "CC(=S)N(C)c1ccccc1"),
    # zwitterion alpha carbons (alanine's by the residue templates)
    ("alanine zwitterion", "C[C@H]([NH3+])C(=O)[O-]"),
    ("1-aminocyclopropanecarboxylate zwitterion", "[NH3+]C1(C(=O)[O-])CC1"),
    ("sarcosine zwitterion", "C[NH2+]CC(=O)[O-]"),
    ("betaine", "C[N+](C)(C)CC(=O)[O-]"),
    # amidinium cations
    ("acetamidinium", "CC(N)=[NH2+]"),
    ("formamidinium", "NC=[NH2+]"),
    ("N-methyl-4-methylbenzamidinium", "Cc1ccc(C(NC)=[NH2+])cc1"),
    ("2-methylimidazolinium", "CC1=[NH+]CCN1"),
    # imidazolium and pyridinium cations
    ("4-methylimidazolium", "Cc1c[nH]c[nH+]1"),
    ("1-ethyl-3-methylimidazolium", "CCn1cc[n+](C)c1"),
    ("1-benzylimidazolium", "c1ccc(C[n+]2cc[nH]c2)cc1"),
    ("pyridinium", "c1cc[nH+]cc1"),
    ("1-methylpyridinium", "C[n+]1ccccc1"),
    ("4-phenylpyridinium", "c1ccc(-c2cc[nH+]cc2)cc1"),
    # benzylic carbons beside a heteroatom group
    ("benzyl methyl ether", "COCc1ccccc1"),
    ("benzylamine", "NCc1ccccc1"),
    ("benzyl chloride", "ClCc1ccccc1"),
    ("N-benzylacetamide", "CC(=O)NCc1ccccc1"),
    ("isochroman", "C1OCCc2ccccc21"),
    # heteroaromatic rings fused to a benzene ring
    ("benzimidazole", "c1ccc2[nH]cnc2c1"),
    ("benzofuran", "c1ccc2occc2c1"),
    ("benzothiazole", "c1ccc2scnc2c1"),
    ("quinoxaline", "c1ccc2nccnc2c1"),
    # imines on heteroaromatic rings
    ("N-benzylidenepyridin-2-amine", "C(=Nc1ccccn1)c1ccccc1"),
    ("N-phenyl-1-(2-thienyl)ethanimine", "CC(=Nc1ccccc1)c1cccs1"),
    # groups on imidazolium and pyridinium rings, on their carbons and on
    # their nitrogens; an aryl carboxylate
    ("2-aminoimidazolium", "Nc1[nH]cc[nH+]1"),
    ("1-methyl-4-nitroimidazolium", "Cn1cc([N+](=O)[O-])[nH+]c1"),
    ("4-(dimethylamino)pyridinium", "CN(C)c1cc[nH+]cc1"),
    ("2-methoxypyridinium", "COc1cccc[nH+]1"),
    ("3-chloropyridinium", "Clc1ccc[nH+]c1"),
    ("4-acetylpyridinium", "CC(=O)c1cc[nH+]cc1"),
    ("nicotinic acid zwitterion", "O=C([O-])c1ccc[nH+]c1"),
    ("1-phenylimidazolium", "c1ccc(-n2cc[nH+]c2)cc1"),
    ("1-acetylpyridinium", "CC(=O)[n+]1ccccc1"),
    ("benzoate", "O=C([O-])c1ccccc1"),
    # dithio acids, dithiocarboxylates, a dithioester on an alkene carbon
    ("dithioacetic acid", "CC(=S)S"),
    ("dithioacetate", "CC(=S)[S-]"),
    ("dithiobenzoate", "[S-]C(=S)c1ccccc1"),
    ("methyl 2-methylprop-2-enedithioate", "C=C(C)C(=S)SC"),
    # phosphoramides
    ("dimethyl N-methylphosphoramidate", "CNP(=O)(OC)OC"),
    ("hexamethylphosphoramide", "CN(C)P(=O)(N(C)C)N(C)C"),
    ("methylphosphonic diamide", "CP(N)(N)=O"),
    # carbons on a phosphoryl P with a second heteroatom
    ("(hydroxymethyl)phosphonic acid", "OCP(=O)(O)O"),
    ("dimethyl (aminomethyl)phosphonate", "NCP(=O)(OC)OC"),
    ("dimethyl (methoxymethyl)phosphonate", "COCP(=O)(OC)OC"),
    # phosphines
    ("trimethylphosphine", "CP(C)C"),
    ("triphenylphosphine", "c1ccc(P(c2ccccc2)c2ccccc2)cc1"),
    ("methylphosphine", "CP"),
    # carbons between two heteroatom groups
    ("N,N,N',N'-tetramethylmethanediamine", "CN(C)CN(C)C"),
    ("oxazolidine", "C1COCN1"),
    ("(methoxymethyl)dimethylamine", "COCN(C)C"),
    ("1,1-bis(dimethylamino)ethane", "CC(N(C)C)N(C)C"),
    # thiophosphoryl groups
    ("O,O,O-trimethyl phosphorothioate", "COP(=S)(OC)OC"),
    ("trimethylphosphine sulfide", "CP(C)(C)=S"),
    ("O,O-dimethyl phosphorodithioate", "COP(=S)([S-])OC"),
]


if __name__ == "__main__":
    write(OUT, MOLECULES)
