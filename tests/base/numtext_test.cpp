// format_general against printf's %.<p>g, byte for byte: values from every
// decade, random bit patterns, exact ties, values next to a rounding
// boundary or a decade, the switch to exponent form, and the special values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/numtext.h"

namespace {

std::string ours(double v, int p)
{
    char buf[40];
    return std::string(buf, format_general(v, p, buf));
}

std::string printfs(double v, int p)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    return buf;
}

// Counts disagreements, printing the first few.
int disagreements(const std::vector<double>& values, int p)
{
    int bad = 0;
    for (double v : values) {
        const std::string want = printfs(v, p), got = ours(v, p);
        if (want != got && ++bad <= 5)
            ADD_FAILURE() << "%." << p << "g of " << printfs(v, 17) << ": printf " << want << ", ours " << got;
    }
    return bad;
}

TEST(FormatGeneral, ChosenValuesAsPrintf)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, 123456789.5, 123456788.5, 1234567895.0,
                             0.1, 0.2, 0.3, 1e-4, 1e-5, 0.0001, 0.00009999999999, 0.000099999999949, 9.9999999949e-5,
                             999999999.4, 999999999.5, 999999999.6, 99999999.95, 1e8, 1e9, 1e15, 1e16, 1e17,
                             123456789012345678.0, 1e22, 1e23, 1e27, 1e28, 1e-19, 1e-20, 1e-27, 1e-28, 1e100,
                             -1e-100, 1e300, 1e-300, 5e-324, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), inf, -inf,
                             std::nan(""), -42.4733232, 3.14159265358979, 0.0366974864, 1.0 / 3.0, 2.0 / 3.0};
    for (int p = 1; p <= 15; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(disagreements(v, p), 0);
    }
}

// Halves of every decade's last digit: exact ties and their neighbours.
TEST(FormatGeneral, TiesAndTheirNeighboursAsPrintf)
{
    std::vector<double> v;
    for (int e = -12; e <= 12; ++e)
        for (int m = 1; m < 200; ++m) {
            const double x = (m + 0.5) * std::pow(2.0, e);
            v.push_back(x);
            v.push_back(std::nextafter(x, 0.0));
            v.push_back(std::nextafter(x, 1e300));
        }
    for (int p = 1; p <= 15; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(disagreements(v, p), 0);
    }
}

TEST(FormatGeneral, RandomValuesAsPrintf)
{
    std::mt19937_64 rng(20261215);
    std::vector<double> bits, decades;
    for (int k = 0; k < 100000; ++k) {
        std::uint64_t u = rng();
        double x;
        std::memcpy(&x, &u, sizeof x);
        bits.push_back(x);
    }
    // Values of the sizes the energies, gradients and coordinates have.
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> dec(-25, 30);
    for (int k = 0; k < 200000; ++k)
        decades.push_back((k % 2 ? -1 : 1) * mant(rng) * std::pow(10.0, dec(rng)));
    for (int p : {1, 6, 9, 12, 15}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(disagreements(bits, p), 0);
        EXPECT_EQ(disagreements(decades, p), 0);
    }
}

} // namespace
