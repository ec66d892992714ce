// Urey-Bradley terms from the "ureybrad" rows: kureybrad finds every row of
// an angle's class key (smaller end class first, each matching row a term of
// its own), and the term table's drivers give the spring energy
// ureyunit k (r13 - r0)^2 of each, its gradient and its Hessian rows (checked
// against finite differences). No shipped force field has such a row, so a
// small fixture carries them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/status.h"
#include "calc/terms.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/kcross.h"
#include "forcefield/assign/keys.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "support/fdcheck.h"
#include "support/process_state.h"
#include "support/termfixture.h"

namespace {

using fdcheck::Coords;

class UreyBradley : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        // Ethanol's heavy chain with its hydroxyl hydrogen: C1-C2-O3-H4,
        // classes 1, 1, 6, 21.
        termfix::load({{"C", 1, 0.0, 0.0, 0.0},
                       {"C", 1, 1.53, 0.05, -0.02},
                       {"O", 6, 2.02, 1.38, 0.1},
                       {"H", 21, 2.95, 1.36, 0.32}},
                      {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
        Status st;
        ASSERT_EQ(1, get_angles(st));
        ASSERT_EQ(2, angles.nangle);
        ffunits.ureyunit = 1.0;
        ureybradprm.count = 0;
        // Two rows of the C-C-O key, one of C-O-H (its end classes 1 < 21
        // come first), one of a key no angle has.
        row("  1  1  6", 2.0f, 2.5f);
        row("  1  6 21", 0.8f, 1.9f);
        row("  1  1  6", 0.5f, 2.3f);
        row("  6  1  6", 9.0f, 2.4f);
        ffterms = FFTerms{};
        ffterms.use_urey = 1;
    }
    void TearDown() override
    {
        ureybradprm.count = 0;
        clear_ureys();
        termfix::unload();
        StateTest::TearDown();
    }
    static void row(const char* key, float k, float r0)
    {
        UreyBradPrm& r = ureybradprm.row[static_cast<std::size_t>(ureybradprm.count++)];
        std::snprintf(r.key, sizeof r.key, "%s", key);
        r.k = k;
        r.dist = r0;
    }
    static double r13(int a, int c)
    {
        const double dx = atoms[a].x - atoms[c].x, dy = atoms[a].y - atoms[c].y, dz = atoms[a].z - atoms[c].z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

TEST_F(UreyBradley, EveryRowOfAnAnglesKeyIsATerm)
{
    kureybrad();
    ASSERT_EQ(3, nurey);
    EXPECT_EQ(1, ffterms.use_urey);
    struct Want {
        int centre;
        float k, r0;
    };
    const Want want[] = {{2, 2.0f, 2.5f}, {2, 0.5f, 2.3f}, {3, 0.8f, 1.9f}};
    double e = 0.0;
    for (int t = 0; t < 3; ++t) {
        const auto u = static_cast<std::size_t>(t);
        EXPECT_EQ(want[t].centre, ureys[u][1]) << t;
        EXPECT_EQ(want[t].k, urey_k[u]) << t;
        EXPECT_EQ(want[t].r0, urey_r0[u]) << t;
        const double dr = r13(ureys[u][0], ureys[u][2]) - want[t].r0;
        e += want[t].k * dr * dr;
    }
    // The 1-3 pairs are C1...O3 (twice) and C2...H4.
    EXPECT_EQ(4, ureys[0][0] + ureys[0][2]);
    EXPECT_EQ(6, ureys[2][0] + ureys[2][2]);
    EXPECT_NEAR(terms_energy(), e, 1e-12);
    EXPECT_NEAR(energies.urey, e, 1e-12);
    // A structure with no matching row switches the term off.
    ureybradprm.count = 0;
    row("  6  1  6", 9.0f, 2.4f);
    kureybrad();
    EXPECT_EQ(0, nurey);
    EXPECT_EQ(0, ffterms.use_urey);
}

TEST_F(UreyBradley, DriversGiveGradientAndHessianRowsOfTheEnergy)
{
    kureybrad();
    ASSERT_EQ(3, nurey);
    const Coords x0 = termfix::coords();
    auto energy = [](const Coords& x) {
        termfix::put(x);
        return terms_energy();
    };
    auto grad = [](const Coords& x, Coords& g) {
        termfix::put(x);
        const double e = terms_gradient();
        g.assign(x.size(), 0.0);
        termfix::copy_rows(gradients.g, g);
        return e;
    };
    auto hess = [](const Coords& x, int i, std::array<Coords, 3>& rows) {
        termfix::put(x);
        terms_hessian_row(i);
        for (auto& r : rows)
            r.assign(x.size(), 0.0);
        termfix::copy_hess_rows(rows);
    };
    const fdcheck::Mismatch mg = fdcheck::gradient_vs_energy(x0, energy, grad);
    EXPECT_LE(mg.max_rel, 1e-7) << mg.where();
    EXPECT_GT(mg.scale, 0.01);   // the springs are stretched: a real gradient
    const fdcheck::Mismatch mh = fdcheck::hessian_vs_gradient(x0, grad, hess);
    EXPECT_LE(mh.max_rel, 1e-5) << mh.where();
    Coords g;
    grad(x0, g);
    // The centre atom of a term gets nothing from it: atom 2 only from the
    // C2...H4 spring, along the 2-4 line.
    const double d[3] = {atoms[2].x - atoms[4].x, atoms[2].y - atoms[4].y, atoms[2].z - atoms[4].z};
    const double* g2 = &g[6];
    const double cross[3] = {g2[1] * d[2] - g2[2] * d[1], g2[2] * d[0] - g2[0] * d[2], g2[0] * d[1] - g2[1] * d[0]};
    EXPECT_GT(std::fabs(g2[0]) + std::fabs(g2[1]) + std::fabs(g2[2]), 1e-3);
    for (double c : cross)
        EXPECT_NEAR(c, 0.0, 1e-12);
    EXPECT_LE(fdcheck::net_force(g), 1e-12);
    EXPECT_LE(fdcheck::net_torque(x0, g), 1e-12);
}

} // namespace
