// The type cross-reference lookups that fill the type columns of new atoms:
// listed values, range ends and the edges of every table.
#include <gtest/gtest.h>

#include "forcefield/typing/typexref.h"

namespace {

// Each row names one of eight conversion functions, an input type and the number it must return; 0
// means no counterpart, for an empty row as well as for an input outside the table. Several
// foreign types may share one QFX type, so the two directions are not inverses: OPLS-AA 62 and 79
// both give QFX 11, while QFX 11 gives back only 62.
TEST(TypeXref, Lookups)
{
    struct Case {
        const char* what;
        // A plain function pointer lets rows for different force fields stand in one table; a
        // lookup added here must take and return an int.
        int (*lookup)(int);
        int in, out;
    } cases[] = {
        {"fluorine to OPLS-AA", qfx_to_oplsaa_type, 11, 62},
        {"and back", oplsaa_to_qfx_type, 62, 11},
        {"QFX 60 to MM3", qfx_to_mm3_type, 60, 200},
        {"QFX 0", qfx_to_mm3_type, 0, 0},
        {"QFX 103", qfx_to_mm3_type, 103, 0},
        {"QFX metal", qfx_to_mm3_type, 305, 0},
        {"QFX 102 (last row, empty)", qfx_to_mmff_type, 102, 0},
        {"QFX lone pair", qfx_to_amber_type, 20, 0},
        {"QFX 67 (last listed row)", qfx_to_mmff_type, 67, 26},
        {"QFX 38", qfx_to_mm3_type, 38, 74},
        {"QFX 28 (enol hydrogen) to AMBER HO", qfx_to_amber_type, 28, 31},
        {"QFX 34 (selenium) has no OPLS-AA type", qfx_to_oplsaa_type, 34, 0},
        {"MM3 38", mm3_to_qfx_type, 38, 2},
        {"QFX 2 to MM3", qfx_to_mm3_type, 2, 2},
        {"MM3 125 (a metal)", mm3_to_qfx_type, 125, 306},
        {"MM3 160 (last, nucleic-acid C=C)", mm3_to_qfx_type, 160, 2},
        {"MM3 1", mm3_to_qfx_type, 1, 1},
        {"MM3 170", mm3_to_qfx_type, 170, 0},
        {"MM3 199", mm3_to_qfx_type, 199, 0},
        {"MM3 0", mm3_to_qfx_type, 0, 0},
        {"MMFF 89", mmff_to_qfx_type, 89, 11},
        {"MMFF 90", mmff_to_qfx_type, 90, 12},
        {"MMFF 91", mmff_to_qfx_type, 91, 13},
        {"MMFF 99 (last)", mmff_to_qfx_type, 99, 304},
        {"MMFF 100", mmff_to_qfx_type, 100, 0},
        {"AMBER 43", amber_to_qfx_type, 43, 20},
        {"AMBER 44", amber_to_qfx_type, 44, 0},
        {"AMBER 49", amber_to_qfx_type, 49, 0},
        {"AMBER 50", amber_to_qfx_type, 50, 0},
        {"AMBER 42", amber_to_qfx_type, 42, 21},
        {"OPLS-AA 79", oplsaa_to_qfx_type, 79, 11},
        {"OPLS-AA 80 (nitrile nitrogen)", oplsaa_to_qfx_type, 80, 10},
        {"and from QFX", qfx_to_oplsaa_type, 10, 80},
        {"OPLS-AA 81 (nitro nitrogen)", oplsaa_to_qfx_type, 81, 72},
        {"MM3 46 (nitro nitrogen)", mm3_to_qfx_type, 46, 72},
        {"MMFF 45 (nitro nitrogen)", mmff_to_qfx_type, 45, 72},
        {"QFX 72 (nitro nitrogen) to MM3", qfx_to_mm3_type, 72, 46},
        {"QFX 72 to MMFF94", qfx_to_mmff_type, 72, 45},
        {"QFX 72 to OPLS-AA", qfx_to_oplsaa_type, 72, 81},
        {"OPLS-AA 82 (nitro oxygen, last)", oplsaa_to_qfx_type, 82, 7},
        {"OPLS-AA 83", oplsaa_to_qfx_type, 83, 0},
        {"OPLS-AA 70", oplsaa_to_qfx_type, 70, 301},
        {"negative", oplsaa_to_qfx_type, -1, 0},
    };
    // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the label tells
    // which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(c.in), c.out) << c.what;
}

// Rows with no counterpart are 0 in every column; the first nineteen types
// are the same number in QFX and MM3 both ways.
TEST(TypeXref, RowsWithoutCounterpartsAreEmpty)
{
    // An empty row on the QFX side says nothing about the way back: AMBER 43 still leads to QFX
    // 20, although 20 has no AMBER type.
    for (int q : {20, 39, 43, 45, 49, 50, 55, 59, 64, 65, 68, 80, 101, 102}) {
        EXPECT_EQ(qfx_to_mm3_type(q), 0) << q;
        EXPECT_EQ(qfx_to_mmff_type(q), 0) << q;
        EXPECT_EQ(qfx_to_amber_type(q), 0) << q;
        EXPECT_EQ(qfx_to_oplsaa_type(q), 0) << q;
    }
    // The round trip has to start from QFX. Started from MM3 it need not close: MM3 38 gives QFX
    // 2, but QFX 2 gives MM3 2.
    for (int q = 1; q <= 19; ++q)
        EXPECT_EQ(mm3_to_qfx_type(qfx_to_mm3_type(q)), q) << q;
}

} // namespace
