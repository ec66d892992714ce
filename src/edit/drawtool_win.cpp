// The drawing tool in the main view: GL picking and unprojection of the
// mouse point for the portable edits, the beep of a refused click, and the
// query marker and element label drawn at once over the new frame.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "edit/drawtool.h"
#include "model/colours.h"
#include "graphics/draw.h"
#include "graphics/pick.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "graphics/display.h"
#include "ui/mainwin_win.h"

namespace {

// The projection and viewport of the last frame. With no atoms no frame has
// set them yet, so they are built as the next frame will build them: a click
// into an empty view then makes its atom where the first frame shows it.
void view_matrices(GLdouble pr[16], GLint vp[4])
{
    if (natom >= 1) {
        glGetIntegerv(GL_VIEWPORT, vp);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        return;
    }
    RECT r;
    GetClientRect(hwnd_main, &r);
    const Viewport v = mono_viewport(r.right, r.bottom);
    vp[0] = v.x;
    vp[1] = v.y;
    vp[2] = v.w;
    vp[3] = v.h;
    const ViewState& s = viewstate;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(s.box_min[0], s.box_max[0], s.box_min[1], s.box_max[1], 3.0 * s.box_min[2], 3.0 * s.box_max[2]);
    if (zoom != 1.0f)
        glScalef(zoom, zoom, zoom);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Model point under (x, y) at window depth 0.5; y counts down from the top
// of the square drawing region, the top of the viewport.
void unproject_view(int x, int y, double p[3])
{
    p[0] = p[1] = p[2] = 0.0;
    if (wglGetCurrentContext() == nullptr)
        return;
    GLdouble pr[16];
    GLint vp[4];
    view_matrices(pr, vp);
    const GLdouble mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLdouble wx = 0, wy = 0, wz = 0;
    if (gluUnProject(x, vp[1] + vp[3] - y - 1, 0.5, mv, pr, vp, &wx, &wy, &wz) == GL_TRUE) {
        p[0] = wx;
        p[1] = wy;
        p[2] = wz;
    }
}

const ViewProbe gl_view = {pick_atom, pick_bond, pick_atom_or_bond, unproject_view};

// Over the frame just shown: the grey ball of a picked query point and the
// name of an atom whose element was changed.
void mark_front(const ToolClickResult& r)
{
    if (!r.marker && r.label_atom == 0)
        return;
    if (wglGetCurrentContext() == nullptr || natom < 1)
        return;
    glDrawBuffer(GL_FRONT);
    if (r.marker) {
        const double p[3] = {r.mx, r.my, r.mz};
        draw_atom_ball(p, COL_GREY, r.marker_atom);
    }
    if (r.label_atom >= 1 && r.label_atom <= natom)
        draw_atom_label(r.label_atom, LBL_HLP);
    glFlush();
    glDrawBuffer(GL_BACK);
}

} // namespace

void draw_tool_click(int x, int y)
{
    const ToolClickResult r = apply_draw_tool(gl_view, x, y);
    if (r.refused) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    mark_front(r);
}

int pick_query_at(int x, int y, int* index) { return pick_query_at_view(gl_view, x, y, index); }

int pick_centroid_at(int x, int y, int* index) { return pick_centroid_at_view(gl_view, x, y, index); }
