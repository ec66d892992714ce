// Commands refused while a computation runs, and the abort flag with the
// poll a computation calls between its steps.
#include <gtest/gtest.h>

#include "../resources/resource.h"
#include "platform/headless.h"
#include "ui/abort.h"
#include "shell/cmdguard.h"

namespace {

// Checks command_changes_atoms against two lists of command ids, then drives the abort flag with
// scripted key presses. poll_abort writes the key it found to its argument and, on Escape, raises
// the flag that get_abort_flag reports. Flag, script and job mark outlive a test, so the AbortFlag
// fixture resets them around each one.
TEST(CommandGuard, CommandsThatChangeTheStructureAreRefused)
{
    for (int id : {CMD_OPEN, CMD_READ_BAK, CMD_RECENT1, CMD_RECENT4, CMD_ERASE_ALL, CMD_PASTE, CMD_DELETE_SELECTED,
                   CMD_RETYPE, CMD_REMOVE_LP, CMD_SET_ATOM_TYPE, CMD_EPIMER, CMD_ENANTIOMER, CMD_SOLVATE,
                   CMD_PERIODIC_BOX, CMD_FF_QFX, CMD_FF_MM3, CMD_FF_OPLSAA, CMD_STD_CONSTANTS, CMD_ADDED_CONSTANTS,
                   CMD_GASTEIGER, CMD_MINIMIZE, CMD_SINGLE_POINT, CMD_DYNAM, CMD_KQFX_SEARCH, CMD_BATCH, CMD_MOPAC,
                   CMD_MULTI_FILE, CMD_SUBSTR_ERASE, CMD_SUBSTR_CONNECT, CMD_FIX_DISTANCE, CMD_HBONDS,
                   CMD_METAL_COORD, CMD_STICK, CMD_CPK, CMD_BALL_STICK, CMD_TUBES, CMD_REDGREEN, CMD_BACKBONE,
                   CMD_SUBSTR_CREATE, CMD_LIST_ATOM_TYPES})
        EXPECT_TRUE(command_changes_atoms(id)) << id;
}

TEST(CommandGuard, CommandsThatOnlyLookStayAvailable)
{
    // 0, 99999 and -1 check that ids outside the menu also give false.
    for (int id : {0, CMD_SAVE, CMD_PRINT, CMD_EXIT, CMD_COPY, CMD_SELECT_ALL, CMD_HIDE_H, CMD_DRAW, CMD_DOTS,
                   CMD_CONTROL_PANEL, CMD_LABELS, CMD_MONO_STEREO, CMD_TOP_VIEW, CMD_DIPOLE_VECTOR, CMD_READ_OUT,
                   CMD_COPY_BITMAP, CMD_HELP, CMD_TPL_RINGS, CMD_SAVE_GRAPHIC, 99999, -1})
        EXPECT_FALSE(command_changes_atoms(id)) << id;
}

class AbortFlag : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::clear();
        headless::script_escape_at_poll(0);
        set_abort_flag(0);
    }
    void TearDown() override
    {
        headless::script_escape_at_poll(0);
        set_abort_flag(0);
        // Job marks nest, so one end_job could leave job_running true for the next test.
        while (job_running())
            end_job();
    }
};

TEST_F(AbortFlag, EscapeBetweenPollsStopsOnce)
{
    headless::script_escape_at_poll(3);
    // Starting non-zero shows that a poll without a press writes 0.
    char key = 'x';
    int stopped_at = 0;
    // Polls 1 and 2 leave key and flag at 0; poll 3 gives 27 and ends the loop. The limit of 6
    // stops it if the flag never rises.
    for (int step = 1; step <= 6 && stopped_at == 0; ++step) {
        poll_abort(&key);
        if (get_abort_flag() == 1)
            stopped_at = step;
        else
            EXPECT_EQ(key, 0) << step;
    }
    EXPECT_EQ(stopped_at, 3);
    EXPECT_EQ(key, 27);
    // Cleared by the next run, the flag stays clear: the press was seen once.
    set_abort_flag(0);
    poll_abort(&key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(get_abort_flag(), 0);
}

TEST_F(AbortFlag, OnlyZeroOrOneIsTaken)
{
    set_abort_flag(1);
    set_abort_flag(2);
    EXPECT_EQ(get_abort_flag(), 1);
    // Clamping -1 to 0 would clear the flag; the 1 that stays shows the value was ignored.
    set_abort_flag(-1);
    EXPECT_EQ(get_abort_flag(), 1);
    set_abort_flag(0);
    EXPECT_EQ(get_abort_flag(), 0);
}

TEST_F(AbortFlag, JobMarkNests)
{
    EXPECT_FALSE(job_running());
    {
        JobScope outer;
        EXPECT_TRUE(job_running());
        {
            JobScope inner;
            EXPECT_TRUE(job_running());
        }
        // A plain on/off mark would already read false here, after the inner scope ended.
        EXPECT_TRUE(job_running());
    }
    EXPECT_FALSE(job_running());
}

} // namespace
