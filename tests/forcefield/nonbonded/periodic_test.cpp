// The periodic box: lattice set-up, minimum image, molecule wrapping, and
// the cell-grid neighbour list against a brute-force pair search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "forcefield/ffield.h"
#include "forcefield/nonbonded/cellgrid.h"
#include "forcefield/nonbonded/nblist.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/calc_setup.h"

namespace {

class PeriodicBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_pbcbox();
        reset_ff_options();
        headless::clear();
    }
    void TearDown() override
    {
        reset_pbcbox();
        reset_ff_options();
        natom = 0;
        headless::clear();
    }
    static void cube(double e)
    {
        pbcbox.nmol = 1;
        pbcbox.a = pbcbox.b = pbcbox.c = e;
    }
};

TEST_F(PeriodicBox, LatticeCellsFollowTheCutOff)
{
    struct Case {
        double a, b, c;
        int n0, n1, n2;
        int lattice;
    };
    const Case cases[] = {
        {20.0, 20.0, 20.0, 1, 1, 1, 0},   // half edge equal to the cut-off: lattice off
        {15.0, 15.0, 15.0, 2, 2, 2, 1},
        {30.0, 30.0, 15.0, 1, 1, 2, 1},   // straddling box: summed over its image cells
        {20.01, 6.0, 25.0, 1, 4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        pbcbox.nmol = 2;
        pbcbox.a = c.a;
        pbcbox.b = c.b;
        pbcbox.c = c.c;
        ffterms.use_charge = 1;
        ASSERT_EQ(run_shown(setup_lattice), 1);
        EXPECT_EQ(ffterms.use_pbc, 1);
        EXPECT_EQ(ffterms.use_minimage, 1);
        EXPECT_EQ(ffterms.use_ewald, 1);
        EXPECT_EQ(ffterms.use_charge, 0);
        EXPECT_EQ(ffterms.use_lattice, c.lattice);
        EXPECT_EQ(pbcbox.ncells[0], c.n0);
        EXPECT_EQ(pbcbox.ncells[1], c.n1);
        EXPECT_EQ(pbcbox.ncells[2], c.n2);
        EXPECT_EQ(pbcbox.ncell, c.lattice ? c.n0 * c.n1 * c.n2 : 1);
        EXPECT_DOUBLE_EQ(pbcbox.ext[1], c.n1 * c.b);
        EXPECT_DOUBLE_EQ(pbcbox.halfext[2], 0.5 * c.n2 * c.c);
    }
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(PeriodicBox, ImageCellsOfA15AngstromCubeInOrder)
{
    cube(15.0);
    run_shown(setup_lattice);
    ASSERT_EQ(pbcbox.ncell, 8);
    const int want[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    for (int k = 1; k < 8; ++k)
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(pbcbox.icell[k][a], want[k][a]) << "cell " << k;
    EXPECT_DOUBLE_EQ(pbcbox.ext[0], 30.0);
    EXPECT_DOUBLE_EQ(pbcbox.halfext[0], 15.0);
    // The home vector in cell (1, 0, 0) sits at +halfext and stays there.
    double dx = 0.0, dy = 0.0, dz = 0.0;
    min_image(dx, dy, dz, 4);
    EXPECT_DOUBLE_EQ(dx, 15.0);
    EXPECT_DOUBLE_EQ(dy, 0.0);
    EXPECT_DOUBLE_EQ(dz, 0.0);
}

TEST_F(PeriodicBox, RefusedLatticeWrapsOverOneEdge)
{
    struct Case {
        double a, b, c;
        const char* message;
    };
    // 20^3 - 1 = 7999 image cells; 19 * 79 * 1 - 1 = 1500, one more than the table holds.
    const Case cases[] = {{1.0, 1.0, 1.0, "Lattice error- too many cells"},
                          {1.08, 0.25478, 25.0, "Error too many cells in Lattice"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        headless::clear();
        pbcbox.nmol = 1;
        pbcbox.a = c.a;
        pbcbox.b = c.b;
        pbcbox.c = c.c;
        EXPECT_EQ(run_shown(setup_lattice), 1);
        ASSERT_EQ(headless::count("error"), 1);
        EXPECT_EQ(headless::last("error").text, c.message);
        EXPECT_EQ(headless::last("error").caption, "Solvation Error");
        EXPECT_EQ(ffterms.use_lattice, 0);
        EXPECT_EQ(ffterms.use_minimage, 1);
        // Periodicity is kept: the minimum image is over the box edge.
        EXPECT_EQ(pbcbox.ncells[0], 1);
        EXPECT_EQ(pbcbox.ncell, 1);
        EXPECT_DOUBLE_EQ(pbcbox.ext[0], c.a);
        double dx = 0.8 * c.a, dy = 0.0, dz = 0.0;
        min_image(dx, dy, dz, 0);
        EXPECT_NEAR(dx, -0.2 * c.a, 1e-12);
    }
}

TEST_F(PeriodicBox, NoBoxOrBadEdges)
{
    ffterms.use_pbc = ffterms.use_minimage = ffterms.use_lattice = 1;
    ffterms.use_ewald = 1;
    pbcbox.a = 0.0;
    EXPECT_EQ(run_shown(setup_lattice), 1);
    EXPECT_EQ(ffterms.use_pbc + ffterms.use_minimage + ffterms.use_lattice, 0);
    EXPECT_EQ(ffterms.use_ewald, 1);   // left as it was
    EXPECT_EQ(headless::count("error"), 0);

    pbcbox.a = 20.0;
    pbcbox.b = 20.0;
    pbcbox.c = 0.0;
    EXPECT_EQ(run_shown(setup_lattice), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(ffterms.use_pbc, 0);
}

TEST_F(PeriodicBox, MinimumImageWrapsByWholeExtents)
{
    cube(20.0);
    run_shown(setup_lattice);
    struct Case {
        double in, out;
    };
    const Case cases[] = {{12.0, -8.0}, {10.0, 10.0}, {-10.0, -10.0}, {-12.0, 8.0},
                          {45.0, 5.0},  {-45.0, -5.0}, {3.0, 3.0},   {1e10, 0.0}};
    for (const Case& c : cases) {
        double dx = c.in, dy = c.in, dz = -c.in;
        min_image(dx, dy, dz, 0);
        EXPECT_NEAR(dx, c.out, 1e-6) << c.in;
        EXPECT_NEAR(dy, c.out, 1e-6) << c.in;
        EXPECT_NEAR(dz, -c.out, 1e-6) << c.in;
    }
    // A blown-up or broken coordinate returns at once.
    double dx = 1e300, dy = std::nan(""), dz = -1e300;
    min_image(dx, dy, dz, 0);
    EXPECT_LE(std::fabs(dx), 10.0);
    EXPECT_LE(std::fabs(dz), 10.0);
}

TEST_F(PeriodicBox, WrapMovesWholeMoleculesByTheirMassCentre)
{
    cube(10.0);
    natom = 4;
    // Molecule 0: two atoms with their centre at 1.6 edges; molecule 1 at exactly +h.
    const double xs[5] = {0.0, 15.0, 17.0, 5.0, 5.0};
    for (int i = 1; i <= 4; ++i) {
        atoms[i] = Atom{};
        atoms[i].x = xs[i];
        atoms[i].y = -0.5 * i;
        atoms[i].z = 0.1;
        atoms[i].mass = 1.0;
        atoms[i].molnum = i <= 2 ? 0 : 1;
    }
    atoms[4].y = -31.0;   // molecule 1: y centre -16.25 -> 3.75
    pbcbox.nmol = 2;
    run_shown(setup_lattice);
    wrap_molecules();
    EXPECT_DOUBLE_EQ(atoms[1].x, -5.0);
    EXPECT_DOUBLE_EQ(atoms[2].x, -3.0);
    EXPECT_DOUBLE_EQ(atoms[1].y, -0.5);
    EXPECT_DOUBLE_EQ(atoms[3].x, 5.0);
    EXPECT_DOUBLE_EQ(atoms[4].x, 5.0);
    EXPECT_DOUBLE_EQ(atoms[3].y, -1.5 + 20.0);
    EXPECT_DOUBLE_EQ(atoms[4].y, -31.0 + 20.0);

    // A far-flung molecule is wrapped in one step.
    atoms[1].x = 1e12;
    atoms[2].x = 1e12 + 2.0;
    wrap_molecules();
    EXPECT_LE(std::fabs(0.5 * (atoms[1].x + atoms[2].x)), 5.0 + 1e-3);
}

// ---------------------------------------------------------------------------

using PairSet = std::set<std::pair<int, int>>;

PairSet brute_pairs(int n, const std::vector<double>& x, double cut, const double* box)
{
    PairSet s;
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            double r2 = 0.0;
            for (int k = 0; k < 3; ++k) {
                double d = x[3 * i + k] - x[3 * j + k];
                if (box != nullptr)
                    d -= box[k] * std::nearbyint(d / box[k]);
                r2 += d * d;
            }
            if (r2 < cut * cut)
                s.insert({i, j});
        }
    return s;
}

PairSet listed(const NeighbourList& nl)
{
    PairSet s;
    for (int i = 1; i <= nl.natom; ++i) {
        int prev = i;
        for (int p = nl.start[i]; p < nl.start[i + 1]; ++p) {
            const int j = nl.pair[p];
            EXPECT_GT(j, prev) << "run of " << i << " not ascending";
            prev = j;
            s.insert({i, j});
        }
    }
    return s;
}

std::vector<double> random_atoms(int n, const double* span, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<double> x(3 * (n + 1), 0.0);
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < 3; ++k)
            x[3 * i + k] = std::uniform_real_distribution<double>(-0.5, 1.5)(rng) * span[k];   // also outside the box
    return x;
}

TEST(NeighbourList, EqualsTheBruteForcePairSet)
{
    struct Case {
        int n;
        double span[3];
        bool periodic;
        double lattice;   // 0: random atoms; else atoms on a grid of this spacing from the box's corner
    };
    const Case cases[] = {
        {1000, {32.0, 33.0, 34.0}, true, 0.0},    // three or more cells per axis
        {600, {22.0, 40.0, 22.0}, true, 0.0},     // axes too short for three cells
        {800, {45.0, 30.0, 25.0}, false, 0.0},
        // Atoms on the cell faces, pairs at exactly the list cut-off
        // (4 spacings), the cells exactly half the list cut-off wide.
        {1728, {31.5, 31.5, 31.5}, true, 2.625},
        {1728, {31.5, 31.5, 31.5}, false, 2.625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<double> x = random_atoms(c.n, c.span, 17u + c.n);
        if (c.lattice > 0.0) {
            const int side = static_cast<int>(std::lround(c.span[0] / c.lattice));
            ASSERT_EQ(side * side * side, c.n);
            for (int i = 1; i <= c.n; ++i) {
                const int m[3] = {(i - 1) % side, ((i - 1) / side) % side, (i - 1) / (side * side)};
                for (int k = 0; k < 3; ++k)
                    x[3 * i + k] = -0.5 * c.span[k] + m[k] * c.lattice;
            }
        }
        NeighbourList nl;
        nl.build(c.n, x.data(), 10.0, 0.5, c.periodic ? c.span : nullptr, nullptr);
        const PairSet want = brute_pairs(c.n, x, 10.5, c.periodic ? c.span : nullptr);
        EXPECT_GT(want.size(), 1000u);
        EXPECT_EQ(listed(nl), want);
        EXPECT_EQ(nl.npairs(), static_cast<int>(want.size()));
    }
}

TEST(NeighbourList, ListCutOffIsStrictAndExclusionsAreLeftOut)
{
    std::vector<double> x = {0, 0, 0, /*1*/ 0, 0, 0, /*2*/ 10.4, 0, 0, /*3*/ 0, 10.5, 0, /*4*/ 0, 0, 1.0};
    NeighbourList nl;
    nl.build(4, x.data(), 10.0, 0.5, nullptr, [](int i, int j) { return i == 1 && j == 4; });
    EXPECT_EQ(listed(nl), (PairSet{{1, 2}, {2, 4}}));
    // Across a face of a 25 Angstrom box atoms 1 and 3 are 2 Angstrom apart.
    x[3 * 3 + 1] = 23.0;
    const double box[3] = {25.0, 25.0, 25.0};
    nl.build(4, x.data(), 10.0, 0.5, box, nullptr);
    EXPECT_TRUE(listed(nl).count({1, 3}));
}

TEST(NeighbourList, RebuiltOnceAnAtomHasMovedHalfTheSkin)
{
    const double span[3] = {33.0, 33.0, 33.0};
    std::vector<double> x = random_atoms(300, span, 5u);
    NeighbourList nl;
    nl.build(300, x.data(), 10.0, 0.5, span, nullptr);
    EXPECT_FALSE(nl.update(300, x.data(), nullptr));
    x[3 * 7] += 0.24;
    EXPECT_FALSE(nl.stale(300, x.data()));
    x[3 * 7] += 0.02;   // 0.26 > 0.25
    EXPECT_TRUE(nl.stale(300, x.data()));
    // Move atom 7 next to atom 8: after the update they are listed.
    for (int k = 0; k < 3; ++k)
        x[3 * 7 + k] = x[3 * 8 + k] + 1.0;
    EXPECT_TRUE(nl.update(300, x.data(), nullptr));
    EXPECT_TRUE(listed(nl).count({7, 8}));
    EXPECT_EQ(listed(nl), brute_pairs(300, x, 10.5, span));
    EXPECT_TRUE(nl.stale(299, x.data()));
}

// Atoms far apart (two at legal PDB coordinates 11,000 Angstrom apart, or a
// small cluster and one atom 1e29 away) list the same pairs as a brute-force
// search, and the grid stays within a few cells per atom: such a list used
// to ask for 1024^3 cells.
TEST(NeighbourList, AtomsFarApartListTheirPairsInAGridBoundedByTheAtoms)
{
    const struct {
        const char* what;
        double far;
    } cases[] = {{"11,000 A apart", 11000.0}, {"1e29 apart", 1e29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double span[3] = {30.0, 30.0, 30.0};
        std::vector<double> x = random_atoms(200, span, 11u);
        x[3 * 200] = c.far;
        x[3 * 199 + 1] = -c.far;
        NeighbourList nl;
        nl.build(200, x.data(), 10.0, 0.5, nullptr, nullptr);
        EXPECT_EQ(listed(nl), brute_pairs(200, x, 10.5, nullptr));
    }
    for (int n : {1, 2, 1000, 50000}) {
        int nc[3] = {1024, 1024, 1024};
        limit_cells(nc, n);
        const long long cells = static_cast<long long>(nc[0]) * nc[1] * nc[2];
        EXPECT_LE(cells, 2LL * n + 27) << n;
        EXPECT_GE(cells * 8, 2LL * n + 27) << n;   // no fewer than needed: halving overshoots at most 8-fold
    }
    int small[3] = {3, 4, 2};
    limit_cells(small, 100);
    EXPECT_EQ(small[0] * small[1] * small[2], 24);   // a grid within the bound is left alone
}

TEST(NeighbourList, BrokenCoordinatesDoNotHang)
{
    std::vector<double> x = {0, 0, 0, 1, 2, 3, 1e300, 0, 0, 4, 2, 3, std::nan(""), 0, 0};
    const double box[3] = {40.0, 40.0, 40.0};
    NeighbourList nl;
    nl.build(4, x.data(), 10.0, 0.5, box, nullptr);
    EXPECT_TRUE(listed(nl).count({1, 3}));
    nl.build(4, x.data(), 10.0, 0.5, nullptr, nullptr);
    EXPECT_TRUE(listed(nl).count({1, 3}));
}

} // namespace
