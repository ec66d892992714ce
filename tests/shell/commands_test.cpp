// The portable command dispatch: every id in at most one table, ids without a
// routine left to the window, Erase with its question, the recent-file items,
// and the Force Field menu's check mark following the choice.
#include <gtest/gtest.h>

#include "files/changes.h"

#include <cstdio>
#include <map>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "formats/vrx_support.h"
#include "forcefield/ffield.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "platform/headless_menu.h"
#include "shell/commands.h"
#include "files/recentfiles.h"
#include "ui/dlgitems.h"

namespace {

TEST(CommandTables, EachIdHasOneRoutine)
{
    std::map<int, int> seen;
    for (CommandTable table : portable_command_tables())
        for (const CommandEntry& e : table) {
            EXPECT_NE(e.run, nullptr) << e.id;
            EXPECT_EQ(++seen[e.id], 1) << "command " << e.id << " is in two tables";
        }
}

TEST(CommandTables, CommandsWithoutARoutineAreNotHandled)
{
    for (int id : {0, -1, 99999, CMD_DRAW, CMD_MINIMIZE, CMD_PRINT, CMD_SUBSTR_CREATE, CMD_TPL_RINGS})
        EXPECT_EQ(run_portable_command(id), 0) << id;
}

struct SavedHbond {
    int opt = hbondopt, use = ffterms.use_hbond;
    ~SavedHbond()
    {
        hbondopt = opt;
        ffterms.use_hbond = use;
    }
};

class ShellCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        headless::clear();
        headless::clear_menu_checks();
        saved_ffsel = ffchoice.ffsel;
        saved_elecmode = ffchoice.elecmode;
        dirty = 0;
    }
    void TearDown() override
    {
        empty_structure_tables();
        headless::clear();
        ffmenu_id = CMD_FF_QFX;
        ffchoice.ffsel = saved_ffsel;
        ffchoice.elecmode = saved_elecmode;
        dirty = 0;
    }
    static void one_atom()
    {
        natom = 1;
        atoms[1].type = 1;
        atoms[1].atnum = 6;
    }
    int saved_ffsel = 0, saved_elecmode = 0;
};

TEST_F(ShellCommands, EraseAsksFirstAndOnlyWhenThereAreAtoms)
{
    run_portable_command(CMD_ERASE_ALL);
    EXPECT_EQ(headless::count("question"), 0);

    one_atom();
    headless::script_answers({0});
    run_portable_command(CMD_ERASE_ALL);
    EXPECT_EQ(headless::count("question"), 1);
    EXPECT_EQ(natom, 1);
    EXPECT_EQ(dirty, 0u);

    // Yes to the erase; the drawn atom is unsaved work, so the save question
    // follows: Cancel keeps it, Don't Save erases.
    ASSERT_EQ(structure_changed(), 1);
    headless::clear();
    headless::script_answers({1, 0});
    run_portable_command(CMD_ERASE_ALL);
    ASSERT_EQ(headless::count("question"), 2);
    EXPECT_EQ(headless::shown()[0].text, "This will erase all current structures.\n Are you sure you want to do this?\n");
    EXPECT_EQ(headless::last("question").caption, "Save Changes");
    EXPECT_EQ(natom, 1);

    headless::script_answers({1, 1});
    run_portable_command(CMD_ERASE_ALL);
    EXPECT_EQ(headless::last("question").text,
              "The structure has changed since it was read or saved.\nSave the changes?");
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(dirty & REDRAW_ALL, static_cast<unsigned>(REDRAW_ALL));
}

// A force field chosen elsewhere than in its menu (the conformer-search
// dialog, a LAMMPS file) moves the check mark too; one without a menu item
// leaves none checked.
TEST_F(ShellCommands, ForceFieldMarkFollowsAChoiceMadeElsewhere)
{
    ffmenu_id = CMD_FF_QFX;
    headless::clear_menu_checks();
    const struct {
        int ff, item;
    } cases[] = {{FF_MMFF94, CMD_FF_MMFF94}, {FF_OPLSUA, CMD_FF_OPLSUA}, {FF_AMBER, 0}, {FF_QFX, CMD_FF_QFX}};
    int before = CMD_FF_QFX;
    for (const auto& c : cases) {
        ffchoice.ffsel = c.ff;
        sync_force_field_mark();
        EXPECT_EQ(ffmenu_id, c.item) << c.ff;
        if (before != 0 && before != c.item)
            EXPECT_EQ(headless::menu_check(before), 0) << c.ff;
        if (c.item != 0)
            EXPECT_EQ(headless::menu_check(c.item), 1) << c.ff;
        before = c.item;
    }
}

TEST_F(ShellCommands, ForceFieldMarkFollowsTheChoice)
{
    ffmenu_id = CMD_FF_QFX;
    ASSERT_EQ(run_portable_command(CMD_FF_MM3), 1);
    EXPECT_EQ(ffchoice.ffsel, FF_MM3);
    EXPECT_EQ(ffmenu_id, CMD_FF_MM3);
    EXPECT_EQ(headless::menu_check(CMD_FF_QFX), 0);
    EXPECT_EQ(headless::menu_check(CMD_FF_MM3), 1);

    ASSERT_EQ(run_portable_command(CMD_FF_OPLSAA), 1);
    EXPECT_EQ(ffchoice.ffsel, FF_OPLSAA);
    EXPECT_EQ(headless::menu_check(CMD_FF_MM3), 0);
    EXPECT_EQ(headless::menu_check(CMD_FF_OPLSAA), 1);
    // No atoms came or went: nothing to redraw.
    EXPECT_EQ(dirty, 0u);
}

// Mark > H-Bonds toggles the option: on marks the donor hydrogens and keeps
// the term on when the structure has a polar hydrogen and a lone pair; off
// clears the marks. The menu check follows the option.
TEST_F(ShellCommands, HBondsToggleMarksAndCheck)
{
    const SavedHbond saved;
    // Methanol with QFX hydroxyl hydrogen (21) and one lone pair on O.
    const auto put = [](int atnum, int type) {
        const int i = ++natom;
        atoms[i].atnum = atnum;
        atoms[i].type = atoms[i].type_qfx = type;
        return i;
    };
    const auto link = [](int a, int b) {
        for (int x : {a, b}) {
            int k = 0;
            while (atoms[x].iat[k] != 0)
                ++k;
            atoms[x].iat[k] = x == a ? b : a;
            atoms[x].bo[k] = 1;
        }
    };
    const int c = put(6, 1), o = put(8, 6), hc = put(1, 5), ho = put(1, 21), lp = put(0, 20);
    link(c, o);
    link(c, hc);
    link(o, ho);
    link(o, lp);
    atoms[hc].flags |= AF_HBH;   // a stale mark

    hbondopt = 0;
    ffterms.use_hbond = 0;
    ASSERT_EQ(run_portable_command(CMD_HBONDS), 1);
    EXPECT_EQ(hbondopt, 1);
    EXPECT_EQ(headless::menu_check(CMD_HBONDS), 1);
    EXPECT_NE(atoms[ho].flags & AF_HBH, 0u);
    EXPECT_EQ(atoms[hc].flags & AF_HBH, 0u);
    EXPECT_EQ(ffterms.use_hbond, 1);
    EXPECT_NE(dirty & REDRAW_SCENE, 0u);

    ASSERT_EQ(run_portable_command(CMD_HBONDS), 1);
    EXPECT_EQ(hbondopt, 0);
    EXPECT_EQ(headless::menu_check(CMD_HBONDS), 0);
    EXPECT_EQ(atoms[ho].flags & AF_HBH, 0u);

    // Without the lone pair the marks come but the term stays off.
    atoms[lp].type = atoms[lp].type_qfx = 6;
    ASSERT_EQ(run_portable_command(CMD_HBONDS), 1);
    EXPECT_NE(atoms[ho].flags & AF_HBH, 0u);
    EXPECT_EQ(ffterms.use_hbond, 0);
}

const char* const TRIATOMIC = "{VRX Three\nNA 3\nATOMTYPES 1\n"
                              "AT 1 N  -1.0 0.0 0.0 B 2 1 S 0\n"
                              "AT 2 C   0.0 0.0 0.0 B 1 1 3 1 S 0\n"
                              "AT 3 O   1.2 0.0 0.0 B 2 1 S 0\n}\n";

class RecentCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        vrxtest::reset_structure_state();
        reset_recent_files();
        dirty = 0;
    }
    void TearDown() override
    {
        reset_recent_files();
        empty_structure_tables();
        headless::clear();
        dirty = 0;
    }
};

TEST_F(RecentCommands, ItemReadsItsEntryAndAnEmptyOneNothing)
{
    vrxtest::ScratchDir files;
    vrxtest::spit(files.file("three.vrx"), TRIATOMIC);
    RecentFile& r = mrufiles[3];
    std::snprintf(r.name, sizeof r.name, "%s", "three.vrx");
    std::snprintf(r.dir, sizeof r.dir, "%s", files.path().string().c_str());
    r.format = FMT_VRX;

    // Entry 1 is empty: nothing is read and nothing asks for a redraw.
    std::snprintf(inname, sizeof inname, "%s", "before.vrx");
    ASSERT_EQ(run_portable_command(CMD_RECENT1), 1);
    EXPECT_STREQ(inname, "before.vrx");
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(dirty, 0u);

    ASSERT_EQ(run_portable_command(CMD_RECENT3), 1);
    EXPECT_STREQ(inname, "three.vrx");
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(dirty & REDRAW_ALL, static_cast<unsigned>(REDRAW_ALL));
}

} // namespace
