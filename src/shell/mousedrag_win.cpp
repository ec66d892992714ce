// Mouse drags in the main window: the dial motions, and the Ctrl + middle
// button box selection with its rubber band.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "edit/clipboard.h"
#include "graphics/primitives.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "shell/mainwin_win.h"
#include "graphics/mouse.h"
#include "shell/mousedrag_win.h"

void box_select()
{
    double p[3], q[3];
    unproject(get_anchor_x(), get_anchor_y(), p);
    unproject(get_mouse_x(), get_mouse_y(), q);
    // The view turns the atoms themselves, so the view rotation record stays
    // the identity and the atoms are compared where they are.
    select_atoms_in_box(p[0], p[1], q[0], q[1]);
    redraw_view();
}

void mouse_drag(unsigned keys, int dx, int dy)
{
    if (drag_dials(keys, dx, dy) == 0)
        return;
    clear_selection();
    set_rubber_box(1);
    box_select();
    repaint_view();
    dirty = 0;
}
