// The display-style switch (which flags each style sets and keeps, the refit
// after CPK, sphere and dot marks, the pixel width) and the atom colouring by
// charge and by energy.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/dotsurface.h"
#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "graphics/clientsize.h"
#include "files/newstructure.h"
#include "graphics/display.h"

namespace {

bool same(const DisplaySet& a, const DisplaySet& b)
{
    return a.stick == b.stick && a.vdw == b.vdw && a.dots == b.dots && a.ribbon == b.ribbon && a.pluto == b.pluto &&
           a.backbone == b.backbone && a.tubes == b.tubes && a.ball_stick == b.ball_stick && a.style9 == b.style9;
}

::testing::AssertionResult flags_are(const DisplaySet& want)
{
    if (same(dispset, want))
        return ::testing::AssertionSuccess();
    const DisplaySet& d = dispset;
    return ::testing::AssertionFailure()
           << "stick vdw dots ribbon pluto backbone tubes ball style9 = " << d.stick << d.vdw << d.dots << d.ribbon
           << d.pluto << d.backbone << d.tubes << d.ball_stick << d.style9;
}

class DisplayStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        headless::clear();
        reset_display_state();
        reset_dot_state();
        reset_view_settings();
        client_w = 800;
        client_h = 600;
        derive_client_sizes();
        set_drawing_area(0);
        for (auto& v : vdwprm)
            v = VdwPrm{};
        vdwprm[1].radius = 1.7f;
        vdwprm[5].radius = 1.2f;
    }
    void TearDown() override
    {
        reset_dot_state();
        for (auto& v : vdwprm)
            v = VdwPrm{};
        reset_display_state();
        empty_structure_tables();
    }
    // An atom of QFX type t (1 carbon, 5 hydrogen, 20 lone pair, 36 deuterium).
    int add(int t, double x, double y, double z)
    {
        ++natom;
        Atom& a = atoms[natom];
        a.x = x;
        a.y = y;
        a.z = z;
        a.type = a.type_qfx = t;
        a.atnum = t == 1 ? 6 : (t == 20 ? 0 : 1);
        a.substr = 1;
        return natom;
    }
    // Methane-like: carbon, two hydrogens, a deuterium and a lone pair.
    void small_molecule()
    {
        add(1, 0.0, 0.0, 0.0);
        add(5, 1.09, 0.0, 0.0);
        add(5, -0.36, 1.03, 0.0);
        add(36, -0.36, -0.51, 0.89);
        add(20, -0.36, -0.51, -0.89);
        fit_view();
    }
};

TEST_F(DisplayStyleTest, EachStyleSetsAndKeepsItsFlags)
{
    const DisplaySet all_on{1, 1, 1, 1, 1, 1, 1, 1, 1};
    struct Case {
        int style;
        DisplaySet want;   // from all flags on
    } cases[] = {
        // stick vdw dots ribbon pluto backbone tubes ball style9
        {STYLE_STICK, {1, 0, 1, 0, 0, 0, 0, 0, 0}},
        {STYLE_BALL_STICK, {0, 0, 1, 0, 0, 1, 0, 1, 0}},
        {STYLE_PLUTO, {0, 0, 1, 0, 1, 1, 0, 0, 0}},
        {STYLE_TUBES, {0, 0, 1, 0, 0, 1, 1, 0, 0}},
        {STYLE_CPK, {0, 1, 1, 0, 0, 1, 1, 0, 0}},
        {STYLE_RIBBON, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {STYLE_RINGS, {0, 1, 1, 0, 0, 0, 0, 0, 1}},
    };
    small_molecule();
    for (const Case& c : cases) {
        dispset = all_on;
        set_display_style(c.style);
        EXPECT_TRUE(flags_are(c.want)) << "style " << c.style;
    }
    // The ribbon row sets only the ribbon.
    dispset = DisplaySet{0, 0, 0, 0, 0, 0, 1, 0, 0};
    set_display_style(STYLE_RIBBON);
    EXPECT_TRUE(flags_are({0, 0, 0, 1, 0, 0, 1, 0, 0}));
    // An unknown code changes nothing.
    set_display_style(42);
    EXPECT_TRUE(flags_are({0, 0, 0, 1, 0, 0, 1, 0, 0}));
}

TEST_F(DisplayStyleTest, CpkTurnsTubesOnAndTheNextStyleRefitsOnce)
{
    small_molecule();
    set_display_style(STYLE_CPK);
    EXPECT_EQ(dispset.vdw, 1);
    EXPECT_EQ(dispset.tubes, 1);
    EXPECT_EQ(cpk_refit, 1);

    // As if the spheres had widened the margin and the view had been moved.
    viewstate.margin = 0.6f;
    for (int i = 1; i <= natom; ++i)
        atoms[i].x += 5.0;
    set_display_style(STYLE_STICK);
    EXPECT_EQ(cpk_refit, 0);
    EXPECT_FLOAT_EQ(viewstate.margin, 0.3f);
    EXPECT_NEAR(atoms[1].x, -(1.09 - 0.36) / 2.0, 1e-9);   // re-centred on the box
    EXPECT_NEAR(viewstate.box_max[0], -viewstate.box_min[0], 1e-6);

    // A second stick does not refit.
    viewstate.margin = 0.6f;
    for (int i = 1; i <= natom; ++i)
        atoms[i].x += 5.0;
    const double x1 = atoms[1].x;
    set_display_style(STYLE_STICK);
    EXPECT_DOUBLE_EQ(atoms[1].x, x1);
    EXPECT_FLOAT_EQ(viewstate.margin, 0.6f);
}

TEST_F(DisplayStyleTest, CpkSphereMarksFollowTheAtomChoice)
{
    small_molecule();
    selected[1] = 3;
    selected[3] = 1;
    struct Case {
        int ivdw;
        bool marked[5];
    } cases[] = {
        {1, {true, true, true, true, true}},
        {2, {true, false, false, false, false}},
        {3, {true, false, true, false, false}},
    };
    for (const Case& c : cases) {
        vdwset.ivdw = c.ivdw;
        set_display_style(STYLE_CPK);
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ((atoms[i].flags & DF_CPK) != 0, c.marked[i - 1]) << "ivdw " << c.ivdw << " atom " << i;
    }
    // The sphere radii follow the marks; the radius factor is applied once,
    // by the drawing, so the radii are the same before and after a refit.
    vdwset.ivdw = 2;
    vdwset.radfac = 0.65f;
    set_display_style(STYLE_CPK);
    EXPECT_FLOAT_EQ(atoms[1].vdwrad, 1.7f);
    EXPECT_FLOAT_EQ(atoms[2].vdwrad, 0.0f);
    fit_view();
    EXPECT_FLOAT_EQ(atoms[1].vdwrad, 1.7f);
    // Another choice leaves the marks as they were.
    vdwset.ivdw = 7;
    set_display_style(STYLE_CPK);
    EXPECT_NE(atoms[1].flags & DF_CPK, 0u);
    EXPECT_EQ(atoms[2].flags & DF_CPK, 0u);
}

TEST_F(DisplayStyleTest, BackboneTwiceReturnsToStick)
{
    small_molecule();
    dispset = DisplaySet{0, 0, 0, 0, 0, 0, 1, 0, 0};
    set_display_style(STYLE_BACKBONE);
    EXPECT_TRUE(flags_are({0, 0, 0, 0, 0, 1, 0, 0, 0}));
    set_display_style(STYLE_BACKBONE);
    EXPECT_TRUE(flags_are({1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // With the dots on, switching the backbone off leaves the dots alone.
    dispset = DisplaySet{0, 0, 1, 0, 0, 1, 0, 0, 0};
    set_display_style(STYLE_BACKBONE);
    EXPECT_TRUE(flags_are({0, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DisplayStyleTest, PixelWidthOfBallStickTubesAndBackbone)
{
    small_molecule();
    struct Case {
        int style;
        float scale_x;
        int width;
    } cases[] = {
        // trunc(scale_x * 1.5 * 800 / divisor), within 1..4
        {STYLE_BALL_STICK, 0.025f, 2},   // 2.5
        {STYLE_TUBES, 0.1f, 4},          // 10 -> 4
        {STYLE_TUBES, 0.005f, 1},        // 0.5 -> 1
        {STYLE_BACKBONE, 0.025f, 3},     // 3.75
    };
    ASSERT_EQ(viewstate.area_w, 800);
    for (const Case& c : cases) {
        dispset = DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0};
        viewstate.scale_x = c.scale_x;
        style_pixel_width = 0;
        set_display_style(c.style);
        EXPECT_EQ(style_pixel_width, c.width) << c.style << " " << c.scale_x;
    }
    // Stick leaves the width as it was.
    style_pixel_width = 3;
    set_display_style(STYLE_STICK);
    EXPECT_EQ(style_pixel_width, 3);
}

TEST_F(DisplayStyleTest, DotsToggleBuildsAndFreesTheSurface)
{
    small_molecule();
    set_display_style(STYLE_DOTS);
    EXPECT_EQ(dispset.dots, 1);
    EXPECT_EQ(dispset.stick, 1);
    EXPECT_GT(dotsurf.ndots, 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_NE(atoms[i].flags & DF_DOTS, 0u) << i;

    set_display_style(STYLE_DOTS);
    EXPECT_EQ(dispset.dots, 0);
    EXPECT_EQ(dotsurf.ndots, 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].flags & DF_DOTS, 0u) << i;
}

TEST_F(DisplayStyleTest, DotsOnSelectedAtomsEmptyTheSelection)
{
    small_molecule();
    dotset.atoms = 1;
    atoms[1].flags |= DF_DOTS;   // an old mark goes
    selected[1] = 2;
    selected[4] = 3;
    substr.cur = 0;
    set_display_style(STYLE_DOTS);
    const bool want[5] = {false, true, true, false, false};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ((atoms[i].flags & DF_DOTS) != 0, want[i - 1]) << i;
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(selected[i], 0) << i;
    EXPECT_EQ(substr.cur, -1);
    EXPECT_GT(dotsurf.ndots, 0);

    // Every dot lies on the sphere of atom 2 or 3.
    for (int k = 1; k <= dotsurf.ndots; ++k) {
        double best = 1e9;
        for (int i : {2, 3}) {
            const double d = std::sqrt(std::pow(dotsurf.x[k] - atoms[i].x, 2) + std::pow(dotsurf.y[k] - atoms[i].y, 2) +
                                       std::pow(dotsurf.z[k] - atoms[i].z, 2));
            best = std::fmin(best, std::fabs(d - 1.2));
        }
        ASSERT_LT(best, 1e-3) << k;
    }

    // With an empty selection no atom carries dots and there is no surface.
    set_display_style(STYLE_DOTS);
    set_display_style(STYLE_DOTS);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].flags & DF_DOTS, 0u) << i;
    EXPECT_EQ(dotsurf.ndots, 0);
}

TEST_F(DisplayStyleTest, LargeDotSpheresWidenTheView)
{
    small_molecule();
    vdwprm[1].radius = 3.0f;
    auto pixels = [] { return static_cast<int>(3.0 * 0.5 * viewstate.scale_x * viewstate.area_w); };
    ASSERT_GT(pixels(), 120);
    set_display_style(STYLE_DOTS);
    EXPECT_LE(pixels(), 120);
    EXPECT_GT(viewstate.margin, 0.3f);
    // The dots were made where the refit put the atoms: on the carbon's sphere.
    int on_carbon = 0;
    for (int k = 1; k <= dotsurf.ndots; ++k)
        on_carbon += std::fabs(std::hypot(dotsurf.x[k] - atoms[1].x, dotsurf.y[k] - atoms[1].y,
                                          dotsurf.z[k] - atoms[1].z) - 3.0) < 1e-3;
    EXPECT_GT(on_carbon, 100);
}

TEST_F(DisplayStyleTest, NewStructureDropsTheDots)
{
    small_molecule();
    set_display_style(STYLE_DOTS);
    ASSERT_GT(dotsurf.ndots, 0);
    new_structure();
    EXPECT_EQ(dotsurf.ndots, 0);
    EXPECT_EQ(dispset.dots, 1);   // the style is kept for the next structure
}

TEST_F(DisplayStyleTest, ResetDisplayRestoresTheDotSettings)
{
    dotset.kind = 2;
    dotset.probe = 2;
    dotset.atoms = 1;
    dotset.spacing = 0.5f;
    dispset.vdw = 1;
    reset_display();
    EXPECT_EQ(dotset.kind, 1);
    EXPECT_EQ(dotset.probe, 1);
    EXPECT_EQ(dotset.atoms, 0);
    EXPECT_EQ(dotset.spacing, 0.25f);
    EXPECT_EQ(dispset.stick, 1);
    EXPECT_EQ(dispset.vdw, 0);
}

TEST(ChargeColour, Bands)
{
    struct Case {
        double q;
        int colour;
    } cases[] = {
        {0.0, COL_GREY},     {-1.5, COL_BLUE},  {-1.0, COL_CYAN},    {-0.61, COL_CYAN},  {-0.6, COL_GREEN},
        {-0.2000001, COL_GREEN}, {-0.2, COL_GREY}, {1e-9, COL_GREY}, {0.1999, COL_GREY}, {0.2, COL_BROWN},
        {0.5999, COL_BROWN}, {0.6, COL_PINK},   {0.7999, COL_PINK},  {0.8, COL_RED},     {3.0, COL_RED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charge_colour(c.q), c.colour) << c.q;

    empty_structure_tables();
    natom = 3;
    atoms[1].charge = -0.2;
    atoms[2].charge = -0.2000001;
    atoms[3].charge = 0.8;
    for (int i = 1; i <= 3; ++i)
        atoms[i].qcolor = -1;
    color_by_charge();
    EXPECT_EQ(atoms[1].qcolor, COL_GREY);
    EXPECT_EQ(atoms[2].qcolor, COL_GREEN);
    EXPECT_EQ(atoms[3].qcolor, COL_RED);
    empty_structure_tables();
}

TEST(EnergyColour, EqualEnergiesAreGreyAndASpreadIsGraded)
{
    empty_structure_tables();
    natom = 4;
    for (int i = 1; i <= natom; ++i) {
        atoms[i].atnum = 6;
        atoms[i].energy = 2.5f;
    }
    labelmode = LBL_COLSTRAIN;
    color_atoms();
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].color, COL_GREY) << i;

    // f = 0, 0.25, 0.55, 1.0
    const float e[4] = {0.0f, 1.0f, 2.2f, 4.0f};
    const int want[4] = {COL_GREY, COL_PURPLE, COL_CYAN, COL_RED};
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = e[i - 1];
    color_atoms();
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].color, want[i - 1]) << i;

    // Outside the energy mode the element colour stays.
    labelmode = LBL_BONDSONLY;
    color_atoms();
    EXPECT_EQ(atoms[1].color, element_colour(5));
    empty_structure_tables();
}

TEST(PointDistance, SinglePrecision)
{
    EXPECT_FLOAT_EQ(point_distance(0, 0, 0, 3, 4, 0), 5.0f);
    EXPECT_FLOAT_EQ(point_distance(1, 2, 3, 1, 2, 3), 0.0f);
    // 10000.1 is 10000.0996... as a float: the single-precision distance
    // is not the double one.
    const float d = point_distance(10000.1f, 0, 0, 10000.0f, 0, 0);
    EXPECT_NEAR(d, 0.0996, 1e-4);
    EXPECT_GT(std::fabs(d - 0.1), 1e-4);
}

} // namespace
