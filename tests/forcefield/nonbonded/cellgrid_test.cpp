// The cell grid hands out, for any point, a superset of the subset members
// within the cut-off, ascending and without repeats, and never a member
// outside the subset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "forcefield/nonbonded/cellgrid.h"

namespace {

TEST(CellGrid, NearGivesEveryMemberWithinTheCutOffAscending)
{
    struct Case {
        const char* what;
        double span;   // atoms spread over a cube of this edge
        double cut;
        bool single;   // the grid is one cell of all
    };
    const Case cases[] = {
        {"compact: one cell", 20.0, 10.0, true},
        {"wide: many cells", 120.0, 10.0, false},
        {"wide, cut-off of a few cells", 420.0, 100.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.0, c.span);
        const int n = 600;
        std::vector<double> xyz(3 * (n + 1), 0.0);
        std::vector<char> keep(n + 1, 0);
        for (int i = 1; i <= n; ++i) {
            for (int k = 0; k < 3; ++k)
                xyz[3 * i + k] = u(rng);
            keep[i] = i % 3 != 0 ? 1 : 0;
        }
        CellGrid g;
        g.build(n, xyz.data(), c.cut, keep.data());
        EXPECT_EQ(g.single(), c.single);
        std::vector<int> out;
        // Members, atoms left out, and points outside the span on every side.
        std::vector<std::array<double, 3>> points;
        for (int i = 1; i <= n; i += 7)
            points.push_back({xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]});
        points.push_back({-0.9 * c.cut, c.span * 0.5, c.span + 0.9 * c.cut});
        points.push_back({c.span + 0.5 * c.cut, -0.5 * c.cut, 0.0});
        for (const auto& p : points) {
            g.near(p.data(), out);
            EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
            EXPECT_TRUE(std::adjacent_find(out.begin(), out.end()) == out.end());
            for (int j : out)
                EXPECT_NE(keep[j], 0) << j;
            for (int j = 1; j <= n; ++j) {
                if (keep[j] == 0)
                    continue;
                double r2 = 0.0;
                for (int k = 0; k < 3; ++k)
                    r2 += (xyz[3 * j + k] - p[k]) * (xyz[3 * j + k] - p[k]);
                if (r2 < c.cut * c.cut) {
                    EXPECT_TRUE(std::binary_search(out.begin(), out.end(), j)) << "member " << j << " missed";
                }
            }
            if (!c.single) {
                EXPECT_LT(out.size(), g.members().size()) << "the grid leaves far members out";
            }
        }
    }
}

// A cluster and two atoms 11,000 Angstrom away on either side: the grid is
// bounded by the atom count (it used to ask for 1024^3 cells) and still
// hands out every member within the cut-off.
TEST(CellGrid, AtomsFarApartStillFindTheirNeighbours)
{
    const int n = 50;
    std::vector<double> xyz(3 * (n + 1), 0.0);
    for (int i = 1; i <= n; ++i)
        xyz[3 * i] = 0.7 * i;
    xyz[3 * n] = 11000.0;
    xyz[3 * (n - 1) + 2] = -11000.0;
    CellGrid g;
    g.build(n, xyz.data(), 5.0, nullptr);
    EXPECT_FALSE(g.single());
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) {
        g.near(&xyz[3 * i], out);
        for (int j = 1; j <= n; ++j) {
            double r2 = 0.0;
            for (int k = 0; k < 3; ++k)
                r2 += (xyz[3 * j + k] - xyz[3 * i + k]) * (xyz[3 * j + k] - xyz[3 * i + k]);
            if (r2 < 25.0) {
                EXPECT_TRUE(std::binary_search(out.begin(), out.end(), j)) << i << " misses " << j;
            }
        }
    }
}

TEST(CellGrid, NonFiniteCoordinatesOrNoMembersGiveOneCell)
{
    std::vector<double> xyz = {0, 0, 0, 0, 0, 0, 500, 0, 0, NAN, 1, 1};
    CellGrid g;
    g.build(3, xyz.data(), 10.0, nullptr);
    EXPECT_TRUE(g.single());
    std::vector<int> out;
    const double p[3] = {0.0, 0.0, 0.0};
    g.near(p, out);
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
    const char none[4] = {0, 0, 0, 0};
    g.build(3, xyz.data(), 10.0, none);
    g.near(p, out);
    EXPECT_TRUE(out.empty());
}

} // namespace
