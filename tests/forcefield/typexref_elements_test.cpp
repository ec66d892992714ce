// Every cross-reference mapping keeps the atom's element: a type of one
// force field never turns into another element's type (or a lone pair) in
// another. Elements per type: QFX from its typing rules (types 1 to 36
// follow MM3's numbering), MM3 and AMBER from the published parameter
// files' atom lines, MMFF94 from Halgren's type list, OPLS-AA from the
// program's typing rules.
#include <gtest/gtest.h>

#include <map>

#include "forcefield/typing/typexref.h"

namespace {

constexpr int LP = 0;   // lone pair
constexpr int METAL = -1;

// QFX type -> atomic number (types the program uses).
const std::map<int, int> qfx_el = {
    {1, 6},   {2, 6},   {3, 6},   {4, 6},   {5, 1},   {6, 8},   {7, 8},   {8, 7},   {9, 7},   {10, 7},
    {11, 9},  {12, 17}, {13, 35}, {14, 53}, {15, 16}, {16, 16}, {17, 16}, {18, 16}, {19, 14}, {20, LP},
    {21, 1},  {22, 6},  {23, 1},  {24, 1},  {25, 15}, {26, 5},  {27, 5},  {28, 1},  {29, 6},  {30, 6},
    {31, 32}, {32, 50}, {33, 82}, {34, 34}, {35, 52}, {36, 1},  {37, 7},  {38, 16}, {39, 34}, {40, 6},
    {41, 7},  {42, 8},  {43, 5},  {44, 13}, {45, 1},  {46, 8},  {47, 15}, {48, 6},  {49, 6},  {50, 6},
    {51, 6},  {52, 6},  {53, 8},  {54, 53}, {55, 7},  {56, 6},  {57, 6},  {58, 13}, {60, 1},  {61, 6},
    {62, 6},  {63, 6},  {65, 7},  {66, 8},  {67, 15}, {68, 7},  {70, 1},  {72, 7},  {74, 17},
};

// MM3 type -> atomic number, from published-mm3.prm:
//   grep '^atom' published-mm3.prm | awk '{print $2, $(NF-2)}'
const int mm3_el[] = {
    -9, 6,  6,  6,  6,  1,  8,  8,  7,  7,  7,  9,  17, 35, 53, 16, 16, 16, 16, 14, 0,  1,  6,  1,  1,  15, 5,
    5,  1,  6,  6,  32, 50, 82, 34, 52, 1,  7,  6,  7,  7,  8,  16, 7,  1,  7,  7,  8,  1,  8,  6,  2,  10, 18,
    36, 54, 6,  6,  6,  12, 15, 26, 26, 28, 28, 27, 27, 6,  6,  8,  8,  6,  7,  1,  16, 8,  8,  8,  8,  8,  8,
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  16, 16, 6,  7,
    7,  7,  7,  7,  0,  6,  6,  8,  8,  8,  8,  8,  8,  8,  0,  0,  1,  20, 38, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 66, 67, 68, 69, 70, 71, 7,  7,  8,  7,  0,  8,  8,  7,  7,  0,  15, 16, 7,  0,  0,  0,  8,  6,
};

// MMFF94 type -> atomic number (Halgren 1996, types 1..99; 83-86 unused).
const std::map<int, int> mmff_el = {
    {1, 6},   {2, 6},   {3, 6},   {4, 6},   {5, 1},   {6, 8},   {7, 8},   {8, 7},   {9, 7},   {10, 7},
    {11, 9},  {12, 17}, {13, 35}, {14, 53}, {15, 16}, {16, 16}, {17, 16}, {18, 16}, {19, 14}, {20, 6},
    {21, 1},  {22, 6},  {23, 1},  {24, 1},  {25, 15}, {26, 15}, {27, 1},  {28, 1},  {29, 1},  {30, 6},
    {31, 1},  {32, 8},  {33, 1},  {34, 7},  {35, 8},  {36, 1},  {37, 6},  {38, 7},  {39, 7},  {40, 7},
    {41, 6},  {42, 7},  {43, 7},  {44, 16}, {45, 7},  {46, 7},  {47, 7},  {48, 7},  {49, 8},  {50, 1},
    {51, 8},  {52, 1},  {53, 7},  {54, 7},  {55, 7},  {56, 7},  {57, 6},  {58, 7},  {59, 8},  {60, 6},
    {61, 7},  {62, 7},  {63, 6},  {64, 6},  {65, 7},  {66, 7},  {67, 7},  {68, 7},  {69, 7},  {70, 8},
    {71, 1},  {72, 16}, {73, 16}, {74, 16}, {75, 15}, {76, 7},  {77, 17}, {78, 6},  {79, 7},  {80, 6},
    {81, 7},  {82, 7},  {87, METAL}, {88, METAL}, {89, 9}, {90, 17}, {91, 35}, {92, METAL}, {93, METAL},
    {94, METAL}, {95, METAL}, {96, METAL}, {97, METAL}, {98, METAL}, {99, METAL},
};

// AMBER type (class) -> atomic number, from published-amber94.prm classes
// 1..40; 41 to 43 are the program's own water oxygen, water hydrogen and
// lone pair types.
const std::map<int, int> amber_el = {
    {1, 6},   {2, 6},   {3, 6},   {4, 6},   {5, 6},   {6, 6},   {7, 6},   {8, 6},   {9, 6},   {10, 6},
    {11, 6},  {12, 6},  {13, 6},  {14, 7},  {15, 7},  {16, 7},  {17, 7},  {18, 7},  {19, 7},  {20, 7},
    {21, 8},  {22, 8},  {23, 8},  {24, 8},  {25, 8},  {26, 16}, {27, 16}, {28, 15}, {29, 1},  {30, 1},
    {31, 1},  {32, 1},  {33, 1},  {34, 1},  {35, 1},  {36, 1},  {37, 1},  {38, 1},  {39, 1},  {40, 1},
    {41, 8},  {42, 1},  {43, LP},
};

// OPLS-AA type -> atomic number, as the typing rules assign them.
int oplsaa_el(int t)
{
    if (t >= 1 && t <= 28)
        return 6;
    if (t >= 29 && t <= 43)
        return 1;
    if (t >= 44 && t <= 52)
        return 8;
    if ((t >= 53 && t <= 61) || t == 80 || t == 81)   // 80: the nitrile nitrogen, 81: nitro
        return 7;
    if (t == 82)   // nitro oxygen
        return 8;
    switch (t) {
    case 62: case 79: return 9;
    case 63: return 17;
    case 64: return 35;
    case 65: return 53;
    case 66: case 67: return 15;
    case 68: case 69: return 16;
    default: return METAL;   // 70..78
    }
}

int qfx_element(int q) { return q >= 300 ? METAL : (qfx_el.count(q) ? qfx_el.at(q) : -99); }

TEST(TypeXrefElements, QfxTableKeepsTheElement)
{
    for (int q = 1; q <= 102; ++q) {
        int to[4] = {qfx_to_mm3_type(q), qfx_to_mmff_type(q), qfx_to_amber_type(q), qfx_to_oplsaa_type(q)};
        if (to[0] == 0 && to[1] == 0 && to[2] == 0 && to[3] == 0)
            continue;
        int e = qfx_element(q);
        ASSERT_NE(e, -99) << "QFX " << q << " has counterparts but no known element";
        if (to[0] != 0 && to[0] <= 164) {   // MM3 200 is the program's dummy hydrogen
            EXPECT_EQ(mm3_el[to[0]], e) << "QFX " << q << " -> MM3 " << to[0];
        }
        if (to[1] != 0) {
            EXPECT_EQ(mmff_el.at(to[1]), e) << "QFX " << q << " -> MMFF94 " << to[1];
        }
        if (to[2] != 0) {
            EXPECT_EQ(amber_el.at(to[2]), e) << "QFX " << q << " -> AMBER " << to[2];
        }
        if (to[3] != 0) {
            EXPECT_EQ(oplsaa_el(to[3]), e) << "QFX " << q << " -> OPLS-AA " << to[3];
        }
    }
    EXPECT_EQ(qfx_to_mm3_type(60), 200);
}

// Types that map to QFX 99 (MM3's noble gases and some metals) have no
// QFX counterpart with an element; every other mapping keeps the element.
TEST(TypeXrefElements, Mm3ToQfxKeepsTheElement)
{
    for (int t = 1; t <= 160; ++t) {
        int q = mm3_to_qfx_type(t);
        if (q == 0 || q == 99)
            continue;
        int e = mm3_el[t];
        int qe = qfx_element(q);
        if (qe == METAL)
            EXPECT_GE(e, 3) << "MM3 " << t;
        else
            EXPECT_EQ(qe, e) << "MM3 " << t << " -> QFX " << q;
    }
}

TEST(TypeXrefElements, MmffToQfxKeepsTheElement)
{
    for (int t = 1; t <= 99; ++t) {
        int q = mmff_to_qfx_type(t);
        if (!mmff_el.count(t)) {
            EXPECT_EQ(q, 0) << "MMFF94 " << t << " is not a type";
            continue;
        }
        ASSERT_NE(q, 0) << "MMFF94 " << t;
        int e = mmff_el.at(t);
        EXPECT_EQ(qfx_element(q) == METAL ? METAL : qfx_element(q), e) << "MMFF94 " << t << " -> QFX " << q;
    }
}

TEST(TypeXrefElements, AmberToQfxKeepsTheElement)
{
    for (int t = 1; t <= 49; ++t) {
        int q = amber_to_qfx_type(t);
        if (q == 0)
            continue;
        EXPECT_EQ(qfx_element(q), amber_el.at(t)) << "AMBER " << t << " -> QFX " << q;
    }
}

TEST(TypeXrefElements, OplsaaToQfxKeepsTheElement)
{
    for (int t = 1; t <= 82; ++t) {
        int q = oplsaa_to_qfx_type(t);
        ASSERT_NE(q, 0) << "OPLS-AA " << t;
        EXPECT_EQ(qfx_element(q), oplsaa_el(t)) << "OPLS-AA " << t << " -> QFX " << q;
    }
}

// The mended mappings named in the issue.
TEST(TypeXrefElements, MendedMappings)
{
    EXPECT_EQ(mmff_to_qfx_type(47), 37);   // terminal azide nitrogen, not a carbonyl oxygen
    EXPECT_EQ(mmff_to_qfx_type(48), 37);   // N=S=O nitrogen
    EXPECT_EQ(mmff_to_qfx_type(53), 37);   // =N= nitrogen
    EXPECT_EQ(mmff_to_qfx_type(35), 42);   // alkoxide oxygen
    EXPECT_EQ(mmff_to_qfx_type(78), 2);    // aromatic five-ring carbon is sp2
    EXPECT_EQ(qfx_to_amber_type(5), 34);   // hydrogen -> HC, not a carbon
    EXPECT_EQ(qfx_to_amber_type(40), 3);   // aromatic carbon -> CA, not a hydrogen
    EXPECT_EQ(qfx_to_oplsaa_type(40), 7);
    EXPECT_EQ(mm3_to_qfx_type(58), 3);     // cyclobutanone carbon, not a carbonyl oxygen
    EXPECT_EQ(mm3_to_qfx_type(154), 18);   // sulfonamide sulfur
    EXPECT_EQ(mm3_to_qfx_type(155), 9);    // sulfonamide nitrogen
}

} // namespace
