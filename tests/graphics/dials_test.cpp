// The Dials panel's steps and the turns and shifts they make, the dot surface
// moving with the atoms under the view motions and the fit, and view motions
// held back while a computation runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/dotsurface.h"
#include "model/colours.h"
#include "graphics/dials.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "ui/abort.h"
#include "graphics/clientsize.h"
#include "graphics/display.h"
#include "graphics/mouse.h"

namespace {

// The cases fix an uneven wrap. Past the top, 360 is subtracted (359 + 5 = 364 gives 4, 360 + 1
// gives 1), but a step below zero lands on 360 itself, so 3 - 5 gives 360 and not 358.
// SCROLL_END_SCROLL returns -1, which lies outside the bar's range and so cannot be mistaken for
// an angle.
TEST(DialSteps, RotationBarAngles)
{
    // The position counts only for the two thumb codes: 77 replaces the angle 180, while the steps
    // start from the angle and ignore it.
    struct Case {
        int code, pos, angle, want;
    } cases[] = {
        {SCROLL_LINE_RIGHT, 0, 180, 181},  {SCROLL_LINE_LEFT, 0, 180, 179},  {SCROLL_PAGE_RIGHT, 0, 180, 185},
        {SCROLL_PAGE_LEFT, 0, 180, 175},   {SCROLL_PAGE_RIGHT, 0, 359, 4},   {SCROLL_LINE_LEFT, 0, 0, 360},
        {SCROLL_PAGE_LEFT, 0, 3, 360},     {SCROLL_LINE_RIGHT, 0, 360, 1},   {SCROLL_THUMB_TRACK, 77, 180, 77},
        {SCROLL_THUMB_POSITION, 300, 5, 300}, {SCROLL_HOME, 0, 180, 0},      {SCROLL_END, 0, 180, 360},
        {SCROLL_END_SCROLL, 0, 180, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dial_angle_after_scroll(c.code, c.pos, c.angle), c.want) << c.code << " at " << c.angle;
}

TEST(DialSteps, TranslationBarMoves)
{
    int changed = 0;
    // A thumb position is measured from the middle of the box: 15 - 20/2 = 5 and 4 - 20/2 = -6.
    // With the extent 0 taken as 1, position 1 gives 1 - 0.5 = 0.5.
    struct Case {
        int code, pos, extent;
        double move;
    } cases[] = {
        {SCROLL_LINE_RIGHT, 0, 20, 0.2}, {SCROLL_LINE_LEFT, 0, 20, -0.2}, {SCROLL_PAGE_RIGHT, 0, 20, 0.4},
        {SCROLL_PAGE_LEFT, 0, 20, -0.4}, {SCROLL_THUMB_TRACK, 15, 20, 5.0}, {SCROLL_THUMB_POSITION, 4, 20, -6.0},
        {SCROLL_HOME, 0, 20, 0.0},       {SCROLL_END, 0, 20, 20.0},
        // A box under 1 A is taken as 1 A rather than dividing by zero.
        {SCROLL_THUMB_TRACK, 1, 0, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(dial_translation_after_scroll(c.code, c.pos, c.extent, &changed), c.move, 1e-12) << c.code;
        EXPECT_EQ(changed, 1);
    }
    // The flag is still 1 from the loop, so the 0 expected next must be written by this call.
    dial_translation_after_scroll(SCROLL_END_SCROLL, 0, 20, &changed);
    EXPECT_EQ(changed, 0);
    // The inverse of the thumb case above: 20/2 + 5 = 15.
    EXPECT_EQ(dial_translation_bar(20, 5.0), 15);
    EXPECT_EQ(dial_translation_bar(20, 0.4), 10);   // a move under 1 A leaves the bar in the middle
    EXPECT_EQ(dial_translation_bar(21, -6.7), 4);
}

TEST(DialSteps, ScaleBar)
{
    // The third argument is the current zoom and the second the thumb's value. A line step is 0.1
    // and a page step 1.0, so a page right from 0.1 gives 1.1. The ends run opposite to the steps:
    // HOME gives the large zoom 5.0 and END the small 0.1.
    int changed = 0;
    EXPECT_NEAR(dial_zoom_after_scroll(SCROLL_LINE_RIGHT, 1.0, 1.0, &changed), 1.1, 1e-12);
    EXPECT_NEAR(dial_zoom_after_scroll(SCROLL_PAGE_LEFT, 1.0, 1.0, &changed), 0.0, 1e-12);
    EXPECT_NEAR(dial_zoom_after_scroll(SCROLL_PAGE_RIGHT, 1.0, 0.1, &changed), 1.1, 1e-12);
    EXPECT_DOUBLE_EQ(dial_zoom_after_scroll(SCROLL_HOME, 1.0, 1.0, &changed), 5.0);
    EXPECT_DOUBLE_EQ(dial_zoom_after_scroll(SCROLL_END, 1.0, 1.0, &changed), 0.1);
    EXPECT_EQ(changed, 1);
    // Tracking returns the thumb's value yet clears the flag, which the calls before had left at
    // 1.
    EXPECT_DOUBLE_EQ(dial_zoom_after_scroll(SCROLL_THUMB_TRACK, 1.5, 1.0, &changed), 1.5);
    EXPECT_EQ(changed, 0);
}

// Four atoms at known places, all with mask bit 1, and atoms 3 and 4 also with bit 2, which is the
// substructure chosen by substr.cur = 1.
class DialMotion : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        headless::clear();
        free_dot_surface();
        reset_display_state();
        reset_view_settings();
        client_w = 800;
        client_h = 600;
        derive_client_sizes();
        reset_dials();
        set_drawing_area(0);
        dirty = 0;
        add(1.0, 0.0, 0.0, 1);
        add(0.0, 2.0, 0.0, 1);
        add(3.0, 1.0, -1.0, 1 | 2);
        add(4.0, 1.0, 1.0, 1 | 2);
    }
    void TearDown() override
    {
        // A test that ended before its end_job() would otherwise leave the view motions held back
        // in the tests after it.
        while (job_running())
            end_job();
        free_dot_surface();
        empty_structure_tables();
        dirty = 0;
    }
    void add(double x, double y, double z, unsigned mask)
    {
        // Counting up first makes the atoms start at index 1; slot 0 stays unused.
        ++natom;
        atoms[natom].x = x;
        atoms[natom].y = y;
        atoms[natom].z = z;
        atoms[natom].substr = mask;
    }
    // Dots at the atoms themselves, so that they can be compared after a motion.
    void dots_at_atoms()
    {
        dotsurf.dotcap = natom;
        // One element more than the dots, because dots are numbered from 1 like the atoms.
        dotsurf.colour.assign(natom + 1, COL_GREY);
        dotsurf.x.assign(natom + 1, 0.0f);
        dotsurf.y.assign(natom + 1, 0.0f);
        dotsurf.z.assign(natom + 1, 0.0f);
        dotsurf.ndots = natom;
        for (int i = 1; i <= natom; ++i) {
            dotsurf.x[i] = static_cast<float>(atoms[i].x);
            dotsurf.y[i] = static_cast<float>(atoms[i].y);
            dotsurf.z[i] = static_cast<float>(atoms[i].z);
        }
    }
    ::testing::AssertionResult dots_on_atoms(double tol = 1e-5)
    {
        // Dots are floats and atoms doubles, so they agree only within a tolerance.
        for (int i = 1; i <= natom; ++i) {
            const double d = std::hypot(dotsurf.x[i] - atoms[i].x, dotsurf.y[i] - atoms[i].y, dotsurf.z[i] - atoms[i].z);
            if (d > tol)
                return ::testing::AssertionFailure() << "dot " << i << " is " << d << " from its atom";
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(DialMotion, PanelTurnsAboutEachAxisAsTheRotationMatrices)
{
    // 90 degrees about x takes (0, 2, 0) to (0, 0, -2): the turn of the 4 x 4
    // routines negates the angle.
    turn_atoms_about_axis(0, 90.0);
    EXPECT_NEAR(atoms[2].y, 0.0, 1e-12);
    EXPECT_NEAR(atoms[2].z, -2.0, 1e-12);
    // Each turn is undone before the next, so every check starts from the fixture's coordinates.
    turn_atoms_about_axis(0, -90.0);
    EXPECT_NEAR(atoms[2].y, 2.0, 1e-12);
    // About y: (1, 0, 0) -> (0, 0, 1); about z: (1, 0, 0) -> (0, -1, 0).
    turn_atoms_about_axis(1, 90.0);
    EXPECT_NEAR(atoms[1].x, 0.0, 1e-12);
    EXPECT_NEAR(atoms[1].z, 1.0, 1e-12);
    turn_atoms_about_axis(1, -90.0);
    turn_atoms_about_axis(2, 90.0);
    EXPECT_NEAR(atoms[1].x, 0.0, 1e-12);
    EXPECT_NEAR(atoms[1].y, -1.0, 1e-12);
    turn_atoms_about_axis(2, -90.0);
    // 359 -> 4: a turn of -355 degrees looks like +5.
    const double x0 = atoms[3].x, y0 = atoms[3].y;
    turn_atoms_about_axis(2, -355.0);
    const double x1 = atoms[3].x, y1 = atoms[3].y;
    turn_atoms_about_axis(2, 355.0);
    turn_atoms_about_axis(2, 5.0);
    EXPECT_NEAR(atoms[3].x, x1, 1e-12);
    EXPECT_NEAR(atoms[3].y, y1, 1e-12);
    // Without this, turns that did nothing would pass the two comparisons above.
    EXPECT_GT(std::hypot(x1 - x0, y1 - y0), 0.1);
}

TEST_F(DialMotion, PanelMovesTheSubstructureAboutItsCentroidAndLeavesTheDots)
{
    dots_at_atoms();
    substr.cur = 1;   // atoms 3 and 4
    turn_atoms_about_axis(0, 180.0);
    // Centroid (3.5, 1, 0): atom 3 (3, 1, -1) -> (3, 1, 1).
    EXPECT_NEAR(atoms[3].z, 1.0, 1e-12);
    EXPECT_NEAR(atoms[4].z, -1.0, 1e-12);
    EXPECT_NEAR(atoms[3].y, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(atoms[1].x, 1.0);
    shift_atoms_along_axis(1, 2.5);
    EXPECT_NEAR(atoms[3].y, 3.5, 1e-12);
    // Atom 2 is outside the substructure: the turn about y = 1 would have taken its y to 0, and
    // the shift alone to 4.5.
    EXPECT_DOUBLE_EQ(atoms[2].y, 2.0);
    EXPECT_FLOAT_EQ(dotsurf.z[3], -1.0f);   // dots stay with the whole structure
    // Back to the whole structure, since SetUp does not set this itself.
    substr.cur = -1;
}

TEST_F(DialMotion, DotsFollowTheAtomsThroughPanelViewMotionsAndFit)
{
    dots_at_atoms();
    turn_atoms_about_axis(1, 33.0);
    shift_atoms_along_axis(2, -1.25);
    EXPECT_TRUE(dots_on_atoms());

    // Mouse drags: a turn about x and y and a shift in x.
    drag_dials(KEY_RBUTTON, 120, -45);
    drag_dials(KEY_RBUTTON | KEY_CONTROL, 60, 30);
    // The drags only mark motions as pending; settle_view_motions() below moves the atoms.
    ASSERT_NE(dirty & (REDRAW_ROTX | REDRAW_ROTY | REDRAW_TRANSX | REDRAW_TRANSY), 0u);
    const double before = atoms[1].x;
    settle_view_motions();
    // The dots already matched before the drags, so the next check means something only if the
    // atoms really moved.
    EXPECT_GT(std::fabs(atoms[1].x - before), 0.1);
    EXPECT_TRUE(dots_on_atoms());

    // The fit re-centres the atoms; the dots go with them.
    for (int i = 1; i <= natom; ++i)
        atoms[i].x += 7.0;
    // The loop changed the atoms directly, so the dots need the same shift by hand before the fit.
    shift_dot_surface(7.0, 0.0, 0.0);
    fit_view();
    EXPECT_NEAR(viewstate.box_max[0], -viewstate.box_min[0], 1e-5);
    EXPECT_TRUE(dots_on_atoms());
}

TEST_F(DialMotion, MotionsWaitWhileAComputationRuns)
{
    std::vector<double> x0;
    for (int i = 1; i <= natom; ++i)
        x0.push_back(atoms[i].x);
    begin_job();
    drag_dials(KEY_RBUTTON, 200, 0);
    drag_dials(KEY_RBUTTON | KEY_CONTROL, 40, 0);
    // Taken before the scene bit is added, so that the later comparison shows that bit being
    // cleared while the motions stay.
    const unsigned pending = dirty;
    dirty |= REDRAW_SCENE;
    EXPECT_EQ(settle_view_motions(), 1);
    for (int i = 1; i <= natom; ++i)
        EXPECT_DOUBLE_EQ(atoms[i].x, x0[i - 1]) << i;
    // The motions stay pending, the rest of the word is done.
    EXPECT_EQ(dirty, pending & REDRAW_HELD_MOTIONS);
    // Rules out the comparison above passing as 0 equal to 0.
    EXPECT_NE(dirty & REDRAW_ROTY, 0u);
    end_job();

    // After the computation the first repaint applies the whole motion.
    settle_view_motions();
    EXPECT_EQ(dirty, 0u);
    bool moved = false;
    for (int i = 1; i <= natom; ++i)
        moved = moved || std::fabs(atoms[i].x - x0[i - 1]) > 0.1;
    EXPECT_TRUE(moved);
    // The last applied dial value has caught up with the dial, so no part of the turn is left
    // over.
    EXPECT_DOUBLE_EQ(viewstate.dial_last[1], viewstate.dials[1]);
}

} // namespace
