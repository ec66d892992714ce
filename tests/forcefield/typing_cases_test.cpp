// The type columns the typing rules give to small molecules and ions, one
// table row per atom: QFX, MM3, MMFF94, OPLS-UA (the structure typer's
// numbering: 1 CH3, 2 CH2, 3 CH, 4 C, 5-7 alkene, 8 C=O, 9 aromatic,
// 10 C#, 16 CH#, 23 =C=, 11 ether O, 12 OH, 13 O=, 14 amine N, 15 amide N,
// 17 ammonium N, 20 N#, 21 H, 22 H on N, 29 F, 30 Cl, 31 Br, 32 I) and OPLS-AA.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "forcefield/typing/qfxtyping.h"
#include "forcefield/typing/typerules.h"
#include "model/qfxtypes.h"
#include "forcefield/typing_support.h"

using namespace typetest;

namespace {

constexpr int ANY = -1;

int methane_c()
{
    int c = atom(6);
    hydrogens(c, 4);
    return c;
}
int methane_h() { return methane_c() + 1; }

int ethane_c()
{
    int c1 = atom(6), c2 = atom(6);
    bond(c1, c2);
    hydrogens(c1, 3);
    hydrogens(c2, 3);
    return c1;
}

// Pyridine in Kekule form; returns the nitrogen, carbons follow it.
int pyridine_n()
{
    int r[6] = {atom(7), atom(6), atom(6), atom(6), atom(6), atom(6)};
    int o[6] = {2, 1, 2, 1, 2, 1};
    ring(r, o, 6);
    for (int k = 1; k < 6; ++k)
        hydrogens(r[k], 1);
    return r[0];
}
int pyridine_c2() { return pyridine_n() + 1; }
int pyridine_h2()
{
    int n = pyridine_n();
    return atoms[n + 1].iat[2];
}

int benzene_c()
{
    int r[6] = {atom(6), atom(6), atom(6), atom(6), atom(6), atom(6)};
    int o[6] = {2, 1, 2, 1, 2, 1};
    ring(r, o, 6);
    for (int k = 0; k < 6; ++k)
        hydrogens(r[k], 1);
    return r[0];
}

// Furan (O1 C2=C3 C4=C5); returns the oxygen.
int furan_o()
{
    int r[5] = {atom(8), atom(6), atom(6), atom(6), atom(6)};
    int o[5] = {1, 2, 1, 2, 1};
    ring(r, o, 5);
    for (int k = 1; k < 5; ++k)
        hydrogens(r[k], 1);
    return r[0];
}
int furan_c2() { return furan_o() + 1; }
int furan_c3() { return furan_o() + 2; }

int thiophene_s()
{
    int r[5] = {atom(16), atom(6), atom(6), atom(6), atom(6)};
    int o[5] = {1, 2, 1, 2, 1};
    ring(r, o, 5);
    for (int k = 1; k < 5; ++k)
        hydrogens(r[k], 1);
    return r[0];
}

// Pyrrole (N1H C2=C3 C4=C5); returns the nitrogen.
int pyrrole_n()
{
    int r[5] = {atom(7), atom(6), atom(6), atom(6), atom(6)};
    int o[5] = {1, 2, 1, 2, 1};
    ring(r, o, 5);
    for (int k = 0; k < 5; ++k)
        hydrogens(r[k], 1);
    return r[0];
}
int pyrrole_c2() { return pyrrole_n() + 1; }
int pyrrole_c3() { return pyrrole_n() + 2; }

// Pyridine N-oxide: the ring nitrogen carries a charged oxygen (QFX 42).
int pyridine_oxide_n()
{
    int n = pyridine_n();
    atoms[n].type_qfx = 41;
    int o = atom(8, 42);
    bond(n, o);
    return n;
}
int pyridine_oxide_o() { return pyridine_oxide_n() + 11; }

int acetylene_c()
{
    int c1 = atom(6), c2 = atom(6);
    bond(c1, c2, 3);
    hydrogens(c1, 1);
    hydrogens(c2, 1);
    return c1;
}
int acetylene_h() { return acetylene_c() + 2; }

// Acetone: C2(=O) between two methyls; returns the carbonyl carbon.
int acetone_c()
{
    int c1 = atom(6), c2 = atom(6), c3 = atom(6), o = atom(8);
    bond(c1, c2);
    bond(c2, c3);
    bond(c2, o, 2);
    hydrogens(c1, 3);
    hydrogens(c3, 3);
    return c2;
}
int acetone_o() { return acetone_c() + 2; }

// Acetic acid; returns the hydroxyl oxygen, the carbonyl oxygen is the one before.
int acetic_oh()
{
    int c1 = atom(6), c2 = atom(6), o1 = atom(8), o2 = atom(8);
    bond(c1, c2);
    bond(c2, o1, 2);
    bond(c2, o2);
    hydrogens(c1, 3);
    hydrogens(o2, 1);
    return o2;
}
int acetic_co() { return acetic_oh() - 1; }
int acetic_h() { return acetic_oh() + 4; }

// Formamide H-C(=O)-NH2; returns the nitrogen.
int formamide_n()
{
    int c = atom(6), o = atom(8), n = atom(7);
    bond(c, o, 2);
    bond(c, n);
    hydrogens(c, 1);
    hydrogens(n, 2);
    return n;
}
int formamide_h() { return formamide_n() + 2; }

// Methanesulfinate drawn charge-separated: CH3-S+(-O-)(-O-), all single.
int sulfinate_separated_s()
{
    int c = atom(6), s = atom(16), o1 = atom(8), o2 = atom(8);
    bond(c, s);
    bond(s, o1);
    bond(s, o2);
    hydrogens(c, 3);
    return s;
}

// Thiophene 1,1-dioxide drawn charge-separated (S2+ with two O- single
// bonds): the sulfur has no lone pair for the ring, which stays a diene.
int thiophene_dioxide_separated_c2()
{
    int r[5] = {atom(16), atom(6), atom(6), atom(6), atom(6)};
    int o[5] = {1, 2, 1, 2, 1};
    ring(r, o, 5);
    for (int k = 1; k < 5; ++k)
        hydrogens(r[k], 1);
    bond(r[0], atom(8));
    bond(r[0], atom(8));
    return r[1];
}

// Dimethyl sulfoximine drawn charge-separated: (CH3)2S2+(O-)-N(-)H.
int sulfoximine_separated_n()
{
    int s = atom(16), o = atom(8), n = atom(7);
    for (int k = 0; k < 2; ++k) {
        int c = atom(6);
        bond(s, c);
        hydrogens(c, 3);
    }
    bond(s, o);
    bond(s, n);
    hydrogens(n, 1);
    return n;
}

// Methanesulfonamide anion drawn charge-separated: CH3-S2+(O-)2-N(-)H.
int sulfonamide_anion_separated_n()
{
    int c = atom(6), s = atom(16), n = atom(7);
    bond(c, s);
    hydrogens(c, 3);
    bond(s, atom(8));
    bond(s, atom(8));
    bond(s, n);
    hydrogens(n, 1);
    return n;
}

int trimethylamine_n()
{
    int n = atom(7);
    for (int k = 0; k < 3; ++k) {
        int c = atom(6);
        bond(n, c);
        hydrogens(c, 3);
    }
    return n;
}

int ammonium_n()
{
    int n = atom(7, 41);
    hydrogens(n, 4);
    return n;
}
int ammonium_h() { return ammonium_n() + 1; }

int acetonitrile_n()
{
    int c1 = atom(6), c2 = atom(6), n = atom(7);
    bond(c1, c2);
    bond(c2, n, 3);
    hydrogens(c1, 3);
    return n;
}
int acetonitrile_c() { return acetonitrile_n() - 1; }

int water_o()
{
    int o = atom(8);
    hydrogens(o, 2);
    return o;
}
int water_h() { return water_o() + 1; }

int chloride() { return atom(17); }
int fluoride() { return atom(9); }
int zinc() { return atom(30, 305); }

int cyclopropane_c()
{
    int r[3] = {atom(6), atom(6), atom(6)};
    int o[3] = {1, 1, 1};
    ring(r, o, 3);
    for (int k = 0; k < 3; ++k)
        hydrogens(r[k], 2);
    return r[0];
}

int cyclobutane_c()
{
    int r[4] = {atom(6), atom(6), atom(6), atom(6)};
    int o[4] = {1, 1, 1, 1};
    ring(r, o, 4);
    for (int k = 0; k < 4; ++k)
        hydrogens(r[k], 2);
    return r[0];
}

int ethylene_c()
{
    int c1 = atom(6), c2 = atom(6);
    bond(c1, c2, 2);
    hydrogens(c1, 2);
    hydrogens(c2, 2);
    return c1;
}
int ethylene_h() { return ethylene_c() + 2; }

int allene_centre()
{
    int c1 = atom(6), c2 = atom(6), c3 = atom(6);
    bond(c2, c1, 2);
    bond(c2, c3, 2);
    hydrogens(c1, 2);
    hydrogens(c3, 2);
    return c2;
}

// Ketene CH2=C=O and carbon dioxide O=C=O drawn with the oxygen first: the
// cumulated centre follows the first atom.
int ketene_centre()
{
    int o = atom(8), c2 = atom(6), c1 = atom(6);
    bond(c2, o, 2);
    bond(c2, c1, 2);
    hydrogens(c1, 2);
    return c2;
}
int carbon_dioxide_c()
{
    int o1 = atom(8), c = atom(6), o2 = atom(8);
    bond(c, o1, 2);
    bond(c, o2, 2);
    return c;
}

// A halomethane CH3-X; returns the halogen.
int halomethane_x(int element)
{
    int c = atom(6), x = atom(element);
    bond(c, x);
    hydrogens(c, 3);
    return x;
}

int dimethyl_ether_o()
{
    int o = atom(8);
    for (int k = 0; k < 2; ++k) {
        int c = atom(6);
        bond(o, c);
        hydrogens(c, 3);
    }
    return o;
}

int methanethiol_s()
{
    int c = atom(6), s = atom(16);
    bond(c, s);
    hydrogens(c, 3);
    hydrogens(s, 1);
    return s;
}

// Guanidine, C(=NH)(NH2)2, with the lone pair QFX draws on its imine
// nitrogen: a neutral imine nitrogen, whichever of the carbon's slots holds
// the amino nitrogens.
int guanidine_imine_n(bool amino_last)
{
    int c = atom(6), n = atom(7);
    int a1 = 0, a2 = 0;
    if (!amino_last) {
        a1 = atom(7);
        a2 = atom(7);
        bond(c, a1);
        bond(c, a2);
    }
    bond(c, n, 2);
    if (amino_last) {
        a1 = atom(7);
        a2 = atom(7);
        bond(c, a1);
        bond(c, a2);
    }
    hydrogens(n, 1);
    hydrogens(a1, 2);
    hydrogens(a2, 2);
    bond(n, atom(0, LONE_PAIR));
    return n;
}
// Guanidinium, C(=NH2+)(NH2)2: the charged nitrogen.
int guanidinium_n()
{
    int c = atom(6), n = atom(7), a1 = atom(7), a2 = atom(7);
    bond(c, n, 2);
    bond(c, a1);
    bond(c, a2);
    hydrogens(n, 2);
    hydrogens(a1, 2);
    hydrogens(a2, 2);
    return n;
}

struct Case {
    const char* what;
    std::function<int()> build;   // returns the atom checked
    Cols want;                    // ANY = not checked
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> c = {
        {"methane C", methane_c, {1, 1, 1, 2, 1}},
        {"methane H", methane_h, {5, 5, 5, 21, 29}},
        {"ethane CH3", ethane_c, {1, 1, 1, 1, 1}},
        {"benzene C", benzene_c, {2, 2, 37, 9, 7}},
        {"pyridine N", pyridine_n, {37, 37, 38, 14, 60}},
        {"pyridine C2", pyridine_c2, {2, 2, 37, 9, 7}},
        {"pyridine H2", pyridine_h2, {5, 5, 5, 21, 34}},
        {"furan O", furan_o, {6, 41, 59, 11, 47}},
        {"furan C2", furan_c2, {2, 2, 63, 9, 14}},
        {"furan C3", furan_c3, {2, 2, 64, 9, 22}},
        {"thiophene S", thiophene_s, {15, 42, 44, 18, ANY}},
        {"pyrrole N", pyrrole_n, {9, 9, 39, 15, 58}},
        {"pyrrole C2", pyrrole_c2, {2, 2, 63, 9, 23}},
        {"pyrrole C3", pyrrole_c3, {2, 2, 64, 9, 110}},
        {"pyridine N-oxide N", pyridine_oxide_n, {41, 143, 69, 17, ANY}},
        {"pyridine N-oxide O", pyridine_oxide_o, {66, 69, 32, 12, 50}},
        {"acetylene C", acetylene_c, {4, 4, 4, ANY, 24}},
        {"acetylene H", acetylene_h, {5, 124, 5, 21, 33}},
        {"acetone C=O carbon", acetone_c, {3, 3, 3, 8, 5}},
        {"acetone O", acetone_o, {7, 7, 7, 13, 49}},
        {"acetic acid C=O oxygen", acetic_co, {7, 77, 7, 13, 49}},
        {"acetic acid OH oxygen", acetic_oh, {6, 75, 6, 12, 46}},
        {"acetic acid OH hydrogen", acetic_h, {24, 24, 24, 21, ANY}},
        {"formamide N", formamide_n, {9, 9, 10, 15, 55}},
        {"formamide H on N", formamide_h, {23, 28, 28, 22, 39}},
        {"trimethylamine N", trimethylamine_n, {8, 8, 8, 14, 53}},
        {"ammonium N", ammonium_n, {41, 39, 34, 17, 56}},
        {"ammonium H", ammonium_h, {24, 48, 36, 22, 40}},
        {"acetonitrile N", acetonitrile_n, {10, 10, 42, ANY, ANY}},
        {"acetonitrile C", acetonitrile_c, {4, 4, 4, ANY, 24}},
        {"water O", water_o, {6, 6, 70, 11, 51}},
        {"water H", water_h, {21, 21, 31, 21, 41}},
        {"chloride ion", chloride, {12, 12, 90, 30, 63}},
        {"fluoride ion", fluoride, {11, 11, 89, ANY, 62}},
        {"zinc", zinc, {305, 305, 305, 305, 305}},
        {"cyclopropane C", cyclopropane_c, {22, 22, 22, 2, 28}},
        {"cyclobutane C", cyclobutane_c, {56, 56, 20, 2, ANY}},
        {"ethylene C", ethylene_c, {2, 2, 2, 5, 10}},
        {"ethylene H", ethylene_h, {5, 5, 5, 21, 30}},
        {"allene centre", allene_centre, {4, 68, 4, ANY, ANY}},
        {"dimethyl ether O", dimethyl_ether_o, {6, 6, 6, 11, 47}},
        {"methanethiol S", methanethiol_s, {15, 15, 15, 19, 68}},
        {"guanidine =NH with its lone pair, amino N first", [] { return guanidine_imine_n(false); },
         {37, ANY, ANY, ANY, ANY}},
        {"guanidine =NH with its lone pair, amino N last", [] { return guanidine_imine_n(true); },
         {37, ANY, ANY, ANY, ANY}},
        {"guanidinium =NH2+", guanidinium_n, {41, ANY, ANY, ANY, ANY}},
        {"sulfinate S drawn S+(O-)2", sulfinate_separated_s, {ANY, ANY, 73, ANY, ANY}},
        {"thiophene dioxide C2 drawn S2+(O-)2", thiophene_dioxide_separated_c2, {ANY, ANY, 2, ANY, ANY}},
        {"sulfoximine N drawn S2+(O-)N-", sulfoximine_separated_n, {ANY, ANY, 48, ANY, ANY}},
        {"sulfonamide anion N drawn S2+(O-)2N-", sulfonamide_anion_separated_n, {ANY, ANY, 62, ANY, ANY}},
    };
    return c;
}

TEST(TypingCases, RulesGiveEachColumnItsType)
{
    for (const Case& c : cases()) {
        reset();
        int a = c.build();
        apply_typing_rules();
        Cols got = cols(a);
        const int w[5] = {c.want.q, c.want.m, c.want.f, c.want.u, c.want.a};
        const int g[5] = {got.q, got.m, got.f, got.u, got.a};
        const char* col[5] = {"QFX", "MM3", "MMFF94", "OPLS-UA", "OPLS-AA"};
        for (int k = 0; k < 5; ++k)
            if (w[k] != ANY) {
                EXPECT_EQ(g[k], w[k]) << c.what << " " << col[k];
            }
    }
    reset();
}

// The structure typer on the same molecules: its three columns.
TEST(TypingCases, StructureTyperColumns)
{
    struct QCase {
        const char* what;
        std::function<int()> build;
        int q, f, u;
    } qcases[] = {
        {"methane C", methane_c, 1, 1, 2},
        {"ethane CH3", ethane_c, 1, 1, 1},
        {"benzene C", benzene_c, 2, 2, 9},
        {"acetone C=O carbon", acetone_c, 3, 3, 8},
        {"acetone O", acetone_o, 7, 6, 13},
        {"acetic acid OH oxygen", acetic_oh, 6, 6, 12},
        {"acetic acid OH hydrogen", acetic_h, 24, 24, 21},
        {"acetylene C", acetylene_c, 4, 4, 16},
        {"acetonitrile C", acetonitrile_c, 4, 4, 10},
        {"acetonitrile N", acetonitrile_n, 10, 42, 20},
        {"ammonium N", ammonium_n, 41, 34, 17},
        {"formamide N", formamide_n, 9, 10, 15},
        {"formamide H on N", formamide_h, 23, 23, 22},
        {"pyridine N", pyridine_n, 37, 9, 14},
        {"cyclopropane C", cyclopropane_c, 22, 22, 2},
        {"cyclobutane C", cyclobutane_c, 56, 20, 2},
        {"ethylene C", ethylene_c, 2, 2, 5},
        {"allene centre", allene_centre, 4, 4, 23},
        {"ketene centre", ketene_centre, 4, 4, 23},
        {"carbon dioxide C", carbon_dioxide_c, 4, 4, 23},
        {"fluoromethane F", [] { return halomethane_x(9); }, 11, 11, 29},
        {"chloromethane Cl", [] { return halomethane_x(17); }, 12, 12, 30},
        {"bromomethane Br", [] { return halomethane_x(35); }, 13, 13, 31},
        {"iodomethane I", [] { return halomethane_x(53); }, 14, 14, 32},
        {"chloride ion", chloride, 12, 12, 30},
        {"methanethiol S", methanethiol_s, 15, 15, 19},
    };
    for (const QCase& c : qcases) {
        reset();
        int a = c.build();
        type_qfx_atoms();
        EXPECT_EQ(atoms[a].type_qfx, c.q) << c.what;
        EXPECT_EQ(atoms[a].type_mmff, c.f) << c.what;
        if (c.u != ANY) {
            EXPECT_EQ(atoms[a].type_oplsua, c.u) << c.what;
        }
    }
    reset();
}

// The united-atom types do not depend on whether the hydrogens are drawn.
TEST(TypingCases, UnitedAtomTypesWithAndWithoutHydrogens)
{
    struct UCase {
        int heavy_neighbours, hydrogens_drawn, want;
    } ucases[] = {{1, 3, 1}, {1, 0, 1}, {2, 2, 2}, {2, 0, 2}, {3, 1, 3}, {3, 0, 3}, {4, 0, 4}};
    for (const UCase& c : ucases) {
        reset();
        int centre = atom(6);
        for (int k = 0; k < c.heavy_neighbours; ++k)
            bond(centre, atom(6));
        hydrogens(centre, c.hydrogens_drawn);
        type_qfx_atoms();
        EXPECT_EQ(atoms[centre].type_oplsua, c.want) << c.heavy_neighbours << " heavy, " << c.hydrogens_drawn << " H";
    }
    reset();
}

TEST(TypingCases, SkippedAtomsKeepTheirColumns)
{
    reset();
    int c = methane_c();
    atoms[c].flags |= DF_MARK;
    atoms[c].type_mmff = 99;
    int lp = atom(0, 20);
    bond(c + 1, lp);
    int special = atom(6, 101);
    apply_typing_rules();
    EXPECT_EQ(atoms[c].type_mmff, 99);
    EXPECT_EQ(atoms[lp].type_qfx, 20);
    EXPECT_EQ(atoms[special].type_qfx, 101);
    EXPECT_EQ(atoms[special].type_mmff, 0);
    reset();
}

// Pi marks made for the typing are gone again afterwards; marks that were
// there before stay.
TEST(TypingCases, PiMarksOnlyForTheTyping)
{
    reset();
    int c = benzene_c();
    apply_typing_rules();
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].flags & AF_PI, 0u) << i;
    EXPECT_EQ(atoms[c].type_mmff, 37);
    atoms[c].flags |= AF_PI;
    apply_typing_rules();
    EXPECT_NE(atoms[c].flags & AF_PI, 0u);
    // One pi mark only: the ring is not all pi, so its carbons are type 2.
    EXPECT_EQ(atoms[c + 1].type_mmff, 2);
    reset();
}

// OPLS-AA's group types, by element, bonds and rings: the nitrogen of a
// ring that holds a saturated carbon is an amine or amide nitrogen as in a
// chain, while rings of conjugated atoms keep the ring nitrogen types; an
// oxygen single-bonded to a carbonyl carbon is the ester oxygen, a carbonyl
// carbon with a charged oxygen the carboxylate carbon; a hydrogen on a
// saturated carbon of an amine or an ester's alkoxy carbon has a type of its
// own.
int first_h(int x)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[x].iat[k] != 0 && atoms[atoms[x].iat[k]].atnum == 1)
            return atoms[x].iat[k];
    return 0;
}

// A ring of single bonds with the elements given, its first atom first;
// each carbon gets two hydrogens, a nitrogen one unless told otherwise.
int saturated_ring(std::initializer_list<int> elements, bool nh = true)
{
    std::vector<int> r;
    for (int e : elements)
        r.push_back(atom(e));
    for (std::size_t k = 0; k < r.size(); ++k)
        bond(r[k], r[(k + 1) % r.size()]);
    for (int a : r)
        hydrogens(a, atoms[a].atnum == 6 ? 2 : atoms[a].atnum == 7 && nh ? 1 : 0);
    return r[0];
}

int piperidine_n() { return saturated_ring({7, 6, 6, 6, 6, 6}); }
int pyrrolidine_n() { return saturated_ring({7, 6, 6, 6, 6}); }
int morpholine_o() { return saturated_ring({8, 6, 6, 7, 6, 6}); }
int morpholine_n() { return morpholine_o() + 3; }
int piperidine_h_on_c2() { return first_h(piperidine_n() + 1); }
int piperidine_h_on_c3() { return first_h(piperidine_n() + 2); }

// N-acetylpiperidine: the ring nitrogen carries a C(=O)CH3.
int acetylpiperidine_n()
{
    int n = saturated_ring({7, 6, 6, 6, 6, 6}, false);
    int c = atom(6), o = atom(8), m = atom(6);
    bond(n, c);
    bond(c, o, 2);
    bond(c, m);
    hydrogens(m, 3);
    return n;
}

// 2-Pyrrolidinone: N1H C2(=O) C3H2 C4H2 C5H2.
int pyrrolidinone_n()
{
    int r[5] = {atom(7), atom(6), atom(6), atom(6), atom(6)};
    int o[5] = {1, 1, 1, 1, 1};
    ring(r, o, 5);
    bond(r[1], atom(8), 2);
    hydrogens(r[0], 1);
    for (int k = 2; k < 5; ++k)
        hydrogens(r[k], 2);
    return r[0];
}

// 2-Pyridone in its lactam form: N1H C2(=O) C3=C4 C5=C6, no saturated carbon.
int pyridone_n()
{
    int r[6] = {atom(7), atom(6), atom(6), atom(6), atom(6), atom(6)};
    int o[6] = {1, 1, 2, 1, 2, 1};
    ring(r, o, 6);
    bond(r[1], atom(8), 2);
    hydrogens(r[0], 1);
    for (int k = 2; k < 6; ++k)
        hydrogens(r[k], 1);
    return r[0];
}

// Methyl acetate CH3-C(=O)-O-CH3; returns the alkoxy oxygen.
int methyl_acetate_o()
{
    int c1 = atom(6), c2 = atom(6), o1 = atom(8), o2 = atom(8), c3 = atom(6);
    bond(c1, c2);
    bond(c2, o1, 2);
    bond(c2, o2);
    bond(o2, c3);
    hydrogens(c1, 3);
    hydrogens(c3, 3);
    return o2;
}
int methyl_acetate_c() { return methyl_acetate_o() - 2; }
int methyl_acetate_h_on_methoxy() { return first_h(methyl_acetate_o() + 1); }
int methyl_acetate_h_on_acyl() { return first_h(methyl_acetate_o() - 3); }

// Gamma-butyrolactone: O1 C2(=O) C3H2 C4H2 C5H2; returns the ring oxygen.
int butyrolactone_o()
{
    int r[5] = {atom(8), atom(6), atom(6), atom(6), atom(6)};
    int o[5] = {1, 1, 1, 1, 1};
    ring(r, o, 5);
    bond(r[1], atom(8), 2);
    for (int k = 2; k < 5; ++k)
        hydrogens(r[k], 2);
    return r[0];
}

// Acetate drawn CH3-C(=O)-O- (the charged oxygen QFX 42); returns the carbon.
int acetate_c()
{
    int c1 = atom(6), c2 = atom(6), o1 = atom(8), o2 = atom(8, 42);
    bond(c1, c2);
    bond(c2, o1, 2);
    bond(c2, o2);
    hydrogens(c1, 3);
    return c2;
}

int methylamine_h_on_c()
{
    int c = atom(6), n = atom(7);
    bond(c, n);
    hydrogens(c, 3);
    hydrogens(n, 2);
    return c + 2;
}
int trimethylamine_h_on_c() { return first_h(trimethylamine_n() + 1); }
int methanol_h_on_c()
{
    int c = atom(6), o = atom(8);
    bond(c, o);
    hydrogens(c, 3);
    hydrogens(o, 1);
    return c + 2;
}
int acetamide_h_on_methyl()
{
    int c1 = atom(6), c2 = atom(6), o = atom(8), n = atom(7);
    bond(c1, c2);
    bond(c2, o, 2);
    bond(c2, n);
    hydrogens(c1, 3);
    hydrogens(n, 2);
    return c1 + 4;
}

// ---- sulfur-oxygen groups, pyrrole's C3/C4, halide ions keeping the halogen's type ----
// CH3-S(=O)(=O)-X with X as made by `x`; returns the sulfur, its two oxygens
// and X follow it.
int methylsulfonyl(int (*x)())
{
    int s = atom(16), o1 = atom(8), o2 = atom(8);
    bond(s, o1, 2);
    bond(s, o2, 2);
    const int y = x();
    bond(s, y);
    int c = atom(6);
    bond(s, c);
    hydrogens(c, 3);
    return s;
}
int methyl_group()
{
    int c = atom(6);
    hydrogens(c, 3);
    return c;
}
int nh2_group()
{
    int n = atom(7);
    hydrogens(n, 2);
    return n;
}
int oxide_group() { return atom(8, 42); }
int dimethyl_sulfone_s() { return methylsulfonyl(methyl_group); }
int dimethyl_sulfone_o() { return methylsulfonyl(methyl_group) + 1; }
int methanesulfonamide_n() { return methylsulfonyl(nh2_group) + 3; }
int methanesulfonate_s() { return methylsulfonyl(oxide_group); }
int methanesulfonate_o_minus() { return methylsulfonyl(oxide_group) + 3; }
// Dimethyl sulfoxide; returns the sulfur, its oxygen follows it.
int dmso_s()
{
    int s = atom(16), o = atom(8);
    bond(s, o, 2);
    for (int k = 0; k < 2; ++k)
        bond(s, methyl_group());
    return s;
}
int dmso_o() { return dmso_s() + 1; }
// Dimethyl sulfide's sulfur keeps its type; methanesulfonic acid's hydroxyl
// oxygen takes the acid OH type, as a carboxylic acid's does (its hydrogen is
// bonded first here, which once gave it the alcohol type).
int dimethyl_sulfide_s()
{
    int s = atom(16);
    for (int k = 0; k < 2; ++k)
        bond(s, methyl_group());
    return s;
}
int methanesulfonic_oh()
{
    const int s = methylsulfonyl([] {
        int o = atom(8);
        hydrogens(o, 1);
        return o;
    });
    return s + 3;
}
// 1-Methylpyrrole's C3 (its nitrogen carries no hydrogen) and indole's C3
// (the ring is fused to a benzene ring: not a pyrrole's).
int methylpyrrole_c3()
{
    int r[5] = {atom(7), atom(6), atom(6), atom(6), atom(6)};
    int o[5] = {1, 2, 1, 2, 1};
    ring(r, o, 5);
    bond(r[0], methyl_group());
    for (int k = 1; k < 5; ++k)
        hydrogens(r[k], 1);
    return r[2];
}
int indole_c3()
{
    // N1 C2 C3 C3a C4 C5 C6 C7 C7a, Kekule
    int n1 = atom(7), c2 = atom(6), c3 = atom(6), c3a = atom(6), c4 = atom(6), c5 = atom(6), c6 = atom(6),
        c7 = atom(6), c7a = atom(6);
    bond(n1, c2);
    bond(c2, c3, 2);
    bond(c3, c3a);
    bond(c3a, c4, 2);
    bond(c4, c5);
    bond(c5, c6, 2);
    bond(c6, c7);
    bond(c7, c7a, 2);
    bond(c7a, c3a);
    bond(c7a, n1);
    hydrogens(n1, 1);
    for (int c : {c2, c3, c4, c5, c6, c7})
        hydrogens(c, 1);
    return c3;
}
// Pyridazine in Kekule form (N1=N2 single, as RDKit draws it); returns N1.
int pyridazine_n()
{
    int r[6] = {atom(7), atom(7), atom(6), atom(6), atom(6), atom(6)};
    int o[6] = {1, 2, 1, 2, 1, 2};
    ring(r, o, 6);
    for (int k = 2; k < 6; ++k)
        hydrogens(r[k], 1);
    return r[0];
}
// 1-Methylpyrazole: N1(CH3) N2=C3 C4=C5; returns N1, C3 two after it.
int methylpyrazole_n1()
{
    int r[5] = {atom(7), atom(7), atom(6), atom(6), atom(6)};
    int o[5] = {1, 2, 1, 2, 1};
    ring(r, o, 5);
    bond(r[0], methyl_group());
    for (int k = 2; k < 5; ++k)
        hydrogens(r[k], 1);
    return r[0];
}
int bromide() { return atom(35); }
int iodide() { return atom(53); }
// ---- end of sulfur-oxygen groups, pyrrole's C3/C4, halide ions keeping the halogen's type ----

TEST(TypingCases, OplsAaGroupTypes)
{
    struct Group {
        const char* what;
        int (*build)();
        int want;   // OPLS-AA type
    };
    for (const Group& g : {Group{"piperidine N", piperidine_n, 53}, Group{"pyrrolidine N", pyrrolidine_n, 53},
                           Group{"morpholine N", morpholine_n, 53}, Group{"morpholine O", morpholine_o, 47},
                           Group{"N-acetylpiperidine N", acetylpiperidine_n, 55},
                           Group{"2-pyrrolidinone N", pyrrolidinone_n, 55}, Group{"2-pyridone N", pyridone_n, 58},
                           Group{"pyrrole N", pyrrole_n, 58}, Group{"piperidine H on C2", piperidine_h_on_c2, 35},
                           Group{"piperidine H on C3", piperidine_h_on_c3, 29},
                           Group{"methylamine H on C", methylamine_h_on_c, 35},
                           Group{"trimethylamine H on C", trimethylamine_h_on_c, 35},
                           Group{"methanol H on C", methanol_h_on_c, 29},
                           Group{"acetamide H on the methyl", acetamide_h_on_methyl, 29},
                           Group{"methyl acetate alkoxy O", methyl_acetate_o, 98},
                           Group{"methyl acetate carbonyl C", methyl_acetate_c, 5},
                           Group{"methyl acetate H on the methoxy C", methyl_acetate_h_on_methoxy, 100},
                           Group{"methyl acetate H on the acyl methyl", methyl_acetate_h_on_acyl, 29},
                           Group{"butyrolactone ring O", butyrolactone_o, 98},
                           Group{"dimethyl ether O", dimethyl_ether_o, 47}, Group{"acetate C", acetate_c, 99},
                           Group{"acetic acid carbonyl O", acetic_co, 49}, Group{"acetone C", acetone_c, 5},
                           Group{"dimethyl sulfone S", dimethyl_sulfone_s, 111},
                           Group{"dimethyl sulfone O", dimethyl_sulfone_o, 112},
                           Group{"methanesulfonamide N", methanesulfonamide_n, 118},
                           Group{"methanesulfonate S", methanesulfonate_s, 111},
                           Group{"methanesulfonate O-", methanesulfonate_o_minus, 112},
                           Group{"methanesulfonic acid OH", methanesulfonic_oh, 46},
                           Group{"dimethyl sulfoxide S", dmso_s, 113}, Group{"dimethyl sulfoxide O", dmso_o, 114},
                           Group{"dimethyl sulfide S", dimethyl_sulfide_s, 69},
                           Group{"1-methylpyrrole C3", methylpyrrole_c3, 110}, Group{"indole C3", indole_c3, 7},
                           Group{"bromide ion", bromide, 64}, Group{"iodide ion", iodide, 65},
                           Group{"pyridazine N", pyridazine_n, 60},
                           Group{"1-methylpyrazole N1", methylpyrazole_n1, 61},
                           Group{"1-methylpyrazole C3", [] { return methylpyrazole_n1() + 2; }, 119},
                           Group{"1-methylpyrazole C5", [] { return methylpyrazole_n1() + 4; }, 23}}) {
        reset();
        const int a = g.build();
        apply_typing_rules();
        EXPECT_EQ(atoms[a].type_oplsaa, g.want) << g.what;
    }
    reset();
}

} // namespace
