// PLUTO hidden-line pictures: every atom an outlined (optionally shaded)
// sphere and every bond an outlined cylinder of lines, drawn as pen strokes
// with the parts that nearer spheres cover left out. The picture is made
// here as a list of pen steps; pluto_win.cpp sends them to the view or the
// printer. Also the PLUTO settings and their dialog's rules.
#include "graphics/pluto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/dispopts.h"
#include "graphics/display.h"
#include "model/atoms.h"
#include "model/colours.h"
#include "model/edit.h"
#include "model/elements.h"
#include "ui/redraw.h"
#include "graphics/view.h"

namespace {
// Builds the picture in make_pluto_picture, which scales the atoms into 1-based picture points and
// lets a Painter turn them into pen steps, spheres first and bonds second. For each sphere or bond
// the Painter first fills list_ with the spheres that may cover it, then samples each line and
// tests every sample against that list. The pen and the last colour carry over between the passes,
// so strokes must stay in the order made. The dialog functions edit the shared plutoset, which is
// read while a picture is built; a change therefore shows at the next redraw.
constexpr PlutoSet kPlutoStart = {0, 1, 1, 15, 0.04f, 0.375f, 105.0f, -35.0f, 0.75f};

constexpr float PI = 3.14159f;           // the value PLUTO works with throughout
constexpr float PICTURE = 200.0f;        // picture width, picture units
// Content fills 198 of the 200 units, which leaves a narrow margin at the edges.
constexpr float FIT = 0.99f;
constexpr float VIEW_DISTANCE = 600.0f;  // perspective of sphere sizes and untapered bonds
constexpr float STEP = 0.5f;             // sampling step of every clipped line
constexpr float MIN_RADIUS = 0.1f;       // smaller atoms are not drawn
constexpr int MAX_POINTS = 1000;         // 8 cell corners and at most 992 atoms
constexpr int LONE_PAIR = 20;

// Ball-and-stick radii by QFX type 0..120, Angstrom (divided by 3 before use).
float type_radius_table(int t)
{
    // The tests run in rising order, so each "<=" covers just the types left over by the lines
    // above it: type 9 fails t <= 7 and gets 0.9 from t <= 10. Moving a line changes the ranges.
    if (t <= 0)
        return 0.0f;
    if (t <= 4) return 0.9f;
    if (t == 5) return 0.5f;
    if (t <= 7) return 0.8f;
    if (t <= 10) return 0.9f;
    if (t == 11) return 0.8f;
    if (t == 12) return 1.0f;
    if (t == 13) return 1.2f;
    if (t == 14) return 1.4f;
    if (t <= 18) return 1.1f;
    if (t == 19) return 1.3f;
    // Reached through pluto_type_radius only; make_pluto_picture gives this type its own radius
    // before it looks at the table.
    if (t == 20) return 0.1f;
    if (t == 21) return 0.5f;
    if (t == 22) return 0.9f;
    if (t <= 24) return 0.5f;
    if (t == 25) return 1.1f;
    if (t <= 27) return 1.0f;
    if (t == 28) return 0.5f;
    if (t <= 30) return 0.9f;
    if (t <= 35) return 1.2f;
    if (t == 36) return 0.5f;
    if (t == 37) return 0.9f;
    if (t == 38) return 1.1f;
    if (t == 39) return 1.2f;
    if (t <= 41) return 0.9f;
    if (t == 42) return 0.8f;
    if (t == 43) return 1.0f;
    if (t == 44) return 1.4f;
    if (t == 45) return 0.5f;
    if (t == 46) return 0.9f;
    if (t == 47) return 1.1f;
    if (t <= 52) return 0.9f;
    if (t == 53) return 0.8f;
    if (t == 54) return 1.2f;
    if (t == 55) return 0.9f;
    if (t <= 60) return 1.4f;
    return 1.2f;
}

// A point's index equals its atom number, and element 0 is a filler. Index 0 must stay unused
// because list_ marks intersecting spheres by sign and 0 has none.
struct Point {
    float x, y, z;   // picture position and depth (larger z is nearer)
    float r;         // radius; negative excludes the point
    int atom;
};

// Keeps references to the points and the picture, so both must outlive it. list_ belongs to the
// sphere or bond in hand and is rebuilt for each one.
class Painter {
public:
    Painter(std::vector<Point>& pts, PlutoPicture& pic) : p_(pts), pic_(pic) {}

    void atom_pass();
    void bond_pass();

private:
    // Obscurer entries: point index, negative for a sphere that intersects.
    std::vector<int> list_;
    std::vector<Point>& p_;
    PlutoPicture& pic_;
    // No colour index equals -1, so the first call of colour() emits a step.
    int last_colour_ = -1;
    // Must be cleared before each separate curve, or visit() would join its first point to the end
    // of the previous one.
    bool pen_down_ = false;

    void colour(int c)
    {
        if (c != last_colour_)
            pic_.strokes.push_back({0, c, 0.0f, 0.0f});
        last_colour_ = c;
    }
    void pen(int code, float x, float y)
    {
        // Code 0 is kept for colour steps; any other code is dropped here.
        if (code == 1 || code == 2)
            pic_.strokes.push_back({code, 0, x, y});
    }
    // Visible-point pen: a visible point is drawn to, or moved to after a hidden one.
    void visit(bool visible, float x, float y)
    {
        // Samples visible, visible, hidden, visible, visible give move, draw, nothing, move, draw.
        // A lone visible sample between hidden ones gives a move and no ink.
        if (!visible) {
            pen_down_ = false;
            return;
        }
        pen(pen_down_ ? 2 : 1, x, y);
        pen_down_ = true;
    }

    // Outline and intersection-curve points of sphere i (skip: the sphere
    // whose intersection curve is drawn).
    bool sphere_point_hidden(int i, float x, float y, float z, int skip) const
    {
        for (int e : list_) {
            const int k = e < 0 ? -e : e;
            const Point& q = p_[k];
            const float dx = x - q.x, dy = y - q.y;
            // A cheap box test that spares the squares for spheres well to the side.
            if (std::fabs(dx) > q.r || std::fabs(dy) > q.r)
                continue;
            // Inside the other sphere's circle, the point is hidden when that sphere's centre is
            // nearer than the point.
            if (dx * dx + dy * dy < q.r * q.r && q.z > z)
                return true;
            // An intersecting sphere also hides points that lie within its volume, even with its
            // centre further back. The skipped sphere is exempt because points of its own
            // intersection curve lie on its surface, where rounding could put them inside.
            if (e < 0 && k != skip) {
                const float dz = z - q.z;
                if (dx * dx + dy * dy + dz * dz < q.r * q.r)
                    return true;
            }
        }
        (void)i;
        return false;
    }
    // Points of clipped lines of sphere (or bond front point) i.
    bool line_point_hidden(int i, float x, float y, bool all_hide) const
    {
        const Point& me = p_[i];
        for (int e : list_) {
            const int k = e < 0 ? -e : e;
            const Point& q = p_[k];
            const float dx = x - q.x, dy = y - q.y;
            // Squared height of q's front surface above its centre at this spot: radius 5 and
            // offset 3 give 16, so the surface lies at q.z + 4. A negative value means the spot is
            // outside q's circle.
            const float s2 = q.r * q.r - dx * dx - dy * dy;
            if (s2 < 0.0f)
                continue;
            // For intersecting spheres the front surfaces are compared, and q hides the point only
            // where its surface is the nearer one. Entries from bond_pass are all positive, so
            // there any covering sphere hides the point.
            if (e < 0 && !all_hide) {
                const float mx = x - me.x, my = y - me.y;
                const float q2 = me.r * me.r - mx * mx - my * my;
                if (q2 >= 0.0f && q.z + std::sqrt(s2) <= me.z + std::sqrt(q2))
                    continue;
            }
            return true;
        }
        return false;
    }
    // Walks a line from s to e (3-D; sampled every STEP in space), drawing
    // each run of visible samples to the first hidden sample after it.
    void clipped_line(int i, const float s[3], const float e[3])
    {
        // With nothing to cover it, the line needs just a move and a draw.
        if (list_.empty()) {
            pen(1, s[0], s[1]);
            pen(2, e[0], e[1]);
            return;
        }
        const float d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Length 1.7 gives n = 3: samples at 0, 0.5, 1.0 and 1.5, then one more pass for the exact
        // end point. A zero length skips the division and puts both samples on the end.
        const int n = len > 0.0f ? static_cast<int>(len / STEP) : 0;
        bool run = false;
        for (int k = 0; k <= n + 1; ++k) {
            float x, y;
            if (k <= n && len > 0.0f) {
                const float f = std::min(1.0f, k * STEP / len);
                x = s[0] + f * d[0];
                y = s[1] + f * d[1];
            } else {
                x = e[0];
                y = e[1];
            }
            const bool vis = !line_point_hidden(i, x, y, false);
            // Steps are emitted only where visibility changes, so a straight visible run costs one
            // move and one draw however many samples it holds.
            if (vis && !run) {
                pen(1, x, y);
                run = true;
            } else if (!vis && run) {
                pen(2, x, y);
                run = false;
            } else if (vis && k == n + 1) {
                pen(2, x, y);
            }
        }
    }
    void atom_outline(int i, bool shade);
    void bond_outline(int i, int j, float w, int lines);
};

// Draws the circle, then the curves where spheres behind cut into this one, then the shading
// chords. Expects list_ to hold the entries atom_pass made for sphere i.
void Painter::atom_outline(int i, bool shade)
{
    const Point& a = p_[i];
    // One segment per STEP of circumference, so that hidden parts are cut finely: radius 10 gives
    // 125. An uncovered circle needs no clipping and gets fewer, 33 for the same radius.
    int n = static_cast<int>(2.0f * PI * a.r / STEP + 0.1f);
    if (list_.empty())
        n = static_cast<int>(std::sqrt(a.r) * 10.5f);
    // Keeps small circles round and the division below away from zero.
    n = std::max(n, 10);
    const float step = 2.0f * PI / n, cs = std::cos(step), sn = std::sin(step);
    // Outline: N + 1 points round the circle from (x + r, y).
    float ux = 1.0f, uy = 0.0f;
    pen_down_ = false;
    for (int k = 0; k <= n; ++k) {
        const float x = a.x + a.r * ux, y = a.y + a.r * uy;
        visit(list_.empty() || !sphere_point_hidden(i, x, y, a.z, 0), x, y);
        // Turns the unit vector by one step without new trigonometry. nx is held back because uy
        // still needs the old ux.
        const float nx = ux * cs - uy * sn;
        uy = ux * sn + uy * cs;
        ux = nx;
    }
    // Circles where intersecting spheres behind cut this one.
    for (int e : std::vector<int>(list_)) {
        if (e >= 0)
            continue;
        const Point& b = p_[-e];
        // A crossing is drawn from the sphere with the nearer centre; at equal depth both spheres
        // draw it.
        if (b.z > a.z)
            continue;
        const float dv[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float d = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
        if (d <= 0.0f)
            continue;
        // Distance from a's centre to the plane of the crossing circle. Radii 5 and 4 at distance
        // 6 give (25 + 36 - 16) / 12 = 3.75, and the circle's radius is then sqrt(25 - 14.06),
        // about 3.31.
        const float l = (a.r * a.r + d * d - b.r * b.r) / (2.0f * d);
        const float rho2 = a.r * a.r - l * l;
        // The spheres only touch, or one lies inside the other, so there is no circle.
        if (rho2 <= 0.0f)
            continue;
        const float rho = std::sqrt(rho2);
        const float u[3] = {dv[0] / d, dv[1] / d, dv[2] / d};
        const float c[3] = {a.x + l * u[0], a.y + l * u[1], a.z + l * u[2]};
        float b1[3] = {1.0f, 0.0f, 0.0f}, b2[3];
        // b1 and b2 span the circle's plane. When u runs almost along z the cross product is too
        // short to give a direction, so b1 stays the x axis.
        if (std::fabs(u[2]) < 0.9999f) {
            const float z[3] = {0.0f, 0.0f, 1.0f};
            normalized_cross(z, u, b1);
        }
        normalized_cross(u, b1, b2);
        pen_down_ = false;
        for (int k = 0; k <= n; ++k) {
            const float t = k * step, ct = std::cos(t), st = std::sin(t);
            const float q[3] = {c[0] + rho * (ct * b1[0] + st * b2[0]), c[1] + rho * (ct * b1[1] + st * b2[1]),
                                c[2] + rho * (ct * b1[2] + st * b2[2])};
            // Only the half of the curve in front of a's centre can be seen. -e turns the entry
            // back into the positive index that skip expects.
            visit(q[2] >= a.z && !sphere_point_hidden(i, q[0], q[1], q[2], -e), q[0], q[1]);
        }
    }
    if (!shade)
        return;
    // Shading chords: from the limb on one side to the terminator of a
    // sphere lit from the two shade angles.
    const float A = plutoset.yrot * PI / 180.0f, B = plutoset.xrot * PI / 180.0f;
    const float spacing = plutoset.zrot;
    // Written as a negated test so that a NaN spacing is refused as well.
    if (!(spacing > 0.0f) || !std::isfinite(A) || !std::isfinite(B))
        return;
    // At most 2000 chords, however small the spacing.
    const float g_step = std::max(spacing, 2.0f * a.r / 2000.0f);
    bool reverse = false;
    for (float g = -a.r; g < a.r; g += g_step) {
        const float r2 = a.r * a.r - g * g;
        // Near the two rims the chords shrink to almost nothing; half-lengths below about 0.32 are
        // dropped.
        if (r2 < 0.1f)
            continue;
        const float o = std::sqrt(r2);
        // Along the chord's direction one end lies at o * cos(B) and the other, on the circle, at
        // -o. With B at 105 degrees the chord runs from -o to about -0.26 o, so only part of the
        // disc is shaded.
        float s[3] = {a.x + g * std::sin(A) + o * std::cos(A) * std::cos(B),
                      a.y + g * std::cos(A) - o * std::sin(A) * std::cos(B), a.z};
        float e[3] = {a.x + g * std::sin(A) - o * std::cos(A), a.y + g * std::cos(A) + o * std::sin(A), a.z};
        // Every second chord is drawn backwards, which shortens the pen's travel between them.
        if (reverse)
            std::swap(s, e);
        clipped_line(i, s, e);
        reverse = !reverse;
    }
}

// Expects i to be the nearer end and the ends to be apart in the picture, as bond_pass arranges;
// len2 is a divisor below. Draws lengthwise lines over the visible half of the cylinder, then its
// junction curves.
void Painter::bond_outline(int i, int j, float w, int lines)
{
    const Point &I = p_[i], &J = p_[j];
    const float L3[3] = {J.x - I.x, J.y - I.y, J.z - I.z};
    const float len3 = std::sqrt(L3[0] * L3[0] + L3[1] * L3[1] + L3[2] * L3[2]);
    if (len3 <= 0.0f)
        return;
    const float L[3] = {L3[0] / len3, L3[1] / len3, L3[2] / len3};
    const float len2 = std::sqrt(L3[0] * L3[0] + L3[1] * L3[1]);
    auto inside_i = [&I](float x, float y) {
        const float dx = x - I.x, dy = y - I.y;
        return dx * dx + dy * dy < I.r * I.r;
    };
    // A single line would make the lines - 1 divisor further down zero, so thin or one-line bonds
    // become a centre line.
    if (lines < 2 || w < 0.001f) {
        // The centre line, from the edge of I's circle to where the axis enters J.
        const float u[2] = {L3[0] / len2, L3[1] / len2};
        const float s[3] = {I.x + I.r * u[0], I.y + I.r * u[1], I.z};
        const float e[3] = {J.x - J.r * L[0], J.y - J.r * L[1], J.z};
        if (!inside_i(e[0], e[1]))
            clipped_line(i, s, e);
        return;
    }
    if (std::fabs(L[2]) > 0.9999f)
        return;
    const float zax[3] = {0.0f, 0.0f, 1.0f};
    float b1[3], b2[3];
    // b1 lies flat in the picture and b2 leans towards the viewer, so angles from 0 to PI sweep
    // just the front half of the cylinder.
    normalized_cross(zax, L, b1);
    normalized_cross(L, b1, b2);
    float rf, rb;
    if (plutoset.taper != 0.0f) {
        // Taper widens the near end and narrows the far one in step with the slope: 0.375 with
        // L[2] = -0.8 gives a = 0.3, so w = 2 becomes 2.6 and 1.4.
        const float a = std::fabs(plutoset.taper * L[2]);
        rf = w * (1.0f + a);
        rb = w * (1.0f - a);
    } else {
        rf = w * VIEW_DISTANCE / (VIEW_DISTANCE - I.z);
        rb = w * VIEW_DISTANCE / (VIEW_DISTANCE - J.z);
    }
    // The cylinder must stay thinner than each sphere, or it would have no circle in which to meet
    // it.
    rf = std::max(0.0f, std::min(rf, I.r - 0.001f));
    rb = std::max(0.0f, std::min(rb, J.r - 0.001f));
    // How far from the centre a line at offset rf leaves the sphere: radius 5 and offset 3 give 4.
    const float cut_i = std::sqrt(std::max(0.0f, I.r * I.r - rf * rf)),
                cut_j = std::sqrt(std::max(0.0f, J.r * J.r - rb * rb));
    // Finds one lengthwise line at angle theta, cut where it leaves both spheres. The junction
    // curves ask for the plain cut points, with advance off.
    auto ends = [&](float theta, float s[3], float e[3], bool advance) {
        const float ct = std::cos(theta), st = std::sin(theta);
        float p1[3], p2[3], t[3];
        for (int c = 0; c < 3; ++c) {
            const float off = ct * b1[c] + st * b2[c];
            p1[c] = (c == 0 ? I.x : c == 1 ? I.y : I.z) + rf * off;
            p2[c] = (c == 0 ? J.x : c == 1 ? J.y : J.z) + rb * off;
        }
        float tl = 0.0f;
        for (int c = 0; c < 3; ++c) {
            t[c] = p2[c] - p1[c];
            tl += t[c] * t[c];
        }
        tl = std::sqrt(tl);
        if (tl <= 0.0f)
            tl = 1.0f;
        for (int c = 0; c < 3; ++c) {
            t[c] /= tl;
            s[c] = p1[c] + cut_i * t[c];
            e[c] = p2[c] - cut_j * t[c];
        }
        if (advance && s[2] <= I.z) {
            // Behind I's front: step on until the line leaves I's circle.
            const int most = static_cast<int>(2.0f * I.r / STEP) + 2;
            for (int k = 0; k < most && inside_i(s[0], s[1]); ++k)
                for (int c = 0; c < 3; ++c)
                    s[c] += STEP * t[c];
        }
    };
    for (int k = 0; k < lines; ++k) {
        const float theta = k * PI / (lines - 1);
        float s[3], e[3];
        ends(theta, s, e, true);
        // I's circle covers the far end, so the line would not show.
        if (inside_i(e[0], e[1]))
            continue;
        if (k % 2 == 1)
            clipped_line(i, e, s);
        else
            clipped_line(i, s, e);
    }
    // Junction curves where the cylinder meets its two spheres.
    const int m = std::min(49, static_cast<int>(20.0f * rb));
    if (m < 2)
        return;
    std::vector<float> sx(m), sy(m), sz(m), ex(m), ey(m);
    for (int k = 0; k < m; ++k) {
        float s[3], e[3];
        ends(k * PI / (m - 1), s, e, false);
        sx[k] = s[0], sy[k] = s[1], sz[k] = s[2];
        ex[k] = e[0], ey[k] = e[1];
    }
    pen_down_ = false;
    for (int k = 0; k < m; ++k)
        visit(sz[k] > I.z && !line_point_hidden(i, sx[k], sy[k], false), sx[k], sy[k]);
    pen_down_ = false;
    // The far junction also drops the points that I's circle covers.
    for (int k = 0; k < m; ++k)
        visit(!inside_i(ex[k], ey[k]) && !line_point_hidden(i, ex[k], ey[k], true), ex[k], ey[k]);
}

int atom_colour(int atom)
{
    const int an = atoms[atom].atnum;
    return an >= 1 ? element_colour(an - 1) : COL_GREY;
}

// Atoms are taken colour by colour, which keeps colour changes few; an atom whose colour is
// outside 1 to 15 is not drawn. The order cannot spoil the result, because hidden parts are found
// from list_ and not by painting over.
void Painter::atom_pass()
{
    const int n = static_cast<int>(p_.size()) - 1;
    for (int c = 1; c <= 15; ++c) {
        for (int i = 1; i <= n; ++i) {
            const Point& a = p_[i];
            if (a.r < MIN_RADIUS || atom_colour(a.atom) != c)
                continue;
            list_.clear();
            for (int j = 1; j <= n; ++j) {
                if (j == i)
                    continue;
                const Point& b = p_[j];
                // A sphere whose front lies behind a's centre cannot cover a's outline.
                if (b.r < 0.0f || b.z + b.r < a.z)
                    continue;
                const float rr = a.r + b.r, dx = b.x - a.x, dy = b.y - a.y;
                // The circles must overlap in the picture. For radii 3 and 2, offsets of 4 and 4
                // pass the box test but fail the circle test, 32 against 25.
                if (std::fabs(dx) > rr || std::fabs(dy) > rr || dx * dx + dy * dy > rr * rr)
                    continue;
                const float dz = b.z - a.z, d2 = dx * dx + dy * dy + dz * dz;
                // Atoms on practically the same spot are ignored, or they would blot each other
                // out.
                if (d2 < 0.1f)
                    continue;
                list_.push_back(d2 < rr * rr ? -j : j);
            }
            colour(c);
            atom_outline(i, plutoset.shade == 1);
        }
    }
}

// Draws each bond from its nearer end after listing the spheres that may cover it. Runs after
// atom_pass, and draw_pluto shows its colour 15 as grey.
void Painter::bond_pass()
{
    const int n = static_cast<int>(p_.size()) - 1;
    colour(15);
    const float w = plutoset.bradius * pic_.scale;
    const int lines = std::clamp(plutoset.blines, 1, 100);
    for (int a = 1; a <= n; ++a) {
        for (int s = 0; s < MAXIAT; ++s) {
            // A partner number of 0 or less also fails the b <= a test, so such slots are skipped.
            const int b = atoms[p_[a].atom].iat[s];
            // Each bond once; no coordinated bonds, none to lone pairs.
            if (b <= a || b > n || atoms[p_[a].atom].bo[s] == 9)
                continue;
            if (atoms[a].type_qfx == LONE_PAIR || atoms[b].type_qfx == LONE_PAIR)
                continue;
            int i = a, j = b;
            if (p_[i].r <= 0.0f || p_[j].r <= 0.0f)
                continue;
            {
                const float dx = p_[j].x - p_[i].x, dy = p_[j].y - p_[i].y, dz = p_[j].z - p_[i].z;
                const float rr = p_[i].r + p_[j].r;
                if (dx * dx + dy * dy + dz * dz <= rr * rr)
                    continue;   // the bond lies inside its two spheres
            }
            // bond_outline relies on i being the nearer atom, both for the taper and for what I's
            // circle hides.
            if (p_[i].z <= p_[j].z)
                std::swap(i, j);
            const Point &I = p_[i], &J = p_[j];
            const float bx = J.x - I.x, by = J.y - I.y, pl2 = bx * bx + by * by;
            // Under 0.1 units long in the picture, the bond is end-on and pl would be too small a
            // divisor.
            if (pl2 < 0.01f)
                continue;
            const float pl = std::sqrt(pl2);
            list_.clear();
            const float xlo = std::min(I.x, J.x), xhi = std::max(I.x, J.x), ylo = std::min(I.y, J.y),
                        yhi = std::max(I.y, J.y);
            auto same = [](const Point& p, const Point& q) {
                return std::fabs(p.x - q.x) <= 0.001f && std::fabs(p.y - q.y) <= 0.001f && std::fabs(p.z - q.z) <= 0.001f;
            };
            for (int e = 1; e <= n; ++e) {
                if (e == i || e == j)
                    continue;
                const Point& E = p_[e];
                // Drops spheres centred behind the far end, or whose circle lies outside the box
                // round the bond.
                if (E.r < 0.0f || E.z < J.z || E.x < xlo - E.r || E.x > xhi + E.r || E.y < ylo - E.r ||
                    E.y > yhi + E.r)
                    continue;
                const float axis = std::fabs((E.x - I.x) * by - (E.y - I.y) * bx) / pl;
                if (axis > E.r + w || same(E, J) || same(E, I))
                    continue;
                list_.push_back(e);
            }
            bond_outline(i, j, w, lines);
        }
    }
}

} // namespace

PlutoSet plutoset = kPlutoStart;

void reset_pluto() { plutoset = kPlutoStart; }

// Types outside 0 to 120 give 0 instead of the table's last value.
float pluto_type_radius(int type) { return type >= 0 && type <= 120 ? type_radius_table(type) : 0.0f; }

// Parallel inputs give the zero vector instead of a division by zero. out may be the same array as
// a or b, because the product is complete before it is written.
void normalized_cross(const float a[3], const float b[3], float out[3])
{
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    float l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (l == 0.0f)
        l = 1.0f;
    out[0] = c[0] / l;
    out[1] = c[1] / l;
    out[2] = c[2] / l;
}

PlutoPicture make_pluto_picture()
{
    PlutoPicture pic;
    // The empty picture keeps scale 0, which draw_pluto takes as nothing to draw.
    if (natom < 1 || natom + 8 > MAX_POINTS)
        return pic;
    // The view rotation record: the view turns the atoms themselves, so it
    // is the identity here.
    static const float rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m[16];
    make_rotation_matrix(rot, m);
    std::vector<Point> pts(static_cast<size_t>(natom) + 1);
    float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f, zmax = -1e30f, rmax = 0.0f;
    for (int i = 1; i <= natom; ++i) {
        const Atom& at = atoms[i];
        Point& p = pts[i];
        p.atom = i;
        p.x = static_cast<float>(m[0] * at.x + m[1] * at.y + m[2] * at.z + m[3]);
        p.y = static_cast<float>(m[4] * at.x + m[5] * at.y + m[6] * at.z + m[7]);
        p.z = static_cast<float>(m[8] * at.x + m[9] * at.y + m[10] * at.z + m[11]);
        if (at.type_qfx == LONE_PAIR)
            p.r = 0.01f;
        else if (plutoset.balls == 1)
            // Radii by QFX type (the table's numbering); types beyond it
            // take a third of the element's van der Waals radius.
            p.r = at.type_qfx >= 0 && at.type_qfx <= 120
                      ? type_radius_table(at.type_qfx) / 3.0f
                      : static_cast<float>(element_vdw_radius(at.atnum - 1)) / 3.0f;
        else
            p.r = static_cast<float>(element_vdw_radius(at.atnum - 1));
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
        zmax = std::max(zmax, p.z);
        rmax = std::max(rmax, p.r);
    }
    const float cx = (xmin + xmax) * 0.5f, cy = (ymin + ymax) * 0.5f;
    // The picture is square, so the larger half-extent counts for both axes. Half-extents 5 and 3
    // with rmax 1 give width 12 and a scale of 200 / 12 * 0.99 = 16.5.
    const float h = std::max(ymax - cy, xmax - cx), low = std::min(ymin - cy, xmin - cx);
    const float width = (h + rmax) - (low - rmax);
    if (!(width > 0.0f) || !std::isfinite(width))
        return pic;
    pic.scale = PICTURE / width * FIT;
    for (int i = 1; i <= natom; ++i) {
        Point& p = pts[i];
        p.x = (p.x - cx) * pic.scale;
        p.y = (p.y - cy) * pic.scale;
        // The nearest atom gets depth 0 and the others negative depths, so the perspective divisor
        // is at least 600 and no sphere grows past its scaled size. At depth -100 a radius shrinks
        // to 600 / 700.
        p.z = (p.z - zmax) * pic.scale;
        if (p.r >= 0.0f)
            p.r = pic.scale * p.r * VIEW_DISTANCE / (VIEW_DISTANCE - p.z);
    }
    Painter painter(pts, pic);
    painter.atom_pass();
    painter.bond_pass();
    return pic;
}

namespace {

void write_field(DlgHandle dlg, int id, double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7.2f", v);
    set_dlg_text(dlg, id, buf);
}

PlutoSet opened_with = kPlutoStart;   // the settings Cancel puts back

// A field's value when it is a finite number inside the limits the stored
// settings keep (the same as the registry's), else the old value.
float take(DlgHandle dlg, int id, float old, float lo, float hi)
{
    // The lower limit itself is refused and the upper one accepted, so a limit of 0.0099 lets 0.01
    // through.
    const double v = get_dlg_double(dlg, id);
    return std::isfinite(v) && v > lo && v <= hi ? static_cast<float>(v) : old;
}

void fill(DlgHandle dlg)
{
    write_field(dlg, PLUTO_ANG1, plutoset.xrot);
    write_field(dlg, PLUTO_ANG2, plutoset.yrot);
    write_field(dlg, PLUTO_SHADE, plutoset.zrot);
    set_dlg_check(dlg, PLUTO_BALLS, plutoset.balls == 1);
    set_dlg_check(dlg, PLUTO_CPK, plutoset.balls != 1);
    set_dlg_check(dlg, PLUTO_ENDBOND, plutoset.endbond == 1);
    set_dlg_check(dlg, PLUTO_SHADELINES, plutoset.shade == 1);
    write_field(dlg, PLUTO_TAPER, plutoset.taper);
    write_field(dlg, PLUTO_BRADIUS, plutoset.bradius);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", plutoset.blines);
    set_dlg_text(dlg, PLUTO_BLINES, buf);
}

} // namespace

// The snapshot comes before any edit; Cancel depends on it.
void plutoopt_init(DlgHandle dlg)
{
    opened_with = plutoset;
    fill(dlg);
}

// The live path while the dialog stays open. Its angle limits refuse zero and negative entries, so
// a field showing -35 leaves the stored angle alone.
void apply_plutoopt_fields(DlgHandle dlg)
{
    plutoset.xrot = take(dlg, PLUTO_ANG1, plutoset.xrot, 0.0f, 360.0f);
    plutoset.yrot = take(dlg, PLUTO_ANG2, plutoset.yrot, 0.0f, 360.0f);
    plutoset.zrot = take(dlg, PLUTO_SHADE, plutoset.zrot, 0.0099f, 10.0f);
    plutoset.taper = take(dlg, PLUTO_TAPER, plutoset.taper, 0.0f, 1.0f);
    plutoset.bradius = take(dlg, PLUTO_BRADIUS, plutoset.bradius, 0.00099f, 1.0f);
    const int lines = get_dlg_int(dlg, PLUTO_BLINES);
    if (lines > 0 && lines <= 100)
        plutoset.blines = lines;
    fit_view();
    redraw_view();
}

// OK and Cancel return 1 and the other commands DLG_STAY. Button changes go into plutoset at once,
// and the typed fields follow when the PLUTO style is on.
int plutoopt_command(DlgHandle dlg, int id)
{
    switch (id) {
    case 1: {
        // The shade angles as typed (negative ones too); the others when valid.
        for (auto [field, value] : {std::pair{PLUTO_ANG1, &plutoset.xrot}, std::pair{PLUTO_ANG2, &plutoset.yrot}}) {
            const double v = get_dlg_double(dlg, field);
            if (std::isfinite(v) && std::fabs(v) <= 3600.0)
                *value = static_cast<float>(v);
        }
        plutoset.zrot = take(dlg, PLUTO_SHADE, plutoset.zrot, 0.0099f, 10.0f);
        const double t = get_dlg_double(dlg, PLUTO_TAPER);
        // Zero or less keeps the old taper, while anything above 1 falls back to 0.375.
        if (std::isfinite(t) && t > 0.0)
            plutoset.taper = t <= 1.0 ? static_cast<float>(t) : 0.375f;
        plutoset.bradius = take(dlg, PLUTO_BRADIUS, plutoset.bradius, 0.00099f, 1.0f);
        const int lines = get_dlg_int(dlg, PLUTO_BLINES);
        if (lines > 0 && lines <= 100)
            plutoset.blines = lines;
        return 1;
    }
    case 2:
        // Cancel: the settings the dialog opened with.
        plutoset = opened_with;
        // The view may already show edits that Cancel has just undone.
        if (dispset.pluto) {
            fit_view();
            redraw_view();
        }
        return 1;
    case PLUTO_DEFAULT:
        reset_pluto();
        fill(dlg);
        break;
    case PLUTO_BALLS:
    case PLUTO_CPK:
        plutoset.balls = id == PLUTO_BALLS ? 1 : 0;
        set_dlg_check(dlg, PLUTO_BALLS, plutoset.balls == 1);
        set_dlg_check(dlg, PLUTO_CPK, plutoset.balls != 1);
        break;
    case PLUTO_SHADELINES:
        plutoset.shade = plutoset.shade == 1 ? 0 : 1;
        set_dlg_check(dlg, PLUTO_SHADELINES, plutoset.shade == 1);
        break;
    case PLUTO_ENDBOND:
        plutoset.endbond = plutoset.endbond == 1 ? 0 : 1;
        set_dlg_check(dlg, PLUTO_ENDBOND, plutoset.endbond == 1);
        break;
    default:
        return DLG_STAY;
    }
    if (dispset.pluto)
        apply_plutoopt_fields(dlg);
    return DLG_STAY;
}
