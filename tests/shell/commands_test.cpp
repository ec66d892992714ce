// The portable command dispatch: every id in at most one table, ids without a
// routine left to the window, Erase with its question, and the Force Field
// menu's check mark following the choice.
#include <gtest/gtest.h>

#include <map>

#include "../resources/resource.h"
#include "forcefield/setup/ffield.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "platform/headless_menu.h"
#include "shell/commands.h"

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
    for (int id : {0, -1, 99999, CMD_DRAW, CMD_MINIMIZE, CMD_PRINT, CMD_EPIMER, CMD_TPL_RINGS})
        EXPECT_EQ(run_portable_command(id), 0) << id;
}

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

    headless::script_answers({1});
    run_portable_command(CMD_ERASE_ALL);
    EXPECT_EQ(headless::last("question").text,
              "This will erase all current structures.\n Are you sure you want to do this?\n");
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(dirty & REDRAW_ALL, static_cast<unsigned>(REDRAW_ALL));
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

} // namespace
