// The dialogs and commands of the torsion scans through the headless
// controls: the DDRIVE refusals and rows, the field checks that keep a grid
// from running without end, ROT_E's step check, the Rot_E command to its
// plot, and Dihed Map reading a driver file back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "calc/calc.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "graphics/styles.h"
#include "model/anglemap.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "search/searchset.h"
#include "shell/scancmds.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "base/status.h"

namespace {

using vxtest::ScratchDir;

// The torsion scans are driven here from dialog to result on a butane molecule. Selected atoms and
// field texts go through the init and command functions into fixtor and rotescan, the run
// functions turn these into anglemap, and a plot or error box is recorded by the headless
// platform. Each init has to come before its command, because it sets up the controls and the
// candidate torsion. The last test also sends a scan through a file in the scratch directory and
// loads it again. This handle is an arbitrary number that identifies the dialog's controls.
DlgHandle const kDlg = reinterpret_cast<DlgHandle>(0x5ca9);

class ScanCommands : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear();
        headless::clear_controls();
        // The old directory is copied before progdir is pointed at the test data, and TearDown
        // puts it back.
        std::memcpy(saved_progdir_, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        // The parameters are loaded from progdir, so this has to follow the line that sets it, and
        // it comes before the atoms are typed.
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s/kqfx/butane.sdf", VX_TEST_DATA);
        new_structure();
        ASSERT_EQ(read_sdf(1, 0), 1);
        show_status(type_atoms());
        rebuild_bond_list();
        ffchoice.ffsel = FF_MMFF94;
        // Driver output goes to the scratch directory, which keeps the test data folder unchanged.
        std::snprintf(outdir, sizeof outdir, "%s", dir_.str().c_str());
    }
    void TearDown() override
    {
        headless::clear_controls();
        headless::clear();
        std::memcpy(progdir, saved_progdir_, sizeof progdir);
        StateTest::TearDown();
    }
    // The selection starts at index 1 and ends at a zero. Writing all four places keeps atoms of
    // an earlier, longer selection from counting.
    static void select(int a, int b, int c = 0, int d = 0)
    {
        selected[1] = a;
        selected[2] = b;
        selected[3] = c;
        selected[4] = d;
    }
    // A start of -999 stands for an empty box, because 0 is a valid start angle. The step is
    // passed as text so that it can be empty too.
    static void fields(int start, int fin, const char* step)
    {
        headless::set_control_text(kDlg, DD_START1, start == -999 ? "" : std::to_string(start));
        headless::set_control_text(kDlg, DD_FINAL1, std::to_string(fin));
        headless::set_control_text(kDlg, DD_STEP1, step);
    }

    ScratchDir dir_{"scancmds"};
    char saved_progdir_[sizeof progdir] = {};
};

TEST_F(ScanCommands, DriverDialogRefusesWithoutATorsionAndShowsTheCandidate)
{
    EXPECT_EQ(ddrive_init(kDlg), 0);
    EXPECT_EQ(headless::last("error").text, "You must select four atoms first");
    EXPECT_EQ(headless::last("error").caption, "Ddrive Setup");
    select(4, 3, 2, 1);   // reversed: the lower end first
    ASSERT_EQ(ddrive_init(kDlg), 1);
    EXPECT_EQ(headless::control_text(kDlg, DD_ATOMS1), "1 2 3 4");
    // The row is stored as 1-2-3-4 although the atoms were picked as 4-3-2-1; both orders describe
    // the same torsion, which lets a repeated pick be recognised.
    EXPECT_EQ(fixtor.a[0], 1);
    EXPECT_EQ(fixtor.d[0], 4);
    EXPECT_EQ(headless::control_check(kDlg, DD_LAST), 1);
    // The same four atoms again: the selection is cleared, no second row.
    fixtor.count = 1;
    // A count of 1 makes the first row an accepted torsion, as OK leaves it in the next test. Init
    // still succeeds with the repeated pick, since there is already a torsion to drive.
    select(1, 2, 3, 4);
    ASSERT_EQ(ddrive_init(kDlg), 1);
    EXPECT_EQ(selected[1], 0);
    EXPECT_EQ(fixtor.a[1], 0);
    EXPECT_EQ(headless::control_text(kDlg, DD_ATOMS2), "");
}

TEST_F(ScanCommands, DriverFieldsAreCheckedInOrderAndANeverEndingStepIsRefused)
{
    select(1, 2, 3, 4);
    ASSERT_EQ(ddrive_init(kDlg), 1);
    struct Case {
        int start, fin;
        const char* step;
        int result;
        const char* message;
    } cases[] = {
        {-999, 60, "30", SCAN_DLG_STAY, "You must input a start angle for angle 1."},
        {0, 60, "", SCAN_DLG_STAY, "You must input a step for angle 1."},
        {0, 60, "0", SCAN_DLG_STAY, "You must input a step for angle 1."},
        {0, 60, "-30", SCAN_DLG_STAY, "The step of angle 1 never reaches its final angle."},
        {0, 60, "30", 1, nullptr},
    };
    // The start is checked before the step, and a step of 0 gets the same message as an empty one.
    // From 0 to 60 a step of -30 moves away from the end, while 30 visits 0, 30 and 60. Refusals
    // keep the dialog open, so the same dialog serves the next case.
    for (const Case& c : cases) {
        headless::clear();
        fields(c.start, c.fin, c.step);
        EXPECT_EQ(ddrive_command(kDlg, 1), c.result) << c.step;
        if (c.message != nullptr) {
            // Compares just the beginning of the message, so further text may follow it.
            EXPECT_EQ(headless::last("error").text.rfind(c.message, 0), 0u) << headless::last("error").text;
            EXPECT_EQ(headless::last("error").caption, "Dihedral Driver Setup");
        } else {
            EXPECT_EQ(headless::count("error"), 0);
        }
    }
    // Four refused attempts came before the accepted one, and none of them added a torsion.
    EXPECT_EQ(fixtor.count, 1);
    EXPECT_EQ(fixtor.step[0], 30);
    // The radio buttons and the query switch.
    EXPECT_EQ(ddrive_command(kDlg, DD_ORIGINAL), SCAN_DLG_STAY);
    EXPECT_EQ(ddrunflags.flag1, 1);
    EXPECT_EQ(headless::control_check(kDlg, DD_ORIGINAL), 1);
    EXPECT_EQ(headless::control_check(kDlg, DD_LAST), 0);
    ddrive_command(kDlg, DD_OUTQUERY);
    EXPECT_EQ(ddrunflags.flag2, 1);
    // Next returns its own id, so the caller can tell it from OK (1), Cancel (0) and staying open.
    EXPECT_EQ(ddrive_command(kDlg, DD_NEXT), DD_NEXT);
    EXPECT_EQ(ddrive_command(kDlg, 2), 0);
}

TEST_F(ScanCommands, RotEChecksItsSelectionAndItsStep)
{
    EXPECT_EQ(rot_e_precheck(), 0);
    EXPECT_EQ(headless::last("error").text, "Two atoms must be selected for Rot_E function.");
    // Atoms 1 and 3 of the butane chain are two bonds apart, so the count is right but the bond is
    // missing. Atoms 2 and 3 below are the central bond.
    select(1, 3);
    EXPECT_EQ(rot_e_precheck(), 0);
    EXPECT_EQ(headless::last("error").text, "Atoms must be bonded to each other for Rot_E");
    EXPECT_EQ(headless::last("error").caption, "Rote Setup");
    select(2, 3);
    EXPECT_EQ(rot_e_precheck(), 1);
    rot_e_init(kDlg);
    EXPECT_EQ(headless::control_text(kDlg, RE_STEP), "10");
    EXPECT_EQ(headless::control_text(kDlg, RE_TOTAL), "400");
    headless::set_control_text(kDlg, RE_STEP, "0");
    EXPECT_EQ(rot_e_command(kDlg, 1), SCAN_DLG_STAY);   // never reaches the total
    EXPECT_EQ(headless::last("error").text, "The step size must be above 0.");
    headless::set_control_text(kDlg, RE_STEP, "-5");
    EXPECT_EQ(rot_e_command(kDlg, 1), SCAN_DLG_STAY);
    // This step passes where 0 and -5 were refused, and OK then copies both fields into rotescan.
    headless::set_control_text(kDlg, RE_STEP, "30");
    headless::set_control_text(kDlg, RE_TOTAL, "100");
    EXPECT_EQ(rot_e_command(kDlg, 1), 1);
    EXPECT_EQ(rotescan.steps, 30);
    EXPECT_EQ(rotescan.maxiter, 100);
    headless::clear();
    run_rot_e();
    // Three whole steps of 30 fit into 100, and with the starting point that makes 4 map entries.
    EXPECT_EQ(anglemap.nmap, 4);
    // Just the bond 2-3 was selected; the plot names the full torsion 1-2-3-4 around it.
    EXPECT_EQ(headless::last("plot").text, "1 1 2 3 4");
    EXPECT_EQ(headless::last("plot").caption, "RotE");
}

TEST_F(ScanCommands, DihedMapReadsADriverFileBack)
{
    select(1, 2, 3, 4);
    ASSERT_EQ(ddrive_init(kDlg), 1);
    fields(0, 120, "60");
    ASSERT_EQ(ddrive_command(kDlg, 1), 1);
    std::snprintf(outname, sizeof outname, "drive.vrx");
    outfmt = FMT_VRX;
    // The answer must be queued before the call, because nobody can reply to a question while it
    // runs.
    headless::script_answers({1});
    run_dihedral_driver();
    // From 0 to 120 by 60 gives the three points 0, 60 and 120.
    ASSERT_EQ(anglemap.nmap, 3);
    EXPECT_EQ(headless::last("plot").caption, "One Angle Plot");
    const float e1 = anglemap.mapenergy[1];
    // Map and restraints are emptied so that what is found after the reload can have come only
    // from the file. The energy kept in e1 is the one value carried over for comparison.
    clear_anglemap();
    reset_restraints();
    std::snprintf(indir, sizeof indir, "%s", dir_.str().c_str());
    std::snprintf(inname, sizeof inname, "drive.vrx");
    infmt = FMT_VRX;
    headless::clear();
    headless::script_answers({1});
    show_dihedral_map();
    EXPECT_EQ(fixtor.count, 1);   // the driven torsion came with the structure
    ASSERT_EQ(anglemap.nmap, 3);
    // The map index starts at 0, so entry 2 is the third point: 0 + 2 * 60 = 120.
    EXPECT_EQ(anglemap.mapangle1[2], 120);
    // The tolerance leaves room for an energy written with three decimals, which can shift it by
    // up to 0.0005.
    EXPECT_NEAR(anglemap.mapenergy[1], e1, 6e-4);
    EXPECT_EQ(headless::last("plot").text, "1 1 2 3 4");
    // A structure file without driver lines is refused.
    std::snprintf(indir, sizeof indir, "%s/kqfx", VX_TEST_DATA);
    std::snprintf(inname, sizeof inname, "butane.sdf");
    infmt = FMT_SDF;
    // Clears the plot recorded above, so the zero plot count below speaks for the refused file
    // alone.
    headless::clear();
    headless::script_answers({1});
    show_dihedral_map();
    EXPECT_EQ(headless::last("error").text, "Error reading dihedral driver file. No angle information found.");
    EXPECT_EQ(headless::count("plot"), 0);
}

} // namespace
