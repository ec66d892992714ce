// Scroll steps of the Dials panel and the atom motions they make. The turns
// are made in double precision like the mouse dials, so that turning a bar
// back and forth leaves the saved coordinates where they were.
#include "graphics/dials.h"

#include <cassert>
#include <cmath>
#include <numbers>

#include "analysis/dotsurface.h"
#include "graphics/view.h"
#include "model/atoms.h"

namespace {

bool moving_substructure() { return substr.cur >= 0 && substr.cur < MAXSUBSTR; }

} // namespace

int wrap_dial_angle(int angle)
{
    if (angle > 360)
        return angle % 360;
    if (angle < 0)
        return 360;
    return angle;
}

int dial_angle_after_scroll(int code, int pos, int angle)
{
    switch (code) {
    case SCROLL_LINE_LEFT: return wrap_dial_angle(angle - 1);
    case SCROLL_LINE_RIGHT: return wrap_dial_angle(angle + 1);
    case SCROLL_PAGE_LEFT: return wrap_dial_angle(angle - 5);
    case SCROLL_PAGE_RIGHT: return wrap_dial_angle(angle + 5);
    case SCROLL_THUMB_POSITION:
    case SCROLL_THUMB_TRACK: return wrap_dial_angle(pos);
    case SCROLL_HOME: return 0;
    case SCROLL_END: return 360;
    default: return -1;
    }
}

double dial_translation_after_scroll(int code, int pos, int extent, int* changed)
{
    // A box under 1 A would make the thumb offset a division by zero.
    const double e = extent < 1 ? 1.0 : extent;
    const double s = e * 0.01;
    *changed = 1;
    switch (code) {
    case SCROLL_LINE_LEFT: return -s;
    case SCROLL_LINE_RIGHT: return s;
    case SCROLL_PAGE_LEFT: return -2.0 * s;
    case SCROLL_PAGE_RIGHT: return 2.0 * s;
    case SCROLL_THUMB_POSITION:
    case SCROLL_THUMB_TRACK: return (pos / e - 0.5) * e;
    case SCROLL_HOME: return 0.0;
    case SCROLL_END: return e;
    default: *changed = 0; return 0.0;
    }
}

int dial_translation_bar(int extent, double move)
{
    return static_cast<int>(extent * 0.5 + std::trunc(move));
}

double dial_zoom_after_scroll(int code, double factor, double page, int* changed)
{
    *changed = 1;
    switch (code) {
    case SCROLL_LINE_LEFT: return factor - 0.1;
    case SCROLL_LINE_RIGHT: return factor + 0.1;
    case SCROLL_PAGE_LEFT: return factor - page;
    case SCROLL_PAGE_RIGHT: return factor + page;
    case SCROLL_HOME: return 5.0;
    case SCROLL_END: return 0.1;
    default: *changed = 0; return factor;
    }
}

void turn_atoms_about_axis(int axis, double degrees)
{
    assert(axis >= 0 && axis <= 2);
    // The turn of the 4 x 4 rotation routines: the angle is negated.
    const double t = -degrees * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int p = axis == 0 ? 1 : 0, q = axis == 2 ? 1 : 2;
    m[p][p] = c;
    m[q][q] = c;
    if (axis == 1) {
        m[p][q] = s;
        m[q][p] = -s;
    } else {
        m[p][q] = -s;
        m[q][p] = s;
    }
    turn_view_atoms(m);
}

void shift_atoms_along_axis(int axis, double move)
{
    assert(axis >= 0 && axis <= 2);
    const double t[3] = {axis == 0 ? move : 0.0, axis == 1 ? move : 0.0, axis == 2 ? move : 0.0};
    translate_atoms(t[0], t[1], t[2], 1.0, 1.0, 1.0);
    if (!moving_substructure())
        shift_dot_surface(t[0], t[1], t[2]);
}
