// PLUTO pictures: one sphere's outline, a sphere hidden in part by a nearer
// one (every stroke point checked against the spheres in front of it), a
// bond's lines and junctions, bonds seen end on, lone pairs and coordinated
// bonds, the 992-atom limit, and the PLUTOOPT dialog's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/dispopts.h"
#include "graphics/pluto.h"
#include "graphics/clientsize.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "molecule_support.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"

namespace {

using graphics_test::add_atom;

void bond(int a, int b, int order = 1)
{
    int i = 0;
    while (atoms[a].iat[i] != 0)
        ++i;
    atoms[a].iat[i] = b;
    atoms[a].bo[i] = order;
    int j = 0;
    while (atoms[b].iat[j] != 0)
        ++j;
    atoms[b].iat[j] = a;
    atoms[b].bo[j] = order;
}

struct Counts {
    int moves = 0, draws = 0, colours = 0;
};
Counts count(const PlutoPicture& p, int from = 0)
{
    Counts c;
    for (size_t k = static_cast<size_t>(from); k < p.strokes.size(); ++k) {
        const PlutoStroke& s = p.strokes[k];
        (s.code == 0 ? c.colours : s.code == 1 ? c.moves : c.draws)++;
    }
    return c;
}

// Index of the bond pass's colour step (15), or the end.
int bond_pass_start(const PlutoPicture& p)
{
    for (size_t k = 0; k < p.strokes.size(); ++k)
        if (p.strokes[k].code == 0 && p.strokes[k].colour == 15)
            return static_cast<int>(k);
    return static_cast<int>(p.strokes.size());
}

class Pluto : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        headless::clear();
        headless::clear_controls();
        reset_pluto();
        dispset = DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0};
    }
};

TEST_F(Pluto, OneSphereIsACircleOfSegmentsFillingThePicture)
{
    plutoset.shade = 0;
    add_atom(3.0, -2.0, 1.0, 6, 1);   // carbon, ball radius 0.9 / 3
    const PlutoPicture p = make_pluto_picture();
    // The picture is 200 units wide with a 0.99 margin: the radius is 99.
    EXPECT_NEAR(p.scale, 200.0f / 0.6f * 0.99f, 1e-2);
    const Counts c = count(p);
    EXPECT_EQ(c.colours, 2);   // cyan for carbon, then the bond pass
    EXPECT_EQ(p.strokes[0].colour, 3);
    EXPECT_EQ(c.moves, 1);
    EXPECT_EQ(c.draws, static_cast<int>(std::sqrt(99.0f) * 10.5f));   // no obscurers: trunc(sqrt(r) 10.5) segments
    for (const PlutoStroke& s : p.strokes) {
        if (s.code != 0) {
            EXPECT_NEAR(std::hypot(s.x, s.y), 99.0, 1e-3);
        }
    }
    EXPECT_NEAR(p.strokes[1].x, 99.0, 1e-3);   // starts at angle 0
}

TEST_F(Pluto, ShadingChordsStayInsideTheSphere)
{
    add_atom(0.0, 0.0, 0.0, 8, 6);
    const PlutoPicture p = make_pluto_picture();
    const Counts c = count(p);
    // Chords every 0.75 units across a radius of 99: about 264 of them.
    EXPECT_GT(c.moves, 250);
    for (const PlutoStroke& s : p.strokes) {
        if (s.code != 0) {
            EXPECT_LE(std::hypot(s.x, s.y), 99.0 + 1e-3);
        }
    }
}

// Every stroke point of the picture lies on a sphere's visible outline, on
// a chord or bond line, or where no nearer sphere covers it.
TEST_F(Pluto, NearerSphereHidesTheOneBehind)
{
    plutoset.shade = 0;
    plutoset.balls = 0;   // van der Waals radii
    add_atom(0.0, 0.0, 0.0, 6, 1);    // behind
    add_atom(2.0, 0.5, 6.0, 6, 1);    // in front, not touching
    const PlutoPicture p = make_pluto_picture();
    // The picture's own coordinates of the two centres.
    const float s = p.scale;
    const float back[2] = {(0.0f - 1.0f) * s, (0.0f - 0.25f) * s}, front[2] = {(2.0f - 1.0f) * s, (0.5f - 0.25f) * s};
    const float vdw = static_cast<float>(element_vdw_radius(5));
    const float rf = vdw * s, rb = vdw * s * 600.0f / (600.0f - (-6.0f * s));
    EXPECT_NEAR(s, 200.0f / (2.0f + 2.0f * vdw) * 0.99f, 1e-3);
    int on_back = 0, on_front = 0;
    for (const PlutoStroke& st : p.strokes) {
        if (st.code == 0)
            continue;
        const float db = std::hypot(st.x - back[0], st.y - back[1]), df = std::hypot(st.x - front[0], st.y - front[1]);
        if (std::fabs(df - rf) < 0.01f) {
            ++on_front;
        } else {
            ASSERT_NEAR(db, rb, 0.01f);
            // A drawn point of the back outline is never well inside the front disc.
            EXPECT_GT(df, rf - 0.5f) << st.x << " " << st.y;
            ++on_back;
        }
    }
    // The front outline is whole (nothing lies in front of it); the back one
    // loses the points the front disc covers.
    EXPECT_EQ(on_front, static_cast<int>(std::sqrt(rf) * 10.5f) + 1);
    EXPECT_GT(on_back, 100);
    EXPECT_LT(on_back, static_cast<int>(2.0f * 3.14159f * rb / 0.5f + 0.1f) * 3 / 4);
}

TEST_F(Pluto, IntersectingSpheresShowTheirCircleOfIntersection)
{
    plutoset.shade = 0;
    plutoset.balls = 0;
    add_atom(0.0, 0.0, 0.0, 8, 6);
    add_atom(2.0, 0.0, 1.0, 8, 6);   // 2.24 A apart, radii 1.52: they intersect
    const PlutoPicture p = make_pluto_picture();
    // More strokes than the two outlines: the intersection circle on the
    // nearer sphere's front half.
    const Counts c = count(p);
    EXPECT_GE(c.moves, 3);
    // No bond is drawn between them (none exists, and they intersect).
    EXPECT_EQ(count(p, bond_pass_start(p)).moves, 0);
}

TEST_F(Pluto, BondIsAFanOfLinesWithJunctions)
{
    plutoset.shade = 0;
    const int a = add_atom(0.0, 0.0, 0.0, 6, 1), b = add_atom(3.0, 0.0, 0.0, 6, 1);
    bond(a, b);
    PlutoPicture p = make_pluto_picture();
    const Counts c = count(p, bond_pass_start(p));
    // 15 lines (one move each, no obscurers) and the two junction curves,
    // drawn once although the bond is listed from both ends.
    EXPECT_EQ(c.moves, 15 + 2);
    // One bond line: the centre line only.
    plutoset.blines = 1;
    p = make_pluto_picture();
    EXPECT_EQ(count(p, bond_pass_start(p)).moves, 1);
    // Seen end on (along the view direction) no cylinder is drawn.
    plutoset.blines = 15;
    atoms[b].x = 0.0;
    atoms[b].z = -3.0;
    p = make_pluto_picture();
    EXPECT_EQ(count(p, bond_pass_start(p)).moves, 0);
}

TEST_F(Pluto, LonePairsAndCoordinatedBondsAreNotDrawn)
{
    plutoset.shade = 0;
    const int o = add_atom(0.0, 0.0, 0.0, 8, 6), lp = add_atom(0.6, 0.0, 0.0, 0, 20);
    const int m = add_atom(-3.0, 0.0, 0.0, 26, 301);
    bond(o, lp);
    bond(o, m, 9);
    const PlutoPicture p = make_pluto_picture();
    EXPECT_EQ(count(p, bond_pass_start(p)).moves, 0);
    // The lone pair's 0.01 A radius scales below 0.1 units: not drawn.
    const PlutoPicture q = [] {
        atoms[3].x = -30.0;   // a wide picture
        return make_pluto_picture();
    }();
    EXPECT_EQ(count(q).colours, 3);   // oxygen red, iron grey, bonds
}

TEST_F(Pluto, MoreThan992AtomsDrawNothing)
{
    for (int i = 0; i < 992; ++i)
        add_atom(3.0 * (i % 32), 3.0 * (i / 32), 0.0, 1, 5);
    EXPECT_GT(make_pluto_picture().scale, 0.0f);
    add_atom(-3.0, 0.0, 0.0, 1, 5);
    const PlutoPicture p = make_pluto_picture();
    EXPECT_EQ(p.scale, 0.0f);
    EXPECT_TRUE(p.strokes.empty());
    // An atom of radius 0 alone: a picture of no width draws nothing.
    empty_structure_tables();
    add_atom(0, 0, 0, 6, 0);
    EXPECT_TRUE(make_pluto_picture().strokes.empty());
}

TEST_F(Pluto, RadiusTableAndCross)
{
    EXPECT_FLOAT_EQ(pluto_type_radius(1), 0.9f);
    EXPECT_FLOAT_EQ(pluto_type_radius(5), 0.5f);
    EXPECT_FLOAT_EQ(pluto_type_radius(20), 0.1f);
    EXPECT_FLOAT_EQ(pluto_type_radius(44), 1.4f);
    EXPECT_FLOAT_EQ(pluto_type_radius(60), 1.4f);
    EXPECT_FLOAT_EQ(pluto_type_radius(61), 1.2f);
    EXPECT_FLOAT_EQ(pluto_type_radius(0), 0.0f);
    EXPECT_FLOAT_EQ(pluto_type_radius(121), 0.0f);
    const float x[3] = {2, 0, 0}, y[3] = {0, 3, 0};
    float z[3];
    normalized_cross(x, y, z);
    EXPECT_FLOAT_EQ(z[2], 1.0f);
}

int dlg_tag;
DlgHandle const dlg = &dlg_tag;

TEST_F(Pluto, OptionsDialog)
{
    plutoopt_init(dlg);
    EXPECT_EQ(headless::control_text(dlg, PLUTO_ANG1), " 105.00");
    EXPECT_EQ(headless::control_text(dlg, PLUTO_ANG2), " -35.00");
    EXPECT_EQ(headless::control_text(dlg, PLUTO_BLINES), "15");
    EXPECT_EQ(headless::control_check(dlg, PLUTO_BALLS), 1);
    EXPECT_EQ(headless::control_check(dlg, PLUTO_SHADELINES), 1);
    // OK: angles as typed, the rest only when valid; a taper above 1 falls back.
    headless::set_control_text(dlg, PLUTO_ANG2, "-50");
    headless::set_control_text(dlg, PLUTO_SHADE, "0");
    headless::set_control_text(dlg, PLUTO_TAPER, "4");
    headless::set_control_text(dlg, PLUTO_BRADIUS, "0.08");
    headless::set_control_text(dlg, PLUTO_BLINES, "1000000000");
    EXPECT_EQ(plutoopt_command(dlg, 1), 1);
    EXPECT_FLOAT_EQ(plutoset.yrot, -50.0f);
    EXPECT_FLOAT_EQ(plutoset.zrot, 0.75f);
    EXPECT_FLOAT_EQ(plutoset.taper, 0.375f);
    EXPECT_FLOAT_EQ(plutoset.bradius, 0.08f);
    EXPECT_EQ(plutoset.blines, 15);
    // Clicks change the settings at once; Cancel puts back those the dialog opened with.
    plutoopt_init(dlg);
    EXPECT_EQ(plutoopt_command(dlg, PLUTO_CPK), DLG_STAY);
    EXPECT_EQ(plutoset.balls, 0);
    EXPECT_EQ(plutoopt_command(dlg, PLUTO_SHADELINES), DLG_STAY);
    EXPECT_EQ(plutoset.shade, 0);
    EXPECT_EQ(plutoopt_command(dlg, 2), 1);
    EXPECT_EQ(plutoset.balls, 1);
    EXPECT_EQ(plutoset.shade, 1);
    EXPECT_FLOAT_EQ(plutoset.yrot, -50.0f);
    // Default.
    plutoopt_init(dlg);
    EXPECT_EQ(plutoopt_command(dlg, PLUTO_DEFAULT), DLG_STAY);
    EXPECT_FLOAT_EQ(plutoset.yrot, -35.0f);
    EXPECT_EQ(headless::control_text(dlg, PLUTO_ANG2), " -35.00");
}

} // namespace
