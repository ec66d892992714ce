// Particle-mesh Ewald set-up: the Ewald coefficient, the grid sizes per box
// axis, the refusals of boxes the grid cannot hold, the B-spline values and
// the moduli.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "forcefield/ffield.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/calc_setup.h"

namespace {

using Ewald = vxtest::StateTest;

bool smooth235(int n)
{
    for (int p : {2, 3, 5})
        while (n % p == 0)
            n /= p;
    return n == 1;
}

// Two charged atoms in a box of the given edges, Ewald sums switched on.
void charged_box(double a, double b, double c)
{
    empty_structure_tables();
    natom = 2;
    atoms[1].charge = 0.4;
    atoms[2].charge = -0.4;
    pbcbox.nmol = 1;
    pbcbox.a = a;
    pbcbox.b = b;
    pbcbox.c = c;
    ffterms.use_ewald = 1;
}

// The cardinal B-spline of order n at x by the recursion
// M_n(x) = (x M_(n-1)(x) + (n - x) M_(n-1)(x - 1)) / (n - 1), M_2 the hat on [0, 2].
double cardinal(int n, double x)
{
    if (n == 2)
        return x <= 0.0 || x >= 2.0 ? 0.0 : 1.0 - std::fabs(x - 1.0);
    return (x * cardinal(n - 1, x) + (n - x) * cardinal(n - 1, x - 1.0)) / (n - 1);
}

} // namespace

TEST_F(Ewald, CoefficientForTheDefaultCutOffAndTolerance)
{
    double alpha = 0.0;
    ewald_coeff(&alpha, 9.0, 1e-8);
    EXPECT_NEAR(alpha, 0.42000865, 5e-9);
    // The bisection ends at the tolerance: erfc(alpha rc) / rc = 1e-8.
    EXPECT_NEAR(std::erfc(alpha * 9.0) / 9.0 / 1e-8, 1.0, 1e-9);
    // Another cut-off, same property.
    ewald_coeff(&alpha, 12.0, 1e-6);
    EXPECT_NEAR(std::erfc(alpha * 12.0) / 12.0 / 1e-6, 1.0, 1e-9);
}

TEST_F(Ewald, GridSizesHaveOnlyTheFactors235AndCoverTheBox)
{
    struct Case {
        double a, b, c;
        int n1, n2, n3;
    };
    for (const Case& c : {Case{10, 20, 30, 15, 30, 45}, Case{53.0, 53.0, 53.0, 80, 80, 80},
                          Case{5.4, 6.0, 6.01, 9, 9, 10}, Case{40.0, 16.0, 33.4, 60, 24, 54},
                          Case{58.5, 58.5, 58.5, 90, 90, 90}, Case{85.3, 53.4, 70.0, 128, 81, 108}}) {
        charged_box(c.a, c.b, c.c);
        ASSERT_EQ(run_shown(kewald), 1);
        EXPECT_EQ(ewald.nfft1, c.n1);
        EXPECT_EQ(ewald.nfft2, c.n2);
        EXPECT_EQ(ewald.nfft3, c.n3);
        EXPECT_EQ(ewald.bsorder, 8);
        EXPECT_EQ(ffterms.use_ewald, 1);
    }
    // Every edge the grid can hold: the smallest 2-3-5 size of at least
    // 1.5 points per Angstrom.
    for (double edge = 5.4; edge <= 85.3; edge += 0.05) {
        charged_box(edge, edge, edge);
        ASSERT_EQ(run_shown(kewald), 1) << edge;
        const int n = ewald.nfft1;
        EXPECT_TRUE(smooth235(n)) << edge;
        EXPECT_GE(n, 1.5 * edge - 1e-8) << edge;
        for (int m = static_cast<int>(1.5 * edge - 1e-8) + 1; m < n; ++m)
            EXPECT_FALSE(smooth235(m)) << edge << " " << m;
    }
    EXPECT_TRUE(headless::shown().empty());
}

// An edge needing more than 128 points on any of the three axes takes 128
// and a real-space cut-off longer by the factor the grid falls short, with
// the coefficient for that cut-off: alpha times the grid spacing stays at
// most what it is at the standard density (1.5 points per Angstrom, 9 A), so
// the reciprocal sum keeps its accuracy. Boxes the grid holds keep 9 A.
TEST_F(Ewald, BoxLongerThanTheLargestGridTakesALongerCutOff)
{
    struct Case {
        double a, b, c;
        double longest;
    };
    double standard = 0.0;
    ewald_coeff(&standard, 9.0, 1e-8);
    for (const Case& c : {Case{85.4, 20, 20, 85.4}, Case{20, 85.4, 20, 85.4}, Case{20, 20, 85.4, 85.4},
                          Case{100, 100, 100, 100}, Case{400, 30, 200, 400}}) {
        SCOPED_TRACE(c.longest);
        headless::clear();
        charged_box(c.a, c.b, c.c);
        ASSERT_EQ(run_shown(kewald), 1);
        EXPECT_EQ(ffterms.use_ewald, 1);
        EXPECT_TRUE(headless::shown().empty());
        EXPECT_EQ(std::max({ewald.nfft1, ewald.nfft2, ewald.nfft3}), MAXFFTGRID);
        const int need = static_cast<int>(1.5 * c.longest - 1e-8) + 1;
        EXPECT_NEAR(ewald.cut, 9.0 * need / MAXFFTGRID, 1e-12);
        EXPECT_NEAR(std::erfc(ewald.alpha * ewald.cut) / ewald.cut / 1e-8, 1.0, 1e-6);
        EXPECT_LE(ewald.alpha * c.longest / MAXFFTGRID, standard * c.longest / need);
    }
    charged_box(85.3, 20, 20);
    ASSERT_EQ(run_shown(kewald), 1);
    EXPECT_EQ(ewald.cut, 9.0);
    EXPECT_NEAR(ewald.alpha, standard, 1e-15);
}

// A box edge of 4 Angstrom or less gives at most 6 points, fewer than the
// B-spline order: refused; from just over 4 Angstrom the 8 points suffice.
TEST_F(Ewald, GridSmallerThanTheSplineOrderIsRefused)
{
    for (double edge : {1.0, 3.0, 4.0}) {
        headless::clear();
        charged_box(20.0, edge, 20.0);
        EXPECT_EQ(run_shown(kewald), 0) << edge;
        EXPECT_EQ(ffterms.use_ewald, 0);
        EXPECT_EQ(headless::shown().size(), 1u);
    }
    headless::clear();
    charged_box(20.0, 4.01, 20.0);
    EXPECT_EQ(run_shown(kewald), 1);
    EXPECT_EQ(ewald.nfft2, 8);
    EXPECT_TRUE(headless::shown().empty());
}

TEST_F(Ewald, UnchargedStructureTurnsEwaldOffSilently)
{
    charged_box(20, 20, 20);
    atoms[1].charge = atoms[2].charge = 0.0;
    EXPECT_EQ(run_shown(kewald), 1);
    EXPECT_EQ(ffterms.use_ewald, 0);
    EXPECT_TRUE(headless::shown().empty());
}

TEST_F(Ewald, BsplineValuesAndDerivatives)
{
    double a[8], d[8];
    bspline_fill(0.0, 8, a, d);
    const double v5040[8] = {1, 120, 1191, 2416, 1191, 120, 1, 0};
    const double d720[8] = {-1, -56, -245, 0, 245, 56, 1, 0};
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(a[k] * 5040.0, v5040[k], 1e-11) << k;
        EXPECT_NEAR(d[k] * 720.0, d720[k], 1e-11) << k;
    }
    // At any offset: the values are the spline at w + n - 1 - k, the
    // derivatives its slope there, the values sum to 1 and the slopes to 0.
    for (int order : {3, 4, 6, 8, 12})
        for (double w : {0.0, 0.13, 0.5, 0.77, 0.999}) {
            std::vector<double> v(static_cast<std::size_t>(order)), s(static_cast<std::size_t>(order));
            bspline_fill(w, order, v.data(), s.data());
            double sum = 0.0, dsum = 0.0;
            for (int k = 0; k < order; ++k) {
                const double x = w + order - 1 - k;
                EXPECT_NEAR(v[static_cast<std::size_t>(k)], cardinal(order, x), 1e-12) << order << " " << w;
                EXPECT_NEAR(s[static_cast<std::size_t>(k)], cardinal(order - 1, x) - cardinal(order - 1, x - 1), 1e-12)
                    << order << " " << w << " " << k;
                sum += v[static_cast<std::size_t>(k)];
                dsum += s[static_cast<std::size_t>(k)];
            }
            EXPECT_NEAR(sum, 1.0, 1e-13);
            EXPECT_NEAR(dsum, 0.0, 1e-13);
            if (w == 0.5) {
                for (int k = 0; k < order; ++k)
                    EXPECT_NEAR(v[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(order - 1 - k)], 1e-15);
            }
        }
}

// The moduli of each axis: |DFT|^2 of the order-8 values placed from index
// 1, checked against a direct complex sum; mod[0] = 1 and mod[n-k] = mod[k].
TEST_F(Ewald, BsplineModuliOfEachAxis)
{
    charged_box(10, 20, 30);
    ASSERT_EQ(run_shown(kewald), 1);
    double a[8], d[8];
    bspline_fill(0.0, 8, a, d);
    const std::array<double, MAXFFTGRID>* mods[3] = {&ewald.bsmod1, &ewald.bsmod2, &ewald.bsmod3};
    const int sizes[3] = {ewald.nfft1, ewald.nfft2, ewald.nfft3};
    for (int axis = 0; axis < 3; ++axis) {
        const int n = sizes[axis];
        const auto& mod = *mods[axis];
        EXPECT_NEAR(mod[0], 1.0, 1e-14);
        for (int k = 1; k < n; ++k) {
            std::complex<double> s = 0.0;
            for (int j = 1; j <= 8 && j < n; ++j)
                s += a[j - 1] * std::polar(1.0, 2.0 * 3.141592653589793 * k * j / n);
            EXPECT_NEAR(mod[static_cast<std::size_t>(k)], std::norm(s), 1e-13) << axis << " " << k;
            EXPECT_NEAR(mod[static_cast<std::size_t>(k)], mod[static_cast<std::size_t>(n - k)], 1e-13);
            EXPECT_GT(mod[static_cast<std::size_t>(k)], 1e-7);
        }
    }
}

// Moduli below 1e-7 take the mean of their neighbours, on the periodic grid
// at the ends.
TEST_F(Ewald, VanishingModuliTakeTheirNeighboursMean)
{
    const double b4[4] = {1, 0, 1, 0};   // moduli 4, 0, 4, 0
    double mod[4];
    dft_modulus(mod, b4, 4);
    for (double m : mod)
        EXPECT_NEAR(m, 4.0, 1e-12);
    const double b2[2] = {1, 1};          // moduli 4, 0
    double mod2[2];
    dft_modulus(mod2, b2, 2);
    EXPECT_NEAR(mod2[0], 4.0, 1e-12);
    EXPECT_NEAR(mod2[1], 4.0, 1e-12);
}
