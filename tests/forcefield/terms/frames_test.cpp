// The frame routines over the shared tables: the listings in their exact
// formats (the improper-torsion and harmonic-improper worked examples), the
// torsion restraint's short-bond note logged once per episode rather than at
// every call, and the Wilson term reading the angle list's flags.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/log.h"
#include "calc/calc.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/improperprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/terms/ecross.h"
#include "forcefield/terms/eoop.h"
#include "forcefield/terms/etor.h"
#include "model/restraints.h"
#include "support/process_state.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// Starts from the reset state (no interaction lists left by an earlier
// test's calculation: the torsion restraint below runs etor over ntors).
class Frames : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        fftest::reset_ff_state();
        ffunits = FFUnits{};
        printlevel = 0;
    }
    void TearDown() override
    {
        impropers.nimptor = 0;
        improper_k.clear();
        improper_phi0.clear();
        fixtor.count = 0;
        clear_torsion_params();
        clear_angle_params();
        ntors = 0;
        angles.nangle = 0;
        termfix::unload();
        fftest::reset_ff_state();
        ffunits = FFUnits{};
        printlevel = 0;
        StateTest::TearDown();
    }
    // The worked example's centre N1 with C2, C3 and H4.
    static void load_centre()
    {
        termfix::load({{"N1", 14, 0.0, 0.0, 0.0},
                       {"C2", 2, 1.4, 0.1, 0.05},
                       {"C3", 6, -0.7, 1.2, 0.3},
                       {"H4", 29, -0.6, -1.25, 0.25}},
                      {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}});
        impropers.nimptor = 1;
        impropers.t[0] = {1, 2, 3, 4};
    }
};

TEST_F(Frames, ImproperTorsionListingIsTheWorkedExample)
{
    load_centre();
    impropers.v[0] = {0.7f, 10.5f, 0.4f, 1.0f, -1.0f, 1.0f};
    ffunits.torsionunit = 1.0;
    {
        fftest::LogCapture log;
        EXPECT_NEAR(eimptor(), 4.968380, 5e-7);
        EXPECT_EQ(log.text(), "");
    }
    fftest::LogCapture log;
    printlevel = 1;
    EXPECT_NEAR(eimptor(), 4.968380, 5e-7);
    char line[200];
    std::snprintf(line, sizeof line,
                  "ImpTor:  %2s(%-3d)- %2s(%-3d)- %2s(%-3d)- %2s(%-3d)    %d %d %d %d     %8.3f    %-8.3f %-8.3f "
                  "%-8.3f = %-8.4f\n",
                  "C2", 2, "N1", 1, "C3", 3, "H4", 4, 2, 14, 6, 29, 152.304, 0.7, 10.5, 0.4, 4.968380);
    EXPECT_EQ(log.text(), std::string("\nImproper Torsion Terms\n"
                                      "        At1      At2      At3      At4       Types          Angle     V1      "
                                      "V2        V3         Etor\n") +
                              line);
    for (int i = 1; i <= 4; ++i)   // every atom carries the whole energy
        EXPECT_NEAR(atoms[i].energy, 2 * 4.968380, 1e-5) << i;   // once from each call above
}

TEST_F(Frames, HarmonicImpropersGiveTheWorkedExamplesAndNoListing)
{
    load_centre();
    printlevel = 1;
    const struct {
        float k, phi0;
        double e;
    } cases[] = {{30.0f, 10.0f, 0.271960}, {1.0f, -170.0f, 9.280434}};
    for (const auto& c : cases) {
        improper_k = {c.k};
        improper_phi0 = {c.phi0};
        fftest::LogCapture log;
        EXPECT_NEAR(eimprop(), c.e, 5e-7) << c.phi0;
        double vir[3] = {0.0, 0.0, 0.0};
        EXPECT_NEAR(eimprop_grad(vir), c.e, 5e-7) << c.phi0;
        EXPECT_EQ(log.text(), "");
    }
}

// A restraint whose central bond is all but gone is left out; the log says
// so once while the condition lasts, and again when it comes back.
TEST_F(Frames, ShortBondRestraintIsLoggedOncePerEpisode)
{
    termfix::load({{"C", 1, 0.0, 100.0, 0.0},
                   {"C", 1, 0.0, 0.0, 0.0},
                   {"C", 1, 0.0009, 0.0, 0.0},
                   {"C", 1, 0.0009, 0.0, 100.0}},
                  {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
    size_torsion_params();
    fixtor.count = 1;
    fixtor.a[0] = 1;
    fixtor.b[0] = 2;
    fixtor.c[0] = 3;
    fixtor.d[0] = 4;
    fixtor.target[0] = 60;
    ffunits.torsionunit = 1.0;
    const std::string note = "Rcb close to 0 in fix tor";
    fftest::LogCapture log;
    double vir[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(etor_grad(vir), 0.0);
        EXPECT_EQ(etor(), 0.0);
    }
    EXPECT_EQ(count_of(log.text(), note), 1);
    atoms[3].x = 1.5;   // a proper bond: the restraint counts again
    atoms[4].x = 1.5;
    EXPECT_GT(etor_grad(vir), 0.0);
    atoms[3].x = atoms[4].x = 0.0009;
    etor_grad(vir);
    etor_grad(vir);
    EXPECT_EQ(count_of(log.text(), note), 2);
}

// Wilson terms exist for the flagged entries of the angle list only; the
// listing prints atom numbers and the constant as stored.
TEST_F(Frames, WilsonTermsFollowTheAngleFlags)
{
    load_centre();
    atoms[1].z = 0.3;   // the centre out of the plane of its neighbours
    ASSERT_EQ(run_shown(get_angles), 1);
    ASSERT_EQ(angles.nangle, 3);
    size_angle_params();
    ffunits.angleunit = 0.021922;
    for (int e = 0; e < 3; ++e)
        angle_oop_k[static_cast<std::size_t>(e)] = 0.36f;
    angles.angle_oop[0] = 1;
    const double one = ewilson();
    EXPECT_GT(one, 0.0);
    angles.angle_oop[1] = angles.angle_oop[2] = 1;
    printlevel = 1;
    fftest::LogCapture log;
    const double three = ewilson();
    EXPECT_GT(three, one);
    const std::string text = log.text();
    EXPECT_EQ(text.rfind("\nWilson Out of Plane Bending Terms\n"
                         "    At1   At2   At3   At4      Angle     Oopconst     Eoop\n",
                         0),
              0u);
    EXPECT_EQ(count_of(text, "Oop: "), 3);
    EXPECT_EQ(count_of(text, "    0.360    = "), 3);
}

} // namespace
