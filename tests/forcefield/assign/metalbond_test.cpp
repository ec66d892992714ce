// Metal bonds of QFX: the generalized class-300 rows adjusted by the metal's
// electronic setting and the ligands trans to the bond, and kbond taking
// them (or reporting the bond missing when nothing gives a force constant).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/log.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/kbond.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/metalbond.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "forcefield/ffsupport.h"
#include "support/process_state.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

constexpr uint32_t SQUARE_PLANAR = AF_METAL1 | AF_METAL2 | AF_METAL4;
constexpr uint32_t LOW_SPIN = AF_METAL1 | AF_METAL2 | AF_METAL3;
constexpr uint32_t OVER_18 = AF_METAL2;

class MetalBond : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        clear_parameters();
        ffchoice.ffparm = FF_QFX;
    }
    void TearDown() override
    {
        termfix::unload();
        clear_parameters();
        reset_ffchoice();
        StateTest::TearDown();
    }
    void row(int t1, int t2, float k, float r0)
    {
        const int t[2] = {t1, t2};
        BondPrm& r = bondprm.row[bondprm.count++];
        make_type_key(r.key, t, 2);
        r.k = k;
        r.len = r0;
    }
    int lines_with(const char* what) const
    {
        const std::string s = log_.text();
        int n = 0;
        for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
            ++n;
        return n;
    }
    struct Result {
        int found;
        float k, r0;
    };
    Result ask(int a, int b)
    {
        Result r{0, 0.0f, 0.0f};
        const int ca = atoms[a].type >= 300 ? 300 : atoms[a].tclass;
        const int cb = atoms[b].type >= 300 ? 300 : atoms[b].tclass;
        r.found = trans_influence(a, b, bond_key(ca, cb), r.k, r.r0);
        return r;
    }

    fftest::LogCapture log_;
};

// Pt (type 350) square planar with Cl (12) trans to a methyl carbon (1) at
// 180 degrees and an amine N (8) cis to both.
void load_square_planar(uint32_t setting)
{
    termfix::load({{"PT1", 350, 0, 0, 0},
                   {"CL2", 12, 2.3, 0, 0},
                   {"C3", 1, -2.05, 0, 0},
                   {"N4", 8, 0, 2.1, 0}},
                  {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}});
    atoms[1].flags |= setting;
}

}  // namespace

TEST_F(MetalBond, ElectronicSettingFromTheFlags)
{
    struct Case {
        uint32_t flags;
        int state;
    } cases[] = {{0, 0},          {AF_METAL1, 0},      {OVER_18, 1},
                 {LOW_SPIN, 2},   {SQUARE_PLANAR, 3},  {AF_METAL1 | AF_METAL2 | AF_METAL3 | AF_METAL4, 0},
                 {AF_COORD | SQUARE_PLANAR, 3}};
    termfix::load({{"FE1", 326, 0, 0, 0}}, {});
    for (const Case& c : cases) {
        atoms[1].flags = c.flags;
        EXPECT_EQ(metal_state(1), c.state) << std::hex << c.flags;
    }
}

// The class rows adjusted by the setting and by the ligand trans to the bond:
// Cl trans to carbon is lengthened, the carbon trans to Cl shortened, each
// with one log line; the cis amine gets only the setting's factor on k.
TEST_F(MetalBond, SquarePlanarTransInfluence)
{
    row(12, 300, 2.0f, 2.30f);
    row(1, 300, 2.5f, 2.05f);
    row(8, 300, 1.8f, 2.10f);
    load_square_planar(SQUARE_PLANAR);
    const Result cl = ask(1, 2), c = ask(3, 1), n = ask(1, 4);
    EXPECT_EQ(cl.found, 1);
    EXPECT_FLOAT_EQ(cl.r0, 2.30f - 0.2f + 0.2f);   // halide on a low-spin/planar metal, then trans carbon
    EXPECT_FLOAT_EQ(cl.k, 3.0f);
    EXPECT_EQ(c.found, 1);
    EXPECT_FLOAT_EQ(c.r0, 2.05f - 0.1f);
    EXPECT_FLOAT_EQ(c.k, 3.75f);
    EXPECT_EQ(n.found, 1);
    EXPECT_FLOAT_EQ(n.r0, 2.10f);
    EXPECT_FLOAT_EQ(n.k, 2.7f);
    EXPECT_EQ(lines_with("Trans influence (+0.20 a) on metal-cl or br bond for 1 - 2\n"), 1);
    EXPECT_EQ(lines_with("trans influence (-0.1 a) on metal-ligand bond: 1 - 3\n"), 1);

    // Bent to 120 degrees the carbon is no longer trans: no adjustment.
    atoms[3].x = -1.025;
    atoms[3].y = -1.775;
    EXPECT_FLOAT_EQ(ask(1, 2).r0, 2.10f);
    EXPECT_FLOAT_EQ(ask(1, 3).r0, 2.05f);
}

TEST_F(MetalBond, SettingsAndLigandRules)
{
    row(2, 300, 2.0f, 2.00f);
    row(6, 300, 2.0f, 2.05f);
    row(11, 300, 2.0f, 1.95f);
    struct Case {
        const char* what;
        uint32_t setting;
        int ligand;
        float r0, k;
    } cases[] = {
        {"plain", 0, 2, 2.00f, 2.0f},
        {"more than 18 electrons", OVER_18, 2, 2.15f, 2.0f},
        {"low spin, sp2 carbon", LOW_SPIN, 2, 1.85f, 3.0f},
        {"low spin, oxygen", LOW_SPIN, 6, 1.95f, 3.0f},
        {"low spin, fluorine", LOW_SPIN, 11, 1.75f, 3.0f},
        {"square planar, oxygen", SQUARE_PLANAR, 6, 1.95f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        termfix::load({{"FE1", 326, 0, 0, 0}, {"L2", c.ligand, 2.0, 0, 0}}, {{1, 2, 1}});
        atoms[1].flags |= c.setting;
        const Result r = ask(1, 2);
        EXPECT_EQ(r.found, 1);
        EXPECT_FLOAT_EQ(r.r0, c.r0);
        EXPECT_FLOAT_EQ(r.k, c.k);
    }
}

// Without a class row the rules give a usable pair only where they set both
// the length and the force constant; a computed length alone is not enough.
TEST_F(MetalBond, LigandRulesWithoutARow)
{
    struct Case {
        const char* what;
        int ligand, next;
        int found;
        float r0, k;
    } cases[] = {
        {"nitrile N", 10, 4, 1, 1.91f, 2.0f},
        {"carbonyl O", 7, 3, 1, 1.70f, 2.0f},
        {"ether O", 6, 1, 0, 0, 0},
        {"imine N next to carbonyl O, no k", 41, 7, 0, 1.67f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        termfix::load({{"FE1", 326, 0, 0, 0}, {"L2", c.ligand, 1.9, 0, 0}, {"X3", c.next, 3.1, 0, 0}},
                      {{1, 2, 1}, {2, 3, 1}});
        atoms[1].vdwrad = 1.32f;
        const Result r = ask(1, 2);
        EXPECT_EQ(r.found, c.found);
        if (c.found != 0 || c.r0 != 0) {
            EXPECT_FLOAT_EQ(r.r0, c.r0);
            EXPECT_FLOAT_EQ(r.k, c.k);
        }
    }
}

// Two metals: the metal-metal row plus the radii, shortened by a multiple bond.
TEST_F(MetalBond, MetalMetal)
{
    row(300, 300, 1.5f, 2.52f);
    termfix::load({{"RE1", 375, 0, 0, 0}, {"RE2", 375, 2.3, 0, 0}, {"MO3", 342, 0, 2.5, 0}},
                  {{1, 2, 4}, {1, 3, 1}});
    atoms[1].radius = atoms[2].radius = 1.37f;
    atoms[3].radius = 1.45f;
    const Result rr = ask(1, 2), rm = ask(1, 3);
    EXPECT_EQ(rr.found, 1);
    EXPECT_FLOAT_EQ(rr.r0, 2.52f + 2 * 1.37f - 2.52f - 0.19f * 4);
    EXPECT_FLOAT_EQ(rr.k, 1.5f);
    EXPECT_FLOAT_EQ(rm.r0, 2.52f + 1.37f + 1.45f - 2.52f);
}

// kbond: a metal bond takes the adjusted class row and logs it; a bond the
// rules cannot give constants is missing, with the usual line.
TEST_F(MetalBond, KbondTakesTheGeneralizedRows)
{
    row(12, 300, 2.0f, 2.30f);
    row(1, 300, 2.5f, 2.05f);
    load_square_planar(SQUARE_PLANAR);
    EXPECT_EQ(run_shown(kbond, nullptr), 0);   // Pt-N (8) has no row
    const int ptcl = find_ff_bond(1, 2), ptc = find_ff_bond(1, 3);
    EXPECT_FLOAT_EQ(static_cast<float>(bond_r0[ptcl]), 2.30f);
    EXPECT_FLOAT_EQ(static_cast<float>(bond_k[ptc]), 3.75f);
    EXPECT_FLOAT_EQ(static_cast<float>(bond_r0[ptc]), 1.95f);
    EXPECT_EQ(lines_with("Using generalized metal bonds for QFX force field - 1 2 of types 350 12\n"), 1);
    EXPECT_EQ(lines_with("Bond constants missing for bond 1 - 4 of type 350 - 8\n"), 1);

    row(8, 300, 1.8f, 2.10f);
    EXPECT_EQ(run_shown(kbond, nullptr), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(bond_k[find_ff_bond(1, 4)]), 2.7f);
}
