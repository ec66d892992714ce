// The table of energy terms and its drivers: every row is complete, and the
// energy, gradient and Hessian-row drivers run exactly the terms whose
// switches are on, giving the term routines' own results.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "calc/terms.h"
#include "forcefield/ffsupport.h"
#include "forcefield/terms/estr.h"
#include "support/fdcheck.h"
#include "support/termfixture.h"

namespace {

using fdcheck::Coords;

class Terms : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::reset_ff_state();
        ffchoice.ffparm = FF_MMFF94;
        reset_printlevel();
        reset_calc_records();
        // Propane, off its reference lengths.
        termfix::load({{"C", 1, 0.0, 0.0, 0.0},
                       {"C", 1, 1.58, 0.05, 0.0},
                       {"C", 1, 2.1, 1.5, 0.1},
                       {"H", 5, -0.4, -0.3, 1.0},
                       {"H", 5, 2.0, -0.4, -0.9}},
                      {{1, 2, 1}, {2, 3, 1}, {1, 4, 1}, {2, 5, 1}});
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            bond_k[e] = 4.5 + e;
            bond_r0[e] = atoms[ffbonds.b[e][1]].type == 5 ? 1.09 : 1.52;
        }
        ffunits.bond_cubic = -2.0;
        ffunits.bond_quartic = 2.3;
    }
    void TearDown() override
    {
        termfix::unload();
        fftest::reset_ff_state();
        reset_calc_records();
    }
    static void all_switches(int v)
    {
        for (int t = 0; t < nenergy_terms; ++t)
            ffterms.*energy_terms[t].use = v;
    }
};

TEST_F(Terms, EveryRowIsCompleteAndOwnsItsSwitchSlotAndRows)
{
    std::set<std::string> names;
    std::set<const void*> slots, rows;
    for (int t = 0; t < nenergy_terms; ++t) {
        const EnergyTerm& e = energy_terms[t];
        ASSERT_NE(e.name, nullptr);
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_TRUE(slots.insert(&(ffterms.*e.use)).second) << e.name;
        EXPECT_TRUE(slots.insert(&(energies.*e.slot)).second) << e.name;
        EXPECT_TRUE(rows.insert(&(gradients.*e.grad)).second) << e.name;
        EXPECT_NE(e.energy, nullptr) << e.name;
        EXPECT_NE(e.gradient, nullptr) << e.name;
        EXPECT_NE(e.hessian, nullptr) << e.name;
    }
    EXPECT_GE(nenergy_terms, 1);
}

// Each term alone on, then all off: the three drivers agree on whether it ran.
TEST_F(Terms, AllThreeDriversRunTheSameTerms)
{
    const int row_atom = 2;
    for (int on = -1; on < nenergy_terms; ++on) {
        all_switches(0);
        if (on >= 0)
            ffterms.*energy_terms[on].use = 1;
        SCOPED_TRACE(on >= 0 ? energy_terms[on].name : "all off");

        const double e = terms_energy();
        const double eg = terms_gradient();
        terms_hessian_row(row_atom);
        double hsum = 0.0, gsum = 0.0;
        for (int j = 1; j <= natom; ++j) {
            for (int c = 0; c < 3; ++c) {
                hsum += std::fabs(hessrowx[j][c]) + std::fabs(hessrowy[j][c]) + std::fabs(hessrowz[j][c]);
                gsum += std::fabs(gradients.g[j][c]);
            }
        }
        EXPECT_EQ(e != 0.0, on >= 0);
        EXPECT_EQ(eg != 0.0, on >= 0);
        EXPECT_EQ(gsum != 0.0, on >= 0);
        EXPECT_EQ(hsum != 0.0, on >= 0);
        EXPECT_NEAR(e, eg, 1e-12 * std::max(1.0, std::fabs(e)));
        for (int t = 0; t < nenergy_terms; ++t)
            EXPECT_EQ(energies.*energy_terms[t].slot != 0.0, t == on) << energy_terms[t].name;
    }
}

TEST_F(Terms, DriversGiveTheTermRoutinesResults)
{
    all_switches(0);
    ffterms.use_bond = 1;
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 99.0f;   // stale shares from an earlier run
    energies.bnd = 7.0;            // a stale total of another term

    const double e = terms_energy();
    EXPECT_EQ(energies.bnd, 0.0);
    EXPECT_EQ(energies.total, e);
    EXPECT_EQ(energies.str, e);
    std::vector<float> share(natom + 1);
    for (int i = 1; i <= natom; ++i)
        share[i] = atoms[i].energy;
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 0.0f;
    EXPECT_EQ(estr(), e);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].energy, share[i]) << i;

    // Gradient: g is the sum of the term rows, the virial is reset first.
    energies.vir[0] = energies.vir[1] = energies.vir[2] = 5.0;
    const double eg = terms_gradient();
    EXPECT_NEAR(eg, e, 1e-12);
    const Coords x = termfix::coords();
    Coords g(x.size(), 0.0);
    termfix::copy_rows(gradients.g, g);
    const std::array<double, 3> vir = fdcheck::virial_of_gradient(x, g);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(energies.vir[c], vir[c], 1e-12);
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(gradients.g[i][c], gradients.gstr[i][c]);

    // Hessian row: stale values are cleared before the row is built.
    hessrowy[3][1] = 123.0f;
    terms_hessian_row(1);
    EXPECT_EQ(hessrowy[3][1], 0.0f);   // atom 3 shares no bond with atom 1
}

TEST_F(Terms, DriverHessianRowsAreTheDerivativeOfTheDriverGradient)
{
    all_switches(1);
    auto grad = [](const Coords& x, Coords& g) {
        termfix::put(x);
        const double e = terms_gradient();
        termfix::copy_rows(gradients.g, g);
        return e;
    };
    auto energy = [](const Coords& x) {
        termfix::put(x);
        return terms_energy();
    };
    auto hess = [](const Coords& x, int i, std::array<Coords, 3>& rows) {
        termfix::put(x);
        terms_hessian_row(i);
        termfix::copy_hess_rows(rows);
    };
    const Coords x = termfix::coords();
    const fdcheck::Mismatch g = fdcheck::gradient_vs_energy(x, energy, grad);
    const fdcheck::Mismatch h = fdcheck::hessian_vs_gradient(x, grad, hess);
    EXPECT_LT(g.max_rel, 1e-7) << g.where();
    EXPECT_LT(h.max_rel, 5e-7) << h.where();
    std::printf("[ fd    ] drivers (propane)        grad max abs %.2e  hess max abs %.2e (rel %.2e)\n", g.max_abs,
                h.max_abs, h.max_rel);
}

} // namespace
