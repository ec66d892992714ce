// The stretch-bend takes the bend angle (and its derivatives) that the bend
// term computed for the same angle at the same coordinates. Its gradient and
// Hessian rows must be the same bits whether or not the bend ran just before,
// and must never come from a bend evaluated at other coordinates or for
// another angle that happens to sit at the same place in its list.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "forcefield/terms/ebend.h"
#include "forcefield/terms/estb.h"

namespace
{

// Butane-like chain 1-2-3-4, away from any minimum.
struct Chain {
    std::vector<double> x = {0.0,  0.0,  0.0, // row 0 unused
                             1.52, 0.10, -0.05, 0.0, 0.0, 0.0, -0.48, 1.41, 0.12, 0.31, 2.05, 1.37};
    // The stretch-bends name their angles in the bend list's order (as the
    // program's lists do), or, swapped, in a list of their own that holds
    // the angles in the opposite order, so that one index names different
    // angles in the two lists.
    explicit Chain(bool swapped)
    {
        if (swapped) {
            stb_angles = {{{2, 3, 4, 0}}, {{1, 2, 3, 0}}};
            stb_theta0 = {111.0f, 109.5f};
        }
    }
    std::vector<std::array<int, 4>> bend_angles = {{{1, 2, 3, 0}}, {{2, 3, 4, 0}}};
    std::vector<std::array<int, 4>> stb_angles = bend_angles;
    std::vector<float> ka = {0.8f, 0.7f}, bend_theta0 = {109.5f, 111.0f}, stb_theta0 = bend_theta0;
    std::vector<int> kind = {1, 1}, inplane = {0, 0};
    std::vector<int> stb_angle = {0, 1}, b1 = {0, 2}, b2 = {1, 3};
    std::vector<float> k1 = {0.21f, 0.18f}, k2 = {0.35f, 0.27f};
    std::vector<double> r0 = {1.508, 1.512, 1.509, 1.515};
    std::vector<int> active = std::vector<int>(5, 1);
    AngleUnits units{0.5 * 143.9325 * 3.0461741978670859e-4, -0.006981317, 0.0, 0.0, 0.0};
    double stbunit = 143.9325 * 0.017453292519943295;

    Xyz xyz() const { return Xyz{x.data(), 3}; }
    BendAngles bends() const
    {
        return BendAngles{bend_angles.data(), 2,       inplane.data(), kind.data(), ka.data(),
                          bend_theta0.data(), nullptr, nullptr};
    }
    StbTerms stbs() const
    {
        return StbTerms{stb_angle.data(),  b1.data(),         b2.data(), k1.data(), k2.data(), 2,
                        stb_angles.data(), stb_theta0.data(), r0.data()};
    }
    void bend_gradient() const
    {
        std::vector<double> g(x.size(), 0.0);
        ebend_grad_kernel(xyz(), bends(), units, active.data(), GradRows{g.data(), 3}, nullptr);
    }
    void bend_row(int i) const
    {
        std::vector<float> h[3];
        for (auto& r : h)
            r.assign(x.size(), 0.0f);
        ebend_hess_kernel(xyz(), i, bends(), units, HessRowSet{{h[0].data(), 3}, {h[1].data(), 3}, {h[2].data(), 3}});
    }
    std::vector<double> stb_gradient() const
    {
        std::vector<double> g(x.size(), 0.0);
        estb_grad_kernel(xyz(), stbs(), stbunit, active.data(), GradRows{g.data(), 3}, nullptr);
        return g;
    }
    double stb_energy() const
    {
        return estb_energy_kernel(xyz(), stbs(), stbunit, active.data(), nullptr, nullptr, nullptr, nullptr);
    }
    std::vector<float> stb_row(int i) const
    {
        std::vector<float> h[3];
        for (auto& r : h)
            r.assign(x.size(), 0.0f);
        estb_hess_kernel(xyz(), i, stbs(), stbunit, HessRowSet{{h[0].data(), 3}, {h[1].data(), 3}, {h[2].data(), 3}});
        std::vector<float> all;
        for (auto& r : h)
            all.insert(all.end(), r.begin(), r.end());
        return all;
    }
};

TEST(SharedBendAngle, StretchBendGradientIsTheSameWithOrWithoutTheBendBeforeIt)
{
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "own angle list" : "the bend's angle list");
        Chain c(swapped);
        // The bend at other coordinates: nothing it kept may serve.
        c.bend_gradient();
        c.x[3 * 1 + 1] += 0.05;
        c.x[3 * 4 + 2] -= 0.07;
        const std::vector<double> alone = c.stb_gradient();
        // The bend at these coordinates: the stretch-bend takes its angles.
        c.bend_gradient();
        const std::vector<double> after_bend = c.stb_gradient();
        for (std::size_t k = 3; k < alone.size(); ++k)
            EXPECT_EQ(alone[k], after_bend[k]) << "coordinate " << k;
        // And the gradient is the energy's: central differences.
        for (std::size_t k = 3; k < c.x.size(); ++k) {
            const double x0 = c.x[k], h = 1e-6;
            c.x[k] = x0 + h;
            const double up = c.stb_energy();
            c.x[k] = x0 - h;
            const double down = c.stb_energy();
            c.x[k] = x0;
            EXPECT_NEAR(after_bend[k], (up - down) / (2.0 * h), 1e-6 * std::max(1.0, std::fabs(after_bend[k])))
                << "coordinate " << k;
        }
    }
}

TEST(SharedBendAngle, StretchBendRowsAreTheSameWithOrWithoutTheBendRowBeforeThem)
{
    for (const bool swapped : {false, true})
        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE(testing::Message() << (swapped ? "own angle list" : "the bend's angle list") << ", row " << i);
            Chain c(swapped);
            // A bend row of another atom, then of this atom.
            c.bend_row(i == 1 ? 4 : 1);
            const std::vector<float> alone = c.stb_row(i);
            c.bend_row(i);
            const std::vector<float> after_bend = c.stb_row(i);
            ASSERT_EQ(alone.size(), after_bend.size());
            int nonzero = 0;
            for (std::size_t k = 0; k < alone.size(); ++k) {
                EXPECT_EQ(alone[k], after_bend[k]) << "element " << k;
                nonzero += alone[k] != 0.0f ? 1 : 0;
            }
            EXPECT_GT(nonzero, 0);
        }
}

} // namespace
