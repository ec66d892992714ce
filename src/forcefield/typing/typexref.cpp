// Constant cross-reference tables between the QFX atom types and the MM3,
// MMFF94, AMBER and OPLS-AA types, with their range-checked lookups.
#include "forcefield/typing/typexref.h"

#include <array>
#include <cstddef>

namespace {

constexpr int NQFX = 102;

// Per QFX type: MM3, MMFF94, AMBER and OPLS-AA type. Rows not listed are 0.
// Every counterpart has the element and hybridisation of the QFX type; 0
// where the other force field has no such atom (AMBER has no sp nitrogen,
// no halogens, boron, silicon or heavier group-14 atoms).
struct QfxRow {
    int qfx, mm3, mmff, amber, oplsaa;
};
constexpr QfxRow qfx_rows[] = {
    {1, 1, 1, 1, 1},      {2, 2, 2, 2, 10},     {3, 3, 3, 3, 5},      {4, 4, 4, 4, 24},
    {5, 5, 5, 34, 29},     {6, 6, 6, 22, 47},     {7, 7, 7, 24, 49},     {8, 8, 8, 20, 53},
    {9, 9, 9, 14, 55},     {10, 10, 10, 0, 80}, {11, 11, 11, 0, 62}, {12, 12, 12, 0, 63},
    {13, 13, 13, 0, 64}, {14, 14, 14, 0, 65}, {15, 15, 15, 26, 68}, {16, 16, 16, 26, 68},
    {17, 17, 17, 26, 68}, {18, 18, 18, 26, 68}, {19, 19, 19, 0, 0},  {21, 21, 21, 31, 36},
    {22, 22, 22, 0, 1},   {23, 23, 23, 0, 32},  {24, 24, 24, 0, 40},  {25, 25, 26, 28, 66},
    {26, 26, 0, 0, 0},  {27, 27, 0, 0, 0},  {28, 28, 28, 31, 36}, {29, 29, 0, 0, 0},
    {30, 30, 0, 0, 0},  {31, 31, 0, 0, 0},  {32, 32, 0, 0, 0},  {33, 33, 0, 0, 0},
    {34, 34, 0, 0, 0},  {35, 35, 0, 0, 0},  {36, 36, 0, 36, 36},  {37, 37, 38, 0, 0},
    {38, 74, 16, 0, 0},   {40, 50, 37, 3, 7}, {41, 39, 34, 20, 56}, {42, 47, 32, 25, 52},
    {44, 0, 0, 0, 0},   {46, 70, 49, 0, 46}, {47, 60, 25, 28, 67}, {48, 0, 0, 0, 0},
    {56, 56, 20, 0, 0},   {57, 57, 30, 0, 0},   {58, 0, 0, 0, 0},   {60, 200, 0, 0, 0},
    {61, 2, 2, 0, 0},     {62, 4, 4, 0, 0},     {63, 3, 3, 0, 0},     {66, 7, 32, 0, 0},
    {67, 25, 26, 0, 0},   {72, 46, 45, 0, 81},
};

// The QFX table expanded to direct indexing by type (slot 0 unused).
struct QfxTable {
    std::array<int, NQFX + 1> mm3{}, mmff{}, amber{}, oplsaa{};
};
constexpr QfxTable make_qfx_table()
{
    QfxTable t{};
    for (const QfxRow& r : qfx_rows) {
        t.mm3[r.qfx] = r.mm3;
        t.mmff[r.qfx] = r.mmff;
        t.amber[r.qfx] = r.amber;
        t.oplsaa[r.qfx] = r.oplsaa;
    }
    return t;
}
constexpr QfxTable qfxtab = make_qfx_table();

// MM3 types 1..160 to QFX (index 0 unused).
constexpr std::array<int, 161> mm3_qfx{
    0,
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,
    11,  12,  13,  14,  15,  16,  17,  18,  19,  20,
    21,  22,  23,  24,  25,  26,  27,  28,  29,  30,
    31,  32,  33,  34,  35,  36,  37,  2,   41,  9,
    6,   15,  37,  21,  10,  72,  66,  24,  6,   40,
    99,  99,  99,  99,  99,  56,  57,  3,   99,  47,
    99,  99,  99,  99,  99,  99,  3,   4,   42,  46,
    4,   37,  28,  38,  6,   7,   7,   7,   7,   7,
    7,   7,   7,   7,   7,   7,   7,   7,   7,   7,
    7,   7,   7,   7,   7,   7,   7,   7,   7,   7,
    7,   7,   7,   15,  15,  4,   37,  37,  37,  41,
    41,  99,  40,  40,  7,   7,   7,   7,   7,   7,
    7,   99,  99,  5,   306, 321, 337, 338, 339, 340,
    341, 340, 343, 344, 345, 346, 347, 348, 349, 350,
    351, 352, 37,  37,  6,   8,   99,  6,   6,   8,
    9,   99,  25,  18,  9,   0,   0,   0,   6,   2,
};

// MMFF94 types 1..99 to QFX.
constexpr std::array<int, 100> mmff_qfx{
    0,
    1,   2,   3,   4,   5,   6,   7,   8,   37,  9,
    11,  12,  13,  14,  15,  16,  17,  18,  19,  56,
    21,  22,  23,  24,  47,  25,  23,  23,  28,  57,
    21,  66,  28,  41,  42,  24,  2,   37,  37,  8,
    3,   10,  9,   15,  72,  37,  37,  37,  46,  21,
    46,  21,  37,  41,  37,  41,  2,   41,  6,   4,
    68,  9,   2,   2,   37,  37,  41,  41,  41,  6,
    21,  15,  15,  15,  25,  8,   12,  2,   8,   2,
    41,  41,  0,   0,   0,   0,   312, 312, 11,  12,
    13,  301, 303, 305, 316, 306, 315, 315, 304,
};

// AMBER types 1..49 to QFX.
constexpr std::array<int, 50> amber_qfx{
    0,
    1, 3, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 9, 8, 37, 37, 37, 37, 8,
    6, 6, 6, 7, 66, 15, 15, 25, 23, 21,
    21, 21, 5, 5, 5, 5, 5, 5, 5, 5,
    6, 21, 20, 0, 0, 0, 0, 0, 0,
};

// OPLS-AA types 1..82 to QFX.
constexpr std::array<int, 83> oplsaa_qfx{
    0,
    1,   1,   1,   1,   3,   2,   2,   2,   2,   2,
    2,   2,   2,   2,   2,   2,   2,   2,   2,   2,
    1,   2,   2,   4,   4,   4,   4,   22,  5,   5,
    5,   5,   5,   5,   5,   21,  21,  23,  23,  24,
    21,  5,   5,   6,   6,   6,   6,   6,   7,   66,
    6,   42,  8,   9,   9,   41,  37,  9,   37,  37,
    37,  11,  12,  13,  14,  25,  47,  15,  15,  301,
    303, 305, 300, 300, 304, 306, 300, 300, 11,  10,
    72,  7,
};

template <std::size_t N>
int lookup(const std::array<int, N>& table, int type)
{
    return (type >= 1 && type < static_cast<int>(N)) ? table[type] : 0;
}

} // namespace

int qfx_to_mm3_type(int qfx) { return lookup(qfxtab.mm3, qfx); }
int qfx_to_mmff_type(int qfx) { return lookup(qfxtab.mmff, qfx); }
int qfx_to_amber_type(int qfx) { return lookup(qfxtab.amber, qfx); }
int qfx_to_oplsaa_type(int qfx) { return lookup(qfxtab.oplsaa, qfx); }

// MM3 types up to 199 are accepted; the table ends at 160 and the rest have no QFX type.
int mm3_to_qfx_type(int mm3) { return lookup(mm3_qfx, mm3); }
int mmff_to_qfx_type(int mmff) { return lookup(mmff_qfx, mmff); }
int amber_to_qfx_type(int amber) { return lookup(amber_qfx, amber); }
int oplsaa_to_qfx_type(int oplsaa) { return lookup(oplsaa_qfx, oplsaa); }
