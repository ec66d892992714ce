// Pair sums cut into parts by first atoms: the split itself, and the
// Coulomb and Lennard-Jones sums outside a box, which give the same bits on
// any number of threads and the general loop's sums to round-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/parallel.h"
#include "calc/calc.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/elj.h"
#include "forcefield/terms/rowparts.h"
#include "model/atoms.h"
#include "support/process_state.h"
#include "support/termfixture.h"

namespace {

TEST(SplitRows, PartsCoverEveryFirstAtomOnceInOrder)
{
    struct Case {
        const char* name;
        int natoms;
        std::vector<long long> cost;   // by first atom 1 .. natoms - 1
        RowPartSizes sizes;       // pairs per part, least pairs to cut, most parts
        std::vector<int> want;    // first atoms of the parts, then natoms
    };
    const Case cases[] = {
        {"below one part's work", 5, {4, 3, 2, 1}, {100, 0, 8}, {1, 5}},
        {"even costs", 9, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 0, 8}, {1, 3, 5, 7, 9}},
        {"even costs at the least to cut", 9, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 8, 8}, {1, 3, 5, 7, 9}},
        {"even costs below the least to cut", 9, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 9, 8}, {1, 9}},
        {"capped", 9, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 2}, {1, 5, 9}},
        {"falling costs (all pairs)", 7, {6, 5, 4, 3, 2, 1}, {7, 0, 8}, {1, 3, 4, 7}},
        {"a heavy first atom: one part each after it", 6, {1, 40, 1, 1, 1}, {11, 0, 8}, {1, 3, 4, 5, 6}},
        {"one atom", 1, {}, {1, 0, 8}, {1, 1}},
        {"two atoms", 2, {3}, {1, 0, 8}, {1, 2}},
        // A running sum times the part count past 32 bits (20,000 atoms hold 2e8 pairs).
        {"pair counts past 32 bits", 3, {100000000, 100000000}, {6250000, 0, 32}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<long long> cost{0};
        cost.insert(cost.end(), c.cost.begin(), c.cost.end());
        cost.push_back(0);
        const RowParts p = split_rows(c.natoms, cost, c.sizes);
        EXPECT_EQ(c.want, p.first) << c.name;
        EXPECT_LE(p.count(), c.sizes.max_parts) << c.name;
    }
}

// 640 atoms on a jittered lattice 1.55 A apart (every pair inside the
// charge cut-off, most inside the van der Waals one), bonded in chains of
// eight, so there are excluded and 1-4 pairs; some atoms uncharged, some
// inactive, and one pair coincident (refused with a log line). The parts
// are made small, so each sum is cut into many.
class RowPartSums : public ::testing::Test {
protected:
    vxtest::StateGuard state;
    int keep_threads = 1;
    RowPartSizes keep_sizes;

    void SetUp() override
    {
        keep_threads = pair_threads();
        keep_sizes = row_part_sizes();
        row_part_sizes() = RowPartSizes{1024, 4096, 32};
        std::vector<termfix::TAtom> at;
        std::vector<termfix::TBond> bonds;
        for (int k = 0; k < 10; ++k)
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const int n = static_cast<int>(at.size()) + 1;
                    at.push_back({"C", 1, 1.55 * i + 0.2 * std::sin(1.7 * n), 1.55 * j + 0.2 * std::cos(1.1 * n),
                                  1.55 * k + 0.2 * std::sin(0.9 * n)});
                    if (i > 0)
                        bonds.push_back({n - 1, n, 1});
                }
        // Atom 600 on top of atom 601's position.
        at[599].x = at[600].x;
        at[599].y = at[600].y;
        at[599].z = at[600].z;
        termfix::load(at, bonds);
        build_13_14_lists();
        for (int i = 1; i <= natom; ++i) {
            atoms[i].charge = i % 13 == 0 ? 0.0 : 0.04 * ((i * 7) % 9 - 4) + 0.011;
            atoms[i].active = i % 17 == 0 ? 0 : 1;
        }
        for (int a = 0; a < vdwpair.rad.rows(); ++a)
            for (int b = 0; b < vdwpair.rad.cols(); ++b) {
                vdwpair.rad[a][b] = 3.2f;
                vdwpair.eps[a][b] = 0.1f;
            }
        ffchoice.ffparm = FF_AMBER;
        ffunits.chg14scale = 1.2;
        ffunits.vdw14scale = 2.0;
    }
    void TearDown() override
    {
        set_pair_threads(keep_threads);
        row_part_sizes() = keep_sizes;
        pbcbox.nmol = 0;
        ffterms.use_minimage = 0;
        termfix::unload();
    }

    struct Sums {
        double e = 0.0;
        double vir[3] = {0.0, 0.0, 0.0};
        std::vector<double> g;
        int warned = 0;
    };
    static Sums run(double (*grad)(double[3]), WorkMatrix<double> Gradients::*rows)
    {
        Sums s;
        reset_pair_warnings();
        s.e = grad(s.vir);
        s.warned = pair_warnings_written(WARN_COINCIDENT);
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                s.g.push_back((gradients.*rows)[i][c]);
        return s;
    }
};

TEST_F(RowPartSums, ThreadsGiveTheOneThreadSum)
{
    // Enough pairs for many parts in each family.
    long long within10 = 0;
    for (int i = 1; i <= natom; ++i)
        for (int j = i + 1; j <= natom; ++j) {
            const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y, dz = atoms[i].z - atoms[j].z;
            within10 += dx * dx + dy * dy + dz * dz < 100.0;
        }
    ASSERT_GT(within10, 16 * row_part_sizes().per_part);

    struct Family {
        const char* name;
        double (*grad)(double[3]);
        WorkMatrix<double> Gradients::*rows;
    };
    const Family families[] = {{"charges", eqq_grad, &Gradients::gqq}, {"Lennard-Jones", evdw_lj_grad, &Gradients::gvdw}};
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        set_pair_threads(1);
        const Sums one = run(f.grad, f.rows);
        EXPECT_EQ(1, one.warned);
        for (int threads : {2, 3, 8}) {
            set_pair_threads(threads);
            const Sums t = run(f.grad, f.rows);
            EXPECT_EQ(one.e, t.e) << threads << " threads";
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(one.vir[k], t.vir[k]) << threads << " threads, axis " << k;
            std::size_t differ = 0;
            for (std::size_t k = 0; k < t.g.size(); ++k)
                differ += t.g[k] != one.g[k] ? 1 : 0;
            EXPECT_EQ(0u, differ) << threads << " threads";
            EXPECT_EQ(1, t.warned) << threads << " threads";
        }
        // The general loop (inside a box so large that the minimum image
        // moves nothing) adds the same pairs in one run: the parts differ
        // from it by round-off only.
        set_pair_threads(1);
        pbcbox.nmol = 1;
        pbcbox.a = pbcbox.b = pbcbox.c = 1000.0;
        ffterms.use_minimage = 1;
        const Sums general = run(f.grad, f.rows);
        pbcbox.nmol = 0;
        ffterms.use_minimage = 0;
        double gmax = 0.0, gd = 0.0;
        for (std::size_t k = 0; k < general.g.size(); ++k) {
            gmax = std::max(gmax, std::fabs(general.g[k]));
            gd = std::max(gd, std::fabs(general.g[k] - one.g[k]));
        }
        EXPECT_NE(0.0, general.e);
        EXPECT_NEAR(one.e, general.e, 1e-12 * std::fabs(general.e));
        EXPECT_LE(gd, 1e-12 * gmax);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(one.vir[k], general.vir[k], 1e-12 * std::fabs(general.vir[k]) + 1e-12) << "axis " << k;
        std::printf("[ parts   ] %s: |E parts - E general| %.1e of E, gradient %.1e of its largest component\n", f.name,
                    std::fabs(one.e - general.e) / std::fabs(general.e), gd / gmax);
    }
}

} // namespace
