// Slater 2p integrals of one pair of pi atoms: overlaps against a numerical
// quadrature (tests/tools/slater_2p_overlap.py), the Coulomb integrals'
// limits at large and zero distance, the equal/unequal exponent forms at
// small tau, and the orientation rules of the pair combination.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "calc/pi/piintegrals.h"
#include "calc/pi/pistate.h"

namespace {

struct OverlapRef {
    double r, za, zb, spi, ssigma;
};

// /usr/bin/python3 tests/tools/slater_2p_overlap.py
const OverlapRef kOverlapRefs[] = {
    {2.6456, 1.6250, 1.6250, 0.244306531950, -0.330986021553},
    {2.5000, 1.5660, 1.5660, 0.300031391841, -0.312706783812},
    {4.5000, 1.6250, 1.6250, 0.037206448341, -0.149274478698},
    {8.0000, 1.6250, 1.6250, 0.000515505793, -0.004857899961},
    {2.5700, 1.6250, 1.9500, 0.206228336242, -0.323962108571},
    {2.3150, 1.6250, 2.2750, 0.212481394550, -0.305725550250},
    {5.0000, 1.6250, 2.2750, 0.007427677385, -0.043843078561},
    {2.6456, 1.9500, 1.6250, 0.191106422842, -0.321671745324},
    {2.7000, 1.5660, 1.8160, 0.209892153575, -0.326883139064},
};

TEST(SlaterOverlap, MatchesQuadrature)
{
    for (const OverlapRef& c : kOverlapRefs) {
        const SlaterOverlap s = slater_2p_overlap(c.r, c.za, c.zb);
        EXPECT_NEAR(std::fabs(s.spi), std::fabs(c.spi), 1e-8) << "R " << c.r << " za " << c.za << " zb " << c.zb;
        EXPECT_NEAR(std::fabs(s.ssigma), std::fabs(c.ssigma), 1e-8) << "R " << c.r << " za " << c.za << " zb " << c.zb;
    }
}

TEST(SlaterOverlap, NearlyEqualExponentsTakeTheMeanExponent)
{
    // tau = 0.02: below the switch, so the result is the equal-exponent
    // value at the mean exponent, close to the exact unequal overlap.
    const SlaterOverlap near = slater_2p_overlap(2.6, 1.6, 1.6653);
    const SlaterOverlap mean = slater_2p_overlap(2.6, 0.5 * (1.6 + 1.6653), 0.5 * (1.6 + 1.6653));
    EXPECT_DOUBLE_EQ(near.spi, mean.spi);
    EXPECT_DOUBLE_EQ(near.ssigma, mean.ssigma);
    // Just above the switch the unequal form is continuous with it.
    const SlaterOverlap above = slater_2p_overlap(2.6, 1.6, 1.7334);   // tau 0.0403
    const SlaterOverlap above_mean = slater_2p_overlap(2.6, 1.6667, 1.6667);
    EXPECT_NEAR(above.spi, above_mean.spi, 2e-3);
    EXPECT_NEAR(std::fabs(above.ssigma), std::fabs(above_mean.ssigma), 2e-3);
}

double jyy(const Coulomb2p& k) { return k.ka - 1.5 * k.kb - 1.5 * k.kc + 2.25 * k.kd + 6.75 * k.kf; }
double jyz(const Coulomb2p& k) { return jyy(k) - 13.5 * k.kf; }
double jxx(const Coulomb2p& k) { return k.ka + 3 * k.kb + 3 * k.kc + 9 * k.kd; }

TEST(Coulomb2p, TendsToPointChargesAtLargeDistance)
{
    // Every orientation tends to 1/R; the quadrupole terms fall off as 1/R^3.
    const struct {
        double za, zb;
    } pairs[] = {{1.625, 1.625}, {1.625, 2.275}, {1.95, 1.625}};
    for (const auto& p : pairs)
        for (double r : {40.0, 80.0}) {
            const Coulomb2p k = coulomb_2p_aux(r, p.za, p.zb);
            EXPECT_NEAR(k.ka * r, 1.0, 1e-12);
            for (double j : {jyy(k), jyz(k), jxx(k)}) {
                EXPECT_NEAR(j * r, 1.0, 60.0 / (r * r * p.za * p.zb)) << "R " << r;
                EXPECT_NE(j * r, 1.0);
            }
            // Quadrupole signs: two sigma lobes along the bond repel more
            // than two parallel pi lobes, which repel more than crossed ones.
            EXPECT_GT(jxx(k), jyy(k));
            EXPECT_GT(jyy(k), jyz(k));
        }
}

TEST(Coulomb2p, TendsToOneCentreIntegralsAtZeroDistance)
{
    // One-centre 2p integrals of a Slater orbital: (pp|pp) = F0 + 4/25 F2 =
    // 501/1280 z, (pp'|pp') Coulomb of crossed orbitals F0 - 2/25 F2 =
    // 447/1280 z (F0 = 93/256 z, F2 = 45/256 z).
    for (double z : {1.625, 2.275}) {
        const Coulomb2p k = coulomb_2p_aux(0.02, z, z);
        EXPECT_NEAR(jyy(k), 501.0 / 1280.0 * z, 2e-3);
        EXPECT_NEAR(jxx(k), 501.0 / 1280.0 * z, 2e-3);
        EXPECT_NEAR(jyz(k), 447.0 / 1280.0 * z, 2e-3);
    }
}

TEST(Coulomb2p, UnequalFormsTendToEqualOnesAsTauVanishes)
{
    // The unequal forms, evaluated above the switch, differ from the equal
    // forms at the mean exponent by O(tau^2) (Ka, Kd, Ke, Kf and the mean of
    // Kb and Kc) and by O(tau) (Kb - Kc): halving tau quarters (halves) the
    // difference. Precision lost to cancellation near the switch breaks the
    // ratio first.
    const double r = 2.6, z = 1.8;
    auto delta = [&](double tau) {
        const Coulomb2p u = coulomb_2p_aux(r, z * (1 + tau), z * (1 - tau));
        const Coulomb2p e = coulomb_2p_aux(r, z, z);
        return std::array<double, 6>{u.ka - e.ka, u.kd - e.kd, u.ke - e.ke, u.kf - e.kf,
                                     0.5 * (u.kb + u.kc) - e.kb, u.kb - u.kc};
    };
    const std::array<double, 6> big = delta(0.1), small = delta(0.05);
    const char* names[6] = {"Ka", "Kd", "Ke", "Kf", "(Kb+Kc)/2", "Kb-Kc"};
    for (int i = 0; i < 6; ++i) {
        const double want = i == 5 ? 2.0 : 4.0;
        EXPECT_NEAR(big[i] / small[i], want, 0.35) << names[i];
    }
    // Swapping the exponents swaps Kb and Kc and leaves the rest.
    const Coulomb2p ab = coulomb_2p_aux(r, 1.625, 2.275), ba = coulomb_2p_aux(r, 2.275, 1.625);
    EXPECT_NEAR(ab.kb, ba.kc, 1e-12);
    EXPECT_NEAR(ab.kd, ba.kd, 1e-12);
    EXPECT_NEAR(ab.ka, ba.ka, 1e-12);
}

TEST(PairIntegrals, OrientationRules)
{
    const double r = 2.6456, z = 1.625;
    const float y[3] = {0, 1, 0}, zz[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    const Coulomb2p k = coulomb_2p_aux(r, z, z);
    const SlaterOverlap ov = slater_2p_overlap(r, z, z);

    const PairIntegrals par = pair_integrals(r, y, y, z, z, 4, 4);
    EXPECT_NEAR(par.s, std::fabs(ov.spi), 1e-12);
    EXPECT_NEAR(par.gamma, HARTREE_EV * jyy(k), 1e-9);

    const PairIntegrals crossed = pair_integrals(r, y, zz, z, z, 4, 4);
    EXPECT_NEAR(crossed.s, 0.0, 1e-12);
    EXPECT_NEAR(crossed.gamma, HARTREE_EV * jyz(k), 1e-9);
    EXPECT_NEAR(crossed.spi, std::fabs(ov.spi), 1e-12);   // |Spi| regardless of orientation

    const PairIntegrals axial = pair_integrals(r, x, x, z, z, 4, 4);
    EXPECT_NEAR(axial.s, 0.773 * std::fabs(ov.ssigma), 1e-12);
    EXPECT_NEAR(axial.gamma, HARTREE_EV * jxx(k), 1e-9);

    // Penetration of two identical parallel carbons is symmetric and, at a
    // bond distance, a small attraction correction (positive, below 1 eV).
    EXPECT_NEAR(par.penpq, par.penqp, 1e-9);
    EXPECT_GT(par.penpq, 0.0);
    EXPECT_LT(par.penpq, 1.0);
    // Far apart a neutral atom's field vanishes.
    const PairIntegrals far = pair_integrals(60.0, y, y, z, z, 4, 4);
    EXPECT_NEAR(far.penpq, 0.0, 1e-6);
    EXPECT_NEAR(far.gamma, HARTREE_EV / 60.0, 1e-3);
}

} // namespace
