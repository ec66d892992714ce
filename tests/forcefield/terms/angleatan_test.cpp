// The angle terms' atan2 against the C library's: within 2 ulp over every
// octant, at the edges of its sixteenths, over many magnitudes, and the
// library's own answer for zeros, infinities and NaNs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "forcefield/terms/angleatan.h"

namespace {

// Distance in units in the last place of the library's value.
double ulps(double got, double want)
{
    if (got == want)
        return 0.0;
    const double a = std::fabs(want);
    const double ulp = std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
    return std::fabs(got - want) / ulp;
}

TEST(AngleAtan2, WithinTwoUlpOfTheLibrary)
{
    struct Case {
        const char* what;
        double y, x;
    };
    const double big = 1e300, tiny = 1e-300;
    const Case cases[] = {
        {"first octant", 0.3, 1.7},          {"second octant", 1.7, 0.3},   {"third octant", 1.7, -0.3},
        {"fourth octant", 0.3, -1.7},        {"fifth octant", -0.3, -1.7},  {"sixth octant", -1.7, -0.3},
        {"seventh octant", -1.7, 0.3},       {"eighth octant", -0.3, 1.7},  {"diagonal", 2.5, 2.5},
        {"anti-diagonal", 2.5, -2.5},        {"almost straight", 1e-9, -1.0}, {"almost folded", 1e-9, 1.0},
        {"huge", 3.0 * big, 7.0 * big},      {"tiny", 3.0 * tiny, -7.0 * tiny}, {"mixed", big, tiny},
        {"y axis", 1.0, 0.0},                {"negative y axis", -1.0, -0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LE(ulps(angle_atan2(c.y, c.x), std::atan2(c.y, c.x)), 2.0);
    }
    // Both sides of every sixteenth's edge, where the reduction switches.
    for (int k = 0; k < 16; ++k)
        for (double t : {(k + 0.5) / 16.0, std::nextafter((k + 0.5) / 16.0, 0.0), std::nextafter((k + 0.5) / 16.0, 1.0)})
            for (double sx : {1.0, -1.0})
                for (double sy : {1.0, -1.0}) {
                    SCOPED_TRACE(t);
                    EXPECT_LE(ulps(angle_atan2(sy * t, sx), std::atan2(sy * t, sx)), 2.0);
                    EXPECT_LE(ulps(angle_atan2(sy, sx * t), std::atan2(sy, sx * t)), 2.0);
                }
    // A sweep over directions and magnitudes.
    std::uint64_t state = 88172645463325252ull;
    auto next = [&]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    double worst = 0.0;
    for (int n = 0; n < 200000; ++n) {
        const double y = (2.0 * next() - 1.0) * std::pow(10.0, 8.0 * next() - 4.0);
        const double x = (2.0 * next() - 1.0) * std::pow(10.0, 8.0 * next() - 4.0);
        worst = std::max(worst, ulps(angle_atan2(y, x), std::atan2(y, x)));
    }
    EXPECT_LE(worst, 2.0);
}

TEST(AngleAtan2, ZerosInfinitiesAndNaNsAreTheLibrarys)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double ys[] = {0.0, -0.0, 1.0, -1.0, inf, -inf};
    const double xs[] = {0.0, -0.0, 2.0, -2.0, inf, -inf};
    for (double y : ys)
        for (double x : xs) {
            if (y != 0.0 && x != 0.0 && std::isfinite(y) && std::isfinite(x))
                continue;   // an ordinary pair: the test above
            SCOPED_TRACE(testing::Message() << y << " " << x);
            const double want = std::atan2(y, x), got = angle_atan2(y, x);
            EXPECT_EQ(got, want);
            EXPECT_EQ(std::signbit(got), std::signbit(want));
        }
    EXPECT_TRUE(std::isnan(angle_atan2(nan, 1.0)));
    EXPECT_TRUE(std::isnan(angle_atan2(1.0, nan)));
}

} // namespace
