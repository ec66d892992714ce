// Per-calculation work arrays: their sizes from the structure, what is
// cleared, the conditional PME, GB/SA and torsion arrays, and many cycles.
#include <gtest/gtest.h>

#include "forcefield/ffsupport.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/setup/workarrays.h"

namespace {

// Checks how the arrays of one calculation are sized, cleared and released. A test describes a
// structure in the global atom table and option records, calls alloc_calc_arrays_sized with a
// torsion count, looks at the global arrays and lets free_calc_arrays empty them. A freed array
// has no elements but may keep its capacity for the next structure, so stale values could show up
// there, and several tests dirty the arrays before freeing them. The fixture therefore drops kept
// storage before each test and resets the tables and options on both sides of it.
class WorkArrays : public ::testing::Test {
protected:
    void SetUp() override
    {
        free_calc_storage();   // no storage kept from another test's tables
        empty_structure_tables();
        reset_ff_options();
        reset_pbcbox();
    }
    void TearDown() override
    {
        // Runs after tests that leave their arrays allocated as well as those that already freed
        // them, so a second free in a row has to be harmless.
        free_calc_arrays();
        empty_structure_tables();
        reset_ff_options();
        reset_pbcbox();
    }
    // Appends to the structure instead of replacing it: natom goes up before the write because
    // atoms count from 1. A test that wants a new structure must call empty_structure_tables
    // first, or the new atoms follow the old ones.
    void atoms_of_types(std::initializer_list<int> types)
    {
        for (int t : types) {
            ++natom;
            atoms[natom].type = t;
        }
    }
};

TEST_F(WorkArrays, SizesFollowTheStructure)
{
    // Four atoms give 6 rows, and the highest type, 22, gives pair tables of 24 rows, indexes 0 to
    // 23. The repeated type 5 adds an atom row but does not enlarge the pair tables.
    atoms_of_types({1, 5, 5, 22});
    alloc_calc_arrays_sized(7);
    const int rows = 6;   // atoms 0..natom+1
    EXPECT_EQ(nbmark.size(), 6u);
    EXPECT_EQ(gradients.g.rows(), rows);
    EXPECT_EQ(gradients.g.cols(), 4);
    EXPECT_EQ(gradients.gsolv.rows(), rows);
    EXPECT_EQ(dbrad.size(), 6u);
    EXPECT_EQ(vdwpair.maxtype, 22);
    EXPECT_EQ(vdwpair.rad.rows(), 24);
    EXPECT_EQ(vdwpair.eps14.cols(), 24);
    EXPECT_EQ(vdwpair.key.rows(), 24);
    // Seven torsions need 8 rows because row 0 exists too; ntorsalloc keeps the count itself, 7.
    EXPECT_EQ(torsions.rows(), 8);
    EXPECT_EQ(torsions.cols(), 5);
    EXPECT_EQ(ntorsalloc, 7);
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(torsv[k].size(), 8u);
        ASSERT_EQ(torsphase[k].size(), 8u);
        for (int t = 0; t < 7; ++t) {
            EXPECT_EQ(torsv[k][t], 0.0f);
            EXPECT_EQ(torsphase[k][t], 0);
        }
    }
    EXPECT_EQ(hessrowz.rows(), rows);
    // With 4 atoms this is 29 rows. The columns are one more than the ring size: 4 for ring3 and 7
    // for ring6.
    EXPECT_EQ(ffrings.ring3.rows(), 2 * 4 + 21);
    EXPECT_EQ(ffrings.ring3.cols(), 4);
    EXPECT_EQ(ffrings.ring6.cols(), 7);
    EXPECT_EQ(count13.size(), 6u);
    // The partner tables are indexed by slot first and atom second, the reverse of the gradients,
    // so the atom rows of 6 appear here as columns.
    EXPECT_EQ(partners13.rows(), 21);
    EXPECT_EQ(partners13.cols(), rows);
    EXPECT_EQ(partners14.rows(), 145);
    EXPECT_TRUE(pmework.theta[0].empty());
    EXPECT_TRUE(gbsawork.asolv.empty());
}

TEST_F(WorkArrays, GradientAndHessianRowsOfAtomZeroAreCleared)
{
    atoms_of_types({1, 1});
    alloc_calc_arrays_sized(0);
    WorkMatrix<double>* grads[] = {&gradients.g,    &gradients.gstr,   &gradients.gbnd, &gradients.gstrbnd,
                                   &gradients.goop, &gradients.gtor,   &gradients.gvdw14, &gradients.gvdw,
                                   &gradients.gqq,  &gradients.gaa,    &gradients.gstrtor, &gradients.ghb,
                                   &gradients.gimp, &gradients.gurey};
    // Row 0 belongs to no atom, yet it has to be zero like the rows of atoms 1 to natom.
    for (WorkMatrix<double>* m : grads)
        for (int i = 0; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ((*m)[i][c], 0.0);
    for (WorkMatrix<float>* h : {&hessrowx, &hessrowy, &hessrowz})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ((*h)[0][c], 0.0f);
}

TEST_F(WorkArrays, NoTorsionsNoTorsionArrays)
{
    atoms_of_types({1});
    // A count of 0 must give no torsion matrix at all, not the single row that count + 1 would
    // suggest.
    alloc_calc_arrays_sized(0);
    EXPECT_TRUE(torsions.empty());
    EXPECT_TRUE(torsv[0].empty());
    EXPECT_EQ(ntorsalloc, 0);
    free_calc_arrays();
    EXPECT_TRUE(torsions.empty());
}

TEST_F(WorkArrays, MetalTypeSizesThePairTables)
{
    // Two atoms are enough for 314 x 314 tables: the size follows the highest type number, not how
    // many atoms or different types there are.
    atoms_of_types({1, 312});
    alloc_calc_arrays_sized(0);
    EXPECT_EQ(vdwpair.maxtype, 312);
    EXPECT_EQ(vdwpair.disp.rows(), 314);
    vdwpair.disp[313][313] = 1;   // the last entry exists
}

TEST_F(WorkArrays, PmeAndGbsaArraysOnlyWhenAsked)
{
    atoms_of_types({1, 2, 3});
    struct Case {
        int pme;
        int gbsa_on;
        int method;
        bool still, hct;
    } cases[] = {
        {1, 0, GB_NONE, false, false},
        {0, 1, GB_STILL, true, false},
        {0, 1, GB_HCT, false, true},
        {1, 1, GB_NONE, false, false},
    };
    // A nonzero pbcbox.nmol is what asks for the PME arrays. With 3 atoms the per-atom arrays have
    // 5 entries. rborn follows the GB/SA switch alone, so the last case has it without gpol or
    // shct, which each need their own method.
    for (const Case& c : cases) {
        ffterms.use_gbsa = c.gbsa_on;
        gbsa.method = c.method;
        pbcbox.nmol = c.pme ? 2 : 0;
        alloc_calc_arrays_sized(2);
        EXPECT_EQ(pmework.fftfac[2].size(), c.pme ? 13u : 0u);
        EXPECT_EQ(pmework.fr[1].size(), c.pme ? 5u : 0u);
        EXPECT_EQ(pmework.dtheta[2].rows(), c.pme ? 5 : 0);
        EXPECT_EQ(pmework.theta[0].cols(), c.pme ? 13 : 0);
        EXPECT_EQ(gbsawork.rborn.size(), c.gbsa_on ? 5u : 0u);
        EXPECT_EQ(gbsawork.gpol.size(), c.still ? 5u : 0u);
        EXPECT_EQ(gbsawork.shct.size(), c.hct ? 5u : 0u);
        // Freed in every pass, so that a case expecting an empty array, such as gpol after the
        // GB_STILL case, is not met by the previous one's.
        free_calc_arrays();
        EXPECT_TRUE(pmework.theta[0].empty());
        EXPECT_TRUE(gbsawork.rborn.empty());
    }
}

TEST_F(WorkArrays, ThousandCalculations)
{
    // Sizes change from one calculation to the next, as the structure does.
    for (int cycle = 0; cycle < 1000; ++cycle) {
        empty_structure_tables();
        int n = 1 + cycle % 37;
        // Fills the table directly, so natom is set afterwards. The types stay within 1 to 60: in
        // cycle 36, atom 37 gets 1 + (259 + 36) % 60 = 56.
        for (int i = 1; i <= n; ++i)
            atoms[i].type = 1 + (i * 7 + cycle) % 60;
        natom = n;
        // The conditions here have periods 3, 2, 4 and 5, so their pattern repeats after 60
        // cycles, while n repeats after 37. The same size thus meets different options.
        ffterms.use_gbsa = cycle % 3 == 0;
        gbsa.method = cycle % 2 ? GB_STILL : GB_HCT;
        pbcbox.nmol = cycle % 4 == 0 ? 1 : 0;
        alloc_calc_arrays_sized(cycle % 5 == 0 ? 0 : n * 3);
        // Writes the last atom row and the last partner slot, which would run past the end if
        // reused storage kept the smaller shape of an earlier cycle.
        gradients.gstr[n + 1][2] = 1.0;
        partners14[144][n + 1] = 1;
        free_calc_arrays();
    }
    EXPECT_TRUE(gradients.g.empty());
    EXPECT_TRUE(nbmark.empty());
    EXPECT_TRUE(vdwpair.rad.empty());
}

TEST_F(WorkArrays, KeptStorageStartsClearedForTheNextStructure)
{
    // One structure's entries written all over, then a smaller and a larger
    // one made in the storage it leaves: every entry starts 0 again.
    struct Case {
        std::initializer_list<int> types;
    } cases[] = {{{1, 5, 22, 40, 40, 7}}, {{3, 2}}, {{1, 99, 6, 12, 30, 31, 32, 8}}, {{64}},
                 // pair tables large enough to be mapped from the system, then kept storage again
                 {{1, 316, 6, 301}}, {{5, 2}}, {{312, 4}}};
    for (const Case& c : cases) {
        empty_structure_tables();
        atoms_of_types(c.types);
        alloc_calc_arrays_sized(natom * 2);
        // Read from the table itself, so the full check below covers row 0 and the row above the
        // highest type: 42 rows for the first case, 318 for the one with type 316.
        const int ntype = vdwpair.key.rows();
        for (int i = 1; i <= natom; ++i)
            for (int j = 1; j <= natom; ++j) {
                const int a = atoms[i].type, b = atoms[j].type;
                ASSERT_EQ(vdwpair.key[a][b], 0);
                ASSERT_EQ(vdwpair.eps14[a][b], 0.0f);
            }
        for (int a = 0; a < ntype; ++a)
            for (int b = 0; b < ntype; ++b) {
                ASSERT_EQ(vdwpair.key[a][b], 0) << a << " " << b;
                ASSERT_EQ(vdwpair.disp[a][b], 0);
                ASSERT_EQ(vdwpair.rad[a][b], 0.0f);
                ASSERT_EQ(vdwpair.eps[a][b], 0.0f);
                ASSERT_EQ(vdwpair.rad14[a][b], 0.0f);
                ASSERT_EQ(vdwpair.eps14[a][b], 0.0f);
            }
        for (int i = 0; i <= natom + 1; ++i)
            for (int col = 0; col < 4; ++col) {
                ASSERT_EQ(gradients.gvdw[i][col], 0.0);
                ASSERT_EQ(hessrowy[i][col], 0.0f);
            }
        for (int slot = 0; slot <= MAXPARTNER14; ++slot)
            for (int i = 0; i <= natom + 1; ++i)
                ASSERT_EQ(partners14[slot][i], 0);
        for (int t = 0; t <= natom * 2; ++t)
            for (int col = 0; col < 5; ++col)
                ASSERT_EQ(torsions[t][col], 0);
        for (int r = 0; r < ffrings.ring6.rows(); ++r)
            ASSERT_EQ(ffrings.ring6[r][6], 0);
        for (int i = 0; i <= natom + 1; ++i)
            ASSERT_EQ(count14[static_cast<std::size_t>(i)], 0);
        // What a calculation leaves behind: the present pairs and every row.
        set_present_pairs(1005, 1);
        // Both orders of each pair are written, but only for types present in the structure. The
        // next pass still expects the whole table to be zero, so nothing written here may survive
        // anywhere in it.
        for (int i = 1; i <= natom; ++i)
            for (int j = 1; j <= natom; ++j) {
                const int a = atoms[i].type, b = atoms[j].type;
                vdwpair.rad[a][b] = vdwpair.eps[a][b] = vdwpair.rad14[a][b] = vdwpair.eps14[a][b] = 2.5f;
            }
        for (int i = 0; i <= natom + 1; ++i) {
            for (int col = 0; col < 4; ++col) {
                gradients.gvdw[i][col] = 1.0;
                hessrowy[i][col] = 1.0f;
            }
            count14[static_cast<std::size_t>(i)] = 3;
            for (int slot = 0; slot <= MAXPARTNER14; ++slot)
                partners14[slot][i] = 7;
        }
        for (int t = 0; t <= natom * 2; ++t)
            for (int col = 0; col < 5; ++col)
                torsions[t][col] = 9;
        for (int r = 0; r < ffrings.ring6.rows(); ++r)
            ffrings.ring6[r][6] = 4;
        // Freed while atoms still holds this structure; the tables are emptied only at the start
        // of the next pass. TearDown keeps the same order.
        free_calc_arrays();
        EXPECT_TRUE(vdwpair.key.empty());
        EXPECT_TRUE(partners14.empty());
    }
}

TEST_F(WorkArrays, PairsOfTheNewTypesStartClearedAfterAWholeTableWrite)
{
    // A user that filled every entry (as term tests do): the next
    // structure's pairs, which are all the terms read, start 0.
    atoms_of_types({1, 5, 22, 40});
    alloc_calc_arrays_sized(0);
    // Also dirties types that no atom has, so only the pairs of the next structures' own types are
    // checked afterwards. Those tables have 43 rows instead of 42, so an old entry need not lie
    // under the same indexes.
    for (int a = 0; a < vdwpair.key.rows(); ++a)
        for (int b = 0; b < vdwpair.key.cols(); ++b) {
            vdwpair.key[a][b] = vdwpair.disp[a][b] = 3;
            vdwpair.rad[a][b] = vdwpair.eps[a][b] = vdwpair.rad14[a][b] = vdwpair.eps14[a][b] = 1.5f;
        }
    free_calc_arrays();
    // Nothing is written between the two structures. The second brings in pairs such as 1-7,
    // present in neither earlier structure, so they must be cleared when they first appear.
    for (auto types : {std::initializer_list<int>{2, 3, 30, 41}, std::initializer_list<int>{1, 41, 7}}) {
        empty_structure_tables();
        atoms_of_types(types);
        alloc_calc_arrays_sized(0);
        for (int i = 1; i <= natom; ++i)
            for (int j = 1; j <= natom; ++j) {
                const int a = atoms[i].type, b = atoms[j].type;
                EXPECT_EQ(vdwpair.key[a][b], 0);
                EXPECT_EQ(vdwpair.disp[a][b], 0);
                EXPECT_EQ(vdwpair.rad[a][b], 0.0f);
                EXPECT_EQ(vdwpair.eps[a][b], 0.0f);
                EXPECT_EQ(vdwpair.rad14[a][b], 0.0f);
                EXPECT_EQ(vdwpair.eps14[a][b], 0.0f);
            }
        free_calc_arrays();
    }
}

TEST_F(WorkArrays, SmallStorageKeptLargeGivenBack)
{
    atoms_of_types({1, 5, 5, 22});
    alloc_calc_arrays_sized(7);
    free_calc_arrays();
    // Capacity is looked at because the size is already zero after a free and says nothing about
    // kept storage.
    EXPECT_GT(gradients.g.capacity(), 0u);
    EXPECT_GT(partners14.capacity(), 0u);
    EXPECT_GT(vdwpair.rad.capacity(), 0u);
    EXPECT_GT(nbmark.capacity(), 0u);

    // A structure of 15,000 atoms: its arrays take some 20 MB, which must
    // not stay with the program once the calculation is over.
    empty_structure_tables();
    for (int i = 0; i < 15000; ++i)
        atoms_of_types({1 + i % 5});
    alloc_calc_arrays_sized(100);
    free_calc_arrays();
    // Adds up a sample of the arrays in bytes; capacity counts elements, hence the sizeof factors.
    std::size_t kept = gradients.gsolv.capacity() * sizeof(double) + partners14.capacity() * sizeof(int) +
                       partners13.capacity() * sizeof(int) + hessrowx.capacity() * sizeof(float) +
                       ffrings.ring6.capacity() * sizeof(int) + nbmark.capacity() * sizeof(int);
    for (WorkMatrix<double>* m : {&gradients.g, &gradients.gstr, &gradients.gvdw, &gradients.gqq})
        kept += m->capacity() * sizeof(double);
    // The bound is 4,194,304 bytes. One gradient matrix of 15,002 x 4 doubles takes 480,064 and
    // could stay within it, but partners14 would need 8,701,160, so it must be given back
    // entirely.
    EXPECT_LE(kept, std::size_t{4} << 20);
    EXPECT_EQ(partners14.capacity(), 0u);   // 145 x 15,002 ints alone pass the bound
}

} // namespace

