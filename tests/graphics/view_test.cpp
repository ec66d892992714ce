// View fitting, drawing area, viewports, dial drags and the view motions
// applied to the atoms (which must not wear the coordinates away).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "forcefield/nonbonded/pbcbox.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "graphics/clientsize.h"
#include "shell/defaults.h"
#include "graphics/display.h"
#include "graphics/mouse.h"

namespace {

struct P {
    double x, y, z;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        headless::clear();
        reset_pbcbox();
        reset_display_state();
        reset_view_state();
        dirty = 0;
        client_w = 800;
        client_h = 600;
        derive_client_sizes();
        reset_dials();
        set_drawing_area(0);
    }
    void TearDown() override
    {
        reset_pbcbox();
        reset_view_state();
    }
    void add(double x, double y, double z)
    {
        ++natom;
        atoms[natom].x = x;
        atoms[natom].y = y;
        atoms[natom].z = z;
        atoms[natom].substr = 1;
    }
    void add_random(int n, unsigned seed)
    {
        std::mt19937 g(seed);
        std::uniform_real_distribution<double> d(-7.3, 9.1);
        for (int i = 0; i < n; ++i)
            add(d(g), d(g), d(g));
    }
    std::vector<P> coords() const
    {
        std::vector<P> v;
        for (int i = 1; i <= natom; ++i)
            v.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
        return v;
    }
    double max_diff(const std::vector<P>& a) const
    {
        double m = 0;
        for (int i = 1; i <= natom; ++i) {
            m = std::max(m, std::fabs(atoms[i].x - a[i - 1].x));
            m = std::max(m, std::fabs(atoms[i].y - a[i - 1].y));
            m = std::max(m, std::fabs(atoms[i].z - a[i - 1].z));
        }
        return m;
    }
};

TEST_F(ViewTest, EmptyStructureGivesFiveAngstromBox)
{
    fit_view();
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(viewstate.box_min[k], -2.5f);
        EXPECT_FLOAT_EQ(viewstate.box_max[k], 2.5f);
    }
    EXPECT_FLOAT_EQ(viewstate.radius, 5.0f);
    EXPECT_FLOAT_EQ(viewstate.diameter, 10.0f);
    EXPECT_FLOAT_EQ(viewstate.scale_x, 0.2f);
}

TEST_F(ViewTest, FlatMoleculeIsCentredPaddedToACube)
{
    // 4 A along x, 2 A along y, flat in z: z counts as 3 A before the margins.
    add(1.0, 1.0, 5.0);
    add(5.0, 3.0, 5.0);
    add(3.0, 2.0, 5.0);
    fit_view();
    EXPECT_DOUBLE_EQ(atoms[1].x, -2.0);
    EXPECT_DOUBLE_EQ(atoms[1].y, -1.0);
    EXPECT_DOUBLE_EQ(atoms[1].z, 0.0);
    // x: 4 + 2 * 0.3 * 4 = 6.4 is the longest; y and z are padded to it.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(viewstate.box_max[k] - viewstate.box_min[k], 6.4, 1e-5) << k;
        EXPECT_NEAR(viewstate.box_min[k], -viewstate.box_max[k], 1e-5) << k;
    }
    EXPECT_NEAR(viewstate.radius, std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(viewstate.pick_len, 10.0 / (800 * (1 / 6.4)), 1e-4);
    EXPECT_EQ(viewstate.pixel_cx, 400);
    EXPECT_EQ(viewstate.pixel_cy, 300);
    // zoom gain: 150 * diameter * 0.236 / 600, at least 1, minus 1.
    EXPECT_NEAR(viewstate.zoom_gain, std::max(150 * 2 * std::sqrt(5.0) * 0.236 / 600, 1.0) - 1.0, 1e-5);
}

TEST_F(ViewTest, OneAtomGetsAFiniteBox)
{
    add(3.0, -2.0, 7.0);
    fit_view();
    EXPECT_DOUBLE_EQ(atoms[1].x, 0.0);
    EXPECT_TRUE(std::isfinite(viewstate.scale_x));
    EXPECT_GT(viewstate.box_max[0] - viewstate.box_min[0], 0.0f);
}

TEST_F(ViewTest, PeriodicBoxIsTheViewBox)
{
    add(0, 0, 0);
    add(1, 1, 1);
    pbcbox = PBCBox{};
    pbcbox.nmol = 2;
    pbcbox.density = 1.0;
    pbcbox.a = 10.0;
    pbcbox.b = 12.0;
    pbcbox.c = 8.0;
    viewstate.margin = 0.0f;
    fit_view();
    EXPECT_FLOAT_EQ(viewstate.box_max[1], 6.0f);
    EXPECT_FLOAT_EQ(viewstate.box_min[1], -6.0f);
    EXPECT_FLOAT_EQ(viewstate.box_max[0], 6.0f);   // padded to the 12 A cube
}

TEST_F(ViewTest, FarStructureIsNotClipped)
{
    add(-1500.0, 0, 0);
    add(-1490.0, 0, 0);
    fit_view();
    EXPECT_DOUBLE_EQ(atoms[1].x, -5.0);
    EXPECT_DOUBLE_EQ(atoms[2].x, 5.0);
}

TEST_F(ViewTest, DrawingAreaAndViewports)
{
    EXPECT_EQ(viewstate.area_w, 800);
    EXPECT_EQ(viewstate.area_h, 600);
    EXPECT_EQ(viewstate.area_d, 800);
    EXPECT_EQ(viewstate.square_x0, 100);
    EXPECT_EQ(viewstate.square_y0, 0);
    set_drawing_area(2);
    EXPECT_EQ(viewstate.area_x0, 400);
    EXPECT_EQ(viewstate.area_w, 400);
    EXPECT_EQ(viewstate.area_y0, 150);
    EXPECT_EQ(viewstate.area_h, 300);

    const struct {
        int w, h, eye;
        Viewport want;
    } cases[] = {{1000, 300, 0, {350, 0, 300, 300}}, {300, 1000, 0, {0, 350, 300, 300}},
                 {1000, 300, 1, {100, 0, 300, 300}}, {1000, 300, 2, {600, 0, 300, 300}},
                 {800, 600, 1, {0, 100, 400, 400}},  {800, 600, 2, {400, 100, 400, 400}}};
    for (const auto& c : cases) {
        const Viewport v = c.eye == 0 ? mono_viewport(c.w, c.h) : stereo_viewport(c.w, c.h, c.eye);
        EXPECT_EQ(v.x, c.want.x) << c.w << "x" << c.h << " eye " << c.eye;
        EXPECT_EQ(v.y, c.want.y);
        EXPECT_EQ(v.w, c.want.w);
        EXPECT_EQ(v.h, c.want.h);
    }
}

TEST_F(ViewTest, DragsMoveTheDials)
{
    // 100 pixels right in an 800-wide window: a quarter of the y dial.
    EXPECT_EQ(drag_dials(KEY_RBUTTON, 100, 0), 0);
    EXPECT_DOUBLE_EQ(viewstate.dials[1], 0.25);
    EXPECT_EQ(dirty, REDRAW_ROTY);
    // Past 1.0 the rotation dial wraps.
    drag_dials(KEY_RBUTTON, 400, 0);
    EXPECT_DOUBLE_EQ(viewstate.dials[1], -0.75);
    // Up is a positive x dial.
    drag_dials(KEY_RBUTTON, 0, -30);
    EXPECT_DOUBLE_EQ(viewstate.dials[0], 0.1);
    // Shift turns about z against the motion.
    dirty = 0;
    drag_dials(KEY_RBUTTON | KEY_SHIFT, 40, 0);
    EXPECT_DOUBLE_EQ(viewstate.dials[2], -0.1);
    EXPECT_EQ(dirty, REDRAW_ROTZ);
    // Ctrl moves, clamped at 1.
    dirty = 0;
    drag_dials(KEY_RBUTTON | KEY_CONTROL, 2000, 60);
    EXPECT_DOUBLE_EQ(viewstate.dials[4], 1.0);
    EXPECT_DOUBLE_EQ(viewstate.dials[5], -0.2);
    EXPECT_EQ(dirty, REDRAW_TRANSX | REDRAW_TRANSY);
    // A middle drag without keys does nothing; with Ctrl it is a box selection.
    dirty = 0;
    EXPECT_EQ(drag_dials(KEY_MBUTTON, 50, 50), 0);
    EXPECT_EQ(dirty, 0u);
    EXPECT_EQ(drag_dials(KEY_MBUTTON | KEY_CONTROL, 50, 50), 1);
}

TEST_F(ViewTest, RepaintTurnsTheAtomsByTheDialChange)
{
    add(1.0, 0.0, 0.0);
    add(0.0, 2.0, 0.5);
    drag_dials(KEY_RBUTTON, 200, 0);   // y dial 0.5: a quarter turn about y
    ASSERT_EQ(settle_view_motions(), 1);
    // About y: x <- c x + s z, z <- c z - s x with s = 1.
    EXPECT_NEAR(atoms[1].x, 0.0, 1e-12);
    EXPECT_NEAR(atoms[1].z, -1.0, 1e-12);
    EXPECT_NEAR(atoms[2].x, 0.5, 1e-12);
    EXPECT_NEAR(atoms[2].y, 2.0, 1e-12);
    EXPECT_EQ(dirty, 0u);
    // A repaint with nothing new changes nothing.
    EXPECT_EQ(settle_view_motions(), 0);
}

TEST_F(ViewTest, TranslationDialMovesAtoms)
{
    add(0, 0, 0);
    drag_dials(KEY_RBUTTON | KEY_CONTROL, 150, 0);   // dial 4 += 150/400
    settle_view_motions();
    // pixel centre moves by trunc(800 * 0.375) = 300 pixels: 2 A at 150 px/A.
    EXPECT_DOUBLE_EQ(atoms[1].x, 2.0);
}

// Full turns in uneven steps about each axis, and many stereo frames, bring
// the atoms back to where they were.
TEST_F(ViewTest, FullTurnsReturnTheCoordinates)
{
    add_random(200, 7);
    fit_view();
    const std::vector<P> start = coords();
    const struct {
        unsigned keys;
        int dx, dy;
        int steps;
    } turns[] = {
        {KEY_RBUTTON, 50, 0, 16},                 // 16 x 22.5 degrees about y
        {KEY_RBUTTON, 0, 15, 80},                 // 80 x 4.5 degrees about x (300 px half height)
        {KEY_RBUTTON | KEY_SHIFT, 8, 0, 400},     // 400 x 1.8 degrees about z
        {KEY_RBUTTON, 7, 0, 800},                 // 800 x 3.15 degrees: seven turns about y
    };
    for (const auto& t : turns) {
        for (int s = 0; s < t.steps; ++s) {
            drag_dials(t.keys, t.dx, t.dy);
            settle_view_motions();
        }
    }
    // The dials went round a whole number of half-turn pairs.
    EXPECT_NEAR(viewstate.dials[0], 0.0, 1e-12);
    EXPECT_NEAR(viewstate.dials[1], 0.0, 1e-12);
    EXPECT_LT(max_diff(start), 1e-9);

    for (int frame = 0; frame < 5000; ++frame) {
        stereo_rotate(1);
        stereo_rotate(2);
        stereo_rotate(0);
    }
    EXPECT_LT(max_diff(start), 1e-9);
    // A refit of a structure already centred moves nothing.
    fit_view();
    EXPECT_LT(max_diff(start), 1e-9);
}

TEST_F(ViewTest, StereoEyesTurnByThreeDegrees)
{
    add(1.0, 0.0, 0.0);
    stereo_rotate(1);
    // -3 degrees for the first eye; the turn about y moves x into z.
    EXPECT_NEAR(atoms[1].x, std::cos(3.0 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(std::fabs(atoms[1].z), std::sin(3.0 * std::numbers::pi / 180), 1e-12);
    const double z1 = atoms[1].z;
    stereo_rotate(2);
    EXPECT_NEAR(atoms[1].z, -z1, 1e-12);
    stereo_rotate(0);
    EXPECT_NEAR(atoms[1].z, 0.0, 1e-15);
}

TEST_F(ViewTest, ZoomDial)
{
    viewstate.zoom_gain = 2.0f;
    viewstate.dials[3] = -0.95f;
    dirty = REDRAW_ZOOM;
    apply_view_motions();
    EXPECT_FLOAT_EQ(viewstate.zoom_factor, 0.1f);
    viewstate.dials[3] = 0.5f;
    apply_view_motions();
    EXPECT_FLOAT_EQ(viewstate.zoom_factor, 2.0f);
}

TEST_F(ViewTest, MovingSubstructureTurnsAboutItsCentroid)
{
    add(0, 0, 0);
    add(4, 0, 0);
    add(6, 0, 0);
    atoms[2].substr = atoms[3].substr = 2;   // substructure 1
    substr.cur = 1;
    drag_dials(KEY_RBUTTON, 0, -300);   // x dial +1: half a turn about x
    settle_view_motions();
    EXPECT_DOUBLE_EQ(atoms[1].x, 0.0);
    EXPECT_NEAR(atoms[2].x, 4.0, 1e-12);
    // The member atoms lie on the x axis, so a turn about x through their
    // centroid leaves them in place.
    EXPECT_NEAR(atoms[3].y, 0.0, 1e-12);
    // Translations move the members six times as far.
    drag_dials(KEY_RBUTTON | KEY_CONTROL, 0, -75);   // dial 5 += 0.25 -> 150 px = 1 A, times 6
    settle_view_motions();
    EXPECT_NEAR(atoms[2].y, 6.0, 1e-12);
    EXPECT_DOUBLE_EQ(atoms[1].y, 0.0);
}

TEST_F(ViewTest, ResetDialsForgetsTheAppliedAngles)
{
    add(1.0, 0.0, 0.0);
    drag_dials(KEY_RBUTTON, 100, 0);
    settle_view_motions();
    reset_dials();
    const std::vector<P> before = coords();
    drag_dials(KEY_RBUTTON, 1, 0);   // a tiny turn, not the old 45 degrees back
    settle_view_motions();
    EXPECT_LT(max_diff(before), 0.01);
    EXPECT_EQ(viewstate.dial_angles[0], 180);
}

} // namespace
