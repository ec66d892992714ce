// The Boltzmann population report: populations and averages against
// numpy's closed form, two equal conformers at 50/50 with R ln 2 of mixing
// entropy, a population that underflows, and the 36-bin dihedral histogram
// against numpy.histogram. Reference numbers: /usr/bin/python3
// tests/tools/boltzmann_oracle.py (numpy 1.24.2).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "search/boltzmann.h"

namespace {

// One set of conformers with its expected results; e, hf, dip and p run in parallel, one entry per
// conformer. avg_dip2 is the mean of the squared dipoles, not the square of the mean: dipoles 1
// and 3 at half each give (1 + 9) / 2 = 5, not 4. s is the sum of p ln p, so it is never positive
// and carries no unit.
struct PopCase {
    const char* name;
    double temperature;
    std::vector<double> e, hf, dip, p;
    double avg_e, avg_hf, avg_dip, avg_dip2, s;
};

// In the underflow row the gap of 2 gives a relative weight of 0.03378 / 0.96622 = 0.03496, or
// exp(-3.353). A gap of 5000 then means an exponent near -8384, far below the roughly -745 where
// exp of a double reaches zero, so that population is exactly 0.
const PopCase POP_CASES[] = {
    {"two equal", 300.0, {1.500000, 1.500000}, {-10.000000, -10.000000}, {1.000000, 3.000000}, {0.5, 0.5},
     1.5, -10, 2, 5, -0.69314718056},
    {"butane anti and gauche", 300.0, {-5.076000, -4.294000, -4.294000}, {-30.100000, -29.400000, -29.400000}, {0.000000, 0.020000, 0.020000}, {0.649775685423, 0.175112157289, 0.175112157289},
     -4.802124586, -29.8325163588, 0.00700448629154, 0.000140089725831, -0.89034238419},
    {"nine spread", 298.15, {-0.604200, -2.270100, 1.746800, -2.449400, -0.302300, 0.246900, -0.998500, 2.530000, 1.911200}, {-52.347900, -51.654400, -55.145900, -59.752400, -59.506200, -50.783300, -53.578100, -52.107000, -53.083400}, {3.525400, 1.111300, 2.527000, 0.049900, 3.246600, 0.782300, 2.615700, 0.712500, 3.011000}, {0.0232924570961, 0.387114733033, 0.000441174226326, 0.523859598057, 0.013996184104, 0.00554120719036, 0.0453026410903, 0.000117692920836, 0.000334312281766},
     -2.22239442318, -59.6531646165, 0.708934758763, 1.23565550379, -1.02951971978},
    {"underflow", 300.0, {0.000000, 5000.000000, 2.000000}, {0.000000, 5000.000000, 2.000000}, {1.000000, 9.000000, 2.000000}, {0.96621776147, 0, 0.0337822385296},
     0.0675644770591, 0.0675644770591, 1.03378223853, 1.10134671559, -0.147653229096},
};

TEST(Boltzmann, PopulationsAndAveragesEqualTheClosedForm)
{
    for (const PopCase& c : POP_CASES) {
        // With false the populations follow e, not hf: the fifth conformer of "nine spread" has
        // nearly the lowest heat, yet holds only 0.014 because its e lies 2.1471 above the lowest.
        const BoltzmannSums b = boltzmann_sums(c.e, c.hf, c.dip, c.temperature, false);
        ASSERT_EQ(b.p.size(), c.p.size()) << c.name;
        // Compared in percent with a relative tolerance and a floor for tiny populations: 50 % may
        // be off by 0.005, an expected 0 by 1e-7.
        for (std::size_t i = 0; i < c.p.size(); ++i)
            EXPECT_NEAR(100.0 * b.p[i], 100.0 * c.p[i], 1e-4 * std::max(100.0 * c.p[i], 1e-3)) << c.name << " " << i;
        EXPECT_NEAR(b.avg_e, c.avg_e, 1e-4 * std::abs(c.avg_e) + 1e-9) << c.name;
        EXPECT_NEAR(b.avg_hf, c.avg_hf, 1e-4 * std::abs(c.avg_hf) + 1e-9) << c.name;
        EXPECT_NEAR(b.avg_dip, c.avg_dip, 1e-4 * std::abs(c.avg_dip) + 1e-9) << c.name;
        EXPECT_NEAR(b.avg_dip2, c.avg_dip2, 1e-4 * std::abs(c.avg_dip2) + 1e-9) << c.name;
        EXPECT_NEAR(b.s, c.s, 1e-4 * std::abs(c.s) + 1e-12) << c.name;
        // At p = 0 a plain p * log(p) is 0 times minus infinity, which is NaN; the underflow row
        // shows that the sum copes with such a term.
        EXPECT_TRUE(std::isfinite(b.s)) << c.name;
    }
}

TEST(Boltzmann, TwoEqualConformersHalfEachAndRLnTwo)
{
    const BoltzmannSums b = boltzmann_sums({-4.0, -4.0}, {1.0, 1.0}, {0.0, 0.0}, 300.0, false);
    EXPECT_DOUBLE_EQ(b.p[0], 0.5);
    EXPECT_DOUBLE_EQ(b.p[1], 0.5);
    // The report's entropy of mixing, -1.9872 S cal/(mol K), is R ln 2.
    EXPECT_NEAR(-1.9872 * b.s, 1.9872 * std::log(2.0), 1e-12);
    // One conformer: all of it, and no mixing entropy.
    const BoltzmannSums one = boltzmann_sums({-7.0}, {3.0}, {2.5}, 300.0, false);
    EXPECT_DOUBLE_EQ(one.p[0], 1.0);
    EXPECT_DOUBLE_EQ(one.avg_e, -7.0);
    EXPECT_DOUBLE_EQ(one.avg_dip, 2.5);
    EXPECT_DOUBLE_EQ(one.s, 0.0);
}

TEST(Boltzmann, PopulationsFromTheHeatsWhenAsked)
{
    // Energies and heats rank the two conformers in opposite order, so the second can only come
    // out ahead if the heats were used.
    const BoltzmannSums b = boltzmann_sums({0.0, 1.0}, {1.0, 0.0}, {1.0, 3.0}, 300.0, true);
    EXPECT_DOUBLE_EQ(b.pi[0], b.q[0]);
    EXPECT_GT(b.pi[1], b.pi[0]);
    EXPECT_NEAR(b.avg_dip, b.q[0] * 1.0 + b.q[1] * 3.0, 1e-12);
}

TEST(Boltzmann, DihedralHistogramEqualsNumpy)
{
    // The last seven angles lie on or just beside bin edges; w holds one weight per angle, in the
    // same order.
    const std::vector<double> phi = {-62.948, -70.193, -101.726, 137.321, 113.706, -35.555, 172.349, -4.691, -28.587, -129.753, -88.893, -11.411, 133.279, -179.266, -50.727, 53.121, -147.673, -117.100, 88.868, 118.963, 56.681, -72.644, -136.673, 37.617, -20.909, 114.360, 161.499, 113.767, -8.811, -122.805, -149.740, 7.923, -177.039, 79.192, -85.487, 14.381, -28.986, -143.223, 132.843, 56.546, -180.000, 180.000, 170.000, -170.000, 0.000, 179.999, -0.001};
    const std::vector<double> w = {9.4743, 4.2580, 4.7097, 8.6070, 0.7069, 9.9095, 0.1506, 8.6858, 3.1930, 8.4972, 6.5296, 5.2559, 2.0177, 7.1617, 4.0399, 2.9168, 7.4206, 4.9232, 4.4763, 8.1346, 8.4491, 3.9317, 1.2254, 7.5186, 1.9850, 6.9599, 3.0549, 2.5495, 7.2601, 2.9301, 3.1169, 3.8044, 9.1235, 1.6977, 7.4866, 4.5646, 2.8562, 8.7186, 4.4656, 7.9316, 9.4699, 5.7914, 6.4186, 5.0677, 2.3071, 3.1436, 1.4652};
    const std::array<int, 36> counts = {{3, 1, 0, 3, 1, 2, 1, 1, 0, 2, 2, 1, 1, 0, 1, 3, 1, 3, 2, 1, 0, 1, 0, 3, 0, 1, 1, 0, 0, 4, 0, 3, 0, 0, 1, 4}};
    const std::array<double, 36> sums = {{25.7551, 5.0677, 0.0000, 19.2561, 1.2254, 11.4273, 4.9232, 4.7097, 0.0000, 14.0162, 8.1897, 9.4743, 4.0399, 0.0000, 9.9095, 8.0342, 5.2559, 17.4111, 6.1115, 4.5646, 0.0000, 7.5186, 0.0000, 19.2975, 0.0000, 1.6977, 4.4763, 0.0000, 0.0000, 18.3509, 0.0000, 15.0903, 0.0000, 0.0000, 3.0549, 15.5042}};
    std::array<int, 36> c{};
    std::array<double, 36> s{};
    for (std::size_t i = 0; i < phi.size(); ++i) {
        const int k = dihedral_bin(phi[i]);
        // These must be fatal: k indexes two arrays of 36 just below.
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 36);
        c[static_cast<std::size_t>(k)] += 1;
        s[static_cast<std::size_t>(k)] += w[i];
    }
    for (std::size_t k = 0; k < 36; ++k) {
        EXPECT_EQ(c[k], counts[k]) << "bin " << k;
        EXPECT_NEAR(s[k], sums[k], 1e-3) << "bin " << k;
    }
    // Bins are 10 degrees wide from -180 and include their lower edge: (-170 + 180) / 10 = 1. The
    // last bin also takes its upper edge, so 180 lands in 35 instead of 36.
    const struct {
        double phi;
        int bin;
    } edges[] = {{-180.0, 0}, {180.0, 35}, {170.0, 35}, {169.999, 34}, {-170.0, 1}, {0.0, 18}, {-0.001, 17}};
    for (const auto& e : edges)
        EXPECT_EQ(dihedral_bin(e.phi), e.bin) << e.phi;
}

} // namespace
