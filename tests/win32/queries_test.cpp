// Measurement queries drawn in the view under Wine, in-process: a distance,
// an angle and a dihedral on a small molecule put magenta lines from their
// points to their labels and magenta text beside the labels; an entry being
// built shows grey balls; queries naming deleted atoms stop the drawing.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "model/restraints.h"
#include "model/colours.h"
#include "graphics/draw.h"
#include "graphics/queries.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "graphics/display.h"
#include "shell/mainwin_win.h"
#include "shell/program.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

struct Px {
    double x, y;   // window pixels, y up as GL reads
};

// Where the last frame shows a model point.
Px on_frame(double x, double y, double z)
{
    Px p{0.0, 0.0};
    gui::project_on_frame(x, y, z, &p.x, &p.y);
    return p;
}

bool magenta(const unsigned char* c) { return c[0] > 150 && c[2] > 150 && c[1] < 100; }
bool grey(const unsigned char* c)
{
    return c[0] > 40 && std::abs(c[0] - c[1]) < 12 && std::abs(c[1] - c[2]) < 12 && c[0] < 200;
}

// Magenta pixels in the box [x0, x1] x [y0, y1] (frame pixels, y up).
int magenta_in(const gui::Frame& f, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(f.h - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(f.w - 1, x1); ++x)
            n += magenta(f.at(x, y));
    return n;
}
int magenta_total(const gui::Frame& f) { return magenta_in(f, 0, 0, f.w - 1, f.h - 1); }

// Samples along the segment a-b (from 25% to 75%) that have a magenta pixel
// within two pixels.
int line_hits(const gui::Frame& f, Px a, Px b)
{
    int hits = 0;
    for (int i = 0; i <= 10; ++i) {
        const double t = 0.25 + 0.05 * i;
        const int x = static_cast<int>(std::lround(a.x + t * (b.x - a.x)));
        const int y = static_cast<int>(std::lround(a.y + t * (b.y - a.y)));
        hits += magenta_in(f, x - 2, y - 2, x + 2, y + 2) > 0;
    }
    return hits;
}

class QueriesGui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (gui::main_window_open())
            return;
        ASSERT_NO_FATAL_FAILURE(gui::open_main_window("queries"));
    }
    static void TearDownTestSuite()
    {
        clear_queries();
        gui::close_main_window();
    }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        hideh = 0;
        clear_queries();
        centroids = Centroids{};
        empty_structure_tables();
        reset_dials();
    }
    void TearDown() override
    {
        clear_queries();
        centroids = Centroids{};
        empty_structure_tables();
    }

    int c1 = 0, c2 = 0, c3 = 0, c4 = 0, h2 = 0, h3 = 0;

    static int atom(const char* symbol, int qfx, double x, double y, double z)
    {
        const int i = makeatom(0, x, y, z, symbol);
        atoms[i].type_qfx = qfx;
        return i;
    }
    // Butane in a gauche form, with one hydrogen on each inner carbon, fitted
    // to the view. The view box runs about -3.5..3.5 so the labels fit.
    void butane()
    {
        c2 = atom("C", 1, -0.77, 0.0, 0.0);
        c3 = atom("C", 1, 0.77, 0.0, 0.0);
        c1 = atom("C", 1, -1.28, 1.45, 0.0);
        c4 = atom("C", 1, 1.28, 0.72, 1.26);
        h2 = atom("H", 5, -1.13, -0.51, 0.89);
        h3 = atom("H", 5, 1.13, -1.02, 0.0);
        make_bond(c2, c3, 1);
        make_bond(c2, c1, 1);
        make_bond(c3, c4, 1);
        make_bond(h2, c2, 1);
        make_bond(h3, c3, 1);
        // Second hydrogens make the inner carbons sp3 centres for the coupling.
        make_bond(atom("H", 5, -1.13, -0.51, -0.89), c2, 1);
        make_bond(atom("H", 5, 1.13, 0.3, -1.0), c3, 1);
        // Far corners keep the box large and square.
        atom("C", 1, -3.0, -3.0, 0.0);
        atom("C", 1, 3.0, 3.0, 0.0);
        rebuild_bond_list();
        color_atoms();
        fit_view();
        dirty = REDRAW_ALL;
        repaint_view();
    }
    static void put(int e, int p1, int p2, int p3, int p4, double lx, double ly)
    {
        const int p[4] = {p1, p2, p3, p4};
        for (int k = 0; k < 4; ++k)
            viewqueries.pts[e][k] = p[k];
        viewqueries.labx[e] = static_cast<float>(lx);
        viewqueries.laby[e] = static_cast<float>(ly);
        viewqueries.labz[e] = 0.0f;
    }
    static Px atom_px(int i) { return on_frame(atoms[i].x, atoms[i].y, atoms[i].z); }
    static Px label_px(int e) { return on_frame(viewqueries.labx[e], viewqueries.laby[e], viewqueries.labz[e]); }
};

TEST_F(QueriesGui, DistanceAngleAndDihedralAreDrawnAtTheirLabels)
{
    ASSERT_NO_FATAL_FAILURE(butane());
    // Coordinates after the fit (it moves the atoms).
    const double x1 = atoms[c1].x, y1 = atoms[c1].y;
    put(0, h2, h3, 0, 0, atoms[h3].x + 0.2, atoms[h3].y - 1.4);   // distance, label below
    put(1, c1, c2, c3, 0, x1 - 1.6, y1 + 0.9);                       // angle, label up-left
    put(2, c1, c2, c3, c4, atoms[c4].x - 0.4, atoms[c4].y + 1.3);    // dihedral, label above
    viewqueries.count = 3;   // entry 3 is being built and empty
    viewqueries.show = 0;

    gui::Frame off = gui::draw_and_read();
    EXPECT_EQ(magenta_total(off), 0);   // queries off: nothing magenta

    viewqueries.show = 1;
    gui::Frame f = gui::draw_and_read();
    EXPECT_GT(magenta_total(f), 300);

    // Texts go right of the label: above it when the label is above the
    // reference point, else below.
    for (int e = 0; e < 3; ++e) {
        const Px l = label_px(e);
        const int lx = static_cast<int>(l.x), ly = static_cast<int>(l.y);
        const int text = magenta_in(f, lx + 2, ly - 30, lx + 160, ly + 30);
        EXPECT_GT(text, 40) << "text of entry " << e;
    }
    // Every kind joins its end points to the label.
    EXPECT_GE(line_hits(f, atom_px(h2), label_px(0)), 9);
    EXPECT_GE(line_hits(f, atom_px(h3), label_px(0)), 9);
    EXPECT_GE(line_hits(f, atom_px(c1), label_px(1)), 9);
    EXPECT_GE(line_hits(f, atom_px(c3), label_px(1)), 9);
    EXPECT_GE(line_hits(f, atom_px(c1), label_px(2)), 9);
    EXPECT_GE(line_hits(f, atom_px(c4), label_px(2)), 9);
    // The middle points of the angle and dihedral are not joined.
    EXPECT_LE(line_hits(f, atom_px(c2), label_px(1)), 3);
    EXPECT_LE(line_hits(f, atom_px(c2), label_px(2)), 3);

    // The depth test, fog and lighting are on again after the queries.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    gui::show_and_shoot("queries_three");
}

TEST_F(QueriesGui, TextGoesBelowALabelUnderItsReferencePoint)
{
    ASSERT_NO_FATAL_FAILURE(butane());
    viewqueries.count = 1;
    viewqueries.show = 1;
    // A distance labelled to the right of both atoms, so that its lines leave
    // the label leftwards and only the text lies right of it. The mean height
    // of the text against the label tells where it went.
    auto text_height = [&](double dy) {
        put(0, c2, c3, 0, 0, atoms[c3].x + 1.2, atoms[c3].y + dy);
        gui::Frame f = gui::draw_and_read();
        const Px l = label_px(0);
        const int lx = static_cast<int>(l.x), ly = static_cast<int>(l.y);
        double sum = 0;
        int n = 0;
        for (int y = ly - 30; y <= ly + 30; ++y)
            for (int x = lx + 4; x <= lx + 200; ++x)
                if (magenta(f.at(x, y))) {
                    sum += y - l.y;
                    ++n;
                }
        EXPECT_GT(n, 40);
        return n > 0 ? sum / n : 0.0;
    };
    const double below = text_height(-1.8), above = text_height(1.8);
    // The two text positions are 0.2 A apart in y: well over 8 pixels here.
    EXPECT_GT(above - below, 8.0);
}

TEST_F(QueriesGui, EntryBeingBuiltShowsGreyBallsOnly)
{
    ASSERT_NO_FATAL_FAILURE(butane());
    set_display_style(STYLE_STICK);
    gui::Frame before = gui::draw_and_read();
    const Px p = atom_px(c1);
    int grey_before = 0;
    for (int y = static_cast<int>(p.y) - 4; y <= p.y + 4; ++y)
        for (int x = static_cast<int>(p.x) - 4; x <= p.x + 4; ++x)
            grey_before += grey(before.at(x, y));

    viewqueries.count = 0;
    viewqueries.show = 1;
    viewqueries.pts[0][0] = c1;   // one point picked, no label yet
    gui::Frame f = gui::draw_and_read();
    int grey_after = 0;
    for (int y = static_cast<int>(p.y) - 4; y <= p.y + 4; ++y)
        for (int x = static_cast<int>(p.x) - 4; x <= p.x + 4; ++x)
            grey_after += grey(f.at(x, y));
    EXPECT_GT(grey_after, grey_before + 20);
    EXPECT_EQ(magenta_total(f), 0);
}

TEST_F(QueriesGui, NoQueriesLeaveTheGlStateAlone)
{
    ASSERT_NO_FATAL_FAILURE(butane());
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    viewqueries.count = -1;
    draw_viewqueries();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(QueriesGui, QueryOnDeletedAtomsIsLoggedAndStopsTheDrawing)
{
    ASSERT_NO_FATAL_FAILURE(butane());
    put(0, c1, c2, 0, 0, atoms[c1].x - 1.0, atoms[c1].y + 1.0);
    put(1, c3, natom + 2, 0, 0, atoms[c3].x, atoms[c3].y - 1.5);
    put(2, c3, c4, 0, 0, atoms[c4].x + 0.5, atoms[c4].y + 1.5);
    viewqueries.count = 3;
    viewqueries.show = 1;

    FILE* kept = outfile;
    const char* log = "queries_log.txt";
    outfile = std::fopen(log, "w");
    ASSERT_NE(outfile, nullptr);
    gui::Frame f = gui::draw_and_read();
    std::fclose(outfile);
    outfile = kept;

    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    char want[128];
    std::snprintf(want, sizeof want, "Error query sub 1 3 %d %d 0 0\n", c3, natom + 2);
    EXPECT_EQ(ss.str(), want);
    // Entry 0 is drawn; entries 1 and 2 are not.
    const Px l0 = label_px(0), l2 = label_px(2);
    EXPECT_GT(magenta_in(f, static_cast<int>(l0.x), static_cast<int>(l0.y) - 30, static_cast<int>(l0.x) + 160,
                         static_cast<int>(l0.y) + 30),
              40);
    EXPECT_EQ(line_hits(f, atom_px(c4), l2), 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // The list itself is kept.
    EXPECT_EQ(viewqueries.count, 3);
    EXPECT_EQ(viewqueries.pts[1][1], natom + 2);
}

} // namespace

namespace {

// The label font keeps the blanks between words: "A B" advances further
// than "AB" by the blank's width.
TEST_F(QueriesGui, LabelTextKeepsItsBlanks)
{
    gui::use_main_context();
    auto advance = [](const char* s) {
        glRasterPos2f(0.0f, 0.0f);
        GLfloat a[4], b[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, a);
        draw_text(s);
        glGetFloatv(GL_CURRENT_RASTER_POSITION, b);
        return b[0] - a[0];
    };
    const float blank = advance(" ");
    EXPECT_GT(blank, 0.0f);
    EXPECT_FLOAT_EQ(advance("A B"), advance("AB") + blank);
}

} // namespace
