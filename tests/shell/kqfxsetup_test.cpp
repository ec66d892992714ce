// The conformer-search dialogs against the headless controls: the set-up
// dialog's opening state, its edits and refusals, the options dialog's
// OK and Cancel, the comparison atom list, the ring dialog's slots and
// closure bonds, and the bond dialog's lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/rings.h"
#include "forcefield/typing/typing.h"
#include "graphics/styles.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "platform/headless_menu.h"
#include "search/kqfx.h"
#include "shell/kqfxsetup.h"
#include "support/process_state.h"
#include "base/status.h"

namespace {

int dlg_tag;
DlgHandle const dlg = &dlg_tag;

// Every dialog here shares the one handle dlg, so an id means the control of whichever dialog was
// opened last: 113 is a button in the set-up dialog and a text box in the options. Each init call
// must therefore come before the checks on its controls.
class KqfxDialogs : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear();
        headless::clear_controls();
        headless::clear_menu_checks();
        // The whole array is copied before it is overwritten, and TearDown puts it back before the
        // base class does its own work.
        std::memcpy(saved_progdir_, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
    }
    void TearDown() override
    {
        headless::clear_controls();
        std::memcpy(progdir, saved_progdir_, sizeof progdir);
        StateTest::TearDown();
    }
    // Reads the structure by its full path, with indir empty, then types the atoms and rebuilds
    // the bond list from them. outname is set last, as the set-up dialog takes its job name from
    // it.
    void load(const char* name)
    {
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s/kqfx/%s.sdf", VX_TEST_DATA, name);
        ASSERT_EQ(read_sdf(1, 0), 1);
        show_status(type_atoms());
        rebuild_bond_list();
        ffchoice.ffsel = FF_MMFF94;
        std::snprintf(outname, sizeof outname, "%s.vrx", name);
    }
    std::string text(int id) { return headless::control_text(dlg, id); }
    // Changes the control text alone. In the set-up dialog the value reaches kqfxset through
    // kqfx_setup_edit, so the tests call that after typing; the other dialogs read their boxes at
    // OK.
    void type(int id, const char* t) { headless::set_control_text(dlg, id, t); }
    std::string last_error() { return headless::last("error").text; }
    char saved_progdir_[sizeof progdir];
};

TEST_F(KqfxDialogs, SetupOpensWithTheDefaultsNamedAfterTheOutputFile)
{
    load("butane");
    // Left over from an earlier search, as it were: the bond, the ring and the method must be gone
    // after kqfx_setup_init.
    kqfxset.NumBonds = 2;
    kqfxset.NumRings = 1;
    kqfxset.Method = 1;
    std::snprintf(outdir, sizeof outdir, "%s", "C:\\work");
    kqfx_setup_init(dlg);
    // The job name is outname, "butane.vrx", without its extension.
    EXPECT_STREQ(kqfxset.jobname, "butane");
    EXPECT_STREQ(indir, "C:\\work");
    // Seeded with 71321, then the one draw the defaults make.
    EXPECT_EQ(kqfx_rand_state(), 71321u * 1103515245u + 12345u);
    EXPECT_EQ(kqfxset.NumBonds, 0) << "a new opening forgets the bonds";
    EXPECT_EQ(kqfxset.NumRings, 0);
    EXPECT_EQ(text(101), "butane");
    EXPECT_EQ(text(131), "KQFX Conf Search");
    // Real numbers are shown with six decimals, whatever their value.
    EXPECT_EQ(text(103), "3.500000");
    EXPECT_EQ(text(121), "3.000000");
    EXPECT_EQ(headless::control_check(dlg, 114), 1);
    EXPECT_EQ(headless::control_check(dlg, 112), 0);

    // Edits take effect as they are typed; numbers by prefix.
    type(101, "butjob");
    kqfx_setup_edit(dlg, 101);
    // Conversion stops at the first character that does not fit: "2.5 kcal" gives 2.5 and "abc"
    // gives 0, with no message while typing.
    type(103, "2.5 kcal");
    kqfx_setup_edit(dlg, 103);
    type(121, "abc");
    kqfx_setup_edit(dlg, 121);
    EXPECT_STREQ(kqfxset.jobname, "butjob");
    EXPECT_FLOAT_EQ(kqfxset.Ewindow, 2.5f);
    EXPECT_FLOAT_EQ(kqfxset.Ewindow2, 0.0f);
    type(101, "a-very-long-job-name-of-forty-characters");
    kqfx_setup_edit(dlg, 101);
    // The typed name has 40 characters; the first 29 are kept.
    EXPECT_EQ(std::strlen(kqfxset.jobname), 29u);

    // Buttons 112 and 114 belong to one group: choosing 112 sets Method to 1 and takes the check
    // away from 114.
    EXPECT_EQ(kqfx_setup_command(dlg, 112), KQA_STAY);
    EXPECT_EQ(kqfxset.Method, 1);
    EXPECT_EQ(headless::control_check(dlg, 112), 1);
    EXPECT_EQ(headless::control_check(dlg, 114), 0);
    EXPECT_EQ(kqfx_setup_command(dlg, 2), KQA_CLOSE);
}

TEST_F(KqfxDialogs, RunNeedsABondOrRingUnlessTheAtomsAreKicked)
{
    load("butane");
    // Leaves NumBonds and NumRings at 0, which is the state the refusals below need.
    kqfx_setup_init(dlg);
    // Torsion moves with nothing to turn: refused, for Run and Save alike.
    for (int button : {110, 118}) {
        kqfxset.Method = 1;
        headless::clear();
        EXPECT_EQ(kqfx_setup_command(dlg, button), KQA_STAY);
        // The system's own line, and under it where the bonds are chosen.
        EXPECT_EQ(last_error(), "You must have at least one bond or ring to search in KQFX!\n"
                                "Setup Bonds, then Select All, searches every rotatable bond; Setup Rings adds a "
                                "ring. Search On: Coordinates needs neither.");
        EXPECT_EQ(headless::last("error").caption, "KQFX Setup");
    }
    // Coordinates alone runs and drops bonds set before.
    kqfxset.NumBonds = 1;
    // A bond is its two atoms and the step in degrees. Bond and ring are written directly into
    // kqfxset so that Run has something to drop.
    kqfxset.Bond[0] = {1, 2, 120};
    kqfxset.NumRings = 1;
    kqfxset.RingSize[0] = 6;
    // Button 113 chooses Coordinates, the method that needs neither bond nor ring.
    EXPECT_EQ(kqfx_setup_command(dlg, 113), KQA_STAY);
    headless::clear();
    EXPECT_EQ(kqfx_setup_command(dlg, 110), KQA_RUN);
    EXPECT_EQ(headless::count("error"), 0);
    EXPECT_EQ(kqfxset.NumBonds, 0);
    EXPECT_EQ(kqfxset.NumRings, 0);
    // The size is cleared together with the count, so no ring data of the dropped entry is left
    // behind.
    EXPECT_EQ(kqfxset.RingSize[0], 0);
    // The file names are built from the job name when Run is accepted: the name with .vrx, then
    // with 1 and 2 before the extension for the two results.
    EXPECT_STREQ(kqfxset.jobfile, "butane.vrx");
    EXPECT_STREQ(kqfxset.result1, "butane1.vrx");
    EXPECT_STREQ(kqfxset.result2, "butane2.vrx");

    // A job without a name would leave files named ".vrx", ".rst" and so on.
    for (const char* name : {"", "   "}) {
        // A name of blanks is treated like an empty one. Both are accepted while typing and
        // refused at Run.
        type(101, name);
        kqfx_setup_edit(dlg, 101);
        headless::clear();
        EXPECT_EQ(kqfx_setup_command(dlg, 110), KQA_STAY) << '"' << name << '"';
        EXPECT_EQ(last_error(), "Enter a job name: it names the files of the search");
        EXPECT_EQ(headless::last("error").caption, "KQFX Setup");
    }
    type(101, "butane");
    kqfx_setup_edit(dlg, 101);

    // Run 2nd cycle takes both windows from its box.
    type(121, "4.25");
    // No kqfx_setup_edit call comes before this, so the command reads box 121 itself and copies
    // its 4.25 to both windows.
    EXPECT_EQ(kqfx_setup_command(dlg, 122), KQA_SECOND);
    EXPECT_FLOAT_EQ(kqfxset.Ewindow, 4.25f);
    EXPECT_FLOAT_EQ(kqfxset.Ewindow2, 4.25f);

    // Restart Job with the file choice cancelled: the switch goes back, the dialog stays.
    headless::script_answers({0});
    // The scripted 0 cancels the file choice. kqfx_restart_mode must be 0 afterwards, or the next
    // Run could be taken for a restart.
    EXPECT_EQ(kqfx_setup_command(dlg, 124), KQA_STAY);
    EXPECT_EQ(kqfx_restart_mode, 0);
}

TEST_F(KqfxDialogs, OptionsOkReadsTheBoxesCancelKeepsOnlyTheTemperature)
{
    load("butane");
    // The options dialog shows what is in kqfxset, so the set-up dialog is opened first to fill in
    // the defaults.
    kqfx_setup_init(dlg);
    kqfx_options_init(dlg);
    // Real numbers appear with six decimals and whole numbers plain. Box 130 shows the include
    // file, or "No" when there is none.
    const struct {
        int id;
        const char* shown;
    } opened[] = {{111, "300.000000"}, {113, "0.250000"}, {124, "0.100000"}, {115, "71277"},
                  {117, "5"},          {122, "20"},       {120, "10"},       {128, "100000"},  {130, "No"}};
    for (const auto& o : opened)
        EXPECT_EQ(text(o.id), o.shown) << o.id;
    EXPECT_EQ(headless::control_check(dlg, 102), 1);
    EXPECT_EQ(headless::control_check(dlg, 103), 0);
    EXPECT_EQ(headless::control_check(dlg, 108), 1);
    EXPECT_EQ(headless::control_check(dlg, 134), 1) << "MMFF94 is the chosen force field";

    // Check boxes and radios act when clicked.
    EXPECT_EQ(kqfx_options_command(dlg, 102), -1);
    // Box 102 opened checked, so this click turned Chig off. The result -1 means that the dialog
    // stays open.
    EXPECT_EQ(kqfxset.Chig, 0);
    EXPECT_EQ(kqfx_options_command(dlg, 125), -1);
    EXPECT_EQ(kqfxset.Hbond, 0);
    // One click changes two places: the setting of the search and the global hbondopt.
    EXPECT_EQ(hbondopt, 0);
    EXPECT_EQ(kqfx_options_command(dlg, 109), -1);
    EXPECT_EQ(kqfxset.Heat, 1);
    EXPECT_EQ(headless::control_check(dlg, 109), 1);
    EXPECT_EQ(kqfx_options_command(dlg, 135), -1);
    EXPECT_EQ(ffchoice.ffsel, FF_OPLSUA) << "the OPLS UA radio selects OPLS-UA";

    // Cancel: the temperature typed is kept, no other box.
    type(111, "310");
    // This box is read at OK and not at Cancel, so CRMS stays at 0.25 while the temperature of 310
    // is taken.
    type(113, "0.5");
    EXPECT_EQ(kqfx_options_command(dlg, 2), 0);
    EXPECT_FLOAT_EQ(kqfxset.BoltzTemp, 310.0f);
    EXPECT_FLOAT_EQ(kqfxset.CRMS, 0.25f);
    EXPECT_EQ(kqfxset.Chig, 0) << "the clicks before Cancel stay";

    // OK without changes keeps CRMS and Ecutoff; a zero temperature is refused.
    kqfx_options_init(dlg);
    // The refusal at 0 keeps the dialog open, and the same dialog then accepts 298.15 without
    // being opened again.
    type(111, "0");
    EXPECT_EQ(kqfx_options_command(dlg, 1), -1);
    EXPECT_EQ(last_error(), "The Boltzmann temperature must be above 0 K.");
    type(111, "298.15");
    type(115, "12345");
    type(128, "400");
    EXPECT_EQ(kqfx_options_command(dlg, 1), 1);
    EXPECT_FLOAT_EQ(kqfxset.BoltzTemp, 298.15f);
    EXPECT_FLOAT_EQ(kqfxset.CRMS, 0.25f);
    EXPECT_FLOAT_EQ(kqfxset.Ecutoff, 0.1f);
    EXPECT_EQ(kqfxset.Seed, 12345);
    EXPECT_EQ(kqfxset.max, 400);
    // The force field was chosen with radio 135 before the Cancel and survived it; the menu check
    // is found moved from MMFF94 to OPLS UA after OK.
    EXPECT_EQ(headless::menu_check(CMD_FF_OPLSUA), 1);
    EXPECT_EQ(headless::menu_check(CMD_FF_MMFF94), 0);

    // Include File: No clears it; Yes with a file names it.
    headless::script_answers({0});
    kqfx_options_command(dlg, 129);
    EXPECT_EQ(kqfxset.includeflag, 0);
    EXPECT_EQ(text(130), "No");
    // The first 1 answers Yes to including a file, the second accepts the file dialog. inname and
    // infmt are set by hand as the file that was chosen.
    headless::script_answers({1, 1});
    std::snprintf(inname, sizeof inname, "%s", "seeds.vrx");
    infmt = FMT_VRX;
    kqfx_options_command(dlg, 129);
    EXPECT_EQ(kqfxset.includeflag, 1);
    EXPECT_STREQ(kqfxset.includefile, "seeds.vrx");
    EXPECT_EQ(text(130), "seeds.vrx");
}

TEST_F(KqfxDialogs, ComparisonAtomListAndRefusals)
{
    load("butane");
    kqfx_setup_init(dlg);
    kqfx_compare_init(dlg);
    // Three groups of radio buttons open with 100, 110 and 114 checked; the clicks below change
    // one button in each.
    EXPECT_EQ(headless::control_check(dlg, 100), 1);
    EXPECT_EQ(headless::control_check(dlg, 110), 1);
    EXPECT_EQ(headless::control_check(dlg, 114), 1);
    EXPECT_EQ(text(107), "");

    // Commas and blanks both separate, and a run of them counts as one separator, so ",," adds no
    // empty number. Blanks alone give an empty list, which OK refuses.
    EXPECT_EQ(parse_atom_list("1, 2,,5"), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(parse_atom_list("  "), std::vector<int>{});

    EXPECT_EQ(kqfx_compare_command(dlg, 105), -1);
    // The button id gives the value: 105 sets Comp to 5. The list in box 107 is checked at OK
    // while this choice is in force.
    EXPECT_EQ(kqfxset.Comp, 5);
    EXPECT_EQ(kqfx_compare_command(dlg, 111), -1);
    EXPECT_EQ(kqfxset.Compmet, 1);
    EXPECT_EQ(kqfx_compare_command(dlg, 113), -1);
    EXPECT_EQ(kqfxset.Compmet2, 0);
    // Valid numbers run from 1 to natom, so 0 is refused as well as 99, and the message names the
    // offending number.
    const struct {
        const char* typed;
        const char* message;
    } refused[] = {{"", "Enter the numbers of the atoms to compare."},
                   {"1 2 99", "Atom 99 is not in the structure."},
                   {"1 2 0", "Atom 0 is not in the structure."}};
    for (const auto& r : refused) {
        type(107, r.typed);
        EXPECT_EQ(kqfx_compare_command(dlg, 1), -1) << r.typed;
        EXPECT_EQ(last_error(), r.message);
    }
    std::string many;
    // The limit counts entries, not different atoms: 51 times atom 1 is one too many, though the
    // atom itself is valid.
    for (int k = 0; k < 51; ++k)
        many += "1 ";
    type(107, many.c_str());
    EXPECT_EQ(kqfx_compare_command(dlg, 1), -1);
    EXPECT_EQ(last_error(), "At most 50 atoms can be compared.");
    type(107, "1, 2,,4");
    EXPECT_EQ(kqfx_compare_command(dlg, 1), 1);
    // The list "1, 2,,4" gives three atoms. CompA counts from 0, so its index 2 is the third one,
    // atom 4.
    EXPECT_EQ(kqfxset.nCompA, 3);
    EXPECT_EQ(kqfxset.CompA[2], 4);
}

TEST_F(KqfxDialogs, RingSlotsAndTheClosureBondOfCyclohexane)
{
    load("cyclohexane");
    kqfx_setup_init(dlg);
    // The ring dialog lists what perceive_rings found, so this has to run before kqfx_rings_init.
    show_status(perceive_rings());
    ASSERT_EQ(rings.nring, 1);
    kqfx_rings_init(dlg);
    ASSERT_EQ(kqfx_ringwork.found.size(), 1u);
    // rfind with position 0 tests how the text begins: the row must start with the ring size.
    EXPECT_EQ(kqfx_ringwork.found[0].rfind("6 - ", 0), 0u) << kqfx_ringwork.found[0];

    // Add without a selection does nothing; with one it fills slot 1.
    EXPECT_EQ(kqfx_rings_command(dlg, 103), -1);
    EXPECT_EQ(kqfx_ringwork.used, 0);
    kqfx_rings_select(0);
    EXPECT_EQ(kqfx_rings_command(dlg, 103), -1);
    EXPECT_EQ(kqfx_ringwork.used, 1);
    EXPECT_EQ(text(104), "6");
    EXPECT_EQ(text(107), "1.600000");
    EXPECT_EQ(text(108), "120");
    // The selection stays after an Add, and the same ring may fill several slots. Three more calls
    // make four, so the one after them meets the limit.
    for (int k = 0; k < 3; ++k)
        kqfx_rings_command(dlg, 103);
    headless::clear();
    kqfx_rings_command(dlg, 103);
    EXPECT_EQ(last_error(), "Error. KQFX can only search on four rings");
    // Three of the four slots are emptied, leaving the one that the rest of the test works on.
    for (int del : {125, 126, 127})
        kqfx_rings_command(dlg, del);
    EXPECT_EQ(kqfx_ringwork.used, 1);
    EXPECT_EQ(text(109), "");

    // The ring in atom order 1..6, closed at 3-4.
    for (int k = 0; k < 6; ++k)
        kqfx_ringwork.slot[0].atoms[k] = k + 1;
    type(105, "1 2 3 4 5 6 ");
    type(106, "3");
    // 3 and 5 are both atoms of the ring but not neighbours in it, so membership alone does not
    // make a valid closure.
    type(135, "5");
    EXPECT_EQ(kqfx_rings_command(dlg, 1), -1) << "3-5 is not a bond";
    EXPECT_EQ(last_error(), "Ring 1 does not contain a valid closure bond.");
    // Both closure boxes are typed again after the refusal; the dialog is still open and the slot
    // is kept.
    type(106, "3");
    type(135, "4");
    EXPECT_EQ(kqfx_rings_command(dlg, 1), 1);
    const KqfxSet& s = kqfxset;
    ASSERT_EQ(s.NumRings, 1);
    // The ring 1 to 6 is stored turned so that it starts at the first closure atom and runs
    // through the second: 3, 4, 5, 6, 1, 2.
    const int order[] = {3, 4, 5, 6, 1, 2};
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(s.ringatoms[static_cast<std::size_t>(p)][0], order[p]) << p;
    // Clo_Bond holds the closure pair with a neighbour on either side: 2, 3, 4, 5. Clo_Dihed holds
    // the next atoms outwards, 1 and 6, so that together they give the chain 1 2 3 4 5 6 around
    // the bond 3-4.
    EXPECT_EQ(s.Clo_Bond[0][0], 2);
    EXPECT_EQ(s.Clo_Bond[1][0], 3);
    EXPECT_EQ(s.Clo_Bond[2][0], 4);
    EXPECT_EQ(s.Clo_Bond[3][0], 5);
    EXPECT_EQ(s.Clo_Dihed[0][0], 1);
    EXPECT_EQ(s.Clo_Dihed[1][0], 6);
    EXPECT_FLOAT_EQ(s.Clo_Dist[0], 1.6f);
    EXPECT_EQ(s.RngReso[0], 30);
    // Six ring bonds, less the closure 3-4 and the two next to it, 2-3 and 4-5, leave three to
    // turn. Each takes the ring's step of 30.
    ASSERT_EQ(s.nringbonds[0], 3);
    const int bonds[3][2] = {{5, 6}, {6, 1}, {1, 2}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(s.ringbonds[0][static_cast<std::size_t>(k)][0], bonds[k][0]);
        EXPECT_EQ(s.ringbonds[0][static_cast<std::size_t>(k)][1], bonds[k][1]);
        EXPECT_EQ(s.ringbonds[0][static_cast<std::size_t>(k)][2], 30);
    }
    int step = 0;
    EXPECT_EQ(get_torsion_step(3, 4, &step), 1) << "the closure bond is made again";

    // The closure given the other way round (4 then 3) is stored reversed.
    kqfx_rings_init(dlg);
    // The working slot survives closing and reopening and fills the boxes again, although the
    // rings in kqfxset are emptied until the next OK.
    EXPECT_EQ(text(106), "3");
    EXPECT_EQ(s.NumRings, 0) << "kqfxset's rings are empty while the dialog is open";
    type(106, "4");
    type(135, "3");
    EXPECT_EQ(kqfx_rings_command(dlg, 1), 1);
    // With 4 as the first closure atom the pair is stored as 4, 3. The ring atoms then end with 3,
    // 4 instead of starting with them.
    EXPECT_EQ(s.Clo_Bond[1][0], 4);
    EXPECT_EQ(s.Clo_Bond[2][0], 3);
    EXPECT_EQ(s.ringatoms[5][0], 4) << "c1 last";
    EXPECT_EQ(s.ringatoms[4][0], 3);

    // Cancel drops every ring.
    kqfx_rings_init(dlg);
    EXPECT_EQ(kqfx_rings_command(dlg, 2), 0);
    EXPECT_EQ(s.NumRings, 0);
    // Cancel empties the working slots too, so a ring accepted earlier is not offered at the next
    // opening.
    EXPECT_EQ(kqfx_ringwork.used, 0);
}

TEST_F(KqfxDialogs, BondListsAddSelectAllDeleteAndPickedAtoms)
{
    load("butane");
    kqfx_setup_init(dlg);
    // Fills rotbonds, from which the bond dialog takes its list; without it there would be no row
    // to compare below.
    show_status(find_bond_setup());
    ASSERT_GE(rotbonds.nrotbond, 1);
    kqfx_bonds_init(dlg);
    ASSERT_EQ(kqfx_bondlists.found.size(), static_cast<std::size_t>(rotbonds.nrotbond));
    EXPECT_TRUE(kqfx_bondlists.search.empty());
    char row[64];
    // A row holds the two atoms and the step, with three blanks before the step. The found and
    // search lists use the same form.
    std::snprintf(row, sizeof row, "%d %d   %d", rotbonds.a[0], rotbonds.b[0], rotbonds.rotstep[0]);
    EXPECT_EQ(kqfx_bondlists.found[0], row);

    // The first argument is the id of the list, 100 for the bonds found and 101 for those to
    // search; the second is the row, from 0.
    kqfx_bonds_select(100, 0);
    EXPECT_EQ(kqfx_bonds_command(dlg, 104), -1);
    ASSERT_EQ(kqfxset.NumBonds, 1);
    EXPECT_EQ(kqfx_bondlists.search[0], row);
    EXPECT_EQ(kqfx_bonds_command(dlg, 105), -1);
    // One bond was already in the list, so adding to it would give one more than nrotbond.
    EXPECT_EQ(kqfxset.NumBonds, rotbonds.nrotbond) << "Select All starts the list again";
    kqfx_bonds_select(101, 0);
    EXPECT_EQ(kqfx_bonds_command(dlg, 106), -1);
    EXPECT_EQ(kqfxset.NumBonds, rotbonds.nrotbond - 1);
    // The deleted row takes the selection with it; -1 means that no row is selected.
    EXPECT_EQ(kqfx_bondlists.selsearch, -1);
    EXPECT_EQ(kqfx_bonds_command(dlg, 1), 1);

    // Picked atoms 2 and 3 (bonded) then 4 alone: only 2-3 is added; a
    // non-bonded pair ends the picks.
    kqfxset.NumBonds = 0;
    // Index 0 is not used for picks: they start at selected[1] and a 0 ends them. The atoms are
    // taken two by two, so 2 and 3 make a pair and 4 is left over.
    selected.fill(0);
    selected[1] = 2;
    selected[2] = 3;
    selected[3] = 4;
    kqfx_bonds_init(dlg);
    ASSERT_EQ(kqfxset.NumBonds, 1);
    EXPECT_EQ(kqfxset.Bond[0][0], 2);
    EXPECT_EQ(kqfxset.Bond[0][1], 3);
    kqfxset.NumBonds = 0;
    // The first pair, 1 and 4, is not bonded. The bonded pair 2 and 3 after it is not reached, so
    // the list stays empty.
    selected[1] = 1;
    selected[2] = 4;
    selected[3] = 2;
    selected[4] = 3;
    kqfx_bonds_init(dlg);
    EXPECT_EQ(kqfxset.NumBonds, 0);
    selected.fill(0);

    // Edit > Select All picks no bonds: butane's atoms two by two would be
    // the bonds 1-2 and 3-4 to the methyl groups, listed as bonds to search
    // instead of the rotatable 2-3.
    for (int i = 1; i <= natom; ++i)
        selected[static_cast<std::size_t>(i)] = i;
    // The case depends on butane having one rotatable bond, so this is made sure of before the
    // dialog opens with every atom picked.
    ASSERT_EQ(rotbonds.nrotbond, 1);
    kqfx_bonds_init(dlg);
    EXPECT_EQ(kqfxset.NumBonds, 0);
    EXPECT_TRUE(kqfx_bondlists.search.empty());
    selected.fill(0);
    // A bond picked with the bond tool is a bond to search.
    clear_bond_marks();
    // The mark is written into the first entry by hand, as if bond 2-3 had been picked. No atoms
    // are selected, so the bond found below can come from the mark alone.
    bond_marks.a[0] = 2;
    bond_marks.b[0] = 3;
    kqfx_bonds_init(dlg);
    ASSERT_EQ(kqfxset.NumBonds, 1);
    EXPECT_EQ(kqfxset.Bond[0][0], 2);
    EXPECT_EQ(kqfxset.Bond[0][1], 3);
    // The mark names two atoms and no step; the 120 in the row is filled in by the dialog.
    EXPECT_EQ(kqfx_bondlists.search, std::vector<std::string>{"2 3   120"});
    // Marks and bonds are global, so both are cleared before the switches are tried.
    clear_bond_marks();
    kqfxset.NumBonds = 0;

    // The switches rerun the bond set-up; Cancel keeps what was done.
    EXPECT_EQ(kqfx_bonds_command(dlg, 108), -1);
    // The click sets the global incl_alkenes at once, without waiting for OK, and the check on 108
    // follows it.
    EXPECT_EQ(incl_alkenes, 1);
    EXPECT_EQ(headless::control_check(dlg, 108), 1);
    EXPECT_EQ(kqfx_bonds_command(dlg, 2), 0);
}

} // namespace
