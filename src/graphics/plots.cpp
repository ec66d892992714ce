// The energy plots as plot-space operations.
#include "graphics/plots.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/matrix4.h"
#include "model/restraints.h"

// Turns energy data into lists of colour, pen and text operations in a 1024 x 1024 plot space,
// without drawing anything itself. For a two-angle plot, plot_grid_from_fixtor gives the grid,
// check_plot_grid says whether the map fills it, and the contour or surface builder then reads the
// map as rows of the first angle, with the second angle running fastest. The builders take the
// map, grid and level count as arguments and do not read plotstate. A colour operation stays in
// force until the next one, so the order of the list is part of the result.
PlotState plotstate{0, 0, 10, {0, 0, 0, 0}};
IrcInset ircinset;

void reset_plotstate() { plotstate = PlotState{0, 0, 10, {0, 0, 0, 0}}; }

namespace {

// Formats into a 256-byte buffer; vsnprintf cuts longer text at 255 characters and still
// terminates it. Plot titles are passed to the text operations directly, not through here.
std::string fmt(const char* f, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// Appends to a list it holds by reference, so trace_contours can add lines to the same list its
// caller is building. The list must outlive this object.
struct Ops {
    PlotOps& o;
    void colour(int c) { o.push_back({PlotOp::COLOUR, c, 0, {}}); }
    void move(int x, int y) { o.push_back({PlotOp::MOVE, x, y, {}}); }
    void draw(int x, int y) { o.push_back({PlotOp::DRAW, x, y, {}}); }
    void line(int x1, int y1, int x2, int y2)
    {
        move(x1, y1);
        draw(x2, y2);
    }
    void text(int x, int y, const std::string& s) { o.push_back({PlotOp::TEXT, x, y, s}); }
};

// Lowest and highest energy of the map, and the range (1 for a flat map, so
// that it draws at the bottom of its scale rather than dividing by zero).
void energy_range(const AngleMap& m, float& lo, float& hi, float& range)
{
    lo = 1000.0f;
    hi = -1000.0f;
    for (int k = 0; k < m.nmap; ++k) {
        lo = std::min(lo, m.mapenergy[k]);
        hi = std::max(hi, m.mapenergy[k]);
    }
    range = hi - lo;
    // Written as a negated comparison so that a zero, negative or NaN range all end up as 1.
    if (!(range > 0.0f))
        range = 1.0f;
}

// Cuts toward zero, not down: 362.5 becomes 362, but an energy label of -3.7 becomes -3.
int trunc_int(double v) { return static_cast<int>(v); }

} // namespace

PlotGrid plot_grid_from_fixtor()
{
    PlotGrid g{};
    g.start1 = fixtor.start[0];
    g.end1 = fixtor.end[0];
    g.step1 = fixtor.step[0];
    g.start2 = fixtor.start[1];
    g.end2 = fixtor.end[1];
    g.step2 = fixtor.step[1];
    const int a1[4] = {fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0]};
    const int a2[4] = {fixtor.a[1], fixtor.b[1], fixtor.c[1], fixtor.d[1]};
    std::copy(a1, a1 + 4, g.atoms1);
    std::copy(a2, a2 + 4, g.atoms2);
    // The sizes come from the scan settings, not from the map, so they can disagree with the
    // number of stored points; check_plot_grid has to compare the two.
    g.size1 = scan_count(g.start1, g.end1, g.step1);
    g.size2 = scan_count(g.start2, g.end2, g.step2);
    return g;
}

std::string check_plot_grid(const PlotGrid& g, int npoints, const char* too_small)
{
    // Must come before the test for fewer than 2 values, which a negative size would also meet,
    // giving the wrong message.
    if (g.size1 < 0 || g.size2 < 0)
        return "The step of a driven angle never reaches its final angle; the map cannot be drawn.";
    if (g.size1 < 2 || g.size2 < 2)
        return too_small;
    // Also bounds the product below: with both sides at most 80 it cannot exceed 6400, so the
    // multiplication does not overflow.
    if (g.size1 > PLOT_MAXGRID || g.size2 > PLOT_MAXGRID)
        return fmt("The grid has %d x %d points; at most %d x %d can be drawn.", g.size1, g.size2, PLOT_MAXGRID,
                   PLOT_MAXGRID);
    // The builders index the map as i * size2 + j, so a partly filled map would put energies at
    // wrong angles. A 13 x 13 grid needs exactly 169 points.
    if (g.size1 * g.size2 != npoints)
        return fmt("The map holds %d points, not the %d x %d of its grid (a stopped run?); it cannot be drawn.",
                   npoints, g.size1, g.size2);
    return std::string();
}

int angle_label_interval(int n)
{
    if (n <= 10)
        return 1;
    // Integer division, so this holds up to 29 points. From 30 on the interval is n / 5: 36 points
    // give 7, with labels at points 0, 7, 14, 21, 28 and 35.
    if (n / 5 <= 5)
        return 2;
    return n / 5;
}

int grid_label_interval(int size, bool surface)
{
    if (size <= 10)
        return 1;
    if (size <= 20)
        return 2;
    // A side of 37 values in 10 degree steps is thus labelled every 60 degrees on the contour map
    // and every 50 on the surface.
    return surface ? 5 : 6;
}

PlotOps angle_plot_ops(const AngleMap& m, const char* title, const int atoms[4])
{
    PlotOps out;
    const int n = m.nmap;
    if (n <= 0)
        return out;
    Ops o{out};
    float lo, hi, range;
    energy_range(m, lo, hi, range);
    const float step = range * 0.2f;
    o.colour(0);
    o.text(10, 1000, title);
    o.text(10, 950, fmt("Rotation about atoms %d - %d - %d - %d ", atoms[0], atoms[1], atoms[2], atoms[3]));
    // Axis titles with their units, under the angles and over the energies.
    o.text(400, 110, "Dihedral angle (deg)");
    o.text(100, 860, "Energy (kcal/mol)");
    o.line(200, 200, 800, 200);
    o.line(200, 200, 200, 800);
    const int every = angle_label_interval(n);
    for (int k = 0; k < n; ++k) {
        // Divides by n, not n - 1, so the last point stops short of the axis end: with 12 points
        // it lies at 11 / 12 * 600 + 200 = 750. The curve below uses the same formula and stays
        // over its ticks.
        const int x = trunc_int(static_cast<double>(k) / n * 600 + 200);
        o.line(x, 200, x, 195);
        if (k % every == 0)
            o.text(x - 15, 160, fmt("%d", m.mapangle1[k]));
    }
    o.line(200, 200, 195, 200);
    o.text(100, 200, fmt("%-6.2f", static_cast<double>(lo)));
    for (int l = 1; l <= 4; ++l) {
        const int y = trunc_int(l * 0.2 * 600 + 200);
        o.line(200, y, 195, y);
        o.text(100, y + 10, fmt("%-6.2f", static_cast<double>(lo + static_cast<float>(l) * step)));
    }
    o.line(200, 800, 195, 800);
    o.text(100, 800, fmt("%-6.2f", static_cast<double>(hi)));
    for (int k = 0; k < n; ++k) {
        const int x = trunc_int(static_cast<double>(k) / n * 600 + 200);
        // The lowest energy lands on 200 and the highest on 800. With energies from 2 to 12, a
        // value of 7 gives 5 / 10 * 600 + 200 = 500.
        const int y = trunc_int((m.mapenergy[k] - lo) / range * 600 + 200);
        if (k == 0)
            o.move(x, y);
        else
            o.draw(x, y);
    }
    return out;
}

// Walks each contour line from cell to cell, placing a point on every grid edge it crosses. Marks
// record crossings not yet drawn: lines that reach the border are followed first, and what is
// still marked inside belongs to closed loops. The grid is taken by value because the level is
// subtracted from it, while the caller reuses its own copy for the next level.
void trace_contours(std::vector<float> g, int s1, int s2, float level, PlotOps& ops)
{
    // A side of 1 would divide by zero when points are scaled by s1 - 1 or s2 - 1, and a short
    // vector would be read past its end.
    if (s1 < 2 || s2 < 2 || static_cast<int>(g.size()) < s1 * s2)
        return;
    Ops o{ops};
    for (float& v : g)
        v -= level;
    auto at = [&](int i, int j) { return g[static_cast<std::size_t>(i * s2 + j)]; };
    // Zero counts as not negative, so a grid value exactly on the level belongs to the upper side.
    // Two ends of a crossed edge therefore always differ, which keeps the interpolation from
    // dividing by zero.
    auto neg = [](float v) { return v < 0.0f; };
    // Edge (i, j)-(i, j + 1): jmark; boundary rows (i, 0)-(i + 1, 0) and (i, s2 - 1)-(i + 1, s2 - 1).
    std::vector<char> jmark(static_cast<std::size_t>(s1 * s2), 0), bottom(static_cast<std::size_t>(s1), 0),
        top(static_cast<std::size_t>(s1), 0);
    // Only edges along j are marked inside the grid. That is enough to find every loop, since a
    // closed line has to cross some of them.
    for (int i = 0; i < s1; ++i)
        for (int j = 0; j + 1 < s2; ++j)
            jmark[static_cast<std::size_t>(i * s2 + j)] = neg(at(i, j)) != neg(at(i, j + 1));
    for (int i = 0; i + 1 < s1; ++i) {
        bottom[static_cast<std::size_t>(i)] = neg(at(i, 0)) != neg(at(i + 1, 0));
        top[static_cast<std::size_t>(i)] = neg(at(i, s2 - 1)) != neg(at(i + 1, s2 - 1));
    }
    // Direction l runs from p to q: 0 is +i, 1 is +j, 2 is -i, 3 is -j. The cell to enter next
    // lies on the side of direction l + 1, so every start below picks an l whose next direction
    // points into the grid.
    static const int di[4] = {1, 0, -1, 0}, dj[4] = {0, 1, 0, -1};
    auto inside = [&](int i, int j) { return i >= 0 && i < s1 && j >= 0 && j < s2; };
    auto follow = [&](int pi, int pj, int l) {
        bool first = true;
        // The grid has fewer than 2 * s1 * s2 edges, so a line crossing each edge once ends well
        // inside this bound; the bound only keeps the walk finite.
        for (int guard = 0; guard < 4 * s1 * s2 + 8; ++guard) {
            const int qi = pi + di[l], qj = pj + dj[l];
            const float a = at(pi, pj), b = at(qi, qj);
            // Linear interpolation of the zero between the two ends: a = -1 and b = 3 give t =
            // 0.25. From i = 3 along +i in a grid of 13 rows, x is 200 + 600 * 3.25 / 12 = 362.5,
            // cut to 362.
            const float t = a / (a - b);
            const int x = trunc_int(200 + 600.0 * (pi + di[l] * t) / (s1 - 1));
            const int y = trunc_int(200 + 600.0 * (pj + dj[l] * t) / (s2 - 1));
            if (first)
                o.move(x, y);
            else
                o.draw(x, y);
            first = false;
            const int nl = (l + 1) % 4, pl = (l + 3) % 4;
            if (l == 1 || l == 3) {
                char& mk = jmark[static_cast<std::size_t>(pi * s2 + std::min(pj, qj))];
                // A cleared mark means the line is back at an edge it has already crossed. The
                // point was added before this test, so the loop is closed on the drawing.
                if (!mk)
                    return;
                mk = 0;
                // The next cell would lie outside the grid, so the line ends here. Its mark was
                // cleared just above, which keeps the border pass from tracing the same line again
                // from its other end.
                if ((l == 1 && pi == 0) || (l == 3 && pi == s1 - 1))
                    return;
            } else {
                const int lo = std::min(pi, qi);
                // Leaving through the j = 0 or the last j border clears that border's mark for the
                // same reason.
                if (l == 2 && pj == 0) {
                    bottom[static_cast<std::size_t>(lo)] = 0;
                    return;
                }
                if (l == 0 && pj == s2 - 1) {
                    top[static_cast<std::size_t>(lo)] = 0;
                    return;
                }
            }
            const int ppi = pi + di[nl], ppj = pj + dj[nl], qqi = qi + di[nl], qqj = qj + dj[nl];
            if (!inside(ppi, ppj) || !inside(qqi, qqj))
                return;
            // The cell's corners in order are a, b, c, d, where a and b are the ends of the edge
            // just crossed and have opposite signs. The signs of c and d tell which edge the line
            // leaves by: a-d, b-c or the opposite edge d-c.
            const float d = at(ppi, ppj), c = at(qqi, qqj);
            if (neg(d) == neg(c)) {
                if (neg(a) != neg(d)) {
                    l = nl;
                } else {
                    // The line leaves by b-c. The new edge is taken from c to b, so that its next
                    // cell lies beyond this one and not back inside it.
                    pi = qqi;
                    pj = qqj;
                    l = pl;
                }
            } else if (neg(a) == neg(d)) {
                pi = ppi;
                pj = ppj;
            } else {
                // Saddle: all four edges are crossed, a and c share one sign, b and d the other.
                // The sign of ac - bd decides which pair stays joined. With a = 3, b = -1, c = 2,
                // d = -2 it is 6 - 2 = 4, so a and c stay joined and the line cuts off corner b.
                // At exactly zero the line goes straight across.
                const float r = a * c - b * d;
                if (r > 0.0f) {
                    pi = qqi;
                    pj = qqj;
                    l = pl;
                } else if (r < 0.0f) {
                    l = nl;
                } else {
                    pi = ppi;
                    pj = ppj;
                }
            }
        }
    };
    // Open lines must be finished before the interior pass, which would otherwise start in the
    // middle of one and draw only part of it in a single stroke.
    for (int i = 0; i + 1 < s1; ++i) {
        if (bottom[static_cast<std::size_t>(i)])
            follow(i, 0, 0);
        if (top[static_cast<std::size_t>(i)])
            follow(i + 1, s2 - 1, 2);
    }
    for (int j = 0; j + 1 < s2; ++j) {
        if (jmark[static_cast<std::size_t>(j)])
            follow(0, j + 1, 3);
        if (jmark[static_cast<std::size_t>((s1 - 1) * s2 + j)])
            follow(s1 - 1, j, 1);
    }
    // The marks left in these rows belong to closed loops. Row 0 is left out because direction 1
    // looks toward the row below i, which must exist.
    for (int i = 1; i + 1 < s1; ++i)
        for (int j = 0; j + 1 < s2; ++j)
            if (jmark[static_cast<std::size_t>(i * s2 + j)])
                follow(i, j, 1);
}

PlotOps contour_map_ops(const AngleMap& m, const PlotGrid& g, int levels, const char* title)
{
    PlotOps out;
    // The energies are read by grid index, so a map with fewer points than the grid gives an empty
    // plot. Extra points are allowed here and ignored by the tracer.
    if (g.size1 < 2 || g.size2 < 2 || g.size1 * g.size2 > m.nmap)
        return out;
    Ops o{out};
    float lo, hi, range;
    energy_range(m, lo, hi, range);
    // The level count must be at least 1; plotstate keeps it between 5 and 20.
    const float d = range / static_cast<float>(levels);
    o.colour(0);
    o.move(200, 200);
    o.draw(800, 200);
    o.draw(800, 800);
    o.draw(200, 800);
    o.draw(200, 200);
    o.text(450, 140, "Angle 1");
    o.text(50, 500, "Angle 2");
    // The title of the colour legend of the contour levels.
    o.text(880, 850, "Energy (kcal/mol)");
    o.text(10, 1000, title);
    o.text(10, 960, fmt("Angle 1 = %d - %d - %d - %d Step %d ", g.atoms1[0], g.atoms1[1], g.atoms1[2], g.atoms1[3],
                        g.step1));
    o.text(10, 920, fmt("Angle 2 = %d - %d - %d - %d Step %d ", g.atoms2[0], g.atoms2[1], g.atoms2[2], g.atoms2[3],
                        g.step2));
    const int every1 = grid_label_interval(g.size1, false), every2 = grid_label_interval(g.size2, false);
    o.line(200, 200, 200, 195);
    o.text(180, 180, fmt("%d", g.start1));
    // Interior ticks only; both ends are drawn separately with the start and final angles.
    // Dividing by size1 - 1 puts the last value on the frame edge, as trace_contours does, so
    // ticks and lines agree.
    for (int k = 1; k <= g.size1 - 2; ++k) {
        const int x = trunc_int(static_cast<double>(k) / (g.size1 - 1) * 600 + 200);
        o.line(x, 200, x, 195);
        if (k % every1 == 0)
            o.text(x - 15, 180, fmt("%d", g.start1 + k * g.step1));
    }
    o.line(800, 200, 800, 195);
    o.text(785, 180, fmt("%d", g.end1));
    o.line(200, 200, 195, 200);
    o.text(150, 210, fmt("%d", g.start2));
    for (int k = 1; k <= g.size2 - 2; ++k) {
        const int y = trunc_int(static_cast<double>(k) / (g.size2 - 1) * 600 + 200);
        o.line(200, y, 195, y);
        if (k % every2 == 0)
            o.text(150, y + 10, fmt("%d", g.start2 + k * g.step2));
    }
    o.line(200, 800, 195, 800);
    o.text(150, 810, fmt("%d", g.end2));
    for (int c = 0; c < levels; ++c) {
        o.colour(c);
        o.text(900, 800 - 30 * c, fmt("%f", static_cast<double>(lo + (static_cast<float>(c) + 0.5f) * d)));
    }
    std::vector<float> grid(m.mapenergy, m.mapenergy + g.size1 * g.size2);
    for (int c = 0; c < levels; ++c) {
        o.colour(c + 1);
        // Levels sit in the middle of equal bands, so none falls on the lowest or highest energy,
        // where a contour could shrink to a point. A range of 10 above 0 with 10 levels gives 0.5,
        // 1.5 and so on up to 9.5.
        trace_contours(grid, g.size1, g.size2, lo + (static_cast<float>(c) + 0.5f) * d, out);
    }
    return out;
}

PlotOps energy_surface_ops(const AngleMap& m, const PlotGrid& g, int levels)
{
    PlotOps out;
    if (g.size1 < 2 || g.size2 < 2 || g.size1 * g.size2 > m.nmap)
        return out;
    Ops o{out};
    float lo, hi, range;
    energy_range(m, lo, hi, range);
    Matrix4 mat, r;
    make_rotation_matrix4(mat, 2, -45.0f);
    make_rotation_matrix4(r, 1, 18.0f);
    multiply_matrix4(mat, r, mat);
    make_rotation_matrix4(r, 3, 15.0f);
    multiply_matrix4(mat, r, mat);
    // Rotates about the point 512, 512, 512 and keeps just two of the three coordinates: a
    // parallel projection with no depth, so nothing hides lines at the back. In box coordinates x
    // is the first angle, y the energy and z the second angle.
    auto project = [&](int x, int y, int z, int& px, int& py) {
        const float v[3] = {static_cast<float>(x - 512), static_cast<float>(y - 512), static_cast<float>(z - 512)};
        float w[2];
        for (int i = 0; i < 2; ++i)
            w[i] = mat[i][0] * v[0] + mat[i][1] * v[1] + mat[i][2] * v[2];
        px = static_cast<int>(w[0]) + 512;
        py = static_cast<int>(w[1]) + 512;
    };
    auto pen = [&](bool down, int x, int y, int z) {
        int px, py;
        project(x, y, z, px, py);
        if (down)
            o.draw(px, py);
        else
            o.move(px, py);
    };
    auto label = [&](int x, int y, int z, const std::string& s) {
        int px, py;
        project(x, y, z, px, py);
        o.text(px, py, s);
    };
    o.colour(0);
    // One pen path draws the floor and most of the walls at x = 200 and z = 700; the separate
    // stroke after it adds the upright edge where the two walls meet.
    pen(false, 200, 200, 200);
    pen(true, 700, 200, 200);
    pen(true, 700, 200, 700);
    pen(true, 200, 200, 700);
    pen(true, 200, 200, 200);
    pen(true, 200, 700, 200);
    pen(true, 200, 700, 700);
    pen(true, 700, 700, 700);
    pen(true, 700, 200, 700);
    pen(false, 200, 200, 700);
    pen(true, 200, 700, 700);
    const int every1 = grid_label_interval(g.size1, true), every2 = grid_label_interval(g.size2, true);
    for (int k = 1; k <= g.size1 - 2; ++k) {
        const int x = trunc_int(static_cast<double>(k) / (g.size1 - 1) * 500 + 200);
        pen(false, x, 200, 200);
        pen(true, x, 200, 210);
        if (k % every1 == 0)
            label(x, 180, 180, fmt("%d", g.start1 + k * g.step1));
    }
    for (int k = 1; k <= g.size2 - 2; ++k) {
        const int z = trunc_int(static_cast<double>(k) / (g.size2 - 1) * 500 + 200);
        pen(false, 690, 200, z);
        pen(true, 700, 200, z);
        if (k % every2 == 0)
            label(715, 200, z, fmt("%d", g.start2 + k * g.step2));
    }
    for (int b = 0; b <= 5; ++b) {
        const int y = 200 + 100 * b;
        pen(false, 200, y, 200);
        pen(true, 210, y, 210);
        label(180, y, 180, fmt("%d", trunc_int(range * 0.2 * b + lo)));
    }
    // The span keeps its sign so that a downward scan works: from 180 to -180 in steps of -30,
    // point 3 is -90 / -360 = 0.25 of the way, at 325. Equal start and final angles use 1 to avoid
    // dividing by zero.
    const double span1 = g.end1 != g.start1 ? g.end1 - g.start1 : 1, span2 = g.end2 != g.start2 ? g.end2 - g.start2 : 1;
    auto point = [&](int i, int j, int& x, int& y, int& z) {
        const float e = m.mapenergy[i * g.size2 + j];
        x = trunc_int(static_cast<double>(i * g.step1) / span1 * 500 + 200);
        y = trunc_int((e - lo) / range * 500 + 200);
        z = trunc_int(static_cast<double>(j * g.step2) / span2 * 500 + 200);
    };
    // Colours a segment by the mean energy of its ends. With lowest energy 0, range 10 and 10
    // levels, ends of 3 and 5 give colour 4; the result runs from 0 to levels, the top value only
    // when both ends are at the maximum.
    auto colour_of = [&](float ea, float eb) {
        return trunc_int(((ea + eb) * 0.5f - lo) / range * static_cast<float>(levels));
    };
    o.colour(1);
    // The first pass draws lines of constant first angle, the second lines of constant second
    // angle; together they form the wire mesh.
    for (int pass = 0; pass < 2; ++pass) {
        const int outer = pass == 0 ? g.size1 : g.size2, inner = pass == 0 ? g.size2 : g.size1;
        for (int u = 0; u < outer; ++u) {
            int x, y, z;
            float prev = 0.0f;
            for (int v = 0; v < inner; ++v) {
                const int i = pass == 0 ? u : v, j = pass == 0 ? v : u;
                point(i, j, x, y, z);
                const float e = m.mapenergy[i * g.size2 + j];
                // A segment's colour needs both ends, so it is set just before the draw that ends
                // it; the first point of a line only moves the pen.
                if (v > 0)
                    o.colour(colour_of(prev, e));
                pen(v > 0, x, y, z);
                prev = e;
            }
        }
    }
    return out;
}

std::string dump_plot_points(const AngleMap& m)
{
    std::string s;
    for (int k = 0; k < m.nmap; ++k)
        s += fmt("%d     %d     %f \n", m.mapangle1[k], m.mapangle2[k], static_cast<double>(m.mapenergy[k]));
    return s;
}

PlotOps irc_inset_ops(const IrcInset& inset)
{
    PlotOps out;
    const int m = static_cast<int>(inset.energy.size());
    if (m <= 0)
        return out;
    Ops o{out};
    // The scale starts from the first point: reaction-path energies lie far
    // below -1000 hartree for all but small molecules.
    double lo = inset.energy[0], hi = inset.energy[0];
    for (double e : inset.energy) {
        lo = std::min(lo, e);
        hi = std::max(hi, e);
    }
    const double range = hi - lo;
    // Kept apart from range: a flat path needs a nonzero divisor for the curve, while the label
    // step must stay 0 so that each label reads 0.00.
    const double scale = range > 0.0 ? range : 1.0;
    const double step = range * 0.2;
    constexpr double KCAL_PER_HARTREE = 627.529;
    o.colour(6);
    o.line(150, 175, 550, 175);
    o.line(150, 175, 150, 800);
    o.line(150, 200, 140, 200);
    o.text(10, 200, fmt("%-6.2f", 0.0));
    for (int l = 1; l <= 4; ++l) {
        const int y = trunc_int(l * 0.2 * 600 + 200);
        o.line(150, y, 140, y);
        // Labels are relative to the lowest point. A range of 0.05 hartree has a step of 0.01, so
        // the first label above zero is 6.28.
        o.text(10, y + 10, fmt("%-6.2f", l * step * KCAL_PER_HARTREE));
    }
    int mark_x = -1, mark_y = -1;
    for (int t = 0; t < m; ++t) {
        // t is the place along the drawn axis and k the point in path order. With 5 points
        // reversed, path point 1 is drawn at t = 3, x = 3 / 5 * 400 + 150 = 390, and the ball
        // follows it because shown is compared with k.
        const int k = inset.reversed ? m - 1 - t : t;
        const int x = trunc_int(static_cast<double>(t) / m * 400 + 150);
        const int y = trunc_int((inset.energy[static_cast<std::size_t>(k)] - lo) / scale * 600 + 200);
        if (t == 0)
            o.move(x, y);
        else
            o.draw(x, y);
        if (k == inset.shown) {
            mark_x = x;
            mark_y = y;
        }
    }
    // An index of -1 or one beyond the path matches no point and leaves out the ball. It is
    // appended after the curve so that it is drawn on top.
    if (mark_x >= 0) {
        o.colour(7);
        out.push_back({PlotOp::BALL, mark_x, mark_y, {}});
    }
    return out;
}
