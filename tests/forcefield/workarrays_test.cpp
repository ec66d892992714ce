// Per-calculation work arrays: their sizes from the structure, what is
// cleared, the conditional PME, GB/SA and torsion arrays, and many cycles.
#include <gtest/gtest.h>

#include "forcefield/ffsupport.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/setup/workarrays.h"

namespace {

class WorkArrays : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        reset_ff_options();
        reset_pbcbox();
    }
    void TearDown() override
    {
        free_calc_arrays();
        empty_structure_tables();
        reset_ff_options();
        reset_pbcbox();
    }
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
    EXPECT_EQ(ffrings.ring3.rows(), 2 * 4 + 21);
    EXPECT_EQ(ffrings.ring3.cols(), 4);
    EXPECT_EQ(ffrings.ring6.cols(), 7);
    EXPECT_EQ(count13.size(), 6u);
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
    alloc_calc_arrays_sized(0);
    EXPECT_TRUE(torsions.empty());
    EXPECT_TRUE(torsv[0].empty());
    EXPECT_EQ(ntorsalloc, 0);
    free_calc_arrays();
    EXPECT_TRUE(torsions.empty());
}

TEST_F(WorkArrays, MetalTypeSizesThePairTables)
{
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
        for (int i = 1; i <= n; ++i)
            atoms[i].type = 1 + (i * 7 + cycle) % 60;
        natom = n;
        ffterms.use_gbsa = cycle % 3 == 0;
        gbsa.method = cycle % 2 ? GB_STILL : GB_HCT;
        pbcbox.nmol = cycle % 4 == 0 ? 1 : 0;
        alloc_calc_arrays_sized(cycle % 5 == 0 ? 0 : n * 3);
        gradients.gstr[n + 1][2] = 1.0;
        partners14[144][n + 1] = 1;
        free_calc_arrays();
    }
    EXPECT_TRUE(gradients.g.empty());
    EXPECT_TRUE(nbmark.empty());
    EXPECT_TRUE(vdwpair.rad.empty());
}

} // namespace
