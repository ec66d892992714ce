#!/usr/bin/python3
# Writes the template libraries of the Build menu palettes into data/:
#   rings.sst (33), aa.sst (28), su.sst (33), nu.sst (8), fg.sst (12),
#   ts.sst (10), orgmet.sst (16) and hetero.sst.
# One record per fragment in the native structure notation ("{VRX title",
# "NA n", one "AT serial symbol x y z B partner order ..." line per atom, the
# attach keywords, "}"). Atoms carry element symbols; the program's typer
# gives them their types when a template is read. Heavy atoms come first and
# hydrogens last, so that every attach atom's first neighbour (the atom that
# gets bonded in a join) is the heavy atom it stands on. Every record holds a
# "SOURCE" line naming where its geometry comes from (the reader skips it).
#
# Geometries:
#   - organic fragments: RDKit (python3-rdkit) ETKDG embedding from the
#     SMILES written below, a fixed random seed, MMFF94 minimization (UFF
#     where MMFF94 has no parameters), the lowest of the embedded conformers;
#     amino acids take their L-stereo from RDKit's MolFromSequence, sugars
#     are D-sugars in the 4C1 chair (pyranoses) derived from beta-D-gluco-
#     and beta-D-fructo-pyranose by inverting the centres whose Fischer side
#     differs (Allinger/IUPAC carbohydrate nomenclature, 2-Carb-6);
#   - C60: the truncated icosahedron (even permutations of (0, +-1, +-3f),
#     (+-1, +-(2+f), +-2f), (+-f, +-2, +-f^3), f the golden ratio), scaled to
#     a 1.42 A mean bond;
#   - metal complexes: idealised polyhedra (tetrahedron, square plane,
#     trigonal bipyramid, square pyramid, octahedron, sandwich and piano
#     stool) with metal-ligand distances from Orpen et al., J. Chem. Soc.
#     Dalton Trans. (1989) S1 (typical lengths: Ni-Cl 2.25, Ni-N 2.10,
#     Fe-C(O) 1.80, C-O 1.15, Fe-C(Cp) 2.05); hapto bonds are coordinated
#     bonds (order 9);
#   - transition-state models: the reacting supermolecule minimized with
#     MMFF94 while the forming and breaking bonds are held at the distances
#     of the published ab initio transition structures (Houk, Li and Evanseck,
#     Angew. Chem. Int. Ed. 31 (1992) 682: Diels-Alder 2.27, Cope 2.02,
#     Claisen C-C 2.26 / C-O 1.92, ene 2.2, radical addition 2.28, nitrile
#     oxide cycloaddition 2.25/2.40, SN2 2.0-2.4, hydroboration B-C 1.85,
#     H-C 1.65). The partial bonds are not drawn: the model holds the
#     reacting fragments at transition-state distances, and Mark > TS Bond
#     Orders turns them into transition-state bonds.
#
#     /usr/bin/python3 data/tools/make_templates.py [OUTDIR]
import math
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem, rdMolTransforms

SEED = 0x5eed
# Bonding radius (the "R" field) of each metal of the templates, read by the
# metal-metal bond rule: the covalent radius of Cordero et al., Dalton Trans.
# (2008) 2832, low-spin for iron and cobalt (the carbonyl complexes).
METAL_RADIUS = {'Fe': 1.32, 'Co': 1.26, 'Ni': 1.24}


# ---------------------------------------------------------------------------
# Records

class Rec:
    """One library entry: elements, coordinates, bonds and attach keywords."""

    def __init__(self, title, source):
        self.title, self.source = title, source
        self.el, self.xyz, self.bonds = [], [], []
        self.keys = []   # (keyword line with 1-based atom numbers)

    def atom(self, el, xyz):
        self.el.append(el)
        self.xyz.append([float(v) for v in xyz])
        return len(self.el)

    def bond(self, a, b, order=1):
        self.bonds.append((a, b, order))

    def text(self):
        n = len(self.el)
        cx = sum(p[0] for p in self.xyz) / n
        cy = sum(p[1] for p in self.xyz) / n
        cz = sum(p[2] for p in self.xyz) / n
        partners = {k: [] for k in range(1, n + 1)}
        for a, b, o in self.bonds:
            lo, hi = min(a, b), max(a, b)
            partners[lo].append((hi, o))
        for k in partners:
            partners[k].sort()   # heavy atoms first: an attach atom's slot 0 is its heavy neighbour
        out = ['{VRX %s' % self.title, 'NA %d' % n, 'SOURCE %s' % self.source]
        for k in range(1, n + 1):
            x, y, z = self.xyz[k - 1]
            line = 'AT %d %s %10.5f %10.5f %10.5f' % (k, self.el[k - 1], x - cx, y - cy, z - cz)
            if partners[k]:
                line += ' B ' + ' '.join('%d %d' % p for p in partners[k])
            if self.el[k - 1] in METAL_RADIUS:
                line += ' R %.2f' % METAL_RADIUS[self.el[k - 1]]
            out.append(line)
        out.extend(self.keys)
        out.append('}')
        return '\n'.join(out) + '\n'


def from_rdkit(title, mol, source, conf_id=-1, front=None):
    """A record from an RDKit molecule with hydrogens: heavy atoms first, then
    hydrogens; returns the record and the map from RDKit index to atom number.
    `front`, an atom index, goes before all others: the amino and linking-
    oxygen attach atoms of residues and sugars come before the carboxyl or
    anomeric one, which the chain join looks for after it."""
    Chem.Kekulize(mol, clearAromaticFlags=True)
    conf = mol.GetConformer(conf_id)
    order = [a.GetIdx() for a in mol.GetAtoms() if a.GetAtomicNum() != 1]
    order += [a.GetIdx() for a in mol.GetAtoms() if a.GetAtomicNum() == 1]
    if front is not None:
        order.remove(front)
        order.insert(0, front)
    num = {idx: k + 1 for k, idx in enumerate(order)}
    r = Rec(title, source)
    for idx in order:
        p = conf.GetAtomPosition(idx)
        r.atom(mol.GetAtomWithIdx(idx).GetSymbol(), (p.x, p.y, p.z))
    for b in mol.GetBonds():
        o = {Chem.BondType.SINGLE: 1, Chem.BondType.DOUBLE: 2, Chem.BondType.TRIPLE: 3,
             Chem.BondType.DATIVE: 9}.get(b.GetBondType(), 1)
        r.bond(num[b.GetBeginAtomIdx()], num[b.GetEndAtomIdx()], o)
    return r, num


# No two atoms of a template closer than this unless bonded or bonded to a
# common atom (Angstrom): the held distances of the transition-state models
# are 1.3 A and more, the closest contacts of ordinary molecules about 1.8 A.
NONBONDED_FLOOR = 1.5


def shortest_nonbonded(xyz, bonds):
    """Shortest distance between two atoms (0-based) that are neither bonded
    nor bonded to a common atom, and the pair: (d, a, b)."""
    n = len(xyz)
    near = [{k} for k in range(n)]
    for a, b in bonds:
        near[a].add(b)
        near[b].add(a)
    close = [set(s) for s in near]
    for k in range(n):
        for j in near[k]:
            close[k] |= near[j]
    best = (float('inf'), -1, -1)
    for a in range(n):
        for b in range(a + 1, n):
            if b not in close[a]:
                d = math.dist(xyz[a], xyz[b])
                if d < best[0]:
                    best = (d, a, b)
    return best


def embed(mol, nconf=8, uff=False, constraints=None, sanitize_ok=True):
    """Lowest-energy conformer of a few ETKDG embeddings after minimization.
    With held distances (a supermolecule of separate fragments) more
    embeddings are made, and one whose fragments interpenetrate (atoms
    closer than NONBONDED_FLOOR that are not bonded or 1-3) is never taken.
    The force field sees the pairs between fragments too (RDKit leaves them
    out by default, and the embedding lays separate fragments over each
    other)."""
    mol = Chem.AddHs(mol)
    if constraints:
        nconf = max(nconf, 30)
    ps = AllChem.ETKDGv3()
    ps.randomSeed = SEED
    ids = list(AllChem.EmbedMultipleConfs(mol, numConfs=nconf, params=ps))
    if not ids:
        ps.useRandomCoords = True
        ids = list(AllChem.EmbedMultipleConfs(mol, numConfs=nconf, params=ps))
    if not ids:
        raise RuntimeError('no embedding for ' + Chem.MolToSmiles(mol))
    best, best_e = None, None
    for cid in ids:
        if not uff and AllChem.MMFFHasAllMoleculeParams(mol):
            props = AllChem.MMFFGetMoleculeProperties(mol)
            ff = AllChem.MMFFGetMoleculeForceField(mol, props, confId=cid, ignoreInterfragInteractions=False)
        else:
            ff = AllChem.UFFGetMoleculeForceField(mol, confId=cid, ignoreInterfragInteractions=False)
        if constraints:
            constraints(ff, mol, cid)
        ff.Initialize()
        ff.Minimize(maxIts=5000)
        e = ff.CalcEnergy()
        if constraints:
            pos = mol.GetConformer(cid).GetPositions()
            bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds()]
            if shortest_nonbonded([tuple(p) for p in pos], bonds)[0] < NONBONDED_FLOOR:
                continue
        if best_e is None or e < best_e:
            best, best_e = cid, e
    if best is None:
        raise RuntimeError('every embedding of %s has atoms closer than %.1f A' %
                           (Chem.MolToSmiles(mol), NONBONDED_FLOOR))
    keep = Chem.Mol(mol, confId=best)
    out = Chem.Mol(mol)
    out.RemoveAllConformers()
    out.AddConformer(Chem.Conformer(mol.GetConformer(best)), assignId=True)
    return out


def rdkit_rec(title, smiles, nconf=8, uff=False, constraints=None, source=None):
    mol = Chem.MolFromSmiles(smiles)
    if mol is None:
        raise RuntimeError('bad SMILES ' + smiles)
    mol = embed(mol, nconf, uff, constraints)
    ff = 'UFF' if uff or not AllChem.MMFFHasAllMoleculeParams(mol) else 'MMFF94'
    src = source or ('RDKit ETKDG + %s from SMILES %s' % (ff, smiles))
    return from_rdkit(title, mol, src)


def first_h(mol, idx):
    for nb in mol.GetAtomWithIdx(idx).GetNeighbors():
        if nb.GetAtomicNum() == 1:
            return nb.GetIdx()
    return None


# ---------------------------------------------------------------------------
# rings.sst

def boat_constraints(ff, mol, cid):
    ff.MMFFAddTorsionConstraint(0, 1, 2, 3, False, 0.0, 0.0, 1000.0)
    ff.MMFFAddTorsionConstraint(3, 4, 5, 0, False, 0.0, 0.0, 1000.0)


def c60():
    f = (1 + math.sqrt(5)) / 2
    base = [(0, 1, 3 * f), (1, 2 + f, 2 * f), (f, 2, f ** 3)]
    pts = set()
    for a, b, c in base:
        for p in [(a, b, c), (b, c, a), (c, a, b)]:
            for sx in (-1, 1):
                for sy in (-1, 1):
                    for sz in (-1, 1):
                        pts.add((round(sx * p[0], 9), round(sy * p[1], 9), round(sz * p[2], 9)))
    pts = sorted(pts)
    assert len(pts) == 60
    s = 1.42 / 2.0
    r = Rec('C60', 'truncated icosahedron (analytic), 1.42 A mean C-C')
    for p in pts:
        r.atom('C', [s * v for v in p])
    edges = []
    for i in range(60):
        for j in range(i + 1, 60):
            d = math.dist(pts[i], pts[j])
            if abs(d - 2.0) < 1e-6:
                edges.append((i, j))
    nb = {i: set() for i in range(60)}
    for i, j in edges:
        nb[i].add(j)
        nb[j].add(i)

    def in_five_ring(i, j):
        # a path i-a-b-c-j of four steps avoiding the edge itself
        for a in nb[i] - {j}:
            for b in nb[a] - {i, j}:
                for c in nb[b] - {i, a}:
                    if j in nb[c] and c != j:
                        return True
        return False

    for i, j in edges:
        r.bond(i + 1, j + 1, 1 if in_five_ring(i, j) else 2)
    return r


RINGS = [
    ('C5', 'C1CCCC1'), ('C6', 'C1CCCCC1'), ('C6 boat', 'C1CCCCC1'), ('C7', 'C1CCCCCC1'),
    ('C8', 'C1CCCCCCC1'), ('C9', 'C1CCCCCCCC1'), ('C10', 'C1CCCCCCCCC1'), ('C11', 'C1CCCCCCCCCC1'),
    ('C12', 'C1CCCCCCCCCCC1'), ('C13', 'C1CCCCCCCCCCCC1'), ('C14', 'C1CCCCCCCCCCCCC1'),
    ('C16', 'C1CCCCCCCCCCCCCCC1'), ('Ph', 'c1ccccc1'), ('Naph', 'c1ccc2ccccc2c1'),
    ('Anth', 'c1ccc2cc3ccccc3cc2c1'), ('Phen', 'c1ccc2c(c1)ccc1ccccc12'),
    ('Corann', 'c1cc2ccc3ccc4ccc5ccc1c1c2c3c4c51'), ('C60', None),
    ('B210', 'C1CC2CC12'), ('B310', 'C1CC2CC2C1'), ('B220', 'C1C[C@H]2CC[C@@H]12'), ('B221', 'C1CC2CCC1C2'),
    ('B222', 'C1CC2CCC1CC2'), ('B320', 'C1CC2CCC2C1'), ('B420', 'C1CCC2CCC2C1'),
    ('c-Decalin', '[C@@H]12CCCC[C@@H]1CCCC2'), ('t-Decalin', '[C@@H]12CCCC[C@H]1CCCC2'),
    # 5alpha- and 5beta-androstane (A/B trans and cis)
    ('Steroid', 'C[C@@]12CCC[C@H]1[C@@H]1CC[C@H]3CCCC[C@]3(C)[C@H]1CC2'),
    ('Steroid-c', 'C[C@@]12CCC[C@H]1[C@@H]1CC[C@@H]3CCCC[C@]3(C)[C@H]1CC2'),
    ('Indole', 'c1ccc2[nH]ccc2c1'), ('Adamant', 'C1C2CC3CC1CC(C2)C3'),
    ('Twistane', 'C12CC3CCC1CC3CC2'), ('Cp', 'C1=CCC=C1'),
]


def rings():
    out = []
    for title, smi in RINGS:
        if smi is None:
            out.append(c60())
        elif title == 'C6 boat':
            out.append(rdkit_rec(title, smi, 1, constraints=boat_constraints,
                                 source='RDKit ETKDG + MMFF94 from SMILES C1CCCCC1, '
                                        'ring torsions 1-2-3-4 and 4-5-6-1 held at 0 (boat)')[0])
        else:
            out.append(rdkit_rec(title, smi, 12 if len(smi) > 10 else 6)[0])
    return out


# ---------------------------------------------------------------------------
# aa.sst: neutral amino acids H2N-CHR-COOH; NT on one hydrogen of the amino
# nitrogen, CT on the hydroxyl oxygen of the carboxyl group.

AMINO = [
    ('Ala', 'A'), ('Arg', 'R'), ('Asn', 'N'), ('Asp', 'D'), ('Cys', 'C'),
    ('S-Cys', 'N[C@@H](CSSC)C(=O)O'), ('Gln', 'Q'), ('Glu', 'E'), ('Gly', 'G'), ('His', 'H'),
    ('Ile', 'I'), ('Leu', 'L'), ('Lys', 'K'), ('Met', 'M'), ('Phe', 'F'), ('Pro', 'P'),
    ('Ser', 'S'), ('Thr', 'T'), ('Trp', 'W'), ('Tyr', 'Y'), ('Val', 'V'),
    ('B-Ala', 'NCCC(=O)O'), ('Gaba', 'NCCCC(=O)O'),
    ('H-Pro', 'O[C@@H]1C[C@H](NC1)C(=O)O'),   # trans-4-hydroxy-L-proline (2S,4R)
]


def amino_acid(title, code):
    if len(code) == 1:
        mol = Chem.MolFromSequence(code)
        smi = Chem.MolToSmiles(mol)
        src = 'RDKit MolFromSequence("%s") (L), ETKDG + MMFF94' % code
    else:
        smi = code
        src = 'RDKit ETKDG + MMFF94 from SMILES %s' % code
    mol = embed(Chem.MolFromSmiles(smi), 8)
    # the backbone: amino N bonded to the alpha carbon that carries the carboxyl
    patt = Chem.MolFromSmarts('[NX3;!$(NC=O)][CX4]' + ('' if title not in ('B-Ala', 'Gaba') else '') )
    acid = Chem.MolFromSmarts('[CX3](=O)[OX2H1]')
    ca = mol.GetSubstructMatches(acid)
    # the main-chain carboxyl: the one farthest from the side chain in bonds is
    # the one bonded to the alpha carbon; residues here have one carboxyl
    # except Asp and Glu, whose main-chain carboxyl is bonded to a CH next to N.
    main = None
    for c, o, oh in ca:
        for nb in mol.GetAtomWithIdx(c).GetNeighbors():
            if nb.GetAtomicNum() == 6 and any(x.GetAtomicNum() == 7 for x in nb.GetNeighbors()):
                main = (c, o, oh)
    if main is None:   # B-Ala, Gaba: the only carboxyl
        main = ca[0]
    n_amino = None
    for a in mol.GetAtoms():
        if a.GetAtomicNum() == 7 and a.GetTotalNumHs(includeNeighbors=True) >= 1 and not a.GetIsAromatic():
            # the amino nitrogen: bonded to an sp3 carbon on the main chain path
            path = Chem.GetShortestPath(mol, a.GetIdx(), main[0])
            if n_amino is None or len(path) < len(Chem.GetShortestPath(mol, n_amino, main[0])):
                n_amino = a.GetIdx()
    h = first_h(mol, n_amino)
    rec, num = from_rdkit(title, mol, src, front=h)
    rec.keys.append('NT %d CT %d' % (num[h], num[main[2]]))
    return rec


CAPS = [
    # title, SMILES, attach: ('FG', atom picker)
    ('Acet', 'CC(=O)O', 'OH'), ('Form', 'C(=O)O', 'OH'), ('NME', 'CN', 'NH'), ('NH2', 'N', 'NH'),
]


def cap(title, smi, kind):
    mol = embed(Chem.MolFromSmiles(smi), 4)
    if kind == 'OH':
        tag = mol.GetSubstructMatch(Chem.MolFromSmarts('C(=O)[OX2H1]'))[2]
    else:
        tag = first_h(mol, [a.GetIdx() for a in mol.GetAtoms() if a.GetAtomicNum() == 7][0])
    # the attach atom first: the group anchor is looked for before the last atom
    rec, num = from_rdkit(title, mol, 'RDKit ETKDG + MMFF94 from SMILES %s' % smi, front=tag)
    rec.keys.append('FG %d' % num[tag])
    return rec


def amino_acids():
    return [amino_acid(t, c) for t, c in AMINO] + [cap(*c) for c in CAPS]


# ---------------------------------------------------------------------------
# su.sst

# beta-D-glucopyranose with atom map numbers = carbon numbers; O1..O6 mapped 11..16
GLCP_B = '[OH:16][CH2:6][C@H:5]1[O:15][C@@H:1]([OH:11])[C@H:2]([OH:12])[C@@H:3]([OH:13])[C@@H:4]1[OH:14]'
# beta-D-glucofuranose (ring O4)
GLCF_B = '[OH:16][CH2:6][C@@H:5]([OH:15])[C@H:4]1[O:14][C@@H:1]([OH:11])[C@H:2]([OH:12])[C@H:3]1[OH:13]'
# beta-D-fructopyranose (ring O6) and beta-D-fructofuranose (ring O5); C2 anomeric
FRUP_B = '[OH:11][CH2:1][C@@:2]1([OH:12])[O:16][CH2:6][C@@H:5]([OH:15])[C@@H:4]([OH:14])[C@@H:3]1[OH:13]'
FRUF_B = '[OH:11][CH2:1][C@@:2]1([OH:12])[O:15][C@H:5]([CH2:6][OH:16])[C@@H:4]([OH:14])[C@@H:3]1[OH:13]'

# Fischer sides (R right, L left) of the D-aldohexoses at C2, C3, C4 and of the
# D-ketohexoses at C3, C4; glucose RLR, fructose LR.
ALDOHEXOSES = [('Alo', 'RRR'), ('Alt', 'LRR'), ('Glc', 'RLR'), ('Man', 'LLR'),
               ('Gul', 'RRL'), ('Ido', 'LRL'), ('Gal', 'RLL'), ('Tal', 'LLL')]
KETOHEXOSES = [('Fru', 'LR'), ('Psi', 'RR'), ('Sor', 'RL'), ('Tag', 'LL')]


def invert_centres(smiles, carbons, anomer_carbon, alpha):
    mol = Chem.MolFromSmiles(smiles)
    for a in mol.GetAtoms():
        m = a.GetAtomMapNum()
        if m in carbons or (alpha and m == anomer_carbon):
            a.InvertChirality()
    return mol


def sugar_rec(title, mol, src, anomeric_o, link_o):
    """link_o: map numbers of the oxygens whose hydrogens are the O2, O3, O4
    and O6 attach atoms."""
    maps = {a.GetAtomMapNum(): a.GetIdx() for a in mol.GetAtoms()}
    for a in mol.GetAtoms():
        a.SetAtomMapNum(0)
    m = embed(mol, 10)
    o4h = first_h(m, maps[link_o[4]]) if anomeric_o and link_o[4] in maps else None
    rec, num = from_rdkit(title, m, src, front=o4h)

    def h_of(mapno):
        if mapno not in maps:
            return 0
        h = first_h(m, maps[mapno])
        return num[h] if h is not None else 0

    # OT a CT b OTWO c OTHR d OSIX e: the keywords are read by their place, so
    # a link the sugar does not have is written as "NONE 0".
    if anomeric_o and h_of(link_o[4]):
        links = ' '.join('%s %d' % (k, h_of(link_o[i])) if h_of(link_o[i]) else 'NONE 0'
                         for k, i in (('OTWO', 2), ('OTHR', 3), ('OSIX', 6)))
        rec.keys.append('OT %d CT %d %s' % (h_of(link_o[4]), num[maps[anomeric_o]], links))
    return rec


def sugars():
    out = []
    simple = [('Gly', 'O=C[C@H](O)CO', 'D-glyceraldehyde'), ('Ery', 'O=C[C@H](O)[C@H](O)CO', 'D-erythrose'),
              ('Thr', 'O=C[C@@H](O)[C@H](O)CO', 'D-threose'),
              ('Tar', 'O=C(O)[C@H](O)[C@@H](O)C(=O)O', 'L-(+)-tartaric acid')]
    for title, smi, name in simple:
        out.append(rdkit_rec(title, smi, 10, source='RDKit ETKDG + MMFF94 from SMILES %s (%s)' % (smi, name))[0])
    # beta-D-pentopyranoses: glucose without C6, Fischer sides at C2, C3, C4
    pentoses = [('Ara', 'LRR'), ('Lyx', 'LLR'), ('Rib', 'RRR'), ('Xyl', 'RLR')]
    xylp = '[C@@H:5]1([H])[O:15][C@@H:1]([OH:11])[C@H:2]([OH:12])[C@@H:3]([OH:13])[C@@H:4]1[OH:14]'
    xylp = '[CH2:5]1[O:15][C@@H:1]([OH:11])[C@H:2]([OH:12])[C@@H:3]([OH:13])[C@@H:4]1[OH:14]'
    for title, sides in pentoses:
        inv = [c for c, s, g in zip((2, 3, 4), sides, 'RLR') if s != g]
        # C4 of a pentopyranose faces the ring CH2 instead of C5(H)(C6): the
        # Fischer pattern of D-xylose (RLR) matches beta-D-glucose at C2-C4.
        mol = invert_centres(xylp, inv, 1, False)
        out.append(sugar_rec(title, mol, 'beta-D-%spyranose by centre inversion of beta-D-xylopyranose; '
                             'RDKit ETKDG + MMFF94' % title.lower(), None, None))
    links = {2: 12, 3: 13, 4: 14, 6: 16}
    for title, sides in ALDOHEXOSES:
        inv = [c for c, s, g in zip((2, 3, 4), sides, 'RLR') if s != g]
        for alpha in (False, True):
            mol = invert_centres(GLCP_B, inv, 1, alpha)
            name = ('alpha' if alpha else 'beta') + '-D-%sp' % title.lower()
            out.append(sugar_rec(title, mol, '%s by centre inversion of beta-D-glucopyranose; '
                                 'RDKit ETKDG + MMFF94' % name, 11, links))
    for title, sides in KETOHEXOSES:
        inv = [c for c, s, g in zip((3, 4), sides, 'LR') if s != g]
        mol = invert_centres(FRUP_B, inv, 2, False)
        out.append(sugar_rec(title, mol, 'beta-D-%sp by centre inversion of beta-D-fructopyranose; '
                             'RDKit ETKDG + MMFF94' % title.lower(), 12, {2: 0, 3: 13, 4: 14, 6: 0}))
    for title, sides in KETOHEXOSES:
        inv = [c for c, s, g in zip((3, 4), sides, 'LR') if s != g]
        mol = invert_centres(FRUF_B, inv, 2, False)
        out.append(sugar_rec(title + 'F', mol, 'beta-D-%sf by centre inversion of beta-D-fructofuranose; '
                             'RDKit ETKDG + MMFF94' % title.lower(), 12, {2: 0, 3: 13, 4: 0, 6: 16}))
    out.append(sugar_rec('GlcF', Chem.MolFromSmiles(GLCF_B), 'beta-D-glucofuranose; RDKit ETKDG + MMFF94',
                         11, {2: 12, 3: 13, 4: 0, 6: 16}))
    assert len(out) == 33, len(out)
    return out


# ---------------------------------------------------------------------------
# nu.sst: nucleosides; 5PRIME on the hydrogen of O5', 3PRIME on that of O3'

NUCLEOSIDES = [
    ('rA', 'Nc1ncnc2c1ncn2[C@@H]1O[C@H](C[OH:5])[C@@H]([OH:3])[C@H]1O', 'adenosine'),
    ('dA', 'Nc1ncnc2c1ncn2[C@H]1C[C@H]([OH:3])[C@@H](C[OH:5])O1', "2'-deoxyadenosine"),
    ('rC', 'Nc1ccn([C@@H]2O[C@H](C[OH:5])[C@@H]([OH:3])[C@H]2O)c(=O)n1', 'cytidine'),
    ('dC', 'Nc1ccn([C@H]2C[C@H]([OH:3])[C@@H](C[OH:5])O2)c(=O)n1', "2'-deoxycytidine"),
    ('rG', 'Nc1nc2c(ncn2[C@@H]2O[C@H](C[OH:5])[C@@H]([OH:3])[C@H]2O)c(=O)[nH]1', 'guanosine'),
    ('dG', 'Nc1nc2c(ncn2[C@H]2C[C@H]([OH:3])[C@@H](C[OH:5])O2)c(=O)[nH]1', "2'-deoxyguanosine"),
    ('T', 'Cc1cn([C@H]2C[C@H]([OH:3])[C@@H](C[OH:5])O2)c(=O)[nH]c1=O', 'thymidine'),
    ('U', 'O=c1ccn([C@@H]2O[C@H](C[OH:5])[C@@H]([OH:3])[C@H]2O)c(=O)[nH]1', 'uridine'),
]


def nucleosides():
    out = []
    for title, smi, name in NUCLEOSIDES:
        mol = Chem.MolFromSmiles(smi)
        maps = {a.GetAtomMapNum(): a.GetIdx() for a in mol.GetAtoms() if a.GetAtomMapNum()}
        for a in mol.GetAtoms():
            a.SetAtomMapNum(0)
        m = embed(mol, 10)
        rec, num = from_rdkit(title, m, 'RDKit ETKDG + MMFF94 from SMILES %s (%s)' %
                              (Chem.MolToSmiles(Chem.RemoveHs(m)), name))
        rec.keys.append('5PRIME %d' % num[first_h(m, maps[5])])
        rec.keys.append('3PRIME %d' % num[first_h(m, maps[3])])
        out.append(rec)
    return out


# ---------------------------------------------------------------------------
# fg.sst: each group on a hydrogen (the FG atom) that stands for the bond

FGROUPS = [
    ('-SO3-', '[H:1]S(=O)(=O)[O-]'), ('-SO3H', '[H:1]S(=O)(=O)O'),
    ('-PO3-', '[H:1]P(=O)(O)[O-]'), ('-PO3H', '[H:1]P(=O)(O)O'),
    ('-CO2-', '[H:1]C(=O)[O-]'), ('-CO2H', '[H:1]C(=O)O'), ('-CN', '[H:1]C#N'),
    ('-CONH2', '[H:1]C(N)=O'), ('-CHO', '[H:1]C=O'),
    ('-CO2COH-Cis', '[H:1]C(=O)OC=O'), ('-CO2COH-Trans', '[H:1]C(=O)OC=O'),
    ('-NO2', '[H:1][N+](=O)[O-]'),
]


def anhydride_constraint(cis):
    def c(ff, mol, cid):
        patt = mol.GetSubstructMatch(Chem.MolFromSmarts('O=C-O-C=O'))
        # the first carbonyl O=C-O-C torsion: 0 (cis) or 180 (trans)
        t = 0.0 if cis else 180.0
        ff.MMFFAddTorsionConstraint(patt[0], patt[1], patt[2], patt[3], False, t, t, 1000.0)
    return c


def fgroups():
    out = []
    for title, smi in FGROUPS:
        sp = Chem.SmilesParserParams()
        sp.removeHs = False
        mol = Chem.AddHs(Chem.MolFromSmiles(smi, sp))
        tag = [a.GetIdx() for a in mol.GetAtoms() if a.GetAtomMapNum() == 1][0]
        for a in mol.GetAtoms():
            a.SetAtomMapNum(0)
        cons = anhydride_constraint('Cis' in title) if 'CO2COH' in title else None
        ps = AllChem.ETKDGv3()
        ps.randomSeed = SEED
        AllChem.EmbedMolecule(mol, ps)
        if AllChem.MMFFHasAllMoleculeParams(mol):
            ff = AllChem.MMFFGetMoleculeForceField(mol, AllChem.MMFFGetMoleculeProperties(mol))
            src = 'RDKit ETKDG + MMFF94'
        else:
            ff = AllChem.UFFGetMoleculeForceField(mol)
            src = 'RDKit ETKDG + UFF'
        if cons:
            cons(ff, mol, -1)
        ff.Initialize()
        ff.Minimize(maxIts=5000)
        rec, num = from_rdkit(title, mol, '%s from SMILES %s (the attach hydrogen mapped 1)' % (src, smi), front=tag)
        rec.keys.append('FG %d' % num[tag])
        out.append(rec)
    return out


# ---------------------------------------------------------------------------
# ts.sst

def ts_model(title, smiles, held, note, drop=(), make=(), orders=()):
    """The supermolecule `smiles` (atom maps 1..n) minimized with the `held`
    distances (map a, map b, A); then the bonds of `drop` are taken out, those
    of `make` (single) put in and `orders` (map a, map b, order) set, so the
    record shows the reactants' bonds."""
    sp = Chem.SmilesParserParams()
    sp.removeHs = False
    mol = Chem.MolFromSmiles(smiles, sp)
    maps = {a.GetAtomMapNum(): a.GetIdx() for a in mol.GetAtoms() if a.GetAtomMapNum()}
    for a in mol.GetAtoms():
        a.SetAtomMapNum(0)

    def cons(ff, m, cid):
        for a, b, d in held:
            ff.MMFFAddDistanceConstraint(maps[a], maps[b], False, d, d, 5000.0)

    m = embed(mol, 6, constraints=cons)
    em = Chem.RWMol(m)
    for a, b in drop:
        em.RemoveBond(maps[a], maps[b])
    for a, b in make:
        em.AddBond(maps[a], maps[b], Chem.BondType.SINGLE)
    kinds = {1: Chem.BondType.SINGLE, 2: Chem.BondType.DOUBLE, 3: Chem.BondType.TRIPLE}
    Chem.Kekulize(em, clearAromaticFlags=True)
    for a, b, o in orders:
        em.GetBondBetweenAtoms(maps[a], maps[b]).SetBondType(kinds[o])
    m2 = em.GetMol()
    m2.UpdatePropertyCache(strict=False)
    rec, num = from_rdkit(title, m2, 'RDKit ETKDG + MMFF94 from SMILES %s with %s; %s' %
                          (smiles, ', '.join('%d-%d held at %.2f A' % h for h in held), note))
    return rec


def sn2(title, nu, lg, r_nu, r_lg):
    """Nu...CH3...LG, linear, the methyl hydrogens planar. The record draws
    the product's bonds, Nu-C, and leaves the halide unbonded: drawn as the
    reactants (Nu- + CH3-X) the anion would need a formal charge, which the
    native format does not hold, so the program would take hydroxide for a
    radical, or fill it (and the methyl of a record with neither partial bond
    drawn) with hydrogens that land between the fragments."""
    r = Rec(title, 'analytic SN2 transition structure: linear Nu-C-X, planar CH3, C-H 1.07; '
                   'Nu-C %.2f, C-X %.2f A (Houk et al. 1992 and Shaik et al., Theoretical Aspects of '
                   'Physical Organic Chemistry: the SN2 Mechanism, 1992); Nu-C drawn, the halide unbonded'
            % (r_nu, r_lg))
    c = r.atom('C', (0, 0, 0))
    n = r.atom('C' if nu == 'NC' else nu[0], (-r_nu, 0, 0))
    x = r.atom(lg, (r_lg, 0, 0))
    r.bond(c, n)
    if nu == 'OH':
        h = r.atom('H', (-r_nu - 0.33, 0.91, 0))
        r.bond(n, h)
    if nu == 'NC':   # cyanide through carbon: C#N pointing away
        nn = r.atom('N', (-r_nu - 1.17, 0, 0))
        r.bond(n, nn, 3)
    for k in range(3):
        t = math.radians(120 * k)
        hh = r.atom('H', (0, 1.07 * math.cos(t), 1.07 * math.sin(t)))
        r.bond(c, hh)
    # heavy atoms first
    return reorder(r)


def hydroboration():
    """BH3 + ethylene, the planar four-centre transition structure: B-C2
    1.85, C3-H 1.65 and B-H 1.30 A (Houk et al. 1992), C2=C3 stretched to
    1.40, terminal B-H 1.19, C-H 1.08. Built from the distances (the force
    fields of the embedding have no boron, and a minimization with the held
    distances let the two terminal hydrogens fall onto each other)."""
    r = Rec('Hydroboration', 'analytic four-centre transition structure of BH3 + ethylene: B-C2 1.85, C3-H 1.65, '
                             'B-H 1.30 A (Houk, Li and Evanseck, Angew. Chem. Int. Ed. 31 (1992) 682), C2=C3 1.40, '
                             'B-H 1.19, C-H 1.08; B-C2 and C3-H forming, B-H breaking')
    c2, c3 = [0.0, 0.0, 0.0], [1.40, 0.0, 0.0]
    t = math.radians(100.0)   # B-C2-C3
    b = [1.85 * math.cos(t), 0.0, 1.85 * math.sin(t)]
    # The bridging hydrogen: 1.30 from B and 1.65 from C3, in the xz plane,
    # on the far side of the B...C3 line from C2.
    d = math.dist(b, c3)
    a = (1.30 ** 2 - 1.65 ** 2 + d * d) / (2 * d)
    hgt = math.sqrt(1.30 ** 2 - a * a)
    u = [(c3[k] - b[k]) / d for k in range(3)]
    nrm = [u[2], 0.0, -u[0]]   # in-plane normal to B->C3
    if nrm[2] < 0:
        nrm = [-v for v in nrm]
    h4 = [b[k] + a * u[k] + hgt * nrm[k] for k in range(3)]
    ib = r.atom('B', b)
    i2 = r.atom('C', c2)
    i3 = r.atom('C', c3)
    ih = r.atom('H', h4)
    r.bond(ib, ih)
    r.bond(i2, i3, 2)
    for sy in (1, -1):
        r.bond(ib, r.atom('H', add(b, unit([-0.45, 0.80 * sy, 0.40]), 1.19)))
        r.bond(i2, r.atom('H', add(c2, unit([-0.50, 0.85 * sy, -0.25]), 1.08)))
        r.bond(i3, r.atom('H', add(c3, unit([0.50, 0.85 * sy, -0.25]), 1.08)))
    rec = reorder(r)
    dmin, p, q = shortest_nonbonded([tuple(v) for v in rec.xyz], [(a_ - 1, b_ - 1) for a_, b_, _ in rec.bonds])
    assert dmin >= NONBONDED_FLOOR, (dmin, p, q)
    return rec


def reorder(r):
    order = [k for k in range(len(r.el)) if r.el[k] != 'H'] + [k for k in range(len(r.el)) if r.el[k] == 'H']
    num = {k + 1: i + 1 for i, k in enumerate(order)}
    s = Rec(r.title, r.source)
    for k in order:
        s.atom(r.el[k], r.xyz[k])
    s.bonds = [(num[a], num[b], o) for a, b, o in r.bonds]
    s.keys = list(r.keys)
    return s


def transition_states():
    out = [
        ts_model('Diels-Alder', '[CH2:1]1[CH:2]=[CH:3][CH2:4][CH2:5][CH2:6]1', [(1, 6, 2.27), (4, 5, 2.27)],
                 'concerted, synchronous; C1-C6 and C4-C5 forming',
                 drop=[(1, 6), (4, 5)], orders=[(1, 2, 2), (2, 3, 1), (3, 4, 2), (5, 6, 2)]),
        hydroboration(),
        ts_model('Cope', '[CH2:1]=[CH:2][CH2:3][CH2:4][CH:5]=[CH2:6]', [(1, 6, 2.02), (3, 4, 2.02)],
                 'C3-C4 breaking (drawn), C1-C6 forming'),
        ts_model('Claisen', '[CH2:1]=[CH:2][CH2:3][O:4][CH:5]=[CH2:6]', [(1, 6, 2.26), (3, 4, 1.92)],
                 'allyl vinyl ether: C3-O4 breaking (drawn), C1-C6 forming'),
        ts_model('Ene', '[CH2:1]=[CH:2][CH3:3].[CH2:4]=[CH2:5]', [(1, 5, 2.20), (3, 4, 2.90)],
                 'propene + ethylene, envelope'),
        ts_model('Aza-Claisen', '[CH2:1]=[CH:2][CH2:3][NH:4][CH:5]=[CH2:6]', [(1, 6, 2.26), (3, 4, 1.98)],
                 'N-allyl vinylamine: C3-N4 breaking (drawn), C1-C6 forming'),
        sn2('O-Sn2', 'OH', 'Cl', 2.00, 2.35),
        sn2('C-Sn2', 'NC', 'Cl', 2.20, 2.35),
        ts_model('NitrileOxide', '[CH:1]#[N+:2][O-:3].[CH2:4]=[CH2:5]', [(1, 4, 2.25), (3, 5, 2.40)],
                 'fulminic acid + ethylene, concerted'),
        ts_model('Radical-Add', '[CH3:1].[CH2:2]=[CH2:3]', [(1, 2, 2.28)], 'methyl radical + ethylene'),
    ]
    return out


# ---------------------------------------------------------------------------
# orgmet.sst

def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def perp(u):
    a = [1, 0, 0] if abs(u[0]) < 0.9 else [0, 1, 0]
    c = [u[1] * a[2] - u[2] * a[1], u[2] * a[0] - u[0] * a[2], u[0] * a[1] - u[1] * a[0]]
    c = unit(c)
    d = [u[1] * c[2] - u[2] * c[1], u[2] * c[0] - u[0] * c[2], u[0] * c[1] - u[1] * c[0]]
    return c, d


def add(a, b, s=1.0):
    return [a[i] + s * b[i] for i in range(3)]


TET = [unit(v) for v in ([1, 1, 1], [1, -1, -1], [-1, 1, -1], [-1, -1, 1])]
SQ = [[1, 0, 0], [0, 1, 0], [-1, 0, 0], [0, -1, 0]]
OCT = SQ + [[0, 0, 1], [0, 0, -1]]
SQPY = SQ + [[0, 0, 1]]
TBP = [[0, 0, 1], [0, 0, -1], [1, 0, 0], [-0.5, math.sqrt(3) / 2, 0], [-0.5, -math.sqrt(3) / 2, 0]]


def ligand(r, m, kind, u, d, centre=(0, 0, 0)):
    u = unit(u)
    p = add(centre, u, d)
    if kind == 'Cl':
        r.bond(m, r.atom('Cl', p))
    elif kind == 'NH3':
        n = r.atom('N', p)
        r.bond(m, n, 9)
        c, e = perp(u)
        for k in range(3):
            t = math.radians(120 * k)
            # M-N-H 111 degrees: each hydrogen leans away from the metal.
            dirn = add(add([0, 0, 0], u, math.cos(math.radians(180 - 111.0))),
                       add([x * math.cos(t) for x in c], [x * math.sin(t) for x in e]),
                       math.sin(math.radians(111.0)))
            r.bond(n, r.atom('H', add(p, unit(dirn), 1.01)))
    elif kind == 'CO':
        c = r.atom('C', p)
        r.bond(m, c)
        r.bond(c, r.atom('O', add(p, u, 1.15)), 3)


def cp_ring(r, m, centre, normal, hapto=True):
    c, e = perp(unit(normal))
    rad = 1.42 / (2 * math.sin(math.radians(36)))
    cs = []
    for k in range(5):
        t = math.radians(72 * k)
        cs.append(r.atom('C', add(centre, add([x * math.cos(t) for x in c], [x * math.sin(t) for x in e]), rad)))
    for k in range(5):
        r.bond(cs[k], cs[(k + 1) % 5], 2 if k in (0, 2) else 1)
    for k in range(5):
        t = math.radians(72 * k)
        dirn = add([x * math.cos(t) for x in c], [x * math.sin(t) for x in e])
        r.bond(cs[k], r.atom('H', add(centre, dirn, rad + 1.08)))
        if hapto:
            r.bond(m, cs[k], 9)
    return cs


def complex_rec(title, metal, kinds, dirs, dists, note):
    r = Rec(title, 'idealised %s; %s' % (note, 'M-L lengths after Orpen et al., J. Chem. Soc. Dalton Trans. (1989) S1'))
    m = r.atom(metal, (0, 0, 0))
    for k, u, d in zip(kinds, dirs, dists):
        ligand(r, m, k, u, d)
    return reorder(r)


def organometallics():
    out = [
        complex_rec('NiCl4_tet', 'Ni', ['Cl'] * 4, TET, [2.27] * 4, 'tetrahedron'),
        complex_rec('NiCl4_sq-plane', 'Ni', ['Cl'] * 4, SQ, [2.18] * 4, 'square plane'),
        complex_rec('NiCl6', 'Ni', ['Cl'] * 6, OCT, [2.42] * 6, 'octahedron'),
        complex_rec('NiCl5', 'Ni', ['Cl'] * 5, TBP, [2.34] * 5, 'trigonal bipyramid'),
        complex_rec('Fe(CO)5', 'Fe', ['CO'] * 5, TBP, [1.81, 1.81, 1.83, 1.83, 1.83], 'trigonal bipyramid'),
    ]
    # (eta4-butadiene)Fe(CO)3: s-cis diene 1.62 A below the metal, three CO above
    r = Rec('butdieneFe(CO)3', 'idealised piano stool: s-cis butadiene (C-C 1.42, 120 deg) 1.62 A from Fe, '
                               'Fe-C(O) 1.78 (Orpen et al. 1989)')
    fe = r.atom('Fe', (0, 0, 0))
    xs = [(-1.42, -0.41), (-0.71, 0.82), (0.71, 0.82), (1.42, -0.41)]
    cs = [r.atom('C', (x, y, -1.62)) for x, y in xs]
    r.bond(cs[0], cs[1], 2)
    r.bond(cs[1], cs[2], 1)
    r.bond(cs[2], cs[3], 2)
    for c in cs:
        r.bond(fe, c, 9)
    for k in range(3):
        t = math.radians(90 + 120 * k)
        ligand(r, fe, 'CO', [0.82 * math.cos(t), 0.82 * math.sin(t), 0.57], 1.78)
    hpos = [(-2.45, -0.2, -1.62), (-1.2, -1.4, -1.62), (-1.2, 1.8, -1.62), (1.2, 1.8, -1.62),
            (2.45, -0.2, -1.62), (1.2, -1.4, -1.62)]
    hosts = [cs[0], cs[0], cs[1], cs[2], cs[3], cs[3]]
    for h, c in zip(hpos, hosts):
        r.bond(c, r.atom('H', h))
    out.append(reorder(r))
    # ferrocene, eclipsed
    r = Rec('ferrocene', 'idealised D5h sandwich: Fe-ring centre 1.66, C-C 1.42, C-H 1.08 '
                         '(Haaland, Acc. Chem. Res. 12 (1979) 415)')
    fe = r.atom('Fe', (0, 0, 0))
    cp_ring(r, fe, (0, 0, 1.66), (0, 0, 1))
    cp_ring(r, fe, (0, 0, -1.66), (0, 0, -1))
    out.append(reorder(r))
    # [CpFe(CO)2]2, trans, Fe-Fe 2.53 (terminal carbonyls only)
    r = Rec('(CpFe(co)2)2', 'idealised trans [CpFe(CO)2]2 with terminal carbonyls: Fe-Fe 2.53, '
                            'Fe-ring centre 1.72, Fe-C(O) 1.76 (Orpen et al. 1989)')
    f1 = r.atom('Fe', (-1.265, 0, 0))
    f2 = r.atom('Fe', (1.265, 0, 0))
    r.bond(f1, f2)
    for fe, s in ((f1, -1), (f2, 1)):
        base = r.xyz[fe - 1]
        cpc = add(base, [s * 0.55, 0, s * 1.63])
        cp_ring(r, fe, cpc, [s * 0.32, 0, s * 0.95])
        for sy in (-1, 1):
            ligand(r, fe, 'CO', [s * 0.35, sy * 0.8, -s * 0.5], 1.76, centre=base)
    out.append(reorder(r))
    # Co2(CO)6(mu-MeC#CMe)
    r = Rec('Co2(CO)8MeCCMe', 'idealised Co2(CO)6(mu-eta2:eta2-MeC2Me) tetrahedrane core: Co-Co 2.47, '
                              'Co-C(alkyne) 1.96, C-C 1.34, Co-C(O) 1.80 (Orpen et al. 1989)')
    c1 = r.atom('Co', (-1.235, 0, 0))
    c2 = r.atom('Co', (1.235, 0, 0))
    r.bond(c1, c2)
    a1 = r.atom('C', (0, -0.67, 1.42))
    a2 = r.atom('C', (0, 0.67, 1.42))
    r.bond(a1, a2, 2)
    for co in (c1, c2):
        for a in (a1, a2):
            r.bond(co, a, 9)
    for a, s in ((a1, -1), (a2, 1)):
        me = r.atom('C', (0, s * 1.95, 2.15))
        r.bond(a, me)
        for k in range(3):
            t = math.radians(120 * k)
            h = add([0, s * 1.95, 2.15], unit([0.94 * math.cos(t), s * 0.33, 0.94 * math.sin(t)]), 1.09)
            r.bond(me, r.atom('H', h))
    for co, s in ((c1, -1), (c2, 1)):
        base = r.xyz[co - 1]
        for u in ([s * 1, 0, -0.3], [s * 0.2, 0.9, -0.5], [s * 0.2, -0.9, -0.5]):
            ligand(r, co, 'CO', u, 1.80, centre=base)
    out.append(reorder(r))
    out.append(rdkit_rec('18-crown-6', 'C1COCCOCCOCCOCCOCCO1', 12)[0])
    out += [
        complex_rec('Ni(NH3)4_sq-pln', 'Ni', ['NH3'] * 4, SQ, [1.95] * 4, 'square plane'),
        complex_rec('Ni(NH3)6', 'Ni', ['NH3'] * 6, OCT, [2.12] * 6, 'octahedron'),
        complex_rec('Ni(NH3)5', 'Ni', ['NH3'] * 5, SQPY, [2.08] * 5, 'square pyramid'),
        complex_rec('Ni(NH3)4_tet', 'Ni', ['NH3'] * 4, TET, [2.05] * 4, 'tetrahedron'),
    ]
    out.append(fe_edta())
    out.append(rdkit_rec('9-BBN', '[BH]1C2CCCC1CCC2', 8, uff=True)[0])
    return out


def fe_edta():
    """[Fe(EDTA)]-: EDTA bonded to Fe through both nitrogens and four
    carboxylate oxygens, embedded whole, relaxed with UFF while the six
    Fe-donor distances are held."""
    edta = Chem.MolFromSmiles('[O-:1]C(=O)C[N:5](CC(=O)[O-:2])CC[N:6](CC(=O)[O-:3])CC(=O)[O-:4]')
    maps = {a.GetAtomMapNum(): a.GetIdx() for a in edta.GetAtoms() if a.GetAtomMapNum()}
    for a in edta.GetAtoms():
        a.SetAtomMapNum(0)
    rw = Chem.RWMol(Chem.AddHs(edta))
    fi = rw.AddAtom(Chem.Atom(26))
    for k in maps.values():
        rw.AddBond(k, fi, Chem.BondType.SINGLE)
        at = rw.GetAtomWithIdx(k)
        at.SetFormalCharge(1 if at.GetAtomicNum() == 7 else 0)
    m = rw.GetMol()
    m.UpdatePropertyCache(strict=False)
    Chem.GetSymmSSSR(m)
    if AllChem.EmbedMolecule(m, randomSeed=SEED, useRandomCoords=True, ignoreSmoothingFailures=True,
                             maxAttempts=20) != 0:
        raise RuntimeError('Fe-EDTA embedding failed')
    ff = AllChem.UFFGetMoleculeForceField(m)
    for k in maps.values():
        d = 2.1 if m.GetAtomWithIdx(k).GetAtomicNum() == 7 else 2.0
        ff.UFFAddDistanceConstraint(k, fi, False, d, d, 500.0)
    ff.Initialize()
    ff.Minimize(maxIts=5000)
    rec, num = from_rdkit('Fe-EDTA', m, '[Fe(EDTA)]-: RDKit embedding of the chelate, UFF with Fe-N 2.1 and Fe-O '
                                        '2.0 A held (Lind et al., Inorg. Chem. 3 (1964) 34)')
    return rec


# ---------------------------------------------------------------------------
# hetero.sst

HETERO = [
    ('Pyrrole', 'c1cc[nH]c1'), ('Furan', 'c1ccoc1'), ('Thiophene', 'c1ccsc1'), ('Imidazole', 'c1c[nH]cn1'),
    ('Pyrazole', 'c1cc[nH]n1'), ('Oxazole', 'c1cocn1'), ('Isoxazole', 'c1cnoc1'), ('Thiazole', 'c1cscn1'),
    ('Isothiazole', 'c1cnsc1'), ('1,2,3-Triazole', 'c1c[nH]nn1'), ('1,2,4-Triazole', 'c1nc[nH]n1'),
    ('Tetrazole', 'c1nnn[nH]1'), ('Pyridine', 'c1ccncc1'), ('Pyridazine', 'c1ccnnc1'),
    ('Pyrimidine', 'c1cncnc1'), ('Pyrazine', 'c1cnccn1'), ('1,3,5-Triazine', 'c1ncncn1'),
    ('Indole', 'c1ccc2[nH]ccc2c1'), ('Benzimidazole', 'c1ccc2[nH]cnc2c1'), ('Benzofuran', 'c1ccc2occc2c1'),
    ('Benzothiophene', 'c1ccc2sccc2c1'), ('Quinoline', 'c1ccc2ncccc2c1'), ('Isoquinoline', 'c1ccc2cnccc2c1'),
    ('Quinoxaline', 'c1ccc2nccnc2c1'), ('Quinazoline', 'c1ccc2ncncc2c1'), ('Purine', 'c1ncc2[nH]cnc2n1'),
    ('Pteridine', 'c1cnc2ncncc2n1'), ('Acridine', 'c1ccc2nc3ccccc3cc2c1'), ('Carbazole', 'c1ccc2c(c1)[nH]c1ccccc12'),
    ('Phenazine', 'c1ccc2nc3ccccc3nc2c1'), ('Pyrrolidine', 'C1CCNC1'), ('Piperidine', 'C1CCNCC1'),
    ('Piperazine', 'C1CNCCN1'), ('Morpholine', 'C1COCCN1'), ('Tetrahydrofuran', 'C1CCOC1'),
    ('Tetrahydropyran', 'C1CCOCC1'), ('1,4-Dioxane', 'C1COCCO1'), ('Oxirane', 'C1CO1'), ('Aziridine', 'C1CN1'),
    ('Oxetane', 'C1COC1'), ('Azetidine', 'C1CNC1'), ('Tetrahydrothiophene', 'C1CCSC1'),
    ('2H-Pyran', 'C1C=CC=CO1'), ('Caffeine', 'Cn1cnc2c1c(=O)n(C)c(=O)n2C'),
]


def heterocycles():
    return [rdkit_rec(t, s, 6)[0] for t, s in HETERO]


# ---------------------------------------------------------------------------

LIBRARIES = [
    ('rings.sst', rings, 33), ('aa.sst', amino_acids, 28), ('su.sst', sugars, 33), ('nu.sst', nucleosides, 8),
    ('fg.sst', fgroups, 12), ('ts.sst', transition_states, 10), ('orgmet.sst', organometallics, 16),
    ('hetero.sst', heterocycles, None),
]


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    only = sys.argv[2:] or None
    for name, make, count in LIBRARIES:
        if only and name not in only:
            continue
        recs = make()
        assert count is None or len(recs) == count, (name, len(recs))
        for r in recs:
            d, a, b = shortest_nonbonded(r.xyz, [(p - 1, q - 1) for p, q, _ in r.bonds])
            if d < NONBONDED_FLOOR:
                raise RuntimeError('%s %s: atoms %d %s and %d %s %.2f A apart, not bonded' %
                                   (name, r.title, a + 1, r.el[a], b + 1, r.el[b], d))
        with open(os.path.join(outdir, name), 'w') as f:
            for r in recs:
                f.write(r.text())
        print('%s: %d entries' % (name, len(recs)))


if __name__ == '__main__':
    main()
