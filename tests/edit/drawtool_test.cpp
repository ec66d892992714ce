// The drawing tool's edits mode by mode, through a scripted view that
// projects along z (100 pixels per Angstrom, y down) and picks with the same
// hit-record choice as the GL view: drawing, ring closure, bond orders,
// build on hydrogen, delete, add bond, in/out, move, queries, selection,
// marked bonds, element mode, the palettes and the refusal while a job runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/restraints.h"
#include "calc/calc.h"
#include "edit/drawtool.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/params/params.h"
#include "formats/qfx_types.h"
#include "graphics/pick.h"
#include "graphics/queries.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "platform/headless.h"
#include "ui/abort.h"
#include "graphics/display.h"
#include "shell/program.h"
#include "model/toolstate.h"
#include "support/saved_value.h"
#include "support/shipped_qfx.h"
#include "base/status.h"

namespace {

constexpr double PX = 0.01;   // Angstrom per pixel of the scripted view

int win_x(double x) { return static_cast<int>(std::lround(x / PX)); }
int win_y(double y) { return static_cast<int>(std::lround(-y / PX)); }

// Hit records as GL selection mode would give them for spheres around the
// targets: bonds first, then atoms; depth grows away from the viewer (+z).
int fake_pick(PickTargets targets, int kind, int x, int y, int out[4])
{
    const double px = x * PX, py = -y * PX;
    std::vector<uint32_t> buf;
    int n = 0;
    const int bonds = nbond > 0 ? nbond : 0;
    auto test = [&](double cx, double cy, double cz, double r, uint32_t name) {
        const double d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
        if (d2 > r * r)
            return;
        const double front = cz + std::sqrt(r * r - d2);
        buf.push_back(1);
        buf.push_back(static_cast<uint32_t>((100.0 - front) * 1e7));
        buf.push_back(static_cast<uint32_t>((100.0 - front) * 1e7) + 1);
        buf.push_back(name);
        ++n;
    };
    if (targets != PICK_ATOMS)
        for (int k = 0; k < bonds; ++k)
            if (pick_bond_target(k)) {
                const Atom& a = atoms[bondlist.ia[k]];
                const Atom& b = atoms[bondlist.ib[k]];
                test((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, PICK_BOND_RADIUS, k);
            }
    if (targets != PICK_BONDS)
        for (int i = 1; i <= natom; ++i)
            if (pick_atom_target(i))
                test(atoms[i].x, atoms[i].y, atoms[i].z, PICK_ATOM_RADIUS,
                     (targets == PICK_ATOMS ? 0 : bonds) + i);
    if (natom < 1)
        n = 0;
    return choose_pick_hit(buf.data(), static_cast<int>(buf.size()), n, targets, kind, bonds, natom, out);
}

int pick_a(int kind, int x, int y, int out[4]) { return fake_pick(PICK_ATOMS, kind, x, y, out); }
int pick_b(int kind, int x, int y, int out[4]) { return fake_pick(PICK_BONDS, kind, x, y, out); }
int pick_ab(int kind, int x, int y, int out[4]) { return fake_pick(PICK_ATOMS_OR_BONDS, kind, x, y, out); }
void unproject(int x, int y, double p[3])
{
    p[0] = x * PX;
    p[1] = -y * PX;
    p[2] = 0.0;
}

const ViewProbe view = {pick_a, pick_b, pick_ab, unproject};

// Loads the shipped QFX parameter file (and the start-up copy of its types).
void load_qfx_file() { vxtest::load_shipped_qfx(); }

int order(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return atoms[a].bo[k];
    return 0;
}

int neighbours(int a)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atoms[a].iat[k] != 0;
    return n;
}

class DrawTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        load_qfx_file();
        ffchoice.ffparm = FF_QFX;
        reset_ff_options();
    }
    void TearDown() override
    {
        reset();
        clear_parameters();
    }
    static void reset()
    {
        empty_structure_tables();
        headless::clear();
        clear_queries();
        reset_restraints();
        reset_styles_state();
        reset_toolstate();
        reset_display_state();
        reset_view_state();
        reset_view_settings();
    }
    // A carbon made as the drawing tool makes one, at model point (x, y, z).
    static int carbon(double x, double y, double z = 0.0)
    {
        const int a = makeatom(1, x, y, z, "C");
        set_atom_types(a, 1, 1, 1, 0, 0);
        return a;
    }
    static void click(int mode, double x, double y)
    {
        toolmode = mode;
        apply_draw_tool(view, win_x(x), win_y(y));
    }
    static void click_bond(int mode, int a, int b)
    {
        click(mode, (atoms[a].x + atoms[b].x) / 2, (atoms[a].y + atoms[b].y) / 2);
    }
};

TEST_F(DrawTool, DrawMakesCarbonsBondsThemAndClosesARing)
{
    click(TOOL_DRAW, 0.0, 0.0);
    ASSERT_EQ(natom, 1);
    EXPECT_EQ(atoms[1].type_qfx, 1);
    EXPECT_EQ(atoms[1].type_mm3, 1);
    EXPECT_EQ(atoms[1].type_mmff, 1);
    EXPECT_EQ(atoms[1].atnum, 6);
    EXPECT_EQ(atoms[1].substr, 1u);
    EXPECT_EQ(toolstate.anchor, 1);
    EXPECT_EQ(toolstate.rescale, 1);
    EXPECT_GE(headless::count("redraw"), 1);
    // The empty view was fitted: the default 5 A box about the origin.
    EXPECT_FLOAT_EQ(viewstate.box_min[0], -2.5f);
    EXPECT_FLOAT_EQ(viewstate.box_max[0], 2.5f);

    click(TOOL_DRAW, 1.5, 0.0);
    ASSERT_EQ(natom, 2);
    EXPECT_NEAR(atoms[2].x, 1.5, 1e-9);
    EXPECT_EQ(order(1, 2), 1);
    EXPECT_EQ(toolstate.anchor, 2);

    click(TOOL_DRAW, 0.75, 1.3);
    ASSERT_EQ(natom, 3);
    EXPECT_EQ(order(2, 3), 1);

    // On the first atom: no new atom, the ring closes, atom 1 is the anchor.
    click(TOOL_DRAW, 0.05, 0.05);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(order(3, 1), 1);
    EXPECT_EQ(order(1, 3), 1);
    EXPECT_EQ(toolstate.anchor, 1);
    EXPECT_EQ(nbond, 3);
}

TEST_F(DrawTool, DrawingTwiceBetweenTwoAtomsRaisesTheOrder)
{
    click(TOOL_DRAW, 0.0, 0.0);
    click(TOOL_DRAW, 1.4, 0.0);
    click(TOOL_DRAW, 0.0, 0.0);   // back to atom 1: bond 1-2 again
    EXPECT_EQ(natom, 2);
    EXPECT_EQ(order(1, 2), 2);
    EXPECT_EQ(order(2, 1), 2);
    EXPECT_EQ(nbond, 1);
    EXPECT_EQ(bondlist.bo[0], 2);
}

TEST_F(DrawTool, DrawJoinsSubstructureMasks)
{
    const int a = carbon(0, 0);
    const int b = carbon(3, 0);
    atoms[b].substr = 1u << 2;
    toolstate.anchor = a;
    click(TOOL_DRAW, 3, 0);
    EXPECT_EQ(order(a, b), 1);
    EXPECT_EQ(atoms[a].substr, 1u << 2);
    EXPECT_EQ(atoms[b].substr, 1u << 2);
}

TEST_F(DrawTool, DrawAtFullTableShowsErrorAndChangesNothing)
{
    natom = MAXATOM_USABLE - 1;   // the next makeatom is refused
    for (int i = 1; i <= natom; ++i) {
        atoms[i].type = 1;
        atoms[i].x = 50.0;   // all out of the way of the click
    }
    click(TOOL_DRAW, 0.0, 0.0);
    EXPECT_EQ(natom, MAXATOM_USABLE - 1);
    EXPECT_EQ(headless::last("error").text, "Error making new atom");
    EXPECT_EQ(headless::last("error").caption, "Error");
    EXPECT_EQ(toolstate.anchor, 0);
}

TEST_F(DrawTool, BuildOnMethaneHydrogenGivesEthane)
{
    const int c = makeatom(1, 0.0, 0.0, 0.0, "C");
    ASSERT_EQ(c, 1);
    show_status(add_hydrogens());
    rebuild_bond_list();
    ASSERT_EQ(natom, 5);
    // A hydrogen whose sphere lies in front where it projects.
    int h = 0;
    for (int i = 2; i <= natom && h == 0; ++i) {
        int out[4];
        if (pick_a(0, win_x(atoms[i].x), win_y(atoms[i].y), out) == PICKED_ATOM && out[0] == i)
            h = i;
    }
    ASSERT_NE(h, 0);
    const double ch = std::sqrt(atoms[h].x * atoms[h].x + atoms[h].y * atoms[h].y + atoms[h].z * atoms[h].z);
    const double hdir[3] = {atoms[h].x / ch, atoms[h].y / ch, atoms[h].z / ch};
    click(TOOL_BUILD, atoms[h].x, atoms[h].y);

    ASSERT_EQ(natom, 8);
    int carbons = 0, hydrogens = 0;
    std::vector<int> cs;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum == 6) {
            ++carbons;
            cs.push_back(i);
            EXPECT_EQ(neighbours(i), 4) << "carbon " << i;
        }
        hydrogens += atoms[i].atnum == 1;
    }
    EXPECT_EQ(carbons, 2);
    EXPECT_EQ(hydrogens, 6);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(order(cs[0], cs[1]), 1);
    // The new carbon sits on the old C-H line, 1.3909 times as far out; the
    // view fit at the end of the click then scales the drawn coordinates so
    // that this, the only carbon-carbon bond, is 1.53 A long.
    const double dx = atoms[cs[1]].x - atoms[cs[0]].x, dy = atoms[cs[1]].y - atoms[cs[0]].y,
                 dz = atoms[cs[1]].z - atoms[cs[0]].z;
    const double cc = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(cc, 1.53, 1e-6);
    EXPECT_NEAR(toolstate.bondscale, 1.53 / (ch * 1.39090903475265), 1e-6);
    EXPECT_NEAR((dx * hdir[0] + dy * hdir[1] + dz * hdir[2]) / cc, 1.0, 1e-9);
    EXPECT_EQ(toolstate.hydrogens, 1);
    EXPECT_EQ(toolstate.rescale, 0);
    EXPECT_EQ(dirty, 0u);   // the redraw at the end of the click took REDRAW_ALL
    EXPECT_EQ(nbond, 7);
}

TEST_F(DrawTool, BuildOnCarbonOnlyAnchorsAndFits)
{
    const int a = carbon(0.4, 0.2);
    click(TOOL_BUILD, 0.4, 0.2);
    EXPECT_EQ(natom, 1);
    EXPECT_EQ(toolstate.anchor, a);
    EXPECT_EQ(atoms[a].x, 0.0);   // fit_view moved the structure to the origin
}

TEST_F(DrawTool, DeleteLowersBondOrderThenRemovesTheBond)
{
    const int a = carbon(0, 0), b = carbon(1.4, 0);
    make_bond(a, b, 2);
    rebuild_bond_list();
    click_bond(TOOL_DELETE, a, b);
    EXPECT_EQ(order(a, b), 1);
    EXPECT_EQ(natom, 2);
    click_bond(TOOL_DELETE, a, b);
    EXPECT_EQ(order(a, b), 0);
    EXPECT_EQ(order(b, a), 0);
    EXPECT_EQ(nbond, 0);
    // Nothing left there: the click changes nothing.
    headless::clear();
    click(TOOL_DELETE, 0.7, 0.0);
    EXPECT_EQ(natom, 2);
    EXPECT_EQ(headless::count("redraw"), 0);
}

TEST_F(DrawTool, DeleteAtomTakesItsHydrogensAndCompacts)
{
    const int c1 = makeatom(1, 0.0, 0.0, 0.0, "C");
    const int c2 = makeatom(1, 1.53, 0.0, 0.0, "C");
    make_bond(c1, c2, 1);
    show_status(add_hydrogens());
    rebuild_bond_list();
    ASSERT_EQ(natom, 8);
    // The second carbon: pick it where no hydrogen lies in front.
    int out[4];
    ASSERT_EQ(pick_a(0, win_x(atoms[c2].x), win_y(atoms[c2].y), out), PICKED_ATOM);
    ASSERT_EQ(out[0], c2);
    click(TOOL_DELETE, atoms[c2].x, atoms[c2].y);
    EXPECT_EQ(natom, 4);   // a carbon with its three hydrogens left (methyl)
    for (int i = 1; i <= natom; ++i)
        EXPECT_NE(atoms[i].type, 0) << i;
    EXPECT_EQ(nbond, 3);
}

TEST_F(DrawTool, AddBondRaisesOrderAndAsksAboveTriple)
{
    const int a = carbon(0, 0), b = carbon(1.2, 0);
    make_bond(a, b, 3);
    rebuild_bond_list();

    headless::script_answers({0});   // No
    click_bond(TOOL_ADDBOND, a, b);
    EXPECT_EQ(toolstate.pickkind, 1);
    EXPECT_EQ(order(a, b), 3);
    ASSERT_EQ(headless::count("question"), 1);
    EXPECT_EQ(headless::last("question").text, "Bond order will exceed 3.\n Are you sure you want to do this?\n");
    EXPECT_EQ(headless::last("question").caption, "Continue");

    headless::script_answers({1});   // Yes
    click_bond(TOOL_ADDBOND, a, b);
    EXPECT_EQ(order(a, b), 4);
    EXPECT_EQ(order(b, a), 4);
    EXPECT_EQ(headless::count("question"), 2);

    // A single bond is raised without a question.
    const int c = carbon(0, 2), d = carbon(1.5, 2);
    make_bond(c, d, 1);
    rebuild_bond_list();
    click_bond(TOOL_ADDBOND, c, d);
    EXPECT_EQ(order(c, d), 2);
    EXPECT_EQ(headless::count("question"), 2);
}

// A click that changes the atoms, their bonds or their places leaves no
// figure computed on the structure before (the Output window would show
// them beside the edited one); a selection or a mark keeps them.
TEST_F(DrawTool, EditsForgetTheFiguresComputedBeforeSelectionsKeepThem)
{
    const struct {
        const char* what;
        int mode;
        bool on_bond;
        double x, y;
        bool forgets;
    } cases[] = {
        {"draw a new carbon", TOOL_DRAW, false, 3.0, 0.0, true},
        {"move an atom in", TOOL_IN, false, 0.0, 0.0, true},
        {"delete the bond", TOOL_DELETE, true, 0, 0, true},
        {"raise the bond order", TOOL_ADDBOND, true, 0, 0, true},
        {"select an atom", TOOL_SELATOM, false, 0.0, 0.0, false},
        {"mark the bond", TOOL_SELBOND, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        const int a = carbon(0, 0), b = carbon(1.5, 0);
        make_bond(a, b, 1);
        rebuild_bond_list();
        energies.total = 7.5;
        molprops.heatform = -20.0;
        molprops.dipole = 0.4;
        shown_calc = ShownCalc{FF_QFX, 1, 1};
        if (c.on_bond)
            click_bond(c.mode, a, b);
        else
            click(c.mode, c.x, c.y);
        EXPECT_EQ(energies.total, c.forgets ? 0.0 : 7.5);
        EXPECT_EQ(shown_calc.ff, c.forgets ? 0 : FF_QFX);
        EXPECT_EQ(shown_calc.heat, c.forgets ? 0 : 1);
        EXPECT_EQ(shown_calc.dipole, c.forgets ? 0 : 1);
    }
}

TEST_F(DrawTool, InAndOutMoveTheAtomAlongZ)
{
    struct Case {
        int mode;
        double z0, z1;
    } cases[] = {{TOOL_IN, 1.0, 0.67}, {TOOL_OUT, 1.0, 1.33}, {TOOL_IN, -0.2, -0.53}};
    for (const Case& c : cases) {
        reset();
        const int a = carbon(0.3, 0.3, c.z0);
        click(c.mode, 0.3, 0.3);
        EXPECT_NEAR(atoms[a].z, c.z1, 1e-12) << c.mode;
        EXPECT_EQ(toolstate.anchor, a);
    }
    // A miss moves nothing.
    reset();
    const int a = carbon(0.3, 0.3, 1.0);
    click(TOOL_IN, 2.0, 2.0);
    EXPECT_EQ(atoms[a].z, 1.0);
}

TEST_F(DrawTool, MoveTakesTwoClicks)
{
    const int a = carbon(0, 0), b = carbon(1.5, 0);
    click(TOOL_MOVE, 1.5, 0.0);
    EXPECT_EQ(toolstate.anchor, b);
    EXPECT_EQ(toolstate.pickcount, 1);
    EXPECT_EQ(atoms[b].x, 1.5);
    click(TOOL_MOVE, 0.5, 0.8);
    EXPECT_NEAR(atoms[b].x, 0.5, 1e-12);
    EXPECT_NEAR(atoms[b].y, 0.8, 1e-12);
    EXPECT_EQ(atoms[b].z, 0.0);
    EXPECT_EQ(atoms[a].x, 0.0);
    EXPECT_EQ(toolstate.pickcount, 0);
    // A first click on nothing collects nothing.
    toolstate.anchor = 0;
    click(TOOL_MOVE, 3.0, 3.0);
    EXPECT_EQ(toolstate.pickcount, 0);
}

TEST_F(DrawTool, MoveCarriesAQueryLabel)
{
    carbon(0, 0);
    viewqueries.count = 1;
    viewqueries.show = 1;
    viewqueries.pts[0][0] = 1;
    viewqueries.labx[0] = 2.0f;
    viewqueries.laby[0] = 1.0f;
    viewqueries.labz[0] = 0.4f;
    click(TOOL_MOVE, 2.05, 1.0);   // on the label, no atom there
    EXPECT_EQ(toolstate.pickcount, 1);
    click(TOOL_MOVE, -1.0, -1.5);
    EXPECT_FLOAT_EQ(viewqueries.labx[0], -1.0f);
    EXPECT_FLOAT_EQ(viewqueries.laby[0], -1.5f);
    EXPECT_FLOAT_EQ(viewqueries.labz[0], 0.4f);
    EXPECT_EQ(atoms[1].x, 0.0);
}

TEST_F(DrawTool, QueryCollectsPointsAndPlacesTheLabel)
{
    const int a = carbon(0, 0), b = carbon(1.5, 0);
    viewqueries.count = 0;
    viewqueries.show = 1;
    ToolClickResult r{};
    toolmode = TOOL_QUERY;
    r = apply_draw_tool(view, win_x(0), win_y(0));
    EXPECT_EQ(r.marker, 1);
    EXPECT_EQ(r.marker_atom, a);
    apply_draw_tool(view, win_x(1.5), win_y(0));
    EXPECT_EQ(toolstate.pickcount, 2);
    EXPECT_EQ(toolstate.anchor, b);
    apply_draw_tool(view, win_x(0.7), win_y(1.0));   // empty place: the label
    EXPECT_EQ(viewqueries.count, 1);
    EXPECT_EQ(viewqueries.pts[0][0], a);
    EXPECT_EQ(viewqueries.pts[0][1], b);
    EXPECT_EQ(viewqueries.pts[0][2], 0);
    EXPECT_FLOAT_EQ(viewqueries.labx[0], 0.7f);
    EXPECT_FLOAT_EQ(viewqueries.laby[0], 1.0f);
    EXPECT_EQ(toolstate.pickcount, 0);

    // More than four points: the later ones store nothing.
    for (int k = 0; k < 5; ++k)
        apply_draw_tool(view, win_x(k % 2 ? 1.5 : 0.0), win_y(0));
    EXPECT_EQ(viewqueries.pts[1][3], b);
    EXPECT_EQ(toolstate.pickcount, 5);
}

TEST_F(DrawTool, QueryOnACentroidStoresItsComplement)
{
    carbon(0, 0);
    centroids.count = 2;
    centroids.x[1] = 2.0;
    centroids.y[1] = -1.0;
    viewqueries.count = 0;
    viewqueries.show = 1;
    toolmode = TOOL_QUERY;
    const ToolClickResult r = apply_draw_tool(view, win_x(2.02), win_y(-1.0));
    EXPECT_EQ(viewqueries.pts[0][0], -2);   // group 1 as ~1
    EXPECT_EQ(r.marker, 1);
    EXPECT_EQ(r.marker_atom, 0);
    EXPECT_DOUBLE_EQ(r.mx, 2.0);
    EXPECT_EQ(toolstate.anchor, 0);   // a centroid point is no atom to draw from
    int idx = 0;
    EXPECT_EQ(pick_centroid_at_view(view, win_x(2.0), win_y(-1.0), &idx), 1);
    EXPECT_EQ(idx, ~1);
    toolmode = TOOL_DELETE;
    EXPECT_EQ(pick_centroid_at_view(view, win_x(2.0), win_y(-1.0), &idx), 1);
    EXPECT_EQ(idx, 1);
}

TEST_F(DrawTool, TheTwoHundredAndFirstQueryIsRefused)
{
    carbon(0, 0);
    viewqueries.count = 0;
    viewqueries.show = 1;
    toolmode = TOOL_QUERY;
    for (int q = 0; q < MAXQUERY; ++q) {
        apply_draw_tool(view, win_x(0), win_y(0));                // atom 1
        apply_draw_tool(view, win_x(1.0 + q * 0.01), win_y(2));   // its label
    }
    EXPECT_EQ(headless::count("error"), 0);
    EXPECT_EQ(viewqueries.count, MAXQUERY - 1);
    EXPECT_FLOAT_EQ(viewqueries.labx[MAXQUERY - 1], 1.0f + 199 * 0.01f);
    EXPECT_EQ(viewqueries.pts[MAXQUERY - 1][0], 1);

    // The full list keeps its last entry: a point picks into nothing, the
    // 201st label is refused.
    apply_draw_tool(view, win_x(0), win_y(0));
    apply_draw_tool(view, win_x(-2), win_y(-2));
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").text, "Max query exceeded.");
    EXPECT_EQ(headless::last("error").caption, "Query");
    EXPECT_EQ(viewqueries.count, MAXQUERY - 1);
    EXPECT_FLOAT_EQ(viewqueries.labx[MAXQUERY - 1], 1.0f + 199 * 0.01f);
    EXPECT_EQ(viewqueries.pts[MAXQUERY - 1][1], 0);

    // Deleting one makes room again.
    toolmode = TOOL_DELETE;
    apply_draw_tool(view, win_x(1.0), win_y(2));
    EXPECT_FLOAT_EQ(viewqueries.labx[0], 1.01f);
    EXPECT_EQ(viewqueries.count, MAXQUERY - 1);
    EXPECT_FLOAT_EQ(viewqueries.labx[MAXQUERY - 1], 0.0f);
    toolmode = TOOL_QUERY;
    apply_draw_tool(view, win_x(-2), win_y(-2));
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_FLOAT_EQ(viewqueries.labx[MAXQUERY - 1], -2.0f);
}

TEST_F(DrawTool, DeleteQueryAndCentroidShiftLaterEntries)
{
    viewqueries.count = 3;   // entries 0..2 finished, 3 being built
    for (int e = 0; e < 4; ++e) {
        viewqueries.pts[e][0] = e + 1;
        viewqueries.labx[e] = e < 3 ? 1.0f + e : 0.0f;
        viewqueries.laby[e] = e < 3 ? 1.0f : 0.0f;
    }
    delete_query(1);
    EXPECT_EQ(viewqueries.count, 2);
    EXPECT_EQ(viewqueries.pts[0][0], 1);
    EXPECT_EQ(viewqueries.pts[1][0], 3);
    EXPECT_EQ(viewqueries.pts[2][0], 4);   // the entry being built moved down too
    EXPECT_EQ(viewqueries.pts[3][0], 0);
    delete_query(2);   // the entry being built is no finished query
    delete_query(-1);
    EXPECT_EQ(viewqueries.count, 2);

    centroids.count = 3;
    for (int g = 0; g < 3; ++g) {
        centroids.nmember[g] = g + 1;
        centroids.x[g] = g;
    }
    delete_centroid(0);
    EXPECT_EQ(centroids.count, 2);
    EXPECT_EQ(centroids.nmember[0], 2);
    EXPECT_EQ(centroids.x[1], 2.0);
    EXPECT_EQ(centroids.nmember[2], 0);
    delete_centroid(5);
    EXPECT_EQ(centroids.count, 2);
}

TEST_F(DrawTool, DeletingACentroidRenumbersTheQueriesOnCentroidPoints)
{
    centroids.count = 3;
    for (int g = 0; g < 3; ++g)
        centroids.nmember[g] = 2;
    // Entry 0: atom 1 to centroid 1; entry 1: atom 2 to centroid 2 (the one
    // deleted); entry 2: centroid 3 to atom 4; entry 3 being built: atom 5,
    // centroid 2, centroid 3.
    viewqueries.count = 3;
    const int pts[4][4] = {{1, -1, 0, 0}, {2, -2, 0, 0}, {-3, 4, 0, 0}, {5, -2, -3, 0}};
    for (int e = 0; e < 4; ++e) {
        for (int k = 0; k < 4; ++k)
            viewqueries.pts[e][k] = pts[e][k];
        viewqueries.labx[e] = e < 3 ? 1.0f + e : 0.0f;
        viewqueries.laby[e] = e < 3 ? 1.0f : 0.0f;
    }
    delete_centroid(1);
    EXPECT_EQ(centroids.count, 2);
    EXPECT_EQ(viewqueries.count, 2);   // the query on the deleted centroid went
    const int want[3][4] = {{1, -1, 0, 0}, {-2, 4, 0, 0}, {5, -2, 0, 0}};
    for (int e = 0; e < 3; ++e)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(viewqueries.pts[e][k], want[e][k]) << "entry " << e << " point " << k;
}

TEST_F(DrawTool, DeleteOnEmptySpaceRemovesNearestLabelAndCentroid)
{
    carbon(0, 0);
    viewqueries.count = 2;
    viewqueries.show = 1;
    viewqueries.labx[0] = 2.0f;
    viewqueries.laby[0] = 2.0f;
    viewqueries.labx[1] = 2.1f;
    viewqueries.laby[1] = 2.0f;
    click(TOOL_DELETE, 2.08, 2.0);   // both within tolerance; the second is nearer
    EXPECT_EQ(viewqueries.count, 1);
    EXPECT_FLOAT_EQ(viewqueries.labx[0], 2.0f);
    // Beyond the tolerance nothing goes.
    click(TOOL_DELETE, 2.5, 2.0);
    EXPECT_EQ(viewqueries.count, 1);
}

TEST_F(DrawTool, SelectAtomTogglesWithoutDuplicates)
{
    const int a = carbon(0, 0), b = carbon(1.5, 0);
    atoms[b].substr = (1u << 3) | (1u << 5);
    click(TOOL_SELATOM, 0, 0);
    click(TOOL_SELATOM, 1.5, 0);
    EXPECT_EQ(selected[1], a);
    EXPECT_EQ(selected[2], b);
    EXPECT_EQ(substr.cur, 3);
    click(TOOL_SELATOM, 0, 0);   // deselect a: a gap before b
    EXPECT_EQ(selected[1], 0);
    click(TOOL_SELATOM, 1.5, 0);   // b again: it goes, it is not listed twice
    EXPECT_EQ(selected[1], 0);
    EXPECT_EQ(selected[2], 0);
    atoms[a].substr = 0;
    click(TOOL_SELATOM, 0, 0);
    EXPECT_EQ(selected[1], a);
    EXPECT_EQ(substr.cur, -1);
}

TEST_F(DrawTool, SelectBondFillsTheFirstFreeMark)
{
    const int a = carbon(0, 0), b = carbon(1.5, 0), c = carbon(1.5, 1.5);
    make_bond(a, b, 1);
    make_bond(b, c, 1);
    rebuild_bond_list();
    bond_marks.a[0] = 7;
    bond_marks.b[0] = 8;
    click_bond(TOOL_SELBOND, b, c);
    EXPECT_EQ(bond_marks.a[1], b);
    EXPECT_EQ(bond_marks.b[1], c);
    for (int k = 0; k < MAXBONDMARKS; ++k)
        bond_marks.a[k] = 9;
    click_bond(TOOL_SELBOND, a, b);
    for (int k = 0; k < MAXBONDMARKS; ++k)
        EXPECT_EQ(bond_marks.a[k], 9);
}

TEST_F(DrawTool, ElementModeChangesTheElement)
{
    const int a = carbon(0, 0), b = carbon(1.5, 0);
    make_bond(a, b, 1);
    rebuild_bond_list();
    choose_palette_element(104);   // O
    EXPECT_EQ(toolmode, TOOL_ELEMENT);
    EXPECT_EQ(toolstate.drawtype, 6);
    apply_draw_tool(view, win_x(1.5), win_y(0));
    EXPECT_EQ(atoms[b].atnum, 8);
    EXPECT_EQ(atoms[b].type_qfx, 6);
    EXPECT_EQ(toolstate.anchor, b);

    choose_palette_type(1026);   // Fe: the file's metal type
    EXPECT_EQ(toolstate.drawtype, 312);
    ToolClickResult r = apply_draw_tool(view, win_x(0), win_y(0));
    EXPECT_EQ(r.label_atom, a);
    EXPECT_EQ(atoms[a].type, 312);
    EXPECT_EQ(atoms[a].type_qfx, 312);
    EXPECT_EQ(atoms[a].type_mm3, 312);
    EXPECT_EQ(atoms[a].atnum, 26);
    EXPECT_STREQ(atoms[a].name, "Fe");
}

TEST_F(DrawTool, PaletteChoosers)
{
    struct Case {
        int id, type;
    } elements_by_button[] = {{101, 1}, {102, 5}, {117, 20}, {124, 36}, {140, 58}, {144, 103}, {146, 60}, {148, 99}};
    for (const Case& c : elements_by_button) {
        toolstate.pickkind = 2;
        toolmode = TOOL_DRAW;
        choose_palette_element(c.id);
        EXPECT_EQ(toolstate.drawtype, c.type) << c.id;
        EXPECT_EQ(toolstate.pickkind, 0);
        EXPECT_EQ(toolmode, TOOL_ELEMENT);
    }
    toolmode = TOOL_DRAW;
    choose_palette_element(149);
    EXPECT_EQ(toolmode, TOOL_DRAW);
    EXPECT_EQ(toolstate.drawtype, 99);

    // The lowest type of the loaded file with the atomic number.
    const testqfx::TypeRow rows[] = {{40, "C.ar", 6, 12.011f}, {2, "C=", 6, 12.011f}, {8, "N", 7, 14.007f}};
    testqfx::load(rows);
    choose_palette_type(1006);
    EXPECT_EQ(toolstate.drawtype, 2);
    EXPECT_EQ(toolmode, TOOL_ELEMENT);
    // No entry: the element's own default type.
    choose_palette_type(1026);
    EXPECT_EQ(toolstate.drawtype, 312);
    choose_palette_type(1003);
    EXPECT_EQ(toolstate.drawtype, 301);
}

TEST_F(DrawTool, SetAtomElementWithoutFileEntryUsesTheElementTable)
{
    const int a = carbon(0, 0);
    const testqfx::TypeRow rows[] = {{1, "C", 6, 12.011f}};
    testqfx::load(rows);
    toolstate.drawtype = 315;   // copper's default type, not in this file
    curatom = a;
    set_atom_element();
    EXPECT_EQ(atoms[a].atnum, 29);
    EXPECT_STREQ(atoms[a].name, "Cu");
    EXPECT_EQ(atoms[a].color, 7);
    EXPECT_EQ(atoms[a].type_oplsaa, 315);
}

TEST_F(DrawTool, ClickWhileAJobRunsChangesNothing)
{
    const int a = carbon(0, 0);
    const int before = natom;
    {
        JobScope job;
        for (int mode : {TOOL_DRAW, TOOL_DELETE, TOOL_IN, TOOL_BUILD}) {
            toolmode = mode;
            const ToolClickResult r = apply_draw_tool(view, win_x(0), win_y(0));
            EXPECT_EQ(r.refused, 1) << mode;
        }
        toolmode = TOOL_DRAW;
        apply_draw_tool(view, win_x(2), win_y(2));
    }
    EXPECT_EQ(natom, before);
    EXPECT_EQ(atoms[a].z, 0.0);
    EXPECT_EQ(headless::count("redraw"), 0);
    // After the job the same click edits.
    click(TOOL_DRAW, 2, 2);
    EXPECT_EQ(natom, before + 1);
}

TEST_F(DrawTool, NearestOfTwoOverlappingAtomsIsPicked)
{
    const int back = carbon(0.5, 0.5, -1.0);
    const int front = carbon(0.55, 0.5, 1.0);
    click(TOOL_IN, 0.52, 0.5);
    EXPECT_NEAR(atoms[front].z, 0.67, 1e-12);
    EXPECT_EQ(atoms[back].z, -1.0);
}

TEST_F(DrawTool, ModesWithoutClickEditChangeNothing)
{
    carbon(0, 0);
    for (int mode : {int(TOOL_UPDATE), int(TOOL_HYDROGENS), int(TOOL_ROTBOND), 0}) {
        click(mode, 0, 0);
        EXPECT_EQ(natom, 1);
        EXPECT_EQ(toolstate.anchor, 0);
    }
    EXPECT_EQ(headless::count("redraw"), 0);
}

} // namespace
