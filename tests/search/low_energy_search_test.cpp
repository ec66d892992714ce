// Structures whose minimized energy lies below -1600 kcal/mol, as large
// polar molecules reach: the distance-geometry and the deterministic
// torsion searches keep them as ordinary conformers and finish, where the
// KQFX search's own loop refuses them. Hexenol under MMFF94 with the user's
// dielectric constant set (Dielc dialog) to a small value scales its
// electrostatics far enough down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/ffield.h"
#include "search/distgeom.h"
#include "search/fastscan.h"
#include "search/kqfx.h"
#include "search/querylist.h"
#include "support/saved_value.h"
#include "support/search_fixture.h"

namespace {

class LowEnergySearch : public vxtest::KqfxSearch {
protected:
    void load_low(const char* job)
    {
        load("hexenol");
        ffchoice.dielectric = kDielectric;
        ffchoice.dielc_user = 1;
        kqfxset.Comp = 6;
        set_field(kqfxset.jobname, job);
        set_field(kqfxset.result1, std::string(job) + "_1.vrx");
        set_field(kqfxset.result2, std::string(job) + "_2.vrx");
        kqfxset.max = 8;   // a few minimizations show it
    }
    // Hexenol's minimized MMFF94 energy: 19.7 kcal/mol at 1.0, -166 at 0.02,
    // -2206 at 0.01.
    static constexpr double kDielectric = 0.01;
    vxtest::SavedValue<FFChoice> keep_ffchoice_{ffchoice};
};

TEST_F(LowEnergySearch, DistanceGeometryAndDeterministicSearchesKeepEnergiesBelowMinus1600)
{
    struct Case {
        const char* job;
        bool deterministic;
    };
    const Case cases[] = {{"lowdg", false}, {"lowfs", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        ASSERT_NO_FATAL_FAILURE(load_low(c.job));
        KqfxOutcome out;
        if (c.deterministic) {
            querylist().ntor = 0;
            add_rotatable_dihedrals();
            ASSERT_GT(querylist().ntor, 0);
            out = run_systematic_search();
        } else {
            out = run_distgeom_search();
        }
        EXPECT_NE(out.message.find("is finished"), std::string::npos) << out.message;
        const std::vector<vxtest::Conformer> confs = result((std::string(c.job) + "_2.vrx").c_str());
        ASSERT_FALSE(confs.empty());
        std::printf("%s: %zu conformers, lowest %.3f kcal/mol\n", c.job, confs.size(), confs[0].energy);
        EXPECT_LT(confs[0].energy, -1600.0);
    }
}

// The same set-up in the KQFX search, whose Part keeps the floor: its
// minimizations reach below it, yet nothing below it is written.
TEST_F(LowEnergySearch, KqfxSearchWritesNothingBelowMinus1600)
{
    ASSERT_NO_FATAL_FAILURE(load_low("lowkq"));
    const std::string first = kqfxset.result1;
    const KqfxOutcome out = run_kqfx_search();
    const std::vector<vxtest::Conformer> confs = result(first.c_str());
    std::printf("KQFX: %d minimized, lowest %.3f, %zu conformers written, first %.3f\n", out.minimized, out.emin,
                confs.size(), confs.empty() ? 0.0 : confs[0].energy);
    EXPECT_LT(out.emin, -1600.0);
    for (const vxtest::Conformer& c : confs)
        EXPECT_GE(c.energy, -1600.0);
}

} // namespace
