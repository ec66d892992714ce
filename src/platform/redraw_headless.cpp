// Headless redraw: the view motions are applied to the atoms as a real
// repaint would, and the frame is recorded instead of drawn.
#include "ui/redraw.h"
#include "graphics/view.h"
#include "platform/headless.h"

#include <string>

void repaint_view()
{
    if (settle_view_motions())
        headless::shown().push_back({"redraw", "", ""});
}

void redraw_view()
{
    dirty |= REDRAW_SCENE;
    repaint_view();
}

void show_wait_cursor() {}
void restore_cursor() {}
