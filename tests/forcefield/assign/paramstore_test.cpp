// The per-interaction parameter arrays follow their lists' sizes, start at
// zero, and the cross-term lists refuse records past their capacity.
#include <gtest/gtest.h>

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/setup/lists.h"

// Sets the global interaction counts by hand, lets the sizing calls shape the parameter arrays,
// then checks growth by one angle, a repeated sizing and clearing. The second test fills the
// cross-term lists instead. Both work on program-wide arrays, so each empties them before it ends,
// and the first also puts its three counts back to zero.
TEST(ParamStore, PerInteractionArraysFollowTheirLists)
{
    ffbonds.nffbond = 3;
    angles.nangle = 5;
    ntors = 7;
    size_bond_params();
    size_angle_params();
    size_torsion_params();
    EXPECT_EQ(bond_deloc.size(), 3u);
    EXPECT_EQ(angle_fourier_c.size(), 5u);
    EXPECT_EQ(angle_kind[4], ANGLE_POLY);
    EXPECT_EQ(angle_oop_k.size(), 5u);
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(torsion_v[n].size(), 7u);
        EXPECT_EQ(torsion_sign[n].size(), 7u);
    }
    // Two marks that a later sizing has to wipe: this value and noop. In between,
    // push_angle_params must only append, taking the arrays from 5 entries to 6 with a zero at
    // index 5.
    angle_k[2] = 3.5f;
    noop = 2;
    push_angle_params();
    EXPECT_EQ(angle_k.size(), 6u);
    EXPECT_EQ(angle_type.size(), 6u);
    EXPECT_EQ(angle_k[5], 0.0f);
    // a new set-up starts from zeros again
    size_angle_params();
    EXPECT_EQ(angle_k[2], 0.0f);
    EXPECT_EQ(noop, 0);
    clear_bond_params();
    clear_angle_params();
    clear_torsion_params();
    EXPECT_TRUE(bond_deloc.empty() && angle_theta0.empty() && torsion_v[5].empty());
    ffbonds.nffbond = 0;
    angles.nangle = 0;
    ntors = 0;
}

TEST(ParamStore, CrossListsStopAtCapacity)
{
    clear_cross_params();
    for (int i = 0; i < MAXSTRBND; ++i)
        ASSERT_EQ(add_strbnd(i, 0, 1, 0.1f, 0.2f), 1);
    // The loop has used up the capacity, so this record is turned down with 0 and both the counter
    // and the array length stay at MAXSTRBND.
    EXPECT_EQ(add_strbnd(0, 0, 1, 0.1f, 0.2f), 0);
    EXPECT_EQ(nstrbnd, MAXSTRBND);
    EXPECT_EQ(strbnd_k2.size(), static_cast<std::size_t>(MAXSTRBND));
    EXPECT_EQ(add_urey(1, 2, 3, 4.0f, 2.5f), 1);
    EXPECT_EQ(ureys[0][1], 2);
    EXPECT_EQ(add_strtor(4, -1, 0.5f), 1);
    EXPECT_EQ(strtors[0].bond, -1);
    EXPECT_EQ(add_angang(1, 2, -0.1f), 1);
    clear_cross_params();
    EXPECT_EQ(nstrbnd + nangang + nurey + nstrtor, 0);
    EXPECT_TRUE(strbnds.empty() && angang_k.empty() && urey_r0.empty() && strtor_k.empty());
}
