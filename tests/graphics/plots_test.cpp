// The energy plots as plot-space operations: axis label intervals, the
// one-angle curve, the grid checks that keep a plot inside its map, the
// contour tracer on grids whose contours are known, and the wire surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/plots.h"
#include "model/anglemap.h"

namespace {

std::vector<const PlotOp*> of_kind(const PlotOps& ops, PlotOp::Kind k)
{
    std::vector<const PlotOp*> out;
    for (const PlotOp& op : ops)
        if (op.kind == k)
            out.push_back(&op);
    return out;
}

TEST(PlotAxes, LabelIntervals)
{
    struct Case {
        int n, one_angle, contour, surface;
    } cases[] = {{10, 1, 1, 1}, {11, 2, 2, 2}, {29, 2, 6, 5}, {36, 7, 6, 5}, {12, 2, 2, 2}, {37, 7, 6, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(angle_label_interval(c.n), c.one_angle) << c.n;
        EXPECT_EQ(grid_label_interval(c.n, false), c.contour) << c.n;
        EXPECT_EQ(grid_label_interval(c.n, true), c.surface) << c.n;
    }
}

TEST(AnglePlot, CurveTicksAndLabelsOfA36PointScan)
{
    AngleMap m{};
    m.nmap = 36;
    for (int k = 0; k < 36; ++k) {
        m.mapangle1[k] = -180 + 10 * k;
        m.mapenergy[k] = static_cast<float>(2.0 + std::cos(3.0 * k * 10.0 * 3.14159265358979 / 180.0));
    }
    const int atoms[4] = {1, 2, 3, 4};
    const PlotOps ops = angle_plot_ops(m, "butane", atoms);
    int xlabels = 0;
    for (const PlotOp* t : of_kind(ops, PlotOp::TEXT))
        xlabels += t->y == 160;
    EXPECT_EQ(xlabels, 6);   // every seventh of 36
    EXPECT_EQ(of_kind(ops, PlotOp::TEXT)[1]->text, "Rotation about atoms 1 - 2 - 3 - 4 ");
    // Both axes say what they carry and in which unit.
    std::vector<std::string> texts;
    for (const PlotOp* t : of_kind(ops, PlotOp::TEXT))
        texts.push_back(t->text);
    for (const char* axis : {"Dihedral angle (deg)", "Energy (kcal/mol)"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), axis), texts.end()) << axis;
    // The curve is the last run of one move and 35 draws, between y 200 and 800.
    ASSERT_GE(ops.size(), 36u);
    const PlotOp& first = ops[ops.size() - 36];
    EXPECT_EQ(first.kind, PlotOp::MOVE);
    EXPECT_EQ(first.x, 200);
    EXPECT_EQ(ops.back().x, 200 + 600 * 35 / 36);
    for (std::size_t k = ops.size() - 36; k < ops.size(); ++k) {
        EXPECT_GE(ops[k].y, 200);
        EXPECT_LE(ops[k].y, 800);
    }
    // A flat map draws at the bottom instead of dividing by zero; an empty one draws nothing.
    for (int k = 0; k < 36; ++k)
        m.mapenergy[k] = -3.0f;
    const PlotOps flat = angle_plot_ops(m, "", atoms);
    EXPECT_EQ(flat.back().y, 200);
    m.nmap = 0;
    EXPECT_TRUE(angle_plot_ops(m, "", atoms).empty());
}

PlotGrid grid(int s1, int e1, int st1, int s2, int e2, int st2)
{
    PlotGrid g{};
    g.start1 = s1;
    g.end1 = e1;
    g.step1 = st1;
    g.start2 = s2;
    g.end2 = e2;
    g.step2 = st2;
    g.size1 = scan_count(s1, e1, st1);
    g.size2 = scan_count(s2, e2, st2);
    return g;
}

TEST(PlotGridCheck, RefusesGridsThatWouldReadPastTheMap)
{
    struct Case {
        PlotGrid g;
        int n;
        const char* part;   // nullptr: accepted
    } cases[] = {
        {grid(0, 60, 30, 0, 60, 30), 9, nullptr},
        {grid(0, 60, 30, 0, 60, 30), 6, "not the 3 x 3"},   // a stopped run
        {grid(0, 60, 0, 0, 60, 30), 9, "never reaches"},    // step 0 from a file
        {grid(0, 0, 30, 0, 60, 30), 3, "no range"},
        {grid(0, 90, 1, 0, 90, 1), 6400, "at most 80 x 80"},
    };
    for (const Case& c : cases) {
        const std::string why = check_plot_grid(c.g, c.n, "no range");
        if (c.part == nullptr)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.part), std::string::npos) << why;
    }
}

// Grid coordinates of a plot point on an s x s grid.
double grid_coord(int v, int s) { return (v - 200) / 600.0 * (s - 1); }

TEST(Contours, ACircleOnABowlAndAStraightLineOnAPlane)
{
    const int s = 21;
    std::vector<float> bowl(static_cast<std::size_t>(s * s)), plane(bowl.size());
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j) {
            bowl[static_cast<std::size_t>(i * s + j)] = static_cast<float>((i - 10) * (i - 10) + (j - 10) * (j - 10));
            plane[static_cast<std::size_t>(i * s + j)] = static_cast<float>(i);
        }
    PlotOps ops;
    trace_contours(bowl, s, s, 30.0f, ops);
    ASSERT_GT(ops.size(), 8u);
    EXPECT_EQ(of_kind(ops, PlotOp::MOVE).size(), 1u);   // one closed contour
    EXPECT_NEAR(ops.front().x, ops.back().x, 1);
    EXPECT_NEAR(ops.front().y, ops.back().y, 1);
    for (const PlotOp& op : ops) {
        const double r = std::hypot(grid_coord(op.x, s) - 10.0, grid_coord(op.y, s) - 10.0);
        EXPECT_NEAR(r, std::sqrt(30.0), 0.15);   // linear interpolation of r^2 along an edge
    }
    ops.clear();
    trace_contours(plane, s, s, 3.5f, ops);
    EXPECT_EQ(of_kind(ops, PlotOp::MOVE).size(), 1u);   // one open contour, boundary to boundary
    EXPECT_EQ(ops.size(), static_cast<std::size_t>(s));
    for (const PlotOp& op : ops)
        EXPECT_EQ(op.x, static_cast<int>(200 + 600.0 * 3.5 / 20));
    ops.clear();
    trace_contours(plane, s, s, 100.0f, ops);   // above the grid: nothing
    EXPECT_TRUE(ops.empty());
}

TEST(Contours, MapLegendAndSurfaceMesh)
{
    AngleMap m{};
    const PlotGrid g = grid(0, 60, 30, 0, 90, 30);
    m.nmap = g.size1 * g.size2;
    for (int k = 0; k < m.nmap; ++k)
        m.mapenergy[k] = static_cast<float>(k % 5) + 0.25f * static_cast<float>(k / 4);
    const PlotOps map = contour_map_ops(m, g, 10, "t");
    std::vector<int> legend;
    for (const PlotOp* t : of_kind(map, PlotOp::TEXT))
        if (t->x == 900)
            legend.push_back(t->y);
    ASSERT_EQ(legend.size(), 10u);
    EXPECT_EQ(legend.front(), 800);
    EXPECT_EQ(legend.back(), 530);
    // The axes carry the map's own titles under the angles, the legend its
    // quantity and unit.
    std::vector<std::pair<std::string, std::pair<int, int>>> texts;
    for (const PlotOp* t : of_kind(map, PlotOp::TEXT))
        texts.push_back({t->text, {t->x, t->y}});
    const std::pair<std::string, std::pair<int, int>> titles[] = {
        {"Angle 1", {450, 140}}, {"Angle 2", {50, 500}}, {"Energy (kcal/mol)", {880, 850}}};
    for (const auto& title : titles)
        EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << title.first;
    const PlotOps surf = energy_surface_ops(m, g, 10);
    // Box (9 draws), 1 + 2 axis ticks, 6 energy ticks, mesh 3 x 3 + 4 x 2 segments.
    EXPECT_EQ(of_kind(surf, PlotOp::DRAW).size(), static_cast<std::size_t>(9 + 1 + 2 + 6 + 3 * 3 + 4 * 2));
    for (const PlotOp& op : surf) {
        if (op.kind == PlotOp::COLOUR) {
            EXPECT_LE(op.x, 10);
        }
    }
    EXPECT_EQ(dump_plot_points(m).substr(0, 21), "0     0     0.000000 ");
}

} // namespace

namespace {

// The curve of the inset: the MOVE and DRAW operations in order.
std::vector<PlotOp> inset_curve(const PlotOps& ops)
{
    std::vector<PlotOp> out;
    bool curve = false;
    for (const PlotOp& op : ops) {
        // The axes and ticks are single segments from x 150 or below; the
        // curve is the last run that starts with a move.
        if (op.kind == PlotOp::MOVE) {
            out.clear();
            curve = true;
        }
        if (curve && (op.kind == PlotOp::MOVE || op.kind == PlotOp::DRAW))
            out.push_back(op);
    }
    return out;
}

} // namespace

TEST(IrcInset, PathBelowMinus1000HartreeForwardAndReversed)
{
    // A five-point path round a transition state; energies far below -1000
    // hartree, where a scale started from +-1000 would have no top.
    IrcInset in;
    in.energy = {-1500.010, -1500.000, -1499.990, -1500.005, -1500.020};
    in.shown = 1;
    const double lo = -1500.020, range = 0.030;
    auto y_of = [&](double e) { return 200 + 600 * (e - lo) / range; };
    for (int reversed : {0, 1}) {
        SCOPED_TRACE(reversed);
        in.reversed = reversed;
        const PlotOps ops = irc_inset_ops(in);
        // Axes, five ticks, labels in kcal/mol above the lowest point.
        std::vector<std::string> labels;
        for (const PlotOp* t : of_kind(ops, PlotOp::TEXT))
            labels.push_back(t->text);
        const std::vector<std::string> want = {"0.00  ", "3.77  ", "7.53  ", "11.30 ", "15.06 "};
        EXPECT_EQ(labels, want);
        ASSERT_GE(ops.size(), 1u);
        EXPECT_EQ(ops[0].kind, PlotOp::COLOUR);
        EXPECT_EQ(ops[0].x, 6);
        const std::vector<PlotOp> curve = inset_curve(ops);
        ASSERT_EQ(curve.size(), 5u);
        for (int t = 0; t < 5; ++t) {
            const double e = in.energy[static_cast<size_t>(reversed ? 4 - t : t)];
            EXPECT_EQ(curve[static_cast<size_t>(t)].x, 150 + 80 * t);
            EXPECT_NEAR(curve[static_cast<size_t>(t)].y, y_of(e), 1.0);
        }
        // The ball marks the point shown (the second of the path), on the curve.
        const auto balls = of_kind(ops, PlotOp::BALL);
        ASSERT_EQ(balls.size(), 1u);
        const int t_shown = reversed ? 3 : 1;
        EXPECT_EQ(balls[0]->x, curve[static_cast<size_t>(t_shown)].x);
        EXPECT_EQ(balls[0]->y, curve[static_cast<size_t>(t_shown)].y);
        EXPECT_EQ(ops[ops.size() - 2].kind, PlotOp::COLOUR);
        EXPECT_EQ(ops[ops.size() - 2].x, 7);
    }
}

TEST(IrcInset, EmptyFlatAndUnmarkedPaths)
{
    EXPECT_TRUE(irc_inset_ops(IrcInset{}).empty());
    IrcInset flat;
    flat.energy = {-76.0, -76.0, -76.0};
    flat.shown = 2;
    const PlotOps ops = irc_inset_ops(flat);
    for (const PlotOp* t : of_kind(ops, PlotOp::TEXT))
        EXPECT_EQ(t->text, "0.00  ");
    const std::vector<PlotOp> curve = inset_curve(ops);
    ASSERT_EQ(curve.size(), 3u);
    for (const PlotOp& p : curve)
        EXPECT_EQ(p.y, 200);
    EXPECT_EQ(of_kind(ops, PlotOp::BALL).size(), 1u);
    // No point shown (or one past the path): no ball.
    for (int shown : {-1, 3}) {
        flat.shown = shown;
        EXPECT_TRUE(of_kind(irc_inset_ops(flat), PlotOp::BALL).empty()) << shown;
    }
}
