// The frame: when a repaint draws, the projection and viewports of mono,
// red-green and side-by-side stereo frames, and the order of the styles.
#include <windows.h>
#include <GL/gl.h>

#include <vector>

#include "analysis/dotsurface.h"
#include "model/colours.h"
#include "graphics/capture_win.h"
#include "graphics/draw.h"
#include "graphics/jpeg.h"
#include "graphics/queries.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "graphics/display.h"
#include "ui/mainwin_win.h"
#include "graphics/glcontext_win.h"
#include "ui/status.h"

// Turns the pending bits in dirty into one drawn and swapped frame. repaint_view handles resizing
// and view motions, then calls draw_frame, which sets projection and viewport for each eye and has
// draw_scene draw the enabled styles. set_viewport records the current viewport here, so that code
// which changes it for a while, such as the energy inset, can put it back. capture_frame uses the
// same draw_frame but reads the back buffer before the swap.
Viewport frame_viewport = {0, 0, 0, 0};

namespace {

// Holds one cursor only: a second show_wait_cursor before restore_cursor would store the hourglass
// itself.
HCURSOR replaced_cursor = nullptr;   // cursor the hourglass replaced

void set_projection()
{
    const ViewState& v = viewstate;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The depth range is three times that of the box, -30 to 30 for a box of -10 to 10, which
    // leaves room for parts reaching beyond it.
    glOrtho(v.box_min[0], v.box_max[0], v.box_min[1], v.box_max[1], 3.0 * v.box_min[2], 3.0 * v.box_max[2]);
}

// Call after set_projection: the zoom multiplies the projection already loaded, so two calls at
// zoom 2 without a reload would magnify 4 times. Leaves the modelview matrix current and reset to
// identity.
void set_viewport(const Viewport& vp)
{
    frame_viewport = vp;
    glViewport(vp.x, vp.y, vp.w, vp.h);
    if (zoom != 1.0f) {
        glMatrixMode(GL_PROJECTION);
        glScalef(zoom, zoom, zoom);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

void draw_frame()
{
    RECT r;
    GetClientRect(hwnd_main, &r);
    const int w = r.right, h = r.bottom;
    // Returns without clearing, so callers clear the buffers themselves when there are no atoms.
    if (natom < 1)
        return;
    // Red-green wins over the side-by-side setting, because both of its eye images share one full
    // viewport.
    if (stereoset.redgreen != 0 || stereoset.stereo == 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set_projection();
        set_viewport(mono_viewport(w, h));
        draw_scene(0);
    } else if (stereoset.stereo == 1) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set_projection();
        set_viewport(stereo_viewport(w, h, 1));
        draw_scene(1);
        // Reloads the projection, or the zoom of the first eye would be applied again to the
        // second.
        set_projection();
        set_viewport(stereo_viewport(w, h, 2));
        draw_scene(2);
        glFinish();
        // draw_scene leaves the rotation of the eye in place for side-by-side frames, so it is
        // undone here.
        stereo_rotate(0);
    }
    glFinish();
}

void draw_scene(int eye)
{
    if (natom < 1)
        return;
    // Red-green frames draw the molecule once per eye and return, skipping the other styles, the
    // queries and the inset.
    if (stereoset.redgreen != 0) {
        stereo_rotate(1);
        stereoset.eye_colour = COL_RED;
        draw_molecule();
        stereo_rotate(2);
        stereoset.eye_colour = COL_GREEN;
        draw_molecule();
        stereo_rotate(0);
        return;
    }
    if (eye == 1 || eye == 2)
        stereo_rotate(eye);
    if (dispset.stick || dispset.tubes)
        draw_molecule();
    if (dispset.ball_stick)
        draw_molecule();
    const bool side_by_side = eye == 1 || eye == 2;
    // The spheres are drawn once per call, here for a mono frame but after PLUTO and the backbone
    // for side-by-side.
    if (dispset.vdw && !side_by_side)
        draw_vdw();
    if (dispset.pluto)
        draw_pluto();
    if (dispset.backbone)
        draw_backbone_tubes();
    if (dispset.vdw && side_by_side)
        draw_vdw();
    if (dispset.dots && dotsurf.ndots > 0)
        draw_dot_surface();
    if (dispset.ribbon)
        draw_ribbons();
    if (dispset.style9)
        draw_chain_tubes();
    if (viewqueries.show != 0)
        draw_viewqueries();
    // The inset sets its own viewport in the lower left of the window, so both eyes would draw it
    // in the same place.
    if (!side_by_side)
        draw_irc_inset();
    if (stereoset.dipole)
        draw_dipole();
}

void repaint_view()
{
    // These two bits alone do not cause a repaint.
    dirty &= ~0x240u;
    // Without a GL context the remaining bits stay set for a later call.
    if (dirty == 0 || hglrc_main == nullptr)
        return;
    if (dirty & REDRAW_RESIZE)
        resize_viewport();
    unsigned held = 0;   // view motions kept pending while a computation runs
    if (natom < 1) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        if (dirty & REDRAW_MOTIONS)
            held = apply_or_hold_view_motions();
        draw_frame();
    }
    HDC dc = wglGetCurrentDC();
    if (dc != nullptr)
        SwapBuffers(dc);
    // Motions held back stay pending, so the next repaint does not return early.
    dirty = held;
}

void redraw_view()
{
    dirty |= REDRAW_SCENE;
    repaint_view();
    update_title();
}

void show_wait_cursor() { replaced_cursor = SetCursor(wait_cursor); }

void restore_cursor() { SetCursor(replaced_cursor); }

std::vector<unsigned char> capture_frame(PixelLayout layout, int* width, int* height)
{
    RECT r;
    GetClientRect(hwnd_main, &r);
    // The width is cut to a multiple of 4: 1023 becomes 1020.
    const int w = frame_width(r.right - r.left), h = r.bottom - r.top;
    *width = w;
    *height = h;
    if (w <= 0 || h <= 0 || hglrc_main == nullptr)
        return {};
    // The back buffer holds nothing defined after a swap: draw, read, then show.
    glDrawBuffer(GL_BACK);
    if (natom < 1)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    else
        draw_frame();
    const int bpp = layout == PixelLayout::BGRA ? 4 : 3;
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * bpp);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, matching the buffer size of w * h * bpp.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const GLenum format = layout == PixelLayout::RGB ? GL_RGB : layout == PixelLayout::BGR ? GL_BGR_EXT : GL_BGRA_EXT;
    glReadPixels(0, 0, w, h, format, GL_UNSIGNED_BYTE, px.data());
    // The view is cleared with alpha 0: a 4-byte frame is made opaque, or
    // players that read the fourth byte show the background as white.
    if (bpp == 4)
        for (size_t k = 3; k < px.size(); k += 4)
            px[k] = 255;
    HDC dc = wglGetCurrentDC();
    if (dc != nullptr)
        SwapBuffers(dc);
    dirty = 0;
    return px;
}
