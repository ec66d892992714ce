// Portable part of the drawing primitives: drawing state, colour requests,
// bond frames and the plot inset mapping.
#include "graphics/primitives.h"

#include <cmath>

#include "model/colours.h"

namespace {
constexpr int kColourStart = 0;
// A zero quaternion would collapse every point it turns; the view rotation
// at rest is the identity.
constexpr float kViewquatStart[4] = {1.0f, 0.0f, 0.0f, 0.0f};
} // namespace

int cur_colour = kColourStart;
float pen_pos[3] = {0.0f, 0.0f, 0.0f};
float inset_box[4] = {-3.0f, 3.0f, -3.0f, 3.0f};
float viewquat[4] = {kViewquatStart[0], kViewquatStart[1], kViewquatStart[2], kViewquatStart[3]};

void reset_draw_colour() { cur_colour = kColourStart; }

void reset_view_rotation()
{
    for (int k = 0; k < 4; ++k)
        viewquat[k] = kViewquatStart[k];
}

namespace {
int rubber_box = 0;    // rubber-band rectangle of the box selection on
int rubber_line = 0;   // rubber-band bond line of the drawing tool on
} // namespace

void set_rubber_box(int on) { rubber_box = on; }
int get_rubber_box() { return rubber_box; }
void set_rubber_line(int on) { rubber_line = on; }
int get_rubber_line() { return rubber_line; }

ColourStep colour_request(int c, int printing, int ncolors)
{
    if (c == cur_colour)
        return {1, c};
    if (c > 11 || c < 0)
        c = COL_GREY;
    cur_colour = c;
    int gl = c;
    // Light lines vanish on white paper.
    if (printing && ncolors > 2 && (c == COL_GREY || c == COL_WHITE))
        gl = COL_BLACK;
    // On a black-and-white device keep cur_colour away from every request,
    // so that the next one is never taken for a repeat.
    if (ncolors == 2)
        cur_colour = (c == COL_BLACK) ? COL_GREY : COL_BLACK;
    return {0, gl};
}

double bond_rotation_matrix(double dx, double dy, double dz, double m[16])
{
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    double rho = std::sqrt(dx * dx + dy * dy);
    double s = 1.0, t = 0.0;
    if (rho != 0.0) {
        s = dy / rho;
        t = dx / rho;
    } else {
        rho = 0.0;
    }
    double ct = 1.0, st = 0.0;
    if (std::sqrt(dz * dz + rho * rho) != 0.0) {
        ct = dz / len;
        st = rho / len;
    }
    const double cols[16] = {s,      -t,     0.0, 0.0,   // column 0
                             t * ct, s * ct, -st, 0.0,   // column 1
                             t * st, s * st, ct,  0.0,   // column 2: the unit direction
                             0.0,    0.0,    0.0, 1.0};
    for (int k = 0; k < 16; ++k)
        m[k] = cols[k];
    return len;
}

void point_along(float f, const float p[3], const float n[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] + f * (n[k] - p[k]);
}

void unrotate_point(float* x, float* y, float* z)
{
    // Turn by the conjugate of the unit quaternion (w, u): with u' = -u,
    // t = 2 u' x v and v' = v + w t + u' x t.
    const float w = viewquat[0], ux = -viewquat[1], uy = -viewquat[2], uz = -viewquat[3];
    const float vx = *x, vy = *y, vz = *z;
    const float tx = 2.0f * (uy * vz - uz * vy), ty = 2.0f * (uz * vx - ux * vz), tz = 2.0f * (ux * vy - uy * vx);
    *x = vx + w * tx + (uy * tz - uz * ty);
    *y = vy + w * ty + (uz * tx - ux * tz);
    *z = vz + w * tz + (ux * ty - uy * tx);
}

void plot_to_inset(int x, int y, float out[3])
{
    out[0] = inset_box[0] + (inset_box[1] - inset_box[0]) * x / 1024.0f;
    out[1] = inset_box[2] + (inset_box[3] - inset_box[2]) * y / 1024.0f;
    out[2] = 0.0f;
}
