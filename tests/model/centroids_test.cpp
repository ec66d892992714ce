// Create Centroid and the centroid points the distance query measures, the
// limits of the group table, and the neighbour-slot look-up.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/measure.h"
#include "model/atoms.h"
#include "model/centroids.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "support/process_state.h"

namespace {

// Each coordinate is a simple function of the atom number, so the tests can work out centres by
// hand: atom 4 sits at (4, 1.6, -2). The quadratic y keeps the atoms off a common line.
class Centroid : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear();
        natom = 14;
        for (int i = 1; i <= natom; ++i) {
            atoms[i] = Atom{};
            atoms[i].x = i;
            atoms[i].y = i * i * 0.1;
            atoms[i].z = -0.5 * i;
        }
    }
    // Empties slots 0 to natom, then fills from slot 1 in the order given, which becomes the
    // member order of the group; slot 0 stays 0.
    static void select(std::initializer_list<int> atoms_in_order)
    {
        for (int s = 0; s <= natom; ++s)
            selected[static_cast<std::size_t>(s)] = 0;
        int s = 1;
        for (int a : atoms_in_order)
            selected[static_cast<std::size_t>(s++)] = a;
    }
};

TEST_F(Centroid, TheDistanceToAGroupIsToTheMeanOfItsAtoms)
{
    select({4, 9, 12});
    EXPECT_EQ(mark_centroid(), 0);
    EXPECT_EQ(centroids.count, 1);
    EXPECT_EQ(centroids.nmember[0], 3);
    EXPECT_EQ(centroids.member[0][1], 9);
    for (int s = 0; s <= natom; ++s)
        EXPECT_EQ(selected[static_cast<std::size_t>(s)], 0) << "selection emptied";
    const double mx = (4 + 9 + 12) / 3.0, my = (1.6 + 8.1 + 14.4) / 3.0, mz = -0.5 * mx;
    // The offsets subtract atom 4's own position, hence mz + 2 for its z of -2.
    const double want = std::sqrt(std::pow(mx - 4, 2) + std::pow(my - 1.6, 2) + std::pow(mz + 2, 2));
    // Point -1 stands for the first group, index 0 in the centroid table.
    EXPECT_NEAR(query_distance(-1, 4), want, 1e-5);
    // The centre follows the atoms when they move.
    atoms[9].x += 3.0;
    // Moving one of three members by 3 shifts the mean by 1. A centre stored when the group was
    // marked would give the old distance.
    EXPECT_NEAR(query_distance(-1, 4),
                std::sqrt(std::pow(mx + 1 - 4, 2) + std::pow(my - 1.6, 2) + std::pow(mz + 2, 2)), 1e-5);
}

TEST_F(Centroid, LimitsOfTheGroupTable)
{
    // An empty selection makes no group.
    select({});
    EXPECT_EQ(mark_centroid(), -1);
    EXPECT_EQ(centroids.count, 0);
    // Twelve atoms selected: the group keeps the first ten.
    select({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(mark_centroid(), 0);
    EXPECT_EQ(centroids.nmember[0], 10);
    EXPECT_EQ(centroids.member[0][9], 10);
    // The mean of 1 to 10 is 5.5; with all twelve atoms it would be 6.5.
    EXPECT_NEAR(centroids.x[0], 5.5, 1e-12);
    // Neighbouring pairs share an atom, so an atom may belong to several groups. These nine fill
    // the table to ten.
    for (int g = 1; g < 10; ++g) {
        select({g, g + 1});
        EXPECT_EQ(mark_centroid(), g);
    }
    select({13, 14});
    EXPECT_EQ(mark_centroid(), -1);
    EXPECT_EQ(centroids.count, 10);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(selected[1], 13) << "a refused group leaves the selection";
}

TEST_F(Centroid, NeighbourSlot)
{
    atoms[3].iat[0] = 5;
    atoms[3].iat[1] = 7;
    atoms[3].iat[4] = 7;
    // Atom 7 stands in slots 1 and 4 and the lower one is returned. Atoms 0 and 99 are outside 1
    // to 14 and give -1.
    const struct {
        int a, b, slot;
    } cases[] = {{3, 5, 0}, {3, 7, 1}, {3, 3, -1}, {3, 8, -1}, {0, 5, -1}, {99, 5, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(neighbour_slot(c.a, c.b), c.slot) << c.a << " " << c.b;
    // With the atom listed as its own neighbour it is found, so the -1 for {3, 3} above came from
    // the missing entry and not from a rule against equal numbers.
    atoms[3].iat[14] = 3;
    EXPECT_EQ(neighbour_slot(3, 3), 14);
}

} // namespace
