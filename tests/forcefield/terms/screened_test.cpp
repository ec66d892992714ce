// The table of the screened Coulomb kernel erfc(alpha r) / r: between the
// nodes it must give the kernel and its derivative of the error function
// up to round-off, and leave everything outside its reach to the caller.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "forcefield/assign/erfn.h"
#include "forcefield/terms/screened.h"

namespace {

constexpr double kAlpha = 0.420009;   // the water box's coefficient for a 9 A cut-off
constexpr double kSqrtPi = 1.77245385090551602729;

TEST(ScreenedTable, EqualsTheErrorFunctionBetweenTheNodes)
{
    ScreenedTable t;
    t.prepare(kAlpha, 9.0);
    // Nodes, fractions of an interval, both sides of the error function's
    // range boundary at alpha r = 0.46875, short and long distances.
    struct Case {
        double r, tol;
    };
    const Case cases[] = {{0.5, 1e-14},           {0.5 + 1e-9, 1e-11}, {0.73, 1e-11},
                          {0.46875 / kAlpha - 1e-7, 1e-13}, {0.46875 / kAlpha + 1e-7, 1e-13},
                          {1.0 + 1.0 / 256, 1e-13}, {1.7734, 1e-13},  {2.5 + 3.0 / 512, 1e-13},
                          {4.0, 1e-13},           {6.283, 1e-13},      {8.999, 1e-12}};
    for (const Case& c : cases) {
        double f = 0.0, fp = 0.0, fonly = 0.0;
        ASSERT_TRUE(t.eval(c.r, f, fp)) << c.r;
        ASSERT_TRUE(t.eval(c.r, fonly)) << c.r;
        EXPECT_EQ(f, fonly) << c.r;
        double gauss;
        const double ec = erfc_gauss(kAlpha * c.r, &gauss);
        const double want = ec / c.r;
        const double dwant = -(ec / (c.r * c.r) + 2.0 * kAlpha / kSqrtPi * gauss / c.r);
        EXPECT_NEAR(f, want, c.tol * std::fabs(want)) << c.r;
        EXPECT_NEAR(fp, dwant, c.tol * std::fabs(dwant)) << c.r;
    }
    // The derivatives the nodes carry, against central differences.
    for (double r : {0.6, 1.3, 3.7, 8.2}) {
        double f, d[3], fa, da[3], fb, db[3];
        const double h = 1e-5;
        screened_kernel(kAlpha, r, f, d);
        screened_kernel(kAlpha, r + h, fa, da);
        screened_kernel(kAlpha, r - h, fb, db);
        EXPECT_NEAR(d[0], (fa - fb) / (2 * h), 1e-8 * std::fabs(d[0])) << r;
        EXPECT_NEAR(d[1], (da[0] - db[0]) / (2 * h), 1e-8 * std::fabs(d[1])) << r;
        EXPECT_NEAR(d[2], (da[1] - db[1]) / (2 * h), 1e-7 * std::fabs(d[2])) << r;
    }
}

TEST(ScreenedTable, OutsideItsReachTheCallerComputes)
{
    ScreenedTable t;
    double f = 7.0, fp = 8.0;
    EXPECT_FALSE(t.eval(2.0, f, fp));   // never prepared
    t.prepare(kAlpha, 9.0);
    for (double r : {0.0, 0.4999, 9.0, 9.5, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(t.eval(r, f, fp)) << r;
        EXPECT_FALSE(t.eval(r, f)) << r;
    }
    EXPECT_EQ(f, 7.0);
    EXPECT_EQ(fp, 8.0);
    EXPECT_TRUE(t.eval(8.99, f, fp));
    // A new coefficient makes a new table; the old reach stays valid.
    t.prepare(0.3, 9.0);
    ASSERT_TRUE(t.eval(3.0, f, fp));
    EXPECT_NEAR(f, erfc_fn(0.9) / 3.0, 1e-14);
    t.prepare(0.3, 0.2);   // reach below the first node: no table
    EXPECT_FALSE(t.eval(0.6, f, fp));
}

} // namespace
