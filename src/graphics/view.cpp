// View box fitting, drawing area, dials and the motions they apply to the
// atom coordinates. All coordinate changes are made in double precision: the
// view turns the structure itself, and the turned coordinates are saved later.
#include "graphics/view.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "analysis/dotsurface.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "model/toolstate.h"
#include "ui/abort.h"
#include "graphics/clientsize.h"
#include "graphics/display.h"
#include "graphics/primitives.h"

namespace {

constexpr float kZoomStart = 1.0f;
constexpr ViewState kViewStart = {
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.3f, 1.0f, 1.0f, 1.0f, 5.0f, 10.0f, 0.15f, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0.0f, 1.0f, 150, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {180, 180, 180}, {180, 180, 180}};
constexpr StereoSet kStereoStart = {0, 0, 0, 0, 0, 0};

} // namespace

unsigned dirty = 0;
float zoom = kZoomStart;
ViewState viewstate = kViewStart;
StereoSet stereoset = kStereoStart;

void reset_zoom() { zoom = kZoomStart; }

void reset_view_margin() { viewstate.margin = kViewStart.margin; }

void reset_view_settings()
{
    viewstate.dial_unit = kViewStart.dial_unit;
    viewstate.margin = kViewStart.margin;
    viewstate.pick_len = kViewStart.pick_len;
}

void reset_stereo_view()
{
    stereoset.stereo = kStereoStart.stereo;
    stereoset.stereo_inout = kStereoStart.stereo_inout;
}

void reset_view_overlays()
{
    stereoset.redgreen = kStereoStart.redgreen;
    stereoset.topview = kStereoStart.topview;
    stereoset.dipole = kStereoStart.dipole;
}

void reset_view()
{
    reset_zoom();
    clear_hilite();
    reset_view_margin();
    clear_substructure_choice();
    reset_draw_colour();
    reset_view_rotation();
}

void reset_view_state()
{
    dirty = 0;
    zoom = kZoomStart;
    viewstate = kViewStart;
    stereoset = kStereoStart;
}

namespace {

// Bounds of what the view must show: the periodic box when there is one,
// otherwise the atoms. False with no atoms.
bool structure_bounds(double lo[3], double hi[3])
{
    if (natom < 1)
        return false;
    if (pbcbox.nmol > 0) {
        const double half[3] = {pbcbox.a * 0.5, pbcbox.b * 0.5, pbcbox.c * 0.5};
        for (int k = 0; k < 3; ++k) {
            lo[k] = -half[k];
            hi[k] = half[k];
        }
        return true;
    }
    // The true extremes: a fixed ±1000 start would clip structures far from
    // the origin.
    lo[0] = hi[0] = atoms[1].x;
    lo[1] = hi[1] = atoms[1].y;
    lo[2] = hi[2] = atoms[1].z;
    for (int i = 2; i <= natom; ++i) {
        const double p[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    return true;
}

bool moving_substructure() { return substr.cur >= 0 && substr.cur < MAXSUBSTR; }

bool in_moving_substructure(int i) { return (atoms[i].substr & (1u << substr.cur)) != 0; }

void turn_point(const double m[3][3], double& x, double& y, double& z)
{
    const double nx = m[0][0] * x + m[0][1] * y + m[0][2] * z;
    const double ny = m[1][0] * x + m[1][1] * y + m[1][2] * z;
    const double nz = m[2][0] * x + m[2][1] * y + m[2][2] * z;
    x = nx;
    y = ny;
    z = nz;
}

} // namespace

void fit_view()
{
    ViewState& v = viewstate;
    // Coordinates drawn by hand are in view units until scaled to standard
    // bond lengths; the scale waits for the first fit after the drawing.
    if (toolstate.rescale == 1) {
        toolstate.bondscale = compute_bond_scale();
        toolstate.rescale = 0;
        const double f = toolstate.bondscale;
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x *= f;
            atoms[i].y *= f;
            atoms[i].z *= f;
        }
    }
    double lo[3], hi[3];
    const bool any = structure_bounds(lo, hi);
    if (!any)
        for (int k = 0; k < 3; ++k) {
            lo[k] = 0.0;
            hi[k] = 5.0;
        }

    // Move the structure so that its box centre is the origin.
    double c[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = lo[k] + (hi[k] - lo[k]) * 0.5;
        lo[k] -= c[k];
        hi[k] -= c[k];
    }
    double r2 = 0.0;
    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[i];
        a.x -= c[0];
        a.y -= c[1];
        a.z -= c[2];
        r2 = std::max(r2, a.x * a.x + a.y * a.y + a.z * a.z);
    }
    // The dots were made on the atoms where they stood; they move with them.
    shift_dot_surface(-c[0], -c[1], -c[2]);
    v.radius = any ? static_cast<float>(std::sqrt(r2)) : 5.0f;

    // Margins. A single atom has no extent at all; it gets the same 3 A box
    // as a flat axis, so the scales stay finite.
    if (any) {
        structure_bounds(lo, hi);
        for (int k = 0; k < 3; ++k) {
            double e = hi[k] - lo[k];
            if (e < 0.2)
                e = 3.0;
            lo[k] -= e * v.margin;
            hi[k] += e * v.margin;
        }
    }

    // Pad to a cube when one axis is strictly the longest.
    double e[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    for (int k = 0; k < 3; ++k) {
        const int o1 = (k + 1) % 3, o2 = (k + 2) % 3;
        if (e[k] > e[o1] && e[k] > e[o2]) {
            for (int o : {o1, o2}) {
                const double pad = (e[k] - e[o]) * 0.5;
                lo[o] -= pad;
                hi[o] += pad;
                e[o] = hi[o] - lo[o];
            }
            break;
        }
    }
    for (int k = 0; k < 3; ++k) {
        v.box_min[k] = static_cast<float>(lo[k]);
        v.box_max[k] = static_cast<float>(hi[k]);
    }
    v.scale_z = static_cast<float>(1.0 / (hi[2] - lo[2]));
    v.scale_y = static_cast<float>(1.0 / (hi[1] - lo[1]));
    v.scale_x = static_cast<float>(1.0 / (hi[0] - lo[0]));

    if (client_w > 0)
        v.pick_len = 10.0f / (client_w * v.scale_x);
    v.pixel_cx = client_half_w;
    v.pixel_cy = client_half_h;

    v.diameter = 2.0f * v.radius;
    v.zoom_factor = 1.0f;
    if (client_min > 0) {
        float gain = v.dial_unit * v.diameter * 0.236f / client_min;
        v.zoom_gain = std::max(gain, 1.0f) - 1.0f;
    }
    v.fit_client_min = client_min;

    if (dispset.ball_stick)
        set_sphere_radii(0.2f);
    if (dispset.vdw)
        set_sphere_radii(1.0f);
}

void set_drawing_area(int kind)
{
    assert(kind >= 0 && kind <= 2);
    ViewState& v = viewstate;
    const double W = client_w, H = client_h, D = client_max;
    auto axis = [](double c, double s, int& origin, int& size) {
        origin = static_cast<int>(c - s);
        size = static_cast<int>((c + s) - origin);
    };
    double cx = W / 2, sx = W / 2, cy = H / 2, sy = H / 2;
    if (kind == 1) {
        cx = W / 4;
        sx = W / 4;
        sy = H / 4;
    } else if (kind == 2) {
        cx = 3 * W / 4;
        sx = W / 4;
        sy = H / 4;
    }
    axis(cx, sx, v.area_x0, v.area_w);
    axis(cy, sy, v.area_y0, v.area_h);
    axis(D / 2, D / 2, v.area_z0, v.area_d);
    if (kind != 0) {
        v.square_x0 = 0;
        v.square_y0 = 0;
    } else if (v.area_w < v.area_h) {
        v.square_x0 = v.area_x0;
        v.square_y0 = v.area_y0 + (v.area_h - v.area_w) / 2;
    } else {
        v.square_x0 = v.area_x0 + (v.area_w - v.area_h) / 2;
        v.square_y0 = v.area_y0;
    }
}

void reset_dial_matrix()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            viewstate.dial_matrix[r][c] = (r == c) ? 1.0 : 0.0;
}

void reset_dial_values()
{
    for (double& d : viewstate.dials)
        d = 0.0;
    // The applied values go with the dials: a stale applied value would turn
    // the structure by the old dial angle at the next drag.
    for (double& d : viewstate.dial_last)
        d = 0.0;
    reset_dial_matrix();
}

void reset_dials()
{
    reset_dial_values();
    for (int k = 0; k < 3; ++k) {
        viewstate.dial_angles[k] = kViewStart.dial_angles[k];
        viewstate.dial_prev[k] = kViewStart.dial_prev[k];
    }
    // The translation dials measure from the centre they rest at, so a reset
    // must not leave the old centre behind for the next move to jump from.
    viewstate.pixel_cx = client_half_w;
    viewstate.pixel_cy = client_half_h;
}

void update_dial_matrix()
{
    ViewState& v = viewstate;
    reset_dial_matrix();
    double (&m)[3][3] = v.dial_matrix;
    const unsigned bits[3] = {REDRAW_ROTX, REDRAW_ROTY, REDRAW_ROTZ};
    // Row pairs combined by each dial: (first, second, sign of s in the first).
    const int rows[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        if (!(dirty & bits[k]) || v.dials[k] == v.dial_last[k])
            continue;
        const double theta = (v.dials[k] - v.dial_last[k]) * std::numbers::pi;
        const double c = std::cos(theta), s = std::sin(theta);
        v.dial_last[k] = v.dials[k];
        const int p = rows[k][0], q = rows[k][1];
        // about x: y <- c y + s z, z <- c z - s y; about y: x <- c x + s z,
        // z <- c z - s x; about z: x <- c x - s y, y <- c y + s x.
        const double sp = (k == 2) ? -s : s;
        for (int col = 0; col < 3; ++col) {
            const double a = m[p][col], b = m[q][col];
            m[p][col] = c * a + sp * b;
            m[q][col] = c * b - sp * a;
        }
    }
}

void rotate_all_atoms(const double m[3][3])
{
    for (int i = 1; i <= natom; ++i)
        turn_point(m, atoms[i].x, atoms[i].y, atoms[i].z);
}

void turn_view_atoms(const double m[3][3])
{
    if (!moving_substructure()) {
        rotate_all_atoms(m);
        turn_dot_surface(m);
        return;
    }
    // A moving substructure turns about its own centroid; the dots stay.
    double c[3] = {0, 0, 0};
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        if (in_moving_substructure(i)) {
            c[0] += atoms[i].x;
            c[1] += atoms[i].y;
            c[2] += atoms[i].z;
            ++n;
        }
    if (n == 0)
        return;
    for (double& k : c)
        k /= n;
    for (int i = 1; i <= natom; ++i)
        if (in_moving_substructure(i)) {
            double x = atoms[i].x - c[0], y = atoms[i].y - c[1], z = atoms[i].z - c[2];
            turn_point(m, x, y, z);
            atoms[i].x = x + c[0];
            atoms[i].y = y + c[1];
            atoms[i].z = z + c[2];
        }
}

void translate_atoms(double tx, double ty, double tz, double sx, double sy, double sz)
{
    const bool moving = moving_substructure();
    for (int i = 1; i <= natom; ++i) {
        if (moving && !in_moving_substructure(i))
            continue;
        Atom& a = atoms[i];
        a.x = sx * a.x + tx;
        a.y = sy * a.y + ty;
        a.z = sz * a.z + tz;
    }
}

void apply_view_motions()
{
    ViewState& v = viewstate;
    if (dirty & (REDRAW_ZOOM | REDRAW_RESIZE)) {
        if (v.dials[3] <= 0.0)
            v.zoom_factor = static_cast<float>(std::max(v.dials[3] + 1.0, 0.1));
        else
            v.zoom_factor = static_cast<float>(v.dials[3] * v.zoom_gain + 1.0);
    }
    const bool rotate = (dirty & (REDRAW_ROTX | REDRAW_ROTY | REDRAW_ROTZ)) != 0;
    if (rotate)
        update_dial_matrix();

    const int old_cx = v.pixel_cx, old_cy = v.pixel_cy;
    v.pixel_cx = client_half_w + static_cast<int>(client_w * v.dials[4]);
    v.pixel_cy = client_half_h + static_cast<int>(client_h * v.dials[5]);
    const bool moving = moving_substructure();
    for (int axis = 0; axis < 2; ++axis) {
        const unsigned bit = axis == 0 ? REDRAW_TRANSX : REDRAW_TRANSY;
        const int delta = axis == 0 ? v.pixel_cx - old_cx : v.pixel_cy - old_cy;
        if (!(dirty & bit) || delta == 0)
            continue;
        double d = static_cast<double>(delta) / v.dial_unit;
        if (moving)
            d *= 6.0;
        for (int i = 1; i <= natom; ++i) {
            if (moving && !in_moving_substructure(i))
                continue;
            (axis == 0 ? atoms[i].x : atoms[i].y) += d;
        }
        if (!moving)
            shift_dot_surface(axis == 0 ? d : 0.0, axis == 0 ? 0.0 : d, 0.0);
    }

    if (rotate)
        turn_view_atoms(v.dial_matrix);
}

Viewport mono_viewport(int w, int h)
{
    if (w > h)
        return {(w - h) / 2, 0, h, h};
    return {0, (h - w) / 2, w, w};
}

Viewport stereo_viewport(int w, int h, int eye)
{
    const int hw = w / 2;
    const int shift = eye == 2 ? hw : 0;
    if (h < hw)
        return {(hw - h) / 2 + shift, 0, h, h};
    return {shift, (h - hw) / 2, hw, hw};
}

void stereo_rotate(int eye)
{
    const double a = stereoset.stereo_inout != 0 ? 3.0 : -3.0;
    const double angle = eye == 2 ? -2.0 * a : a;
    // A turn about y; the angle is negated as for every view turn.
    const double t = -angle * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    const double m[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    rotate_all_atoms(m);
}

unsigned apply_or_hold_view_motions()
{
    // The view motions move the atom coordinates; a running computation owns
    // them until it ends. The dials keep their values, so the whole motion is
    // applied by the first repaint afterwards.
    if (job_running())
        return dirty & REDRAW_HELD_MOTIONS;
    apply_view_motions();
    return 0;
}

int settle_view_motions()
{
    dirty &= ~0x240u;
    if (dirty == 0)
        return 0;
    unsigned held = 0;
    if (natom >= 1 && (dirty & REDRAW_MOTIONS))
        held = apply_or_hold_view_motions();
    dirty = held;
    return 1;
}

void fit_view_to_dot_spheres()
{
    // A sphere wider than 120 pixels would run out of the view: widen the
    // margin and refit until the largest fits. The refit moves the atoms, so
    // it comes before the dot scan.
    const double rmax = largest_dot_sphere();
    if (rmax <= 0.0)
        return;
    for (int round = 0; round < 30; ++round) {
        if (static_cast<int>(rmax * 0.5 * viewstate.scale_x * viewstate.area_w) <= 120)
            break;
        viewstate.margin *= 2.0f;
        fit_view();
    }
}
