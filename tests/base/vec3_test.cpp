// The vector kit: dihedrals and angles of points against known values, and
// the dihedral derivatives against central differences.
#include "base/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;

TEST(Vec3, DihedralOfKnownConformations)
{
    // The axis b-c lies along x, so only the y and z parts of a and d count. With a towards +y, d
    // towards +y gives 0 degrees, towards -y 180 and towards +z or -z a right angle.
    const Vec3 b{0, 0, 0}, c{1.5, 0, 0};
    struct Case {
        const char* what;
        Vec3 a, d;
        double deg;
    } cases[] = {
        {"cis", {0, 1, 0}, {1.5, 1, 0}, 0.0},
        {"trans", {0, 1, 0}, {1.5, -1, 0}, 180.0},
        {"gauche +", {0, 1, 0}, {1.5, 0, 1}, 90.0},
        {"gauche -", {0, 1, 0}, {1.5, 0, -1}, -90.0},
        {"a on the axis", {-1, 0, 0}, {1.5, 1, 0}, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Only the size is compared, since 180 and -180 are the same conformation. The sign is
        // tested below as a product, which fixes that the two forms differ but not which one is
        // positive.
        EXPECT_NEAR(std::fabs(dihedral_rad(k.a, b, c, k.d) * 180.0 / PI), std::fabs(k.deg), 1e-12);
    }
    // The two gauche forms have opposite signs.
    EXPECT_LT(dihedral_rad({0, 1, 0}, b, c, {1.5, 0, 1}) * dihedral_rad({0, 1, 0}, b, c, {1.5, 0, -1}), 0.0);
}

TEST(Vec3, SinglePrecisionDihedralAgreesWithTheDoubleOne)
{
    // Both precisions are measured from one frame: same value within the
    // single-precision arc cosine, same sign, and each its own answer where
    // three points lie on a line (no plane: 90 in single precision, 0 in double).
    const double sets[][4][3] = {
        {{0.1, 1.2, 0.3}, {0, 0, 0}, {1.5, 0.1, -0.2}, {1.9, -0.4, 1.1}},
        {{-0.7, 0.9, -0.5}, {0.2, 0.1, 0.0}, {1.1, 1.3, 0.4}, {2.4, 0.8, -0.9}},
        {{1.0, -1.0, 2.0}, {0.5, 0.3, 0.9}, {-0.4, 1.2, 0.2}, {0.1, 2.0, -1.3}},
        {{0, 1, 0}, {0, 0, 0}, {1.5, 0, 0}, {1.5, 0, -1}},
    };
    // The same coordinates go to both functions, narrowed to float for the single-precision one.
    // The last set is a right angle with d towards -z, which tests the sign on simple numbers.
    for (const auto& s : sets) {
        float f[4][3];
        Vec3 v[4];
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 3; ++i)
                f[k][i] = static_cast<float>(s[k][i]);
            v[k] = {s[k][0], s[k][1], s[k][2]};
        }
        const double twice = dihedral_rad(v[0], v[1], v[2], v[3]) * 180.0 / PI;
        const float once = dihedral_deg_single(f[0], f[1], f[2], f[3]);
        EXPECT_NEAR(once, twice, 1e-3);
        // The tolerance above would not catch a flipped sign close to zero, so the signs are
        // compared on their own.
        EXPECT_EQ(once < 0.0f, twice < 0.0);
    }
    const float a[3] = {-1, 0, 0}, b[3] = {0, 0, 0}, c[3] = {1.5, 0, 0}, d[3] = {1.5, 1, 0};
    EXPECT_EQ(dihedral_deg_single(a, b, c, d), 90.0f);
    EXPECT_EQ(dihedral_rad({-1, 0, 0}, {0, 0, 0}, {1.5, 0, 0}, {1.5, 1, 0}), 0.0);
}

TEST(Vec3, AngleOfPoints)
{
    // The middle point is the vertex, and the lengths of the arms do not matter: 1 along x and 2
    // along y still give a right angle.
    EXPECT_NEAR(angle_rad({1, 0, 0}, {0, 0, 0}, {0, 2, 0}), PI / 2, 1e-15);
    EXPECT_NEAR(angle_rad({1, 0, 0}, {0, 0, 0}, {-3, 0, 0}), PI, 1e-15);
    // The first point coincides with the vertex, so one arm has no length. The answer is then
    // exactly 0 and not a NaN from dividing by zero.
    EXPECT_EQ(angle_rad({0, 0, 0}, {0, 0, 0}, {1, 0, 0}), 0.0);
}

TEST(Vec3, DihedralDerivativesMatchCentralDifferences)
{
    // Skewed geometries, away from 0 and 180 degrees where the dihedral is smooth.
    const Vec3 sets[][4] = {
        {{0.1, 1.2, 0.3}, {0, 0, 0}, {1.5, 0.1, -0.2}, {1.9, -0.4, 1.1}},
        {{-0.7, 0.9, -0.5}, {0.2, 0.1, 0.0}, {1.1, 1.3, 0.4}, {2.4, 0.8, -0.9}},
        {{1.0, -1.0, 2.0}, {0.5, 0.3, 0.9}, {-0.4, 1.2, 0.2}, {0.1, 2.0, -1.3}},
    };
    // With this step the truncation error is of the order of 1e-12, and rounding, about 1e-16
    // divided by 1e-6, is near 1e-10. Both stay well below the 1e-7 allowed at the end.
    const double h = 1e-6;
    double worst = 0.0;
    for (const auto& s : sets) {
        Vec3 g[4];
        ASSERT_TRUE(dihedral_derivatives(s[0], s[1], s[2], s[3], g));
        for (int p = 0; p < 4; ++p)
            for (int k = 0; k < 3; ++k) {
                // Fresh copies on each pass keep a single coordinate displaced at a time. Three
                // sets of four points with three coordinates give 36 derivatives.
                Vec3 plus[4] = {s[0], s[1], s[2], s[3]}, minus[4] = {s[0], s[1], s[2], s[3]};
                double* cp = k == 0 ? &plus[p].x : k == 1 ? &plus[p].y : &plus[p].z;
                double* cm = k == 0 ? &minus[p].x : k == 1 ? &minus[p].y : &minus[p].z;
                *cp += h;
                *cm -= h;
                // The angles are in radians, as the derivatives are. Across 180 degrees the
                // difference would jump by two pi and swamp the quotient, hence the geometries
                // chosen above.
                const double fd = (dihedral_rad(plus[0], plus[1], plus[2], plus[3]) -
                                   dihedral_rad(minus[0], minus[1], minus[2], minus[3])) / (2 * h);
                const double an = k == 0 ? g[p].x : k == 1 ? g[p].y : g[p].z;
                worst = std::fmax(worst, std::fabs(fd - an));
            }
    }
    EXPECT_LT(worst, 1e-7);
}

TEST(Vec3, DihedralDerivativesOfADegenerateDihedralAreZero)
{
    Vec3 g[4];
    // The first three points lie on the x axis and span no plane, so the dihedral has no
    // derivative. The false result tells the caller, and all four vectors must still be set to
    // zero.
    EXPECT_FALSE(dihedral_derivatives({-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, g));
    for (const Vec3& v : g)
        EXPECT_EQ(norm(v), 0.0);
}

} // namespace
