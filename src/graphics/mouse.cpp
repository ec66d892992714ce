// Mouse positions, view dials moved by drags, and the selection reset.
#include "graphics/mouse.h"

#include <algorithm>
#include <cassert>

#include "graphics/view.h"
#include "model/atoms.h"
#include "graphics/clientsize.h"

// Keeps the last mouse and button-press positions and turns drags into changes of the view dials.
// drag_dials selects dials by button and modifier key, scales pixel motion by half the window
// size, and sets the matching redraw bit in dirty; the drawing is left to others.
int dragging = 0;

namespace {
int mouse_x = 0, mouse_y = 0;     // last seen position, client pixels
int anchor_x = 0, anchor_y = 0;   // position of the last button press
} // namespace

int get_mouse_x() { return mouse_x; }
int get_mouse_y() { return mouse_y; }
int get_anchor_x() { return anchor_x; }
int get_anchor_y() { return anchor_y; }
void set_mouse_x(int x) { mouse_x = x; }
void set_mouse_y(int y) { mouse_y = y; }
void set_anchor_x(int x) { anchor_x = x; }
void set_anchor_y(int y) { anchor_y = y; }

void nudge_dial(int index, double delta)
{
    assert(index >= 0 && index < 6);
    // Stops at the ends: 0.9 + 0.3 gives 1.
    viewstate.dials[index] = std::clamp(viewstate.dials[index] + delta, -1.0, 1.0);
}

void nudge_dial2(int index, double delta)
{
    assert(index >= 0 && index < 6);
    double d = viewstate.dials[index] + delta;
    // Re-enters from the other end: 0.9 + 0.3 = 1.2 becomes -0.8. Exactly -1 and 1 both stay as
    // they are.
    while (d < -1.0)
        d += 2.0;
    while (d > 1.0)
        d -= 2.0;
    viewstate.dials[index] = d;
}

int drag_dials(unsigned keys, int dx, int dy)
{
    const bool right = keys & KEY_RBUTTON, middle = keys & KEY_MBUTTON;
    // A window too small to have a half width moves nothing rather than dividing by zero.
    const double hw = client_half_w > 0 ? client_half_w : 1.0;
    const double hh = client_half_h > 0 ? client_half_h : 1.0;
    // Shift is tested before Ctrl, so it wins when both are held.
    if (keys & KEY_SHIFT) {
        if ((right || middle) && dx != 0) {
            // With a half width of 400, a drag of 40 pixels changes the dial by 0.1.
            nudge_dial2(2, -dx / hw);
            dirty |= REDRAW_ROTZ;
        }
        return 0;
    }
    if (keys & KEY_CONTROL) {
        if (right) {
            if (dx != 0) {
                nudge_dial(4, dx / hw);
                dirty |= REDRAW_TRANSX;
            }
            if (dy != 0) {
                // Client y grows downwards, so the minus sign makes an upward drag raise the dial.
                nudge_dial(5, -dy / hh);
                dirty |= REDRAW_TRANSY;
            }
            return 0;
        }
        return middle ? 1 : 0;
    }
    if (right) {
        if (dx != 0) {
            nudge_dial2(1, dx / hw);
            dirty |= REDRAW_ROTY;
        }
        if (dy != 0) {
            nudge_dial2(0, -dy / hh);
            dirty |= REDRAW_ROTX;
        }
    }
    return 0;
}

void clear_selection()
{
    for (int i = 1; i <= natom && i < MAXATOM; ++i)
        selected[i] = 0;
    substr.cur = -1;
}
