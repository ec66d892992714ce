// Force-field rings: the 3- to 6-rings stored for ring-specific parameters
// over small ring systems, and the in-ring questions asked of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/graph_support.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "support/calc_setup.h"

namespace {

using graphtest::cycle;
using graphtest::link;
using graphtest::put;

// A test builds its molecule with the graphtest calls and then calls setup() to derive the lists
// and rings from it. SetUp does not call alloc_calc_arrays, so a test can also run ring_setup
// without the arrays.
class FFRingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphtest::reset();
        reset_ff_options();
    }
    void TearDown() override
    {
        free_calc_arrays();
        graphtest::reset();
        reset_ff_options();
    }
    // Lists and rings as a calculation makes them; returns what was printed.
    std::string setup()
    {
        // Freed first because one test may call this for several molecules in turn. The molecule
        // must be complete before the call, since the lists and rings are derived from it as it
        // stands.
        free_calc_arrays();
        alloc_calc_arrays();
        // These checks are EXPECT because the ASSERT macros need a function that returns void.
        EXPECT_EQ(run_shown(build_ff_bonds), 1);
        EXPECT_EQ(run_shown(get_angles), 1);
        EXPECT_EQ(run_shown(torsion_setup), 1);
        ::testing::internal::CaptureStdout();
        // Capture starts just before this call, so the returned text leaves out whatever the list
        // builders printed.
        run_shown(ring_setup);
        return ::testing::internal::GetCapturedStdout();
    }
};

// Two rings of sizes a and b sharing the bond of their first atoms.
void fused(int a, int b)
{
    // The second ring reuses atoms f and f + 1 and needs b - 2 new ones, chained from f and closed
    // on f + 1. For fused(4, 4) that is 4 + 2 = 6 atoms, and the outline of both rings is itself a
    // ring of a + b - 2 = 6.
    int f = cycle(a);
    int prev = f;
    for (int k = 0; k < b - 2; ++k) {
        int n = put(6, 1, 10 + k, 3, 0);
        link(prev, n);
        prev = n;
    }
    link(prev, f + 1);
}

TEST_F(FFRingsTest, CountsOfSmallRingSystems)
{
    struct Case {
        const char* name;
        void (*build)();
        int n3, n4, n5, n6;
    };
    // The outline of a fused pair counts when it has at most six atoms: two 4-rings also give a
    // 6-ring, two 3-rings also give a 4-ring (3 + 3 - 2), but decalin's outline of ten is not
    // stored.
    const Case cases[] = {
        {"cyclopropane", [] { cycle(3); }, 1, 0, 0, 0},
        {"cyclobutane", [] { cycle(4); }, 0, 1, 0, 0},
        {"cyclopentane", [] { cycle(5); }, 0, 0, 1, 0},
        {"benzene", [] { cycle(6); }, 0, 0, 0, 1},
        {"cycloheptane", [] { cycle(7); }, 0, 0, 0, 0},
        {"bicyclo[2.2.0]hexane", [] { fused(4, 4); }, 0, 2, 0, 1},
        {"decalin", [] { fused(6, 6); }, 0, 0, 0, 2},
        {"bicyclo[1.1.0]butane", [] { fused(3, 3); }, 2, 1, 0, 0},
        {"butane", [] {
             int a = put(6, 1), b = put(6, 1, 1), c = put(6, 1, 2), d = put(6, 1, 3);
             link(a, b);
             link(b, c);
             link(c, d);
         }, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per case, so the previous molecule has to be removed here.
        graphtest::reset();
        c.build();
        std::string out = setup();
        EXPECT_EQ(ffrings.nring3, c.n3);
        EXPECT_EQ(ffrings.nring4, c.n4);
        EXPECT_EQ(ffrings.nring5, c.n5);
        EXPECT_EQ(ffrings.nring6, c.n6);
        // The count line must appear for a nonzero count and be absent for zero.
        EXPECT_EQ(out.find("Number of three membered rings: ") != std::string::npos, c.n3 != 0);
        EXPECT_EQ(out.find("Number of six membered rings: ") != std::string::npos, c.n6 != 0);
        // Every stored row is sorted ascending.
        for (int r = 0; r < ffrings.nring5; ++r)
            for (int k = 0; k + 1 < 5; ++k)
                EXPECT_LT(ffrings.ring5[r][k], ffrings.ring5[r][k + 1]);
    }
}

TEST_F(FFRingsTest, PredicatesTakeAtomsInAnyOrder)
{
    // The three rings are not linked to each other, so atoms taken from two of them never share a
    // ring.
    int f4 = cycle(4);      // atoms f4..f4+3
    int f5 = cycle(5);
    int f3 = cycle(3);
    std::string out = setup();
    EXPECT_EQ(out, "Number of three membered rings: 1\nNumber of four membered rings: 1\n"
                   "Number of five membered rings: 1\n");
    EXPECT_EQ(atom_in_ring3(f3 + 2), 1);
    EXPECT_EQ(atom_in_ring3(f4), 0);
    EXPECT_EQ(atom_in_ring4(f4 + 3), 1);
    EXPECT_EQ(atom_in_ring5(f4), 0);
    EXPECT_EQ(bond_in_ring4(f4 + 2, f4), 1);   // the diagonal belongs to the ring too
    EXPECT_EQ(bond_in_ring4(f4, f5), 0);
    EXPECT_EQ(angle_in_ring4(f4 + 3, f4, f4 + 1), 1);
    // These four atoms are not a bonded chain, as f5 + 3 and f5 are not neighbours: membership of
    // one ring decides, not the order. The next check swaps in one atom of the 4-ring and must
    // fail.
    EXPECT_EQ(torsion_in_ring5(f5 + 3, f5, f5 + 4, f5 + 1), 1);
    EXPECT_EQ(torsion_in_ring5(f5 + 3, f5, f5 + 4, f4), 0);
    EXPECT_EQ(angle_in_ring5(f5 + 2, f5 + 1, f5), 1);
    EXPECT_EQ(bond_in_ring6(f5, f5 + 1), 0);
    int sorted4[4] = {f4, f4 + 1, f4 + 2, f4 + 3};
    EXPECT_EQ(ring4_known(sorted4), 1);
    sorted4[3] = f5;
    EXPECT_EQ(ring4_known(sorted4), 0);
}

// Norbornane: two 5-rings share C1, C7 and C4, so a torsion of the second
// ring starts like the first one.
TEST_F(FFRingsTest, SecondFiveRingThroughSharedAtoms)
{
    // Slot 0 stays unused so that the indices match the carbon numbers.
    int c[8];
    for (int k = 1; k <= 7; ++k)
        c[k] = put(6, 1, k, k % 3, 0);
    link(c[1], c[2]);
    link(c[2], c[3]);
    link(c[3], c[4]);
    link(c[4], c[5]);
    link(c[5], c[6]);
    link(c[6], c[1]);
    link(c[1], c[7]);
    link(c[7], c[4]);
    setup();
    EXPECT_EQ(ffrings.nring5, 2);
    EXPECT_EQ(ffrings.nring6, 1);
    // C1, C7 and C4 lie in both 5-rings, and only the last atom tells them apart: C5 is in one, C3
    // in the other. A search that gave up after the first ring matching three atoms would miss one
    // of these torsions.
    EXPECT_EQ(torsion_in_ring5(c[1], c[7], c[4], c[5]), 1);
    EXPECT_EQ(torsion_in_ring5(c[1], c[7], c[4], c[3]), 1);
    // These four lie together in the 6-ring C1 to C6, but each 5-ring lacks either C2 or both C5
    // and C6.
    EXPECT_EQ(torsion_in_ring5(c[2], c[1], c[6], c[5]), 0);
    EXPECT_EQ(bond_in_ring6(c[2], c[5]), 1);
    EXPECT_EQ(atom_in_ring6(c[7]), 0);
}

TEST_F(FFRingsTest, BubbleSortAndEmptyLists)
{
    // The input includes a duplicate and a zero, and both must survive the sort.
    int v[6] = {5, 3, 9, 1, 1, 0};
    bubble_sort(6, v);
    EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{0, 1, 1, 3, 5, 9}));
    // Without the calculation's arrays nothing is stored and nothing is found.
    free_calc_arrays();
    cycle(3);
    run_shown(ring_setup);
    EXPECT_EQ(ffrings.nring3, 0);
    EXPECT_EQ(atom_in_ring3(1), 0);
}

} // namespace
