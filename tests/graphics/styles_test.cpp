// Rules of the drawing styles: visibility, colours, labels, sphere sizes,
// bond offsets, hydrogen-bond pairs, and the primitives' arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/primitives.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "molecule_support.h"
#include "graphics/clientsize.h"
#include "graphics/display.h"
#include "graphics/primitives.h"

namespace {

// Shared ground for the tests below: the code under test keeps its structure, view, display
// settings and colours in global tables, so a test builds a small molecule with add and bond,
// changes the globals, and calls the drawing rules directly. SetUp empties those tables before
// each test. TearDown undoes what would otherwise reach the next one.
class StylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        reset_display_state();
        reset_view_margin();
        // The window size goes in before derive_client_sizes and set_drawing_area, because the
        // pixel checks below depend on the drawing area set up here.
        client_w = 800;
        client_h = 800;
        derive_client_sizes();
        set_drawing_area(0);
    }
    void TearDown() override
    {
        // Tests set hideh, the current colour and entries of vdwprm. The loop takes each entry by
        // reference so that the table itself is cleared, not a copy.
        show_hydrogens();
        reset_draw_colour();
        for (auto& v : vdwprm)
            v = VdwPrm{};
    }
    int add(double x, double y, double z, int atnum, int qfx)
    {
        return graphics_test::add_atom(x, y, z, atnum, qfx);
    }
    // Enters the bond, as a single bond, in both atoms' lists. A zero in iat means a free slot,
    // which works because atoms are numbered from 1. The search has no other stop, so both atoms
    // must have a slot left.
    static void bond(int a, int b)
    {
        int s = 0;
        while (atoms[a].iat[s])
            ++s;
        atoms[a].iat[s] = b;
        atoms[a].bo[s] = 1;
        s = 0;
        while (atoms[b].iat[s])
            ++s;
        atoms[b].iat[s] = a;
        atoms[b].bo[s] = 1;
    }
};

TEST_F(StylesTest, VisibilityAndLonePairs)
{
    const int h = add(0, 0, 0, 1, 5);
    const int c = add(1, 0, 0, 6, 1);
    const int lp = add(2, 0, 0, 0, 20);
    EXPECT_TRUE(atom_visible(h));
    // Hiding hydrogens acts on the element and leaves the carbon visible, while DF_HIDDEN hides
    // one atom whatever its element.
    hideh = 1;
    EXPECT_FALSE(atom_visible(h));
    EXPECT_TRUE(atom_visible(c));
    atoms[c].flags |= DF_HIDDEN;
    EXPECT_FALSE(atom_visible(c));
    EXPECT_TRUE(is_lone_pair(lp));
    EXPECT_FALSE(is_lone_pair(c));
}

TEST_F(StylesTest, SubstructureColours)
{
    const int a = add(0, 0, 0, 6, 1);
    // The expected colours fit bit + 1 up to bit 10 and bit % 10 + 1 above it: bit 10 gives 11,
    // bit 11 gives 2, bit 20 gives 1, bit 31 gives 2. When bits 0 and 1 are both set, bit 1
    // decides.
    const struct {
        unsigned mask;
        int colour;
    } cases[] = {{1u, 1}, {1u | 2u, 2}, {1u << 10, 11}, {1u << 11, 2}, {1u << 20, 1}, {1u << 31, 2},
                 {(1u << 3) | (1u << 5), 4}};
    for (const auto& c : cases) {
        atoms[a].substr = c.mask;
        EXPECT_EQ(substructure_colour(a), c.colour) << std::hex << c.mask;
    }
    atoms[a].color = COL_RED;
    EXPECT_EQ(atom_draw_colour(a), COL_RED);
    // The atom still carries the mask of the last case in the loop above. Reordering those cases
    // changes the colour expected here and in the last sphere case.
    labelmode = LBL_COLSUB;
    EXPECT_EQ(atom_draw_colour(a), 4);   // bits 3 and 5: bit 3 wins, colour 4

    // CPK spheres: the charge colour when colouring by charge, except in mode 'm'.
    atoms[a].qcolor = COL_GREEN;
    const struct {
        int icolorby;
        int mode;
        int colour;
    } spheres[] = {{1, LBL_BONDSONLY, COL_RED}, {2, LBL_BONDSONLY, COL_GREEN}, {3, LBL_BONDSONLY, COL_RED},
                   {2, LBL_COLSUB, 4}};
    for (const auto& c : spheres) {
        vdwset.icolorby = c.icolorby;
        labelmode = c.mode;
        EXPECT_EQ(sphere_colour(a), c.colour) << c.icolorby << " " << c.mode;
    }
    // The last sphere case leaves icolorby at 2, so colouring by charge is switched off again.
    vdwset.icolorby = 1;
}

TEST_F(StylesTest, Labels)
{
    // The order of the add calls matters: the oxygen becomes atom 2, which is the text expected
    // for LBL_NUMBER.
    const int c = add(0, 0, 0, 6, 1);
    const int o = add(1, 0, 0, 8, 6);
    const int m = add(2, 0, 0, 26, 301);
    std::snprintf(atoms[o].name, sizeof atoms[o].name, "O");
    std::snprintf(atoms[m].name, sizeof atoms[m].name, "Fe");
    atoms[o].color = COL_RED;
    atoms[o].type_mm3 = 7;
    atoms[o].charge = -0.456;
    atoms[o].substr = 5;
    char text[32];
    int colour = -1;
    // Name labels take the atom's colour, as with the red O, while number, type and charge labels
    // are white even on that red atom. The charge is rounded to two decimals, -0.456 to -0.46.
    const struct {
        int atom, mode, has;
        const char* text;
        int colour;
    } cases[] = {
        {c, LBL_HLP, 0, "", 0},           {o, LBL_HLP, 1, "O", COL_RED},      {m, LBL_HLP, 1, "Fe", COL_WHITE},
        {o, LBL_BONDSONLY, 0, "", 0},     {m, LBL_BONDSONLY, 1, "Fe", COL_WHITE},
        {o, LBL_NUMBER, 1, "2", COL_WHITE}, {o, LBL_QFXTYPE, 1, "6", COL_WHITE}, {o, LBL_MM3TYPE, 1, "7", COL_WHITE},
        {o, LBL_SUBNUM, 1, "5", COL_WHITE}, {o, LBL_CHARGE, 1, "-0.46", COL_WHITE}, {o, LBL_COLSUB, 0, "", 0},
        {o, LBL_COLSTRAIN, 0, "", 0},
    };
    for (const auto& k : cases) {
        const int has = atom_label(k.atom, k.mode, text, sizeof text, &colour);
        EXPECT_EQ(has, k.has) << k.atom << " " << static_cast<char>(k.mode);
        // Without a label, text and colour are not checked, so the empty string and 0 in those
        // rows are only fillers.
        if (has) {
            EXPECT_STREQ(text, k.text);
            EXPECT_EQ(colour, k.colour);
        }
    }
    // Mode 'g' labels metals only in the stick style.
    dispset.stick = 0;
    dispset.tubes = 1;
    EXPECT_EQ(atom_label(m, LBL_BONDSONLY, text, sizeof text, &colour), 0);
}

TEST_F(StylesTest, LabelLiftAndBallRadii)
{
    const int a = add(0, 0, 0, 6, 1);
    add(4, 4, 4, 6, 1);
    fit_view();
    // Set after fit_view, which can recompute vdwrad through set_sphere_radii and overwrite it.
    atoms[a].vdwrad = 1.5f;
    EXPECT_FLOAT_EQ(label_lift(a), 0.07f);
    // The style flags pile up from here without being cleared, so the checks also fix their
    // precedence: ball_stick wins over tubes, and vdw over both. With radius 1.5 and radfac 0.5
    // the lift is 0.975 for ball and stick, and 1.8 for vdw, where radfac plays no part.
    dispset.tubes = 1;
    EXPECT_FLOAT_EQ(label_lift(a), 0.12f);
    dispset.ball_stick = 1;
    vdwset.radfac = 0.5f;
    EXPECT_FLOAT_EQ(label_lift(a), 1.5f * 0.5f * 1.3f);
    EXPECT_NEAR(atom_ball_radius(a), 1.5 * 0.5 * 1.15, 1e-6);
    dispset.vdw = 1;
    EXPECT_FLOAT_EQ(label_lift(a), 1.5f * 1.2f);
    // atom 0: the plain marker, never below six pixels.
    const double floor6 = 6.0 / (viewstate.area_w * static_cast<double>(viewstate.scale_x));
    EXPECT_NEAR(atom_ball_radius(0), std::max(0.06, floor6), 1e-9);
}

// Markers (selection, unbonded atoms, bond marks) shrink a hundredfold above
// 200 atoms, but never below six pixels: a selection on a protein must show.
TEST_F(StylesTest, MarkerBallsKeepTheirSixPixelFloorOnLargeStructures)
{
    const struct {
        int natom;
        bool tubes, ball_stick;
        double base;   // the radius before the large-structure shrink
    } cases[] = {
        {2, false, false, 0.06}, {200, false, false, 0.06}, {201, false, false, 0.06 * 0.01},
        {201, true, false, 0.1 * 0.01}, {201, false, true, 1.7 * 1.0 * 1.15 * 0.01}, {5000, false, false, 0.006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.natom);
        // Each row starts from an empty structure, so the atom count is exactly the row's and atom
        // 1 is always its first atom.
        empty_structure_tables();
        // A spread-out structure: one pixel is far more than a hundredth of
        // the marker, as on a protein.
        for (int i = 0; i < c.natom; ++i)
            add(0.5 * (i % 40), 0.5 * (i / 40), 0.0, 6, 1);
        fit_view();
        dispset.stick = c.ball_stick ? 0 : 1;
        dispset.tubes = c.tubes ? 1 : 0;
        dispset.ball_stick = c.ball_stick ? 1 : 0;
        vdwset.radfac = 1.0f;
        atoms[1].vdwrad = 1.7f;
        // area_w times scale_x is the number of pixels per model unit, so six divided by it is the
        // model radius that covers six pixels.
        const double floor6 = 6.0 / (viewstate.area_w * static_cast<double>(viewstate.scale_x));
        ASSERT_GT(floor6, 0.0);
        const double expect = std::max(c.base, floor6);
        // Only the ball and stick radius depends on an atom's own vdwrad, hence atom 1 there. The
        // other rows ask for atom 0, the plain marker.
        EXPECT_NEAR(atom_ball_radius(c.ball_stick ? 1 : 0), expect, 1e-6);
        EXPECT_GE(atom_ball_radius(1), floor6 - 1e-12);
        // In pixels: at least six on the screen.
        EXPECT_GE(atom_ball_radius(0) * viewstate.area_w * viewstate.scale_x, 6.0 - 1e-9);
    }
    dispset.stick = 1;
    dispset.tubes = 0;
    dispset.ball_stick = 0;
}

TEST_F(StylesTest, Tessellation)
{
    // The counts stand on both sides of each step. Spheres and balls share the finest mesh below
    // 50 atoms and the next one up to 300. Balls then drop once, at 301, while spheres drop at 401
    // and again at 801.
    const struct {
        int n, vs, vk, bs, bk;
    } cases[] = {{49, 85, 75, 85, 75}, {50, 25, 20, 25, 20}, {300, 25, 20, 25, 20}, {301, 25, 20, 15, 10},
                 {400, 25, 20, 15, 10}, {401, 25, 15, 15, 10}, {800, 25, 15, 15, 10}, {801, 10, 5, 15, 10}};
    for (const auto& c : cases) {
        int s, k;
        vdw_tessellation(c.n, &s, &k);
        EXPECT_EQ(s, c.vs) << c.n;
        EXPECT_EQ(k, c.vk) << c.n;
        ball_tessellation(c.n, &s, &k);
        EXPECT_EQ(s, c.bs) << c.n;
        EXPECT_EQ(k, c.bk) << c.n;
    }
}

TEST_F(StylesTest, SphereRadiiShrinkThePictureUntilTheyFit)
{
    vdwprm[1].radius = 1.9f;
    add(0, 0, 0, 6, 1);
    add(0.6, 0, 0, 6, 1);
    // The marks must be there before fit_view, since an atom without DF_CPK gets radius 0, as the
    // end of this test shows.
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags |= DF_CPK;
    dispset.vdw = 1;
    fit_view();   // calls set_sphere_radii(1.0)
    EXPECT_FLOAT_EQ(atoms[1].vdwrad, 1.9f);
    // The sphere's radius in pixels. The margin grows, and with it the picture shrinks, until this
    // is at most 200.
    const int px = static_cast<int>(1.9f * viewstate.scale_x * viewstate.area_w);
    EXPECT_LE(px, 200);
    EXPECT_GT(viewstate.margin, 0.3f);   // doubled at least once
    // An atom without the CPK mark has no sphere.
    atoms[2].flags &= ~DF_CPK;
    // Clearing the mark does not change the stored radius by itself; it has to be computed again.
    set_sphere_radii(1.0f);
    EXPECT_FLOAT_EQ(atoms[2].vdwrad, 0.0f);
}

TEST_F(StylesTest, BondOffsets)
{
    // Neighbouring lines lie 0.12 apart in both cases: 0.06 to -0.06 for a double bond, 0.12 to 0
    // for a triple. An order such as 12 is drawn as one line.
    double o[3];
    EXPECT_EQ(bond_line_offsets(1, o), 1);
    EXPECT_DOUBLE_EQ(o[0], 0.0);
    EXPECT_EQ(bond_line_offsets(2, o), 2);
    EXPECT_DOUBLE_EQ(o[0], 0.06);
    EXPECT_DOUBLE_EQ(o[1], -0.06);
    EXPECT_EQ(bond_line_offsets(3, o), 3);
    EXPECT_DOUBLE_EQ(o[0], 0.12);
    EXPECT_DOUBLE_EQ(o[2], 0.0);
    EXPECT_EQ(bond_line_offsets(12, o), 1);
}

// The grid finds exactly the pairs of the plain double loop.
TEST_F(StylesTest, HydrogenBondPairsMatchTheDirectScan)
{
    // The fixed seed gives the same coordinates on each run. Even k adds a donor with its
    // hydrogen, odd k an acceptor with its lone pair, 60 of each.
    std::mt19937 g(3);
    std::uniform_real_distribution<double> d(0.0, 12.0);
    for (int k = 0; k < 120; ++k) {
        const int heavy = add(d(g), d(g), d(g), 8, 6);
        if (k % 2 == 0) {
            const int h = add(atoms[heavy].x + 0.96, atoms[heavy].y, atoms[heavy].z, 1, 21);
            bond(heavy, h);
        } else {
            const int lp = add(atoms[heavy].x, atoms[heavy].y + 0.5, atoms[heavy].z, 0, 20);
            bond(heavy, lp);
        }
    }
    std::vector<std::pair<int, int>> grid;
    find_hbond_pairs(grid);
    std::vector<std::pair<int, int>> direct;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type_qfx != 21)
            continue;
        for (int j = 1; j <= natom; ++j) {
            if (atoms[j].type_qfx != 20)
                continue;
            // The lone pair's only neighbour, in slot 0 because bond fills the first free slot.
            // The distance is measured to this heavy atom, not to the lone pair.
            const int e = atoms[j].iat[0];
            if (e == atoms[i].iat[0] || bonded_13(i, e))
                continue;
            // The differences are rounded to float before squaring, so a pair right at the limit
            // could be judged otherwise in double. The limit 5.0625 is 2.25 squared.
            const float dx = static_cast<float>(atoms[i].x - atoms[e].x);
            const float dy = static_cast<float>(atoms[i].y - atoms[e].y);
            const float dz = static_cast<float>(atoms[i].z - atoms[e].z);
            if (dx * dx + dy * dy + dz * dz <= 5.0625f)
                direct.emplace_back(i, e);
        }
    }
    // Two empty lists would also compare equal, so the scan must have found something. The
    // comparison that follows also demands the same order: by hydrogen, then by lone pair.
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(grid, direct);
}

TEST_F(StylesTest, HydrogenBondSkipsOwnDonorAndOneThreePartners)
{
    // O1-H2 with a lone pair on O1 (own donor), and C3 bonded to O1 carrying a lone pair (1-3).
    const int o1 = add(0, 0, 0, 8, 6);
    const int h2 = add(0.96, 0, 0, 1, 21);
    const int lp = add(-0.3, 0.3, 0, 0, 20);
    const int c3 = add(0.5, 1.3, 0, 6, 1);
    const int lp2 = add(0.5, 1.8, 0, 0, 20);
    bond(o1, h2);
    bond(o1, lp);
    bond(o1, c3);
    bond(c3, lp2);
    std::vector<std::pair<int, int>> pairs;
    // Both acceptors are well within 2.25 of H2: O1 at 0.96, and C3 at about 1.38, from offsets
    // 0.46 and 1.3. Only the bonding rules can therefore keep the list empty.
    find_hbond_pairs(pairs);
    EXPECT_TRUE(pairs.empty());
    EXPECT_TRUE(bonded_13(h2, c3));
}

TEST_F(StylesTest, ColourRequests)
{
    cur_colour = 0;
    // The request for 15 comes out as COL_GREY, and cur_colour keeps that result rather than 15,
    // so asking for COL_GREY next counts as a repeat.
    ColourStep s = colour_request(15, 0, 256);
    EXPECT_EQ(s.skip, 0);
    EXPECT_EQ(s.gl, COL_GREY);
    EXPECT_EQ(cur_colour, COL_GREY);
    EXPECT_EQ(colour_request(COL_GREY, 0, 256).skip, 1);
    // Printing in colour draws grey and white in black.
    EXPECT_EQ(colour_request(COL_WHITE, 1, 256).gl, COL_BLACK);
    EXPECT_EQ(colour_request(COL_RED, 1, 256).gl, COL_RED);
    // A black-and-white device never takes the next request for a repeat.
    colour_request(COL_BLACK, 1, 2);
    EXPECT_EQ(cur_colour, COL_GREY);
    colour_request(COL_RED, 1, 2);
    EXPECT_EQ(cur_colour, COL_BLACK);
    EXPECT_EQ(colour_request(COL_RED, 1, 2).skip, 0);
    EXPECT_FLOAT_EQ(coltable[COL_PINK].g, 0.63f);
}

TEST_F(StylesTest, BondRotationMatrix)
{
    double m[16];
    // Along z: the first column is (1, 0, 0) (s = 1, t = 0).
    EXPECT_DOUBLE_EQ(bond_rotation_matrix(0, 0, 2.0, m), 2.0);
    EXPECT_DOUBLE_EQ(m[0], 1.0);
    EXPECT_DOUBLE_EQ(m[1], 0.0);
    EXPECT_DOUBLE_EQ(m[10], 1.0);
    // A zero length: no turn and length 0.
    EXPECT_DOUBLE_EQ(bond_rotation_matrix(0, 0, 0, m), 0.0);
    EXPECT_DOUBLE_EQ(m[10], 1.0);
    EXPECT_DOUBLE_EQ(m[5], 1.0);
    // Column 2 is the unit direction; the columns are orthonormal.
    bond_rotation_matrix(1.0, -2.0, 2.0, m);
    EXPECT_NEAR(m[8], 1.0 / 3, 1e-15);
    EXPECT_NEAR(m[9], -2.0 / 3, 1e-15);
    EXPECT_NEAR(m[10], 2.0 / 3, 1e-15);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double dot = 0;
            for (int k = 0; k < 3; ++k)
                dot += m[4 * a + k] * m[4 * b + k];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12);
        }
}

TEST_F(StylesTest, PointsAndInset)
{
    const float p[3] = {0, 0, 0}, n[3] = {10, -5, 2};
    float out[3];
    // From the origin, 0.8 of the way to (10, -5, 2) is x = 8 and y = -4.
    point_along(0.8f, p, n, out);
    EXPECT_FLOAT_EQ(out[0], 8.0f);
    EXPECT_FLOAT_EQ(out[1], -4.0f);
    float x = 1, y = 2, z = 3;
    // In the view left by SetUp there is no rotation to undo, so the point comes back unchanged.
    unrotate_point(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(z, 3.0f);
    plot_to_inset(512, 1024, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 3.0f);
}

TEST_F(StylesTest, EnergyColours)
{
    // Colours follow an atom's place between the lowest and highest energy, here 0 and 10. The
    // value alone does not decide: 2.5 is purple here, but when every atom has 3.0 there is no
    // spread and the first is grey.
    const double energies[] = {0.0, 10.0, 9.0, 8.5, 2.5, 1.0};
    const int want[] = {COL_GREY, COL_RED, COL_RED, COL_PINK, COL_PURPLE, COL_GREY};
    for (double e : energies) {
        const int a = add(0, 0, 0, 6, 1);
        atoms[a].energy = static_cast<float>(e);
    }
    labelmode = LBL_COLSTRAIN;
    color_atoms();
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].color, want[i - 1]) << i;
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 3.0f;
    color_atoms();
    EXPECT_EQ(atoms[1].color, COL_GREY);
    labelmode = LBL_BONDSONLY;
    color_atoms();
    // Outside the strain mode the element's colour returns. The carbon, atomic number 6, is looked
    // up at index 5.
    EXPECT_EQ(atoms[1].color, element_colour(5));
}

} // namespace
