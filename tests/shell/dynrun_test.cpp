// A dynamics run through the calculation set-up: the steps it makes, Escape
// keeping the structure and the real step, the continuation from the restart
// files, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "shell/dynrun.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "base/status.h"

namespace {

const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count_of(const std::string& s, const std::string& what)
{
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

// Atoms count from 1 and the vector from 0: atom i has its x at 3 * (i - 1), followed by y and z.
std::vector<double> positions()
{
    std::vector<double> x;
    for (int i = 1; i <= natom; ++i)
        x.insert(x.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    return x;
}

class DynRun : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        std::snprintf(outdir, sizeof outdir, "%s", work_.str().c_str());
        std::snprintf(indir, sizeof indir, "%s", work_.str().c_str());
        // The QFX set is loaded and its types copied before MMFF94, so that MMFF94, the force
        // field of the run, is the set loaded last when the atoms are typed.
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        quietflag = 0;
        show_status(load_ff_params(FF_MMFF94));
        empty_structure_tables();
        const std::string sdf = std::string(VX_TEST_DATA) + "/calc/water8.sdf";
        // The sdf file is given by its full path in inname, so indir is emptied for the read and
        // then set back to the scratch directory.
        char dir[sizeof indir];
        std::snprintf(dir, sizeof dir, "%s", indir);
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", sdf.c_str());
        ASSERT_EQ(read_sdf(1, 0), 1);
        std::snprintf(indir, sizeof indir, "%s", dir);
        show_status(type_atoms());
        ffchoice.ffsel = FF_MMFF94;
        // Clearing comes after the loading steps, so their messages do not enter the error counts
        // of the tests.
        headless::clear();
        default_dynamics_settings();
        // The length is in femtoseconds; at the default step of 1 fs it makes 120 steps.
        dynset.runlength = 120;
        set_dynamics_restart(0);
    }
    // GoogleTest calls this even when the ASSERT in SetUp has ended it early, so end_calculation
    // also runs where no calculation was started.
    void TearDown() override
    {
        end_calculation();
        StateTest::TearDown();
    }
    vxtest::ScratchDir work_{"dynrun"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    fftest::LogCapture log_;
};

TEST_F(DynRun, RunsEveryStepAndLeavesTheRestartFiles)
{
    const std::vector<double> before = positions();
    headless::script_escape_at_poll(0);
    EXPECT_EQ(run_dynamics(), 120);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    EXPECT_NE(positions(), before);
    EXPECT_EQ(dynset.running, 0);
    const std::string log = log_.text();
    EXPECT_EQ(count_of(log, "Step   TotE"), 1);
    EXPECT_EQ(count_of(log, "Starting MD Runtime"), 0);   // 120 fs, equilibration 1 ps
    // The leading newline ties the match to a line that begins with step 100, not to a 100
    // elsewhere in the log.
    EXPECT_NE(log.find("\n 100  "), std::string::npos);
    EXPECT_NE(log.find("dynam.str written at step 120"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(work_.file("dynam.rst")));
    EXPECT_TRUE(std::filesystem::exists(work_.file("dynam.str")));
}

TEST_F(DynRun, EscapeKeepsTheStepAndTheContinuationFinishesTheRun)
{
    // Uninterrupted reference.
    headless::script_escape_at_poll(0);
    const std::vector<double> start = positions();
    ASSERT_EQ(run_dynamics(), 120);
    const std::vector<double> straight = positions();
    // The reference run's files must go: the stopped run has to leave its own, and a replace
    // answer is scripted just for the continuation.
    std::filesystem::remove(work_.file("dynam.rst"));
    std::filesystem::remove(work_.file("dynam.str"));

    // The same run stopped by Escape at the 60th step, then continued.
    for (int i = 1; i <= natom; ++i) {
        // Undoes the layout of positions(): atom 2 takes its x, y and z from start[3], start[4]
        // and start[5].
        atoms[i].x = start[3 * (i - 1)];
        atoms[i].y = start[3 * (i - 1) + 1];
        atoms[i].z = start[3 * (i - 1) + 2];
    }
    headless::script_escape_at_poll(60);
    EXPECT_EQ(run_dynamics(), 60);
    headless::script_escape_at_poll(0);
    headless::script_answers({1});   // replace the restart files
    set_dynamics_restart(1);
    // The result counts from the start of the whole run: 60 steps made before Escape and 60 more
    // now.
    EXPECT_EQ(run_dynamics(), 120);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    const std::vector<double> continued = positions();
    ASSERT_EQ(continued.size(), straight.size());
    // The largest difference in any single coordinate, not a distance between atoms.
    double worst = 0.0;
    for (size_t k = 0; k < continued.size(); ++k)
        worst = std::max(worst, std::fabs(continued[k] - straight[k]));
    // The structure file keeps 4 decimals: the continuation starts within
    // 5e-5 A of the stopped run and stays close over 60 fs.
    std::printf("[ figure ] continued vs uninterrupted run after 120 steps: largest difference %.2e A\n", worst);
    EXPECT_LT(worst, 1e-3);
    EXPECT_GT(worst, 0.0);   // the velocities were not taken from memory
}

TEST_F(DynRun, MissingRestartFilesRunNothing)
{
    // The scratch directory holds no dynam.rst or dynam.str at this point, so the restart has
    // nothing to read.
    set_dynamics_restart(1);
    const std::vector<double> before = positions();
    EXPECT_EQ(run_dynamics(), -1);
    EXPECT_EQ(headless::last("error").text, "Error reading dynamics restart file");
    // The failed restart also withdraws the request, so it does not carry over to the next run.
    EXPECT_EQ(get_dynamics_restart(), 0);
    EXPECT_EQ(positions(), before);
    EXPECT_FALSE(std::filesystem::exists(work_.file("dynam.rst")));
}

} // namespace
