#!/usr/bin/python3
"""The charged round-trip set: molecules whose chemistry a file can lose on
the way out and back (anions, cations, zwitterions, N-oxides, nitro groups,
phosphates, sulfonates and salts of two or more ions, most without a metal),
embedded in 3-D by RDKit and written as tests/data/formats/charged_set.sdf
with RDKit's MMFF94 atom types beside each record ("MMFF94_TYPES"), so that
the tests need no RDKit.

Needs RDKit and the system Python (apt-get install python3-rdkit):

  /usr/bin/python3 tests/tools/charged_set.py     (rewrites the fixture)

The fuzz seeds in tests/data/formats/charged/ are this program's own files
of nine of the molecules (acetate, the glycine zwitterion, pyridine N-oxide,
nitrobenzene, methyl phosphate, ammonium chloride, guanidinium acetate,
sodium chloride, cyclopentadienide: records 1 41 79 98 109 149 157 178 184),
as the chemistry round trip writes them with VORANEX_CHEMISTRY_KEEP=DIR.
"""
import os
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, ChemicalForceFields

RDLogger.DisableLog("rdApp.*")

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "data", "formats", "charged_set.sdf"))

ACIDS = ["C", "CC", "CCC", "CC(C)", "CCCC", "c1ccccc1", "c1ccc(Cl)cc1", "c1ccc(O)cc1", "OC", "NC", "C=C",
         "C#C", "CC(=O)", "ClC", "FC(F)", "c1ccncc1", "c1ccsc1", "C1CC1", "C1CCCCC1", "OCC", "NCC", "SCC",
         "c1ccc2ccccc2c1", "CC=C", "N#CC"]
AMINES = ["C", "CC", "CCC", "CC(C)", "CCCC", "c1ccccc1", "Cc1ccccc1", "OCC", "C1CC1", "C1CCCCC1", "CC(=O)C",
          "FC(F)(F)C", "COC", "N#CC", "C=CC"]
AMINO_ACIDS = ["NCC(=O)O", "NC(C)C(=O)O", "NC(CC(C)C)C(=O)O", "NC(C(C)C)C(=O)O", "NC(CO)C(=O)O",
               "NC(C(C)O)C(=O)O", "NC(CS)C(=O)O", "NC(CCSC)C(=O)O", "NC(Cc1ccccc1)C(=O)O",
               "NC(Cc1ccc(O)cc1)C(=O)O", "NC(CC(N)=O)C(=O)O", "NC(CCC(N)=O)C(=O)O", "OC(=O)C1CCCN1",
               "NC(CC(C)C)C(=O)O", "NC(C(C)CC)C(=O)O", "NCCC(=O)O", "NCCCC(=O)O", "NCCS(=O)(=O)O",
               "NC(Cc1c[nH]c2ccccc12)C(=O)O", "NC(Cc1c[nH]cn1)C(=O)O"]
PYRIDINES = ["c1ccncc1", "Cc1ccncc1", "Cc1ccccn1", "Clc1ccncc1", "c1ccc2ncccc2c1", "c1cnccn1", "c1cncnc1",
             "COc1ccncc1", "N#Cc1ccncc1", "Cc1cc(C)ncc1"]
TERT_AMINES = ["CN(C)C", "CCN(CC)CC", "C1CCN(C)CC1", "C1COCCN1C", "CN(C)c1ccccc1", "CN(C)CCO"]
NITRO = ["C", "CC", "CCC", "c1ccccc1", "Cc1ccccc1", "c1ccc(O)cc1", "c1ccc(N)cc1", "c1ccc(Cl)cc1",
         "c1ccc(C(=O)O)cc1", "c1ccsc1", "OCC", "c1ccncc1", "FC(F)(F)", "c1cc(C)ccc1C"]
PHOS_R = ["C", "CC", "CCC", "c1ccccc1", "OCC", "CC(C)", "C=C", "ClCC"]
SULF_R = ["C", "CC", "c1ccccc1", "Cc1ccccc1", "CCCC", "OCC", "FC(F)(F)", "c1ccc(N)cc1"]
CATIONS = ["[NH4+]", "C[NH3+]", "C[N+](C)(C)C", "CC[N+](CC)(CC)CC", "NC(N)=[NH2+]", "c1cc[nH+]cc1",
           "Cn1cc[n+](C)c1", "C[n+]1ccccc1", "C[S+](C)C", "C[P+](C)(C)C", "C1CC[NH2+]CC1", "C[NH+](C)C",
           "CCCC[N+](CCCC)(CCCC)CCCC", "c1ccc(cc1)[NH3+]", "NC(=[NH2+])c1ccccc1"]
ANIONS = ["[Cl-]", "[Br-]", "[I-]", "[F-]", "CC(=O)[O-]", "[O-]C=O", "O=S(=O)([O-])C", "[O-][N+](=O)[O-]",
          "O=C([O-])c1ccccc1", "FC(F)(F)C(=O)[O-]", "O=S(=O)([O-])c1ccc(C)cc1", "[O-]Cl(=O)(=O)=O",
          "OP(=O)(O)[O-]", "N#C[S-]", "[N-]=[N+]=[N-]"]
METAL_SALTS = ["[Na+].[Cl-]", "[K+].[Br-]", "[Li+].[F-]", "[Na+].CC(=O)[O-]", "[K+].O=C([O-])c1ccccc1",
               "[Na+].[Na+].O=C([O-])C(=O)[O-]"]
MISC = ["[cH-]1cccc1", "C[O-]", "CC[O-]", "[O-]c1ccccc1", "C[S-]", "CC(C)[O-]", "[CH2-]C#N",
        "O=C1C=CC(=O)C=C1", "C[N+]#[C-]", "C=[N+]=[N-]", "CC#[N+][O-]", "C[S+](C)[O-]", "CS(C)=O",
        "O=[N+]([O-])[O-]", "C[N+](C)(C)[O-]", "C[N+](C)(C)CC(=O)[O-]", "C[N+](C)(C)CCOP(=O)([O-])OC",
        "OC(=O)CC(O)(CC(=O)O)C(=O)O", "[O-]C(=O)CC(O)(CC(=O)[O-])C(=O)[O-]", "Nc1nc(=O)[nH]cc1",
        "O=c1cc[nH]cc1", "[NH3+]CCCC[C@H]([NH3+])C(=O)[O-]", "[NH3+][C@@H](CCC(=O)[O-])C(=O)[O-]",
        "[NH3+][C@@H](CCCNC(N)=[NH2+])C(=O)[O-]", "C[N+]1=CC=CC=C1", "CC(=O)Nc1ccc([O-])cc1",
        "O=C([O-])C(=O)[O-]", "OC(=O)/C=C\\C(=O)[O-]", "CC(C)(C)OO", "OS(=O)(=O)O", "O=S(=O)([O-])[O-]",
        "O=P([O-])([O-])[O-]", "COP(=O)(OC)OC", "CP(C)(C)=O", "C[Se-]", "CC[N-]S(=O)(=O)C", "[O-][n+]1ccc2ccccc2c1",
        "c1ccc(cc1)[N+](=O)[O-].c1ccccc1[N+](=O)[O-]", "O=[N+]([O-])c1ccc(cc1)[N+](=O)[O-]",
        "O=[N+]([O-])c1cc([N+](=O)[O-])cc([N+](=O)[O-])c1O", "CC(=O)OC", "CC(N)=O", "NC(N)=O", "C1=CCC=C1"]


def smiles_list():
    out = []
    for r in ACIDS:
        out.append(r + "C(=O)[O-]")
    for r in AMINES:
        out.append(r + "[NH3+]")
    for a in AMINO_ACIDS:
        m = Chem.MolFromSmiles(a)
        # The zwitterion: the amine protonated, the acid (or sulfonic acid) without its proton.
        patt_acid = Chem.MolFromSmarts("[CX3,SX4](=O)[OX2H1]")
        patt_amine = Chem.MolFromSmarts("[NX3;H2,H1;!$(NC=O);!$(N-c);!$(Nc)]")
        rw = Chem.RWMol(m)
        acid = rw.GetSubstructMatch(patt_acid)
        amine = rw.GetSubstructMatch(patt_amine)
        if not acid or not amine:
            continue
        o = rw.GetAtomWithIdx(acid[-1])
        o.SetFormalCharge(-1)
        o.SetNoImplicit(False)
        n = rw.GetAtomWithIdx(amine[0])
        n.SetFormalCharge(1)
        Chem.SanitizeMol(rw)
        out.append(Chem.MolToSmiles(rw))
        out.append(a)   # and the neutral form beside it
    for p in PYRIDINES:
        out.append(p.replace("n", "[n+]([O-])", 1))
    for t in TERT_AMINES:
        m = Chem.MolFromSmiles(t)
        rw = Chem.RWMol(m)
        for at in rw.GetAtoms():
            if at.GetSymbol() == "N" and at.GetDegree() == 3 and not at.GetIsAromatic():
                o = rw.AddAtom(Chem.Atom(8))
                rw.AddBond(at.GetIdx(), o, Chem.BondType.SINGLE)
                at.SetFormalCharge(1)
                rw.GetAtomWithIdx(o).SetFormalCharge(-1)
                break
        Chem.SanitizeMol(rw)
        out.append(Chem.MolToSmiles(rw))
    for r in NITRO:
        out.append(r + "[N+](=O)[O-]")
    for r in PHOS_R:
        out.append(r + "OP(=O)([O-])[O-]")
        out.append(r + "OP(=O)(O)[O-]")
        out.append(r + "P(=O)([O-])[O-]")
    for r in SULF_R:
        out.append(r + "S(=O)(=O)[O-]")
        out.append(r + "OS(=O)(=O)[O-]")
    # Salts of two ions, none with a metal.
    for k, c in enumerate(CATIONS):
        for a in (ANIONS[k % len(ANIONS)], ANIONS[(k + 5) % len(ANIONS)]):
            out.append(c + "." + a)
    out += METAL_SALTS + MISC
    seen = set()
    uniq = []
    for s in out:
        m = Chem.MolFromSmiles(s)
        if m is None:
            sys.exit("bad SMILES " + s)
        c = Chem.MolToSmiles(m)
        if c not in seen:
            seen.add(c)
            uniq.append(c)
    return uniq


def main():
    mols = smiles_list()
    w = Chem.SDWriter(OUT)
    w.SetKekulize(True)
    written = 0
    for k, smi in enumerate(mols):
        m = Chem.AddHs(Chem.MolFromSmiles(smi))
        params = AllChem.ETKDGv3()
        params.randomSeed = 1000 + k
        if AllChem.EmbedMolecule(m, params) != 0:
            print("not embedded:", smi)
            continue
        # The ions of a salt are embedded one on top of the other: each is
        # minimized on its own, far from the others, and then set beside the
        # ones before it with a gap of 2.6 A along x (closer than any two
        # ions of a crystal come, farther than any bond).
        conf = m.GetConformer()
        frags = Chem.GetMolFrags(m)
        for f, atoms in enumerate(frags):
            for a in atoms:
                p = conf.GetAtomPosition(a)
                conf.SetAtomPosition(a, (p.x + 100.0 * f, p.y, p.z))
        props = ChemicalForceFields.MMFFGetMoleculeProperties(m)
        types = ""
        if props is not None:
            ff = ChemicalForceFields.MMFFGetMoleculeForceField(m, props, nonBondedThresh=10.0)
            ff.Minimize(maxIts=500)
            types = " ".join(str(props.GetMMFFAtomType(i)) for i in range(m.GetNumAtoms()))
        right = None
        for atoms in frags:
            xs = [conf.GetAtomPosition(a).x for a in atoms]
            shift = 0.0 if right is None else right + 2.6 - min(xs)
            for a in atoms:
                p = conf.GetAtomPosition(a)
                conf.SetAtomPosition(a, (p.x + shift, p.y, p.z))
            right = max(xs) + shift
        m.SetProp("_Name", "c%03d" % (written + 1))
        m.SetProp("SMILES", smi)
        m.SetProp("MMFF94_TYPES", types)
        w.write(m)
        written += 1
    w.close()
    print("%d molecules written to %s" % (written, OUT))


if __name__ == "__main__":
    main()
