// Through a minimization the MMFF94 pair loops keep the pairs they visit
// from one evaluation to the next. The energy and gradient with kept pairs
// must be the full walk's, bit for bit, and a change the kept pairs do not
// describe (atoms moved past the neighbour list's skin, atoms made
// inactive or active again, a charge that becomes zero or stops being zero)
// must make the loops walk again.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/calc_setup.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

const std::string SUITE_SDF = std::string(VX_TEST_DATA) + "/forcefield/terms/mmff94_energies.sdf";

class PairPlans : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        load_ff_params(FF_QFX);
        copy_qfx_types();
    }
    void TearDown() override
    {
        end_pair_plan_run();
        end_calculation();
        StateTest::TearDown();
    }
    static void read_record(int n)
    {
        load_ff_params(FF_MMFF94);
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", SUITE_SDF.c_str());
        ASSERT_EQ(read_sdf(n, 0), 1);
        type_atoms();
        headless::clear();
    }
    vxtest::ScratchDir work_{"pairplan"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
};

// The energy, then every gradient component of atoms 1..natom.
std::vector<double> energy_and_gradient()
{
    std::vector<double> v{terms_gradient()};
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            v.push_back(gradients.g[i][c]);
    return v;
}

void shift_atom(int i, double dx)
{
    atoms[i].x += dx;
    atoms[i].y -= 0.5 * dx;
}

TEST_F(PairPlans, KeptPairsGiveTheWalksEnergyAndGradient)
{
    // Each change is made after the pairs were kept at the state before it.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    int charged = 0;
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"atoms moved within the skin", [] { shift_atom(1, 0.01); shift_atom(natom, -0.02); }},
        {"an atom moved past the skin", [] { shift_atom(2, 1.5); }},
        // A pair counts while one of its atoms is active.
        {"two atoms made inactive", [] { atoms[1].active = 0; atoms[natom].active = 0; }},
        {"the atoms active again", [] { atoms[1].active = 1; atoms[natom].active = 1; }},
        {"a charge set to zero", [&] { atoms[charged].charge = 0.0; }},
        {"the charge back", [&] { atoms[charged].charge = 0.25; }},
    };
    for (int record : {1, 7, 19}) {
        SCOPED_TRACE("record " + std::to_string(record));
        read_record(record);
        ASSERT_EQ(run_setup(), 1);
        ASSERT_GE(natom, 4);
        charged = 0;
        for (int i = 1; i <= natom && charged == 0; ++i)
            if (atoms[i].charge != 0.0)
                charged = i;
        ASSERT_NE(charged, 0);
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            begin_pair_plan_run();
            energy_and_gradient();   // the pairs kept at the state before the change
            c.apply();
            const std::vector<double> kept = energy_and_gradient();
            const std::vector<double> again = energy_and_gradient();
            end_pair_plan_run();
            const std::vector<double> walked = energy_and_gradient();
            ASSERT_EQ(kept.size(), walked.size());
            for (std::size_t k = 0; k < walked.size(); ++k) {
                EXPECT_EQ(kept[k], walked[k]) << "component " << k;
                EXPECT_EQ(again[k], walked[k]) << "component " << k;
            }
        }
    }
}

} // namespace
