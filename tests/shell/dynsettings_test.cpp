// The Dynamics dialog against the headless controls: what it shows when it
// opens, the field checks at OK in their order, the snapshot choice of the
// output file, RestartMD, and the command after the dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "shell/dynsettings.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "ui/filedialogs.h"

namespace {

int dlg_tag;
DlgHandle const dlg = &dlg_tag;

// The tests act as the user would: dynam_init opens the dialog, control texts are set, and
// dynam_command receives the button id, with 1 for OK and 2 for Cancel. Results are read from
// dynset, the restart flag and the recorded messages.
class DynamDialog : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear();
        headless::clear_controls();
        natom = 3;   // OK reads the fields only when there is a structure
    }
    void TearDown() override
    {
        headless::clear_controls();
        StateTest::TearDown();
    }
    // Changes the control texts and nothing else; dynset follows when OK reads them. It must come
    // after dynam_init, which writes its own texts into the fields.
    void fill(const std::vector<std::pair<int, const char*>>& fields)
    {
        for (const auto& f : fields)
            headless::set_control_text(dlg, f.first, f.second);
    }
};

TEST_F(DynamDialog, OpensWithTheDefaultsAndForgetsTheLastRun)
{
    // Values unlike the defaults are set first, so the defaults found afterwards must come from
    // dynam_init.
    dynset.runlength = 5000;
    dynset.timestep = 0.002f;
    dynset.sample = 1;
    set_dynamics_restart(1);
    dynam_init(dlg);
    EXPECT_EQ(get_dynamics_restart(), 0);
    // Run time is shown in ps and the time step in fs, so 10000 fs appears as 10 and 0.001 ps as
    // 1.00. The decimal fields are padded to six characters, and a longer number such as 1000.00
    // is not cut.
    const struct {
        int id;
        const char* text;
    } shown[] = {{DYN_RUNTIME, "10"},          {DYN_TIMESTEP, "  1.00"},    {DYN_INITTEMP, "300.00"},
                 {DYN_BATHTEMP, "300.00"},     {DYN_VISCOSITY, "  0.00"},   {DYN_HEATTRANSFER, "  1.00"},
                 {DYN_EQUILTIME, "1000.00"},   {DYN_SAMPLETIME, "10"}};
    for (const auto& s : shown)
        EXPECT_EQ(headless::control_text(dlg, s.id), s.text) << s.id;
    EXPECT_EQ(headless::control_check(dlg, DYN_SAMPLE), 0);
    EXPECT_EQ(dynset.runlength, 10000);
    EXPECT_FLOAT_EQ(dynset.timestep, 0.001f);
    EXPECT_EQ(dynset.sample, 0);

    // OK on the fields as shown keeps the defaults and marks the run.
    EXPECT_EQ(dynam_command(dlg, 1), 1);
    EXPECT_EQ(dynset.runlength, 10000);
    EXPECT_FLOAT_EQ(dynset.timestep, 0.001f);
    EXPECT_FLOAT_EQ(dynset.equiltime, 1.0f);
    EXPECT_FLOAT_EQ(dynset.heattransfer, 0.001f);
    // OK with nothing refused sets running, which is how the refusal test below tells an accepted
    // dialog from one kept open.
    EXPECT_EQ(dynset.running, 1);
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(DynamDialog, OkStoresTheFieldsInTheirUnits)
{
    dynam_init(dlg);
    fill({{DYN_RUNTIME, "3"},
          {DYN_TIMESTEP, "0.5"},
          {DYN_INITTEMP, "250"},
          {DYN_BATHTEMP, "310"},
          {DYN_VISCOSITY, "2"},
          {DYN_HEATTRANSFER, "20"},
          {DYN_EQUILTIME, "200"}});
    ASSERT_EQ(dynam_command(dlg, 1), 1);
    // 3 ps become 3000 fs, while the step of 0.5 fs is stored as 0.0005 ps.
    EXPECT_EQ(dynset.runlength, 3000);
    EXPECT_FLOAT_EQ(dynset.timestep, 0.0005f);
    EXPECT_FLOAT_EQ(dynset.inittemp, 250.0f);
    EXPECT_FLOAT_EQ(dynset.bathtemp, 310.0f);
    // Viscosity is divided by 10, while heat transfer and equilibration time are divided by 1000:
    // 2 gives 0.2, 20 gives 0.02 and 200 gives 0.2.
    EXPECT_FLOAT_EQ(dynset.viscosity, 0.2f);
    EXPECT_FLOAT_EQ(dynset.heattransfer, 0.02f);
    EXPECT_FLOAT_EQ(dynset.equiltime, 0.2f);
}

// Each refused field: its message, the dialog kept open, and the fields
// read before it already stored.
TEST_F(DynamDialog, RefusesEachFieldInOrder)
{
    // Text without a number and an empty field read as 0, so "ten" is refused like "0" and the
    // empty bath temperature like a missing one. Viscosity is the exception: it is refused below
    // 0, not at 0.
    const struct {
        int id;
        const char* value;
        const char* message;
    } cases[] = {
        {DYN_RUNTIME, "0", "You must enter a total run time."},
        {DYN_RUNTIME, "ten", "You must enter a total run time."},
        {DYN_TIMESTEP, "0", "You must enter a time step value."},
        {DYN_INITTEMP, "-5", "You must enter a sample temperature."},
        {DYN_BATHTEMP, "", "You must enter a bath temperature."},
        {DYN_VISCOSITY, "-0.1", "You must enter a Viscosity."},
        {DYN_HEATTRANSFER, "0", "You must enter a heat transfer number."},
        {DYN_EQUILTIME, "0", "You must enter an equilibration time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        headless::clear();
        // Reopening puts valid defaults back into the fields, so each pass has exactly one bad
        // value.
        dynam_init(dlg);
        // 7 and 2 differ from the defaults 10 and 1.00, which lets the checks below tell stored
        // fields from untouched ones. The bad value is written after them so that it wins when it
        // belongs to one of these two fields.
        fill({{DYN_RUNTIME, "7"}, {DYN_TIMESTEP, "2"}});
        headless::set_control_text(dlg, c.id, c.value);
        dynset.running = 0;
        EXPECT_EQ(dynam_command(dlg, 1), DYN_DLG_STAY);
        ASSERT_EQ(headless::count("error"), 1);
        EXPECT_EQ(headless::last("error").text, c.message);
        EXPECT_EQ(headless::last("error").caption, "Dynamics Setup");
        EXPECT_EQ(dynset.running, 0);
        // Run time is read first: when a later field is refused, its 7 ps are already stored as
        // 7000.
        if (c.id != DYN_RUNTIME) {
            EXPECT_EQ(dynset.runlength, 7000);
        }
        // The time step comes second, so its 2 fs are stored as 0.002 ps for each refusal after
        // it.
        if (c.id != DYN_RUNTIME && c.id != DYN_TIMESTEP) {
            EXPECT_FLOAT_EQ(dynset.timestep, 0.002f);
        }
    }
}

// An equilibration that lasts the whole run is said before the run starts:
// Cancel keeps the dialog open, OK runs it as set.
TEST_F(DynamDialog, AnEquilibrationCoveringTheRunIsAnnounced)
{
    // The question comes when the equilibration is at least as long as the run: 1 ps is 1000 fs,
    // so 1000 and 5000 ask and 500 does not. With 10 ps, 1000 fs is a tenth of the run.
    const struct {
        const char* runtime;
        const char* equil;
        bool asked;
    } cases[] = {{"1", "1000", true}, {"1", "5000", true}, {"1", "500", false}, {"10", "1000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.runtime) + " ps, " + c.equil + " fs");
        // Both answers are tried for every case. Where nothing is asked the scripted answer has no
        // effect and OK returns 1 both times.
        for (int answer : {0, 1}) {
            headless::clear();
            dynam_init(dlg);
            fill({{DYN_RUNTIME, c.runtime}, {DYN_EQUILTIME, c.equil}});
            headless::script_answers({answer});
            const int result = dynam_command(dlg, 1);
            EXPECT_EQ(headless::count("question"), c.asked ? 1 : 0);
            EXPECT_EQ(result, (c.asked && answer == 0) ? DYN_DLG_STAY : 1);
            if (c.asked) {
                EXPECT_EQ(headless::last("question").caption, "Dynamics Setup");
                EXPECT_NE(headless::last("question").text.find("covers the whole run (1 ps)"), std::string::npos)
                    << headless::last("question").text;
            }
        }
    }
}

TEST_F(DynamDialog, ViscosityZeroAndNegativeRunTimeAreAccepted)
{
    dynam_init(dlg);
    fill({{DYN_VISCOSITY, "0"}, {DYN_RUNTIME, "-2"}});
    EXPECT_EQ(dynam_command(dlg, 1), 1);
    // Run time is refused at 0 alone, so -2 ps passes and is stored with its sign as -2000.
    EXPECT_EQ(dynset.runlength, -2000);
    EXPECT_FLOAT_EQ(dynset.viscosity, 0.0f);
}

TEST_F(DynamDialog, SnapshotsChooseTheirFileAtOk)
{
    vxtest::ScratchDir work{"dynam_dlg"};
    std::snprintf(outdir, sizeof outdir, "%s", work.str().c_str());
    std::snprintf(outname, sizeof outname, "%s", "snap.vrx");

    // Answers are taken in the order the dialogs appear. In the last case the file dialog is
    // accepted, the exists question is answered with rename, and the file dialog that follows is
    // cancelled, so snapshots end up off.
    const struct {
        const char* name;
        const char* sampletime;
        bool exists;
        std::vector<int> answers;   // file dialog, then the exists question
        int sample;
        int sampletime_after;
    } cases[] = {
        {"chosen, new file", "20", false, {1}, 1, 20},
        {"below 5 raised to 5", "3", false, {1}, 1, 5},
        {"file dialog cancelled", "20", false, {0}, 0, 20},
        {"existing file replaced", "20", true, {1, FILEXIST_REPLACE}, 1, 20},
        {"existing file, rename cancelled", "20", true, {1, FILEXIST_RENAME, 0}, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without the file; remove does no harm when there is none. The ofstream
        // below is a temporary, closed at the end of its statement, so the file is complete before
        // the dialog looks for it.
        std::filesystem::remove(work.file("snap.vrx"));
        if (c.exists)
            std::ofstream(work.file("snap.vrx")) << "x\n";
        headless::clear();
        dynam_init(dlg);
        // dynam_init leaves the box unchecked, so this one click turns snapshots on.
        EXPECT_EQ(dynam_command(dlg, DYN_SAMPLE), DYN_DLG_STAY);
        EXPECT_EQ(headless::control_check(dlg, DYN_SAMPLE), 1);
        headless::set_control_text(dlg, DYN_SAMPLETIME, c.sampletime);
        headless::script_answers(c.answers);
        EXPECT_EQ(dynam_command(dlg, 1), 1) << "a cancelled choice still runs, without snapshots";
        EXPECT_EQ(dynset.sample, c.sample);
        // The sample time is stored even when the file choice is cancelled: sample goes back to 0
        // but sampletime is 20.
        EXPECT_EQ(dynset.sampletime, c.sampletime_after);
        EXPECT_EQ(headless::count("error"), 0);
    }

    // A sample time of 0 is refused before any file is chosen.
    headless::clear();
    dynam_init(dlg);
    dynam_command(dlg, DYN_SAMPLE);
    headless::set_control_text(dlg, DYN_SAMPLETIME, "0");
    EXPECT_EQ(dynam_command(dlg, 1), DYN_DLG_STAY);
    EXPECT_EQ(headless::last("error").text, "You must enter a sample time.");
    EXPECT_EQ(headless::count("question"), 0);

    // The box unchecks on a second click and Default Parm clears it too.
    dynam_command(dlg, DYN_SAMPLE);
    // The refused OK left the box checked, so the click before this was the second one and
    // switched it off.
    EXPECT_EQ(dynset.sample, 0);
    EXPECT_EQ(headless::control_check(dlg, DYN_SAMPLE), 0);
    // Checked once more so that Default Parm has a box to clear, as well as the run time of 99 to
    // put back to 10.
    dynam_command(dlg, DYN_SAMPLE);
    headless::set_control_text(dlg, DYN_RUNTIME, "99");
    EXPECT_EQ(dynam_command(dlg, DYN_DEFAULTS), DYN_DLG_STAY);
    EXPECT_EQ(dynset.sample, 0);
    EXPECT_EQ(headless::control_check(dlg, DYN_SAMPLE), 0);
    EXPECT_EQ(headless::control_text(dlg, DYN_RUNTIME), "10");
}

TEST_F(DynamDialog, RestartCancelAndAnEmptyStructure)
{
    dynam_init(dlg);
    headless::set_control_text(dlg, DYN_RUNTIME, "0");   // never read by RestartMD
    // RestartMD closes the dialog with 1, as OK does, and differs by setting the restart flag.
    EXPECT_EQ(dynam_command(dlg, DYN_RESTART), 1);
    EXPECT_EQ(get_dynamics_restart(), 1);
    EXPECT_EQ(headless::count("error"), 0);

    // Opening the dialog again drops the restart request just made, and Cancel, which returns 0,
    // leaves it dropped.
    dynam_init(dlg);
    EXPECT_EQ(dynam_command(dlg, 2), 0);
    EXPECT_EQ(get_dynamics_restart(), 0);

    // Without atoms OK returns 1 and reads no field, so the time step of 0 raises no message here.
    // The refusal comes later, from dynamics_after_dialog.
    natom = 0;
    dynam_init(dlg);
    headless::set_control_text(dlg, DYN_TIMESTEP, "0");
    EXPECT_EQ(dynam_command(dlg, 1), 1);
    EXPECT_EQ(headless::count("error"), 0);

    // With nothing to move the command shows why and runs nothing.
    static int opened = 0;
    // A static keeps its value when the test is repeated in one process, so it is set back here.
    // Being static also lets the lambda use it without a capture.
    opened = 0;
    auto open = [](const char*) { ++opened; };
    EXPECT_EQ(dynamics_after_dialog(1, open), -1);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(headless::last("error").caption, "Dynam Error");
    // The missing structure counts before the dialog result does: 0 from Cancel gives -1 just as 1
    // from OK did.
    EXPECT_EQ(dynamics_after_dialog(0, open), -1);
    EXPECT_EQ(opened, 0);
}

} // namespace
