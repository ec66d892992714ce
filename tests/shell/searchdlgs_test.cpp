// The set-up dialogs of the distance-geometry and deterministic searches
// against the headless controls: opening state, comparison radios, the
// energy window read on OK (a refused one keeps the dialog open with its
// message), the result names, and the torsion list of Setup Bonds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "search/kqfx.h"
#include "search/querylist.h"
#include "shell/searchdlgs.h"
#include "support/process_state.h"
#include "base/status.h"

namespace {

// Opening, changing and accepting the search set-up dialogs is checked here on a pentane molecule.
// An init function fills the controls from the shared kqfxset, the command function takes a
// control id and returns -1 to stay open, 1 for OK or 0 for Cancel, and OK moves the energy window
// back into kqfxset. The torsions chosen in Setup Bonds live in querylist() and are mirrored as
// text in dihed_setup.rows. The dialogs share one handle and reuse the same ids, so a control's
// content belongs to whichever dialog wrote it last. The address of this variable serves as that
// handle.
int dlg_tag;
DlgHandle const dlg = &dlg_tag;

class SearchDialogs : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear();
        headless::clear_controls();
        std::memcpy(saved_progdir_, progdir, sizeof progdir);
        // The force field parameters are looked up under progdir, so it must point at the data
        // folder before they are loaded.
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s/kqfx/pentane.sdf", VX_TEST_DATA);
        ASSERT_EQ(read_sdf(1, 0), 1);
        show_status(type_atoms());
        rebuild_bond_list();
        // Two dots, so that cutting at the first one (pentane) can be told from cutting at the
        // last (pentane.run).
        std::snprintf(outname, sizeof outname, "%s", "pentane.run.vrx");
        std::snprintf(outdir, sizeof outdir, "%s", "C:\\work");
    }
    void TearDown() override
    {
        headless::clear_controls();
        std::memcpy(progdir, saved_progdir_, sizeof progdir);
        StateTest::TearDown();
    }
    std::string text(int id) { return headless::control_text(dlg, id); }
    int check(int id) { return headless::control_check(dlg, id); }
    void type(int id, const char* t) { headless::set_control_text(dlg, id, t); }
    char saved_progdir_[sizeof progdir];
};

TEST_F(SearchDialogs, DistGeomSetupOpensChoosesAndNamesTheResults)
{
    // Neither 6 nor 1, the two values the radios set, so the 6 found after opening was put there
    // by the init.
    kqfxset.Comp = 3;
    distgeom_setup_init(dlg);
    EXPECT_STREQ(kqfxset.jobname, "pentane");
    // Opening copies the output directory into indir, which was empty until now.
    EXPECT_STREQ(indir, "C:\\work");
    EXPECT_EQ(text(102), "pentane");
    EXPECT_EQ(text(103), "3.000000");
    EXPECT_EQ(kqfxset.Comp, 6);
    EXPECT_EQ(check(104), 1);
    EXPECT_EQ(check(105), 0);

    EXPECT_EQ(distgeom_setup_command(dlg, 105), -1);
    EXPECT_EQ(kqfxset.Comp, 1);
    EXPECT_EQ(check(104), 0);
    EXPECT_EQ(check(105), 1);
    EXPECT_EQ(distgeom_setup_command(dlg, 104), -1);
    EXPECT_EQ(kqfxset.Comp, 6);

    // Refused windows keep the dialog open, told, with nothing changed.
    for (const char* bad : {"abc", "-1", "2.5 kcal", ""}) {
        // Cleared in each pass, so the message found belongs to this text. A number followed by
        // other text is refused as a whole, and an empty box is refused instead of being read as
        // 0.
        headless::clear();
        type(103, bad);
        EXPECT_EQ(distgeom_setup_command(dlg, 108), -1) << bad;
        EXPECT_EQ(headless::last("error").text, "The energy window must be a number of kcal/mol from 0 to 1000") << bad;
        EXPECT_FLOAT_EQ(kqfxset.Ewindow2, 3.0f);
    }
    type(103, "2.5");
    EXPECT_EQ(distgeom_setup_command(dlg, 108), 1);
    EXPECT_FLOAT_EQ(kqfxset.Ewindow2, 2.5f);
    EXPECT_FLOAT_EQ(kqfxset.Ewindow, 3.5f) << "the first cycle keeps the default window";
    // The result and work file names are built from the job name, each with its own ending.
    EXPECT_STREQ(kqfxset.result1, "pentane_1.vrx");
    EXPECT_STREQ(kqfxset.result2, "pentane_2.vrx");
    EXPECT_STREQ(kqfxrun.tmpfile, "pentane.tmp");
    EXPECT_STREQ(kqfxrun.rstfile, "pentane.rst");
    EXPECT_EQ(distgeom_setup_command(dlg, 2), 0);
}

TEST_F(SearchDialogs, FastscanSetupAndItsTorsionList)
{
    // Adds one torsion first, so that its disappearance on opening can be seen.
    add_dihedral_query(querylist(), 1, 2, 3, 4);
    fastscan_setup_init(dlg);
    EXPECT_EQ(querylist().ntor, 0) << "an opening empties the torsions";
    EXPECT_EQ(text(102), "pentane");
    EXPECT_EQ(text(103), "3.000000");
    // No torsions yet, but the combination count still reads 5, as it would for one torsion.
    EXPECT_EQ(text(104), "0");
    EXPECT_EQ(text(105), "5");
    EXPECT_EQ(check(106), 1);
    EXPECT_EQ(fastscan_setup_command(dlg, 107), -1);
    EXPECT_EQ(kqfxset.Comp, 1);
    EXPECT_EQ(check(106), 0);

    // Without torsions Run Fastscan is refused.
    EXPECT_EQ(fastscan_setup_command(dlg, 108), -1);
    EXPECT_EQ(headless::last("error").text, "No torsions to scan. Choose them with Setup Bonds");

    // Setup Bonds: All Rot Bond, Use SelAtom, Delete.
    dihed_setup_init(dlg);
    EXPECT_TRUE(dihed_setup.rows.empty());
    EXPECT_EQ(check(104), 0);
    EXPECT_EQ(dihed_setup_command(dlg, 101), -1);
    // The carbon chain of pentane has two inner bonds, 2-3 and 3-4, and five positions for each
    // give 5 * 5 = 25 combinations.
    ASSERT_EQ(dihed_setup.rows.size(), 2u);
    EXPECT_EQ(text(111), "2");
    EXPECT_EQ(text(113), "25");
    selected[1] = 5;
    selected[2] = 4;
    selected[3] = 3;
    selected[4] = 2;
    EXPECT_EQ(dihed_setup_command(dlg, 102), -1);
    ASSERT_EQ(dihed_setup.rows.size(), 3u);
    // The picked torsion is kept in the order of selection and not turned round; it multiplies the
    // count by five, to 125.
    EXPECT_EQ(dihed_setup.rows[2], "5 4 3 2");
    EXPECT_EQ(text(113), "125");
    dihed_setup_select(0);
    // The text is kept because the row is gone after Delete; another text at index 0 shows that
    // the right row was removed.
    const std::string first = dihed_setup.rows[0];
    EXPECT_EQ(dihed_setup_command(dlg, 103), -1);
    ASSERT_EQ(dihed_setup.rows.size(), 2u);
    EXPECT_NE(dihed_setup.rows[0], first);
    // The query list has to shrink along with the rows, since it is what the search works from.
    EXPECT_EQ(querylist().ntor, 2);
    EXPECT_EQ(dihed_setup_command(dlg, 103), -1) << "nothing selected: nothing deleted";
    EXPECT_EQ(querylist().ntor, 2);
    // A switch refills the list from the rotatable bonds.
    EXPECT_EQ(dihed_setup_command(dlg, 105), -1);
    EXPECT_EQ(check(105), 1);
    EXPECT_EQ(querylist().ntor, 2);
    EXPECT_EQ(dihed_setup_command(dlg, 105), -1);
    EXPECT_EQ(check(105), 0);
    EXPECT_EQ(dihed_setup_command(dlg, 2), 0);
    EXPECT_EQ(querylist().ntor, 2) << "Cancel keeps the changes";

    // Ids 104 and 105 were just used as switches by Setup Bonds, so the counts have to be written
    // again.
    fastscan_setup_show_counts(dlg);
    EXPECT_EQ(text(104), "2");
    EXPECT_EQ(text(105), "25");
    type(103, "1.5");
    // The same button was refused earlier; with two torsions in the list it now closes the dialog
    // and stores the window.
    EXPECT_EQ(fastscan_setup_command(dlg, 108), 1);
    EXPECT_FLOAT_EQ(kqfxset.Ewindow2, 1.5f);
    EXPECT_EQ(fastscan_setup_command(dlg, 2), 0);
}

// Without an output name the job is named after the structure's file, and
// "job" without either, never by an extension alone.
TEST_F(SearchDialogs, JobNameWithoutAnOutputName)
{
    // An output name wins over the input name, so the first case ignores other.sdf. Folders are
    // cut off at either kind of slash, and so is the extension.
    const struct {
        const char* out;
        const char* in;
        const char* job;
    } cases[] = {
        {"pentane.run.vrx", "C:\\data\\other.sdf", "pentane"},
        {"", "C:\\data\\butane.sdf", "butane"},
        {"", "/data/hexenol.sdf", "hexenol"},
        {"", "", "job"},
    };
    for (const auto& c : cases) {
        std::snprintf(outname, sizeof outname, "%s", c.out);
        std::snprintf(inname, sizeof inname, "%s", c.in);
        distgeom_setup_init(dlg);
        EXPECT_STREQ(kqfxset.jobname, c.job) << c.in;
        // Both dialogs must derive the same name; here it is read from the name box.
        fastscan_setup_init(dlg);
        EXPECT_EQ(text(102), c.job) << c.in;
    }
}

TEST(SearchDialogCounts, FiveToTheTorsions)
{
    // The count is 5 to the power n, except that 0 torsions also show 5. The digits must be exact:
    // 5^27 is odd and needs 63 bits, more than a double can hold. 5^28 is about 3.7 * 10^19 and no
    // longer fits 64 bits, so words replace the number.
    const struct {
        int n;
        const char* text;
    } cases[] = {{0, "5"}, {1, "5"}, {3, "125"}, {10, "9765625"}, {27, "7450580596923828125"}, {28, "more than 10^19"}};
    for (const auto& c : cases)
        EXPECT_EQ(combination_count_text(c.n), c.text) << c.n;
}

} // namespace
