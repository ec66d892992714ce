// View-menu commands through the dispatcher: each style command leaves the
// check mark on its own item and off the other styles, Dot Surface toggles its
// own mark, and the stereo switches toggle with their marks.
#include <gtest/gtest.h>

#include <initializer_list>

#include "../resources/resource.h"
#include "graphics/clientsize.h"
#include "graphics/commands.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "platform/headless_menu.h"

namespace {


// Runs a command from its subsystem's own table; fails when the table lacks it.
void run(int id)
{
    const CommandEntry* e = find_command(view_commands(), id);
    ASSERT_NE(e, nullptr) << id;
    e->run(id);
}

class ViewCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        headless::clear();
        headless::clear_menu_checks();
        reset_display_state();
        reset_view_state();
        client_w = 800;
        client_h = 800;
        derive_client_sizes();
        set_drawing_area(0);
        dirty = 0;
    }
    void TearDown() override
    {
        reset_display_state();
        reset_view_state();
        dirty = 0;
    }
};

constexpr int STYLE_ITEMS[] = {CMD_STICK, CMD_BALL_STICK, CMD_PLUTO, CMD_TUBES, CMD_BACKBONE, CMD_CPK};

TEST_F(ViewCommands, StyleCommandMovesTheCheckMark)
{
    // CPK Surface (drawn with tubes) carries its own mark, and gives it up.
    for (int id : {CMD_BALL_STICK, CMD_CPK, CMD_TUBES, CMD_CPK, CMD_PLUTO, CMD_CPK, CMD_STICK}) {
        SCOPED_TRACE(id);
        dirty = 0;
        run(id);
        for (int item : STYLE_ITEMS)
            EXPECT_EQ(headless::menu_check(item), item == id ? 1 : 0) << item;
        EXPECT_NE(dirty & REDRAW_SCENE, 0u);
    }
}

TEST_F(ViewCommands, DotSurfaceTogglesOnlyItsOwnMark)
{
    run(CMD_DOTS);
    EXPECT_EQ(dispset.dots, 1);
    EXPECT_EQ(headless::menu_check(CMD_DOTS), 1);
    EXPECT_EQ(headless::menu_check(CMD_STICK), -1);
    run(CMD_DOTS);
    EXPECT_EQ(dispset.dots, 0);
    EXPECT_EQ(headless::menu_check(CMD_DOTS), 0);
}

TEST_F(ViewCommands, StereoSwitchesToggleWithTheirMarks)
{
    const struct {
        int id;
        int StereoSet::*field;
    } cases[] = {{CMD_TOP_VIEW, &StereoSet::topview}, {CMD_DIPOLE_VECTOR, &StereoSet::dipole},
                 {CMD_REDGREEN, &StereoSet::redgreen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        for (int want : {1, 0}) {
            run(c.id);
            EXPECT_EQ(stereoset.*c.field, want);
            EXPECT_EQ(headless::menu_check(c.id), want);
        }
    }
}

TEST_F(ViewCommands, RedGreenGoesBackToStickFigures)
{
    run(CMD_TUBES);
    run(CMD_REDGREEN);
    EXPECT_EQ(dispset.stick, 1);
    EXPECT_EQ(dispset.tubes, 0);
    EXPECT_EQ(headless::menu_check(CMD_STICK), 1);
    EXPECT_EQ(headless::menu_check(CMD_TUBES), 0);
}

TEST_F(ViewCommands, MonoStereoTogglesWithoutAMark)
{
    run(CMD_MONO_STEREO);
    EXPECT_EQ(stereoset.stereo, 1);
    run(CMD_MONO_STEREO);
    EXPECT_EQ(stereoset.stereo, 0);
    EXPECT_EQ(headless::menu_check(CMD_MONO_STEREO), -1);
}

} // namespace
